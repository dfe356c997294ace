#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/collection/GiftScreen.h"
#include "game/collection/SkinScreen.h"
#include "game/ui/ResolutionFixer.h"
#include "game/ui/SettingManager.h"
#include "game/ui/UIScreen.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

// The title screen between levels: the gem count, the level label borrowed from the game screen,
// the skins and settings buttons, and the whole screen as the place to touch to start the level.
class StartScreen : public UIScreen {
public:
    engine::Handle<engine::ui::Text> GemCountText;
    engine::Handle<engine::ui::Button> HoopSkins;
    engine::Handle<engine::ui::Button> Settings;
    // The level starts on the touch itself, not on its release.
    engine::Handle<engine::ui::EventTrigger> TapToStart;
    engine::Handle<engine::GameObject> GemCountWrapper;
    engine::Handle<zolvane::SettingManager> SettingManager;
    // The pulsing "Tap to start" and the hand that moves beside it. A new board stops every
    // animation, so each showing of the screen starts theirs again.
    engine::Handle<engine::Transform> TapToStartPrompt;
    engine::Handle<engine::ui::RectTransform> Hand;
    static constexpr float PromptPulseScale = 1.07f;
    static constexpr float InviteHalfPeriod = 0.75f;
    static constexpr float HandTravel = 40.0f;

    void Init() override;
    void Show() override;
    void Hide() override;
    // Starts the prompt's pulse and the hand's motion afresh.
    void AnimateInvitation();
    // Colours "Tap to start" to read on the current theme's background.
    void FitPromptToTheme();
    // A skin chosen while the start screen shows changes the board's background under the prompt.
    void Update() override;
    void OnHoopSkinsButtonClicked();
    void OnSettingsButtonClicked();
    void OnTapToStartButtonClicked();
    // The gem count in the corner.
    void ShowGems(int count);

private:
    glm::vec2 _handRest{0.0f};
    const void* _fittedTheme = nullptr;
};

// Over the board during play: the level label, retry (from the second level on) and skip (while
// a skip video is on offer).
class GameScreen : public UIScreen {
public:
    engine::Handle<engine::ui::Text> LevelNoText;
    static constexpr const char* HintCaption = "Hint";
    static constexpr const char* NoVideoCaption = "No video";
    static constexpr const char* RewindCaption = "Undo to the last winnable position";
    // How an unavailable button looks: faded.
    static constexpr float DisabledAlpha = 0.4f;

    engine::Handle<engine::ui::Button> Retry;
    engine::Handle<engine::ui::Button> Skip;
    // Beside retry: takes back the last move.
    engine::Handle<engine::ui::Button> Undo;
    // A hint for a "Hint" video; its caption says when no video is ready.
    engine::Handle<engine::ui::Button> Hint;
    engine::Handle<engine::ui::Text> HintText;
    // Shown with the notice that the board can't be won any more.
    engine::Handle<engine::ui::Button> Rewind;

    void Init() override;
    void Show() override;
    void Hide() override;
    void Update() override;
    void OnRetryButtonClicked();
    void OnSkipButtonClicked();
    void OnUndoButtonClicked();
    void OnHintButtonClicked();
    void OnRewindButtonClicked();
    void SetHintOffered(bool offered);
    bool IsHintOffered() const { return _hintOffered; }
    void SetRewindOffered(bool offered);
    // The label shows the stored level number as the player counts it, from 1.
    void ShowLevelNumber(int storedLevel);
    void SetSkipOffered(bool offered);
    // The board can no longer be won: retry, the way out, shows (also on the first level) and
    // pulses until this is called with false or the screen shows again.
    void SetRetryPulsing(bool pulsing);
    bool IsRetryPulsing() const { return _retryPulsing; }

private:
    bool _retryPulsing = false;
    bool _hintOffered = false;
};

// After a won level: fades in and offers the next level; from the fifth level on the gift screen
// lies over it and offers the way on instead.
class WinScreen : public UIScreen {
public:
    static constexpr float FadeSeconds = 0.3f;
    // The advanced level number from which the gift screen takes the next-level button's place.
    static constexpr int FirstGiftLevel = 5;

    engine::Handle<engine::ui::Button> NextLevel;
    const engine::Template* ConfettiPrefab = nullptr;
    // Decoration that pops in when the screen shows.
    std::vector<engine::Handle<engine::Transform>> Stars;
    // Slowly turning rays behind the stars, set turning at each showing.
    engine::Handle<engine::Transform> Rays;
    static constexpr float RaysTurnSeconds = 24.0f;

    // How many moves the player took, and whether that was the level's fewest.
    engine::Handle<engine::ui::Text> MovesText;

    // The stars, the title and the lines under it, laid out from the screen's centre. With the gift
    // screen over this one they rise clear of the gift's card, and both screens scale alike to fit
    // a short window.
    engine::Handle<engine::ui::RectTransform> Head;
    engine::Handle<FitHeight> ContentFit;
    // How far the head reaches above the centre: the top of the middle star.
    static constexpr float HeadExtent = 530.0f + 135.0f;
    // The moves line's rectangle, centred on the head's origin, and its text size when it fits.
    static constexpr float MovesWidth = 900.0f;
    static constexpr float MovesHeight = 90.0f;
    static constexpr float MovesTextSize = UiStyle::BodySize;
    static constexpr float GiftCardGap = 20.0f;
    static constexpr float HeadRiseOverGift = GiftScreen::CardTop + GiftCardGap + MovesHeight * 0.5f;

    // "Solved in 12 moves", with ": a perfect solve!" when they were the fewest possible.
    static std::string MovesLine(int moves, std::optional<int> fewest);
    // Shows `line` under the title, or no line when it is empty.
    void ShowMovesLine(const std::string& line);

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnNextLevelButtonClicked();
    // The way on from a won level, for the next-level button and the gift screen's continue alike:
    // asks for the next level once per showing of this screen. A second press while an
    // interstitial is on its way, or a stale one once the next level is built or started, does
    // nothing. Returns whether the next level was asked for.
    bool RequestNextLevel();
    // A new confetti effect, kept until the screen hides; null without a template.
    engine::GameObject* PopConfetti();

    engine::GameObject* Confetti() const { return _confetti.Get(); }

private:
    engine::Handle<engine::GameObject> _confetti;
    engine::Handle<engine::ui::CanvasGroup> _canvasGroup;
    bool _nextLevelRequested = false;
};

// A blocking overlay with a spinner (the first child of the screen), which turns while the
// screen's object is active.
class LoadingScreen : public UIScreen {
public:
    static constexpr float TurnSeconds = 2.0f;

    void Init() override;
    void Show() override;
    void Hide() override;
    void OnEnable() override;
    void OnDisable() override;

    engine::Transform* Spinner() const { return _loadingImageTransform.Get(); }

private:
    engine::Handle<engine::Transform> _loadingImageTransform;
};

}  // namespace zolvane
