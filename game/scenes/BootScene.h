#pragma once

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zolvane {

class GameManager;

// Build indices of the game's scenes.
struct SceneIndex {
    static constexpr int Boot = 0;
    static constexpr int Game = 1;
    static constexpr int Demo = 2;
};

// Loads the game scene beside the boot scene and hands over to the game manager once it is there.
// This build has no start-up services to wait for, so the scene activates as soon as it is loaded.
class GameSceneLoader : public engine::Behaviour {
public:
    int GameSceneIndex = SceneIndex::Game;
    engine::Handle<GameManager> Manager;

    void Start() override;

private:
    void OnLoadSceneAsyncDone();

    engine::AsyncOperationPtr _operation;
};

// The boot scene: the game manager with the ad controller, the A/B values, the analytics hub and
// the loader.
void BuildBootScene(engine::Scene& scene);

}  // namespace zolvane
