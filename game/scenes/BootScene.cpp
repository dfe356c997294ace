#include "game/scenes/BootScene.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ads/Analytics.h"
#include "game/framework/KestroAB.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/flow/GameManager.h"
#include "game/framework/DebugTools.h"
#include "game/framework/KestroCoroutine.h"

namespace zolvane {

void GameSceneLoader::Start() {
    _operation = GetWorld().Scenes().LoadSceneAsync(GameSceneIndex, engine::LoadSceneMode::Additive);
    if (!_operation) {
        return;
    }
    Kestro::KestroCoroutine::AfterAsyncOperation(this, _operation, [this] { OnLoadSceneAsyncDone(); });
}

void GameSceneLoader::OnLoadSceneAsyncDone() {
    // The boot scene's own visuals make way for the game; they go a second later.
    std::vector<engine::Transform*> children = GetTransform().Children();
    for (engine::Transform* child : children) {
        child->GetGameObject().SetActive(false);
        engine::Object::Destroy(&child->GetGameObject(), 1.0f);
    }
    engine::SceneManager& scenes = GetWorld().Scenes();
    if (engine::Scene* game = scenes.GetSceneAt(GameSceneIndex)) {
        scenes.SetActiveScene(*game);
    }
    if (Manager) {
        Manager->OnGameSceneLoaded();
    }
}

void BuildBootScene(engine::Scene& scene) {
    (void)scene;
    engine::GameObject* managerObject = engine::GameObject::Create("GameManager");
    auto* manager = managerObject->AddComponent<GameManager>();

    engine::GameObject* adsObject = engine::GameObject::Create("Ads");
    manager->Ads = adsObject->AddComponent<VideoAdsMoPub>();

    engine::GameObject::Create("KestroAB")->AddComponent<Kestro::KestroAB>();
    engine::GameObject::Create("Analytics")->AddComponent<Analytics>();
    engine::GameObject::Create("DebugTools")->AddComponent<Kestro::DebugTools>();

    engine::GameObject* loaderObject = engine::GameObject::Create("Loader");
    auto* loader = loaderObject->AddComponent<GameSceneLoader>();
    loader->Manager = manager;
}

}  // namespace zolvane
