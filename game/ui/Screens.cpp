#include "game/ui/Screens.h"

#include <string>

#include "engine/tween/Shortcuts.h"
#include "game/core/GameManager.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

UIManager* Screens() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->UIManager.Get() : nullptr;
}

void SetActive(const engine::Handle<engine::GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

template <class T>
void SetActive(const engine::Handle<T>& component, bool active) {
    if (component) {
        component->GetGameObject().SetActive(active);
    }
}

}  // namespace

// ---- start screen --------------------------------------------------------------------------------

void StartScreen::Init() {
    if (TapToStart) {
        TapToStart->AddListener(engine::ui::EventTriggerType::PointerDown,
                                [this](engine::ui::PointerEventData&) { OnTapToStartButtonClicked(); });
    }
}

void StartScreen::Show() {
    if (GemCountWrapper) {
        GemCountWrapper->GetTransform().SetParent(&GetTransform());
    }
    GameManager* manager = GameManager::Instance();
    if (GemCountText && manager) {
        GemCountText->SetText(std::to_string(manager->CollectedGemCount()));
    }
    UIManager* ui = Screens();
    if (ui && ui->GameScreen && ui->GameScreen->LevelNoText) {
        ui->GameScreen->LevelNoText->GetTransform().SetParent(&GetTransform());
    }
    SetActive(GemCountWrapper, true);
    GetGameObject().SetActive(true);
}

void StartScreen::Hide() {
    GetGameObject().SetActive(false);
    UIManager* ui = Screens();
    if (ui && ui->GameScreen && ui->GameScreen->LevelNoText) {
        ui->GameScreen->LevelNoText->GetTransform().SetParent(&ui->GameScreen->GetTransform());
    }
}

void StartScreen::OnTapToStartButtonClicked() {
    SetActive(GemCountWrapper, false);
    if (UIManager* ui = Screens()) {
        ui->ChangeScreen(UIScreens::Game);
    }
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnStartLevel();
    }
}

// ---- game screen ---------------------------------------------------------------------------------

void GameScreen::Init() {
    if (Retry) {
        Retry->OnClick.AddListener([this] { OnRetryButtonClicked(); });
    }
    if (Skip) {
        Skip->OnClick.AddListener([this] { OnSkipButtonClicked(); });
    }
}

void GameScreen::Show() {
    GameManager* manager = GameManager::Instance();
    SetActive(Retry, manager && manager->GetCurrentLevel() != 0);
    GetGameObject().SetActive(true);
}

void GameScreen::Hide() {
    GetGameObject().SetActive(false);
}

void GameScreen::OnRetryButtonClicked() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnLevelRetry();
    }
    KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Medium);
}

void GameScreen::OnSkipButtonClicked() {
    // Hidden at once so that a second press cannot ask for a second video.
    SetActive(Skip, false);
    if (GameManager* manager = GameManager::Instance()) {
        manager->ShowRewarded(RewardType::Skip);
    }
}

// ---- win screen ----------------------------------------------------------------------------------

void WinScreen::Init() {
    _canvasGroup = GetComponent<engine::ui::CanvasGroup>();
    if (NextLevel) {
        NextLevel->OnClick.AddListener([this] { OnNextLevelButtonClicked(); });
    }
}

void WinScreen::Show() {
    if (_canvasGroup) {
        _canvasGroup->SetAlpha(0.0f);
        engine::DOFade(*_canvasGroup, 1.0f, 0.3f);
    }
    GetGameObject().SetActive(true);
    // Gifts are not in this build, so every win offers the next level.
    UIManager* ui = Screens();
    if (ui && ui->GiftScreen) {
        ui->GiftScreen->Hide();
    }
    SetActive(NextLevel, true);
}

void WinScreen::Hide() {
    if (_canvasGroup) {
        engine::DOFade(*_canvasGroup, 0.0f, 0.3f);
    }
    UIManager* ui = Screens();
    if (ui && ui->GiftScreen) {
        ui->GiftScreen->Hide();
    }
    GetGameObject().SetActive(false);
    if (NextLevel) {
        engine::DOKill(NextLevel->GetTransform());
        NextLevel->GetTransform().SetLocalScale(glm::vec3(1.0f));
    }
    if (_confetti) {
        engine::Object::Destroy(_confetti.Get());
        _confetti.Reset();
    }
}

void WinScreen::OnNextLevelButtonClicked() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnCreateLevel();
    }
}

engine::GameObject* WinScreen::PopConfetti() {
    if (!ConfettiPrefab) {
        return nullptr;
    }
    engine::GameObject* confetti = engine::Object::Instantiate(*ConfettiPrefab);
    _confetti = confetti;
    return confetti;
}

// ---- stand-in screens ----------------------------------------------------------------------------

void SkinScreen::Init() {}

void SkinScreen::Show() {
    GetGameObject().SetActive(true);
}

void SkinScreen::Hide() {
    GetGameObject().SetActive(false);
}

void SkinScreen::UpdateWatchButtonState(bool asAdReady) {
    (void)asAdReady;
}

void SkinScreen::UpdateUnlockButtonState() {}

void GiftScreen::Init() {}

void GiftScreen::Show() {
    GetGameObject().SetActive(true);
}

void GiftScreen::Hide() {
    GetGameObject().SetActive(false);
}

void LoadingScreen::Init() {
    _loadingImageTransform = GetTransform().GetChild(0);
}

void LoadingScreen::Show() {
    if (!_loadingImageTransform) {
        return;
    }
    engine::DOKill(*_loadingImageTransform);
    engine::DORotate(*_loadingImageTransform, glm::vec3(0.0f, 0.0f, 360.0f), 2.0f,
                     engine::RotateMode::FastBeyond360)
        .SetRelative(true)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart);
}

void LoadingScreen::Hide() {
    if (_loadingImageTransform) {
        engine::DOKill(*_loadingImageTransform);
    }
}

void LoadingScreen::OnEnable() {
    Show();
}

void LoadingScreen::OnDisable() {
    Hide();
}

}  // namespace zolvane
