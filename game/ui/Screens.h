#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIScreen.h"

namespace zolvane {

class UIManager;

// Between levels: the gem count, the level label and a full-screen area that starts the level
// on touch-down.
class StartScreen : public UIScreen {
public:
    engine::Handle<engine::ui::Text> GemCountText;
    engine::Handle<engine::ui::EventTrigger> TapToStart;
    engine::Handle<engine::GameObject> GemCountWrapper;

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnTapToStartButtonClicked();
};

// Over the board during play: the level label, retry and skip.
class GameScreen : public UIScreen {
public:
    engine::Handle<engine::ui::Text> LevelNoText;
    engine::Handle<engine::ui::Button> Retry;
    engine::Handle<engine::ui::Button> Skip;

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnRetryButtonClicked();
    void OnSkipButtonClicked();
};

// After a won level: fades in and offers the next level.
class WinScreen : public UIScreen {
public:
    engine::Handle<engine::ui::Button> NextLevel;
    const engine::Template* ConfettiPrefab = nullptr;

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnNextLevelButtonClicked();
    // The confetti instance; null without a confetti template.
    engine::GameObject* PopConfetti();

    engine::GameObject* Confetti() const { return _confetti.Get(); }

private:
    engine::Handle<engine::GameObject> _confetti;
    engine::Handle<engine::ui::CanvasGroup> _canvasGroup;
};

// The skin collection is not in this build: the screen stays empty and answers the game's calls.
class SkinScreen : public UIScreen {
public:
    void Init() override;
    void Show() override;
    void Hide() override;
    void UpdateWatchButtonState(bool asAdReady = true);
    void UpdateUnlockButtonState();
};

// Gifts are not in this build: the screen is never shown.
class GiftScreen : public UIScreen {
public:
    void Init() override;
    void Show() override;
    void Hide() override;
};

// A blocking overlay with a spinner (its first child).
class LoadingScreen : public UIScreen {
public:
    void Init() override;
    void Show() override;
    void Hide() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Handle<engine::Transform> _loadingImageTransform;
};

}  // namespace zolvane
