/*
 * Starts the game scene's load with activation held back, then lets two paths race to release it:
 * RunSteps, once the boot steps are finished, and the time-out routine. Both end in
 * AllowActivation. Once the load completes, OnLoadSceneAsyncDone retires the boot objects and
 * hands over to the manager. The progress bar runs on its own tween and has no say in any of this.
 */
#include "game/boot/KestroLoader.h"

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Selectable.h"
#include "game/flow/GameManager.h"
#include "game/framework/KestroCoroutine.h"

namespace Kestro {

void KestroLoader::Start() {
    _operation = GetWorld().Scenes().LoadSceneAsync(GameSceneIndex, engine::LoadSceneMode::Additive);
    if (!_operation) {
        // LoadSceneAsync has logged the unknown scene; there is nothing to hand over to.
        return;
    }
    // Held back right after the load is started; otherwise the game scene could come in before the
    // steps are done.
    _operation->SetAllowSceneActivation(false);
    KestroCoroutine::AfterAsyncOperation(this, _operation, [this] { OnLoadSceneAsyncDone(); });
    _timeOut = KestroCoroutine::RunDelayed(this, TimeOutSeconds, [this] { AllowActivation(); });

    if (Progress) {
        engine::Handle<KestroLoader> self(this);
        engine::Tweens()
            .Value(0.0f, 1.0f, ProgressSeconds,
                   [self](float value) {
                       if (!self) {
                           return;
                       }
                       self->_progress = value;
                       if (self->Progress) {
                           self->Progress->SetValue(value);
                       }
                   })
            .SetEase(engine::Ease::InCirc)
            .SetLink([self] { return static_cast<bool>(self); });
    }

    _sequence = RunSteps();
    // A failed step stops the sequence; the time-out still lets the game in.
    _sequence.ContinueWith([](const engine::Task<void>& sequence) {
        if (sequence.IsFaulted()) {
            engine::Log().Error("Unhandled error in the boot sequence: " + sequence.ErrorMessage());
        }
    });
}

engine::Task<void> KestroLoader::RunSteps() {
    // The loader may be destroyed during either wait below, so members are touched again only
    // after this handle has been tested.
    engine::Handle<KestroLoader> self(this);
    std::vector<engine::Task<void>> steps;
    steps.reserve(Loaders.size());
    for (const KestroLoaderProcessPtr& step : Loaders) {
        if (step) {
            steps.push_back(step->Run());
        }
    }
    co_await engine::WhenAll(std::move(steps));
    if (!self) {
        co_return;
    }
    if (DelaySceneLoad > 0.0f) {
        co_await engine::WaitForSecondsRealtime{DelaySceneLoad};
        if (!self) {
            co_return;
        }
    }
    // Steps that take 6 seconds finish after the time-out has already opened the gate at 5;
    // AllowActivation then merely sets the same flag again.
    StopCoroutine(_timeOut);
    AllowActivation();
}

void KestroLoader::AllowActivation() {
    if (_operation) {
        _operation->SetAllowSceneActivation(true);
    }
}

void KestroLoader::OnLoadSceneAsyncDone() {
    engine::Transform& transform = GetTransform();
    const std::size_t count = transform.Children().size();
    // Destruction is delayed by a second, so the child list keeps its length during the loop and
    // count stays valid. Hiding the children first takes them off the screen at once.
    for (std::size_t i = 0; i < count; ++i) {
        engine::GameObject& child = transform.Children()[i]->GetGameObject();
        child.SetActive(false);
        engine::Object::Destroy(&child, 1.0f);
    }
    engine::SceneManager& scenes = GetWorld().Scenes();
    if (engine::Scene* game = scenes.GetSceneAt(GameSceneIndex)) {
        scenes.SetActiveScene(*game);
    }
    if (Manager) {
        Manager->OnGameSceneLoaded();
    }
}

}  // namespace Kestro
