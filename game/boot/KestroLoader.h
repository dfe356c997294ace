#pragma once

#include <vector>

#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/framework/IKestroLoaderProcess.h"

namespace engine::ui {
class Slider;
}
namespace zolvane {
class GameManager;
}

namespace Kestro {

// The boot scene's loader: loads the game scene beside it with activation held back, runs the
// start-up steps together, and lets the game scene in when they are done (plus DelaySceneLoad of
// real time) or after TimeOutSeconds of game time, whichever is first. Then it clears its own
// children, makes the game scene active and hands over to the game manager.
class KestroLoader : public engine::Behaviour {
public:
    static constexpr float TimeOutSeconds = 5.0f;
    static constexpr float ProgressSeconds = 1.5f;

    // The game scene's build index, and its place among the loaded scenes (the boot scene is 0).
    int GameSceneIndex = 1;
    std::vector<KestroLoaderProcessPtr> Loaders;
    // The boot progress bar; may be absent.
    engine::Handle<engine::ui::Slider> Progress;
    engine::Handle<zolvane::GameManager> Manager;
    // Real seconds to wait after the steps; 0 or less: none.
    float DelaySceneLoad = 0.0f;

    void Start() override;
    void OnLoadSceneAsyncDone();

    // The game scene's load, while it runs and after.
    const engine::AsyncOperationPtr& Operation() const { return _operation; }
    bool IsTimeOutRunning() const { return _timeOut.IsRunning(); }
    // The bar's value (time only, not the steps).
    float ProgressValue() const { return _progress; }
    // The steps and the wait after them; completes after activation was allowed by them.
    const engine::Task<void>& Sequence() const { return _sequence; }

private:
    engine::Task<void> RunSteps();
    void AllowActivation();

    engine::AsyncOperationPtr _operation;
    engine::Coroutine _timeOut;
    float _progress = 0.0f;
    engine::Task<void> _sequence;
};

}  // namespace Kestro
