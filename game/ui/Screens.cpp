/*
 * Runs the start, game, win and loading screens: Init wires their buttons, Show and Hide prepare
 * and clear them, and presses are passed on to the game manager, the current board or its helper.
 * Manager, board and helper are looked up afresh on each use and may be null, in which case the
 * step is skipped. The start and game screens share one level label, which changes parent as they
 * take turns. The win screen likewise adopts the confetti, and brings in the gift screen on later
 * levels. Init has to come first, because it also captures the hand's resting place, the fade
 * group and the loading image.
 */
#include "game/ui/Screens.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/tween/Shortcuts.h"
#include "game/ads/Analytics.h"
#include "game/ads/RewardType.h"
#include "game/audio/GameSounds.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/ThemeManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

namespace {

// Null while there is no game manager, so callers test the result before using it.
UIManager* Screens() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->UIManager.Get() : nullptr;
}

void SetActive(const engine::Handle<engine::GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

// Switches the whole game object that carries the component, so its children go with it. A handle
// to a game object itself picks the plain overload above.
template <class T>
void SetActive(const engine::Handle<T>& component, bool active) {
    if (component) {
        component->GetGameObject().SetActive(active);
    }
}

// Counts from zero: 0 is the very first level. It is also the answer without a manager, so the
// screens then behave as on the first level.
int CurrentLevel() {
    GameManager* manager = GameManager::Instance();
    return manager ? manager->GetCurrentLevel() : 0;
}

// The slow pulse of the button that leads on, once the screen has faded in.
void InvitePress(engine::ui::Button& button) {
    // Swings between full size and 1.06 without end, 0.7 seconds each way. It runs until the tween
    // is killed, which is the job of StopInvitation.
    engine::DOScale(button.GetTransform(), 1.06f, 0.7f)
        .SetEase(engine::Ease::InOutSine)
        .SetDelay(0.6f)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

// A killed tween leaves the button at whatever size the pulse had reached, so the scale is put
// back to 1.
void StopInvitation(const engine::Handle<engine::ui::Button>& button) {
    if (button) {
        engine::DOKill(button->GetTransform());
        button->GetTransform().SetLocalScale(glm::vec3(1.0f));
    }
}

// Reparents a UI element keeping its anchors and offsets, so it sits the same in its new screen.
void MoveUnder(engine::Transform& element, engine::Transform& parent) {
    if (element.Parent() != &parent) {
        element.SetParent(&parent, false);
    }
}

// Confetti pops on a canvas of its own over everything; once the win screen shows, it falls
// between the screen's veil and its content, so that no piece covers a button or a label of the
// win screen or of the gift screen over it.
void MoveBehindContent(engine::GameObject& confetti, engine::Transform& screen) {
    engine::Transform& transform = confetti.GetTransform();
    if (transform.Parent() != &screen) {
        transform.SetParent(&screen, false);
    }
    // The veil is the screen's first child.
    transform.SetSiblingIndex(1);
    // SetParent with false kept the local values from the confetti's former canvas. Opposite
    // corner anchors with no size delta and no offset make it fill the screen instead, at the
    // screen's own scale.
    if (auto* rect = engine::ui::RectOf(confetti)) {
        rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rect->SetSizeDelta({0.0f, 0.0f});
        rect->SetAnchoredPosition({0.0f, 0.0f});
        rect->SetLocalScale(glm::vec3(1.0f));
    }
}

}  // namespace

// ---- start screen --------------------------------------------------------------------------------

void StartScreen::Init() {
    if (HoopSkins) {
        HoopSkins->OnClick.AddListener([this] { OnHoopSkinsButtonClicked(); });
    }
    if (Settings) {
        Settings->OnClick.AddListener([this] { OnSettingsButtonClicked(); });
    }
    if (TapToStart) {
        // Reacts to the finger going down rather than to a full click, so play begins on touch.
        TapToStart->AddListener(engine::ui::EventTriggerType::PointerDown,
                                [this](engine::ui::PointerEventData&) { OnTapToStartButtonClicked(); });
    }
    if (SettingManager) {
        SettingManager->Init();
        // The settings panel is given the shared level label as the object it covers. The game
        // screen and its label must already be assigned when this runs, or the link is not made.
        UIManager* ui = Screens();
        if (ui && ui->GameScreen && ui->GameScreen->LevelNoText) {
            SettingManager->CoveredWhileOpen = &ui->GameScreen->LevelNoText->GetGameObject();
        }
    }
    // Read before any animation moves the hand. AnimateInvitation always starts from this point,
    // so repeated shows cannot make the hand drift.
    if (Hand) {
        _handRest = Hand->AnchoredPosition();
    }
}

void StartScreen::Update() {
    // Checked each frame, but the colours are worked out again only when the theme object is a
    // different one. The stored pointer serves for comparison and is not dereferenced.
    if (ThemeManager::CurrentTheme().get() != _fittedTheme) {
        FitPromptToTheme();
    }
}

void StartScreen::FitPromptToTheme() {
    auto* label =
        TapToStartPrompt ? TapToStartPrompt->GetGameObject().GetComponent<UiStyle::ShadowText>() : nullptr;
    // The theme is recorded before the early return, so a missing label does not make Update
    // repeat the attempt every frame.
    const ThemeDataPtr theme = ThemeManager::CurrentTheme();
    _fittedTheme = theme.get();
    if (!label || !theme) {
        return;
    }
    // The prompt lies on the board's background, light in some themes and dark in others.
    const engine::Color ink = UiStyle::ReadableOn(theme->BackgroundColor);
    label->SetColor(ink);
    // The shadow is chosen from the ink, to stand out against it: Paper at 0.85 behind Ink, Dim at
    // 0.6 behind any other colour.
    label->ShadowColor = ink == UiStyle::Ink ? UiStyle::Paper.WithAlpha(0.85f) : UiStyle::Dim.WithAlpha(0.6f);
}

// Both movements are killed and reset before they start, so a second Show does not begin from a
// half-finished pulse. They share InviteHalfPeriod and start together, which keeps the hand in
// step with the prompt.
void StartScreen::AnimateInvitation() {
    if (engine::Transform* prompt = TapToStartPrompt.Get()) {
        engine::DOKill(*prompt);
        prompt->SetLocalScale(glm::vec3(1.0f));
        engine::DOScale(*prompt, PromptPulseScale, InviteHalfPeriod)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (engine::ui::RectTransform* hand = Hand.Get()) {
        engine::DOKill(*hand);
        hand->SetAnchoredPosition(_handRest);
        engine::DOAnchorPos(*hand, _handRest + glm::vec2(0.0f, HandTravel), InviteHalfPeriod)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void StartScreen::Show() {
    if (GemCountWrapper) {
        MoveUnder(GemCountWrapper->GetTransform(), GetTransform());
    }
    if (SettingManager) {
        SettingManager->ShowSettingContext(false);
    }
    if (GemCountText) {
        GameManager* manager = GameManager::Instance();
        GemCountText->SetText(std::to_string(manager ? manager->CollectedGemCount() : 0));
    }
    // The label belongs to the game screen, and a child of an inactive parent is not drawn. It is
    // borrowed here so that the level number shows before play, and Hide gives it back.
    UIManager* ui = Screens();
    if (ui && ui->GameScreen && ui->GameScreen->LevelNoText) {
        MoveUnder(ui->GameScreen->LevelNoText->GetTransform(), GetTransform());
    }
    SetActive(GemCountWrapper, true);
    GetGameObject().SetActive(true);
    FitPromptToTheme();
    AnimateInvitation();
}

void StartScreen::Hide() {
    GetGameObject().SetActive(false);
    if (SettingManager) {
        SettingManager->ShowSettingContext(false);
    }
    // Returns the label to the game screen. Left here, it would vanish with this now inactive
    // screen and be missing during play.
    UIManager* ui = Screens();
    if (ui && ui->GameScreen && ui->GameScreen->LevelNoText) {
        MoveUnder(ui->GameScreen->LevelNoText->GetTransform(), ui->GameScreen->GetTransform());
    }
}

void StartScreen::OnHoopSkinsButtonClicked() {
    if (UIManager* ui = Screens()) {
        ui->ChangeScreen(UIScreens::Skins);
    }
}

void StartScreen::OnSettingsButtonClicked() {
    if (SettingManager) {
        SettingManager->OnSettingsClicked();
    }
}

void StartScreen::OnTapToStartButtonClicked() {
    // The counter stays off during play until the next Show turns it on again.
    SetActive(GemCountWrapper, false);
    if (UIManager* ui = Screens()) {
        ui->ChangeScreen(UIScreens::Game);
    }
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnStartLevel();
    }
}

// ---- game screen ---------------------------------------------------------------------------------

void StartScreen::ShowGems(int count) {
    if (GemCountText) {
        GemCountText->SetText(std::to_string(count));
    }
}

// The stored level counts from zero: 0 reads "Level 1", and 2147483647 reads "Level 2147483648", a
// sum that a 32-bit int could not hold.
void GameScreen::ShowLevelNumber(int storedLevel) {
    if (LevelNoText) {
        // Widened: the stored number may be the int limit.
        LevelNoText->SetText("Level " + std::to_string(static_cast<std::int64_t>(storedLevel) + 1));
    }
}

void GameScreen::SetSkipOffered(bool offered) {
    if (Skip) {
        Skip->GetGameObject().SetActive(offered);
    }
}

void GameScreen::Init() {
    if (Retry) {
        Retry->OnClick.AddListener([this] { OnRetryButtonClicked(); });
    }
    if (Skip) {
        Skip->OnClick.AddListener([this] { OnSkipButtonClicked(); });
    }
    if (Undo) {
        Undo->OnClick.AddListener([this] { OnUndoButtonClicked(); });
    }
    if (Hint) {
        Hint->OnClick.AddListener([this] { OnHintButtonClicked(); });
    }
    if (Rewind) {
        Rewind->OnClick.AddListener([this] { OnRewindButtonClicked(); });
    }
}

namespace {

// Null as long as the manager, its level manager or a current level is absent.
Level* CurrentBoard() {
    GameManager* manager = GameManager::Instance();
    return manager && manager->LevelManager ? manager->LevelManager->CurrentLevel() : nullptr;
}

// The helper sits on the board's own game object, so a change of board changes the helper too.
PlayHelper* CurrentHelper() {
    Level* board = CurrentBoard();
    return board ? board->GetGameObject().GetComponent<PlayHelper>() : nullptr;
}

// Shown, and taking presses only while `available`; faded otherwise.
void SetAvailable(const engine::Handle<engine::ui::Button>& button, bool available) {
    if (!button) {
        return;
    }
    button->SetInteractable(available);
    // The fade needs a canvas group on the button; without one, only the pressing is switched.
    if (auto* group = button->GetComponent<engine::ui::CanvasGroup>()) {
        group->SetAlpha(available ? 1.0f : GameScreen::DisabledAlpha);
    }
}

}  // namespace

// Polls the board every frame, so moves, undos and a change of board need not notify the screen.
// This only fades or enables the buttons; whether they are present at all is decided by Show and
// SetRewindOffered.
void GameScreen::Update() {
    const Level* board = CurrentBoard();
    SetAvailable(Undo, board && board->CanUndo());
    const PlayHelper* helper = CurrentHelper();
    // AwaitingVideo counts as idle, so the button can still be pressed in that stage; every other
    // stage except None blocks it.
    const bool hintIdle = helper && (helper->Stage() == PlayHelper::HintStage::None ||
                                     helper->Stage() == PlayHelper::HintStage::AwaitingVideo);
    // All conditions must hold together: a video on offer, an idle helper, an unsolved board and a
    // game in play. A board that has just been solved therefore fades the button even while a
    // video is on offer.
    SetAvailable(Hint, _hintOffered && hintIdle && board && !board->IsSolved() &&
                           GameManager::GameState() == State::Playing);
    SetAvailable(Rewind, helper && !helper->IsFindingRewindPoint());
}

void GameScreen::OnUndoButtonClicked() {
    Level* board = CurrentBoard();
    // Only an undo that took effect is reported, and the move count is read after it, so it is the
    // count that remains.
    if (board && board->UndoLastMove()) {
        Analytics::OnUndo(board->History().MovesMade());
    }
}

void GameScreen::OnHintButtonClicked() {
    if (PlayHelper* helper = CurrentHelper()) {
        helper->RequestHint();
    }
}

void GameScreen::OnRewindButtonClicked() {
    if (PlayHelper* helper = CurrentHelper()) {
        helper->RequestRewind();
    }
}

// The caption changes at once, while the button itself follows on the next Update, which reads the
// stored flag.
void GameScreen::SetHintOffered(bool offered) {
    _hintOffered = offered;
    if (HintText) {
        HintText->SetText(offered ? HintCaption : NoVideoCaption);
    }
}

// Rewind and Hint take turns, so at most one is switched on here: an offered rewind hides the
// hint, and a withdrawn one brings it back, except on the first level, where neither shows.
void GameScreen::SetRewindOffered(bool offered) {
    SetActive(Rewind, offered);
    SetActive(Hint, !offered && CurrentLevel() != 0);
}

// Starts from a clean state by ending the retry pulse and withdrawing the rewind, so an offer made
// before Show is lost and has to be made after it.
void GameScreen::Show() {
    SetRetryPulsing(false);
    SetRewindOffered(false);
    // There is nothing to retry on the very first level, nor to take back or hint beside its hand.
    SetActive(Retry, CurrentLevel() != 0);
    SetActive(Undo, CurrentLevel() != 0);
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

// The old pulse is stopped in either case, so repeated calls with true restart it from full size
// instead of stacking tweens. Pulsing also activates the button, even where Show had hidden it.
void GameScreen::SetRetryPulsing(bool pulsing) {
    _retryPulsing = pulsing;
    StopInvitation(Retry);
    if (pulsing && Retry) {
        SetActive(Retry, true);
        engine::DOScale(Retry->GetTransform(), 1.18f, 0.35f)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void GameScreen::OnSkipButtonClicked() {
    // Hidden at once so that a second press cannot ask for a second video; the offer comes back
    // through the game manager's refresh of the reward buttons.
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

// One move gives "Solved in 1 move", and 12 moves with a fewest of 12 gives "Solved in 12 moves: a
// perfect solve!". With 14 moves, or when the fewest is not known, the praise is left out.
std::string WinScreen::MovesLine(int moves, std::optional<int> fewest) {
    std::string line = "Solved in " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
    if (fewest && moves == *fewest) {
        line += ": a perfect solve!";
    }
    return line;
}

void WinScreen::ShowMovesLine(const std::string& line) {
    if (!MovesText) {
        return;
    }
    MovesText->SetText(line);
    MovesText->GetGameObject().SetActive(!line.empty());
    // One line, narrowed to the middle rows of the narrowest tall phone when it is long.
    MovesText->SetFontSize(MovesTextSize);
    const float width = MovesText->PreferredWidth();
    if (width > MovesWidth) {
        MovesText->SetFontSize(MovesTextSize * MovesWidth / width);
    }
}

void WinScreen::Show() {
    // A level won by the skip video was not solved by the player: no line then.
    const Level* board = CurrentBoard();
    const bool solved = board && board->IsSolved();
    const PlayHelper* helper = CurrentHelper();
    ShowMovesLine(
        solved ? MovesLine(board->History().MovesMade(), helper ? helper->FewestMoves() : std::nullopt) : "");
    // Made transparent before the object is activated, so the screen does not flash at full
    // strength ahead of the fade.
    if (_canvasGroup) {
        _canvasGroup->SetAlpha(0.0f);
        engine::DOFade(*_canvasGroup, 1.0f, FadeSeconds);
    }
    GetGameObject().SetActive(true);
    // Each loop adds one full turn at even speed, so it ends at the angle where it began and the
    // restart cannot be seen. The kill keeps a second Show from adding another turn on top.
    if (engine::Transform* rays = Rays.Get()) {
        engine::DOKill(*rays);
        engine::DORotate(*rays, {0.0f, 0.0f, 360.0f}, RaysTurnSeconds, engine::RotateMode::WorldAxisAdd)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Restart);
    }
    // The stars wait at size zero and pop up one after another: the first at 0.15 seconds, the
    // second at 0.30, the third at 0.45. Each takes 0.45 seconds, so they overlap, and OutBack
    // carries them slightly past full size before they settle.
    for (std::size_t i = 0; i < Stars.size(); ++i) {
        if (engine::Transform* star = Stars[i].Get()) {
            engine::DOKill(*star);
            star->SetLocalScale(glm::vec3(0.0f));
            engine::DOScale(*star, 1.0f, 0.45f)
                .SetEase(engine::Ease::OutBack)
                .SetDelay(0.15f + 0.15f * static_cast<float>(i));
        }
    }
    // Allows one new request for this win; RequestNextLevel sets the flag again.
    _nextLevelRequested = false;
    // Handles confetti popped before the screen was active. Confetti popped later is moved by
    // PopConfetti itself.
    if (engine::GameObject* confetti = _confetti.Get()) {
        MoveBehindContent(*confetti, GetTransform());
    }
    // The level number has already been advanced past the won level.
    UIManager* ui = Screens();
    GiftScreen* gift = ui ? ui->GiftScreen.Get() : nullptr;
    // This compares the level to come, not the one just won: after stored level 0 is won, the
    // number here is 1.
    const bool giftShows = CurrentLevel() >= FirstGiftLevel;
    if (engine::ui::RectTransform* head = Head.Get()) {
        head->SetAnchoredPosition({0.0f, giftShows ? HeadRiseOverGift : 0.0f});
    }
    // With the gift showing, the fit has to cover the taller of the raised head and the gift's
    // content, or one of them could be cut off on a low screen.
    if (FitHeight* fit = ContentFit.Get()) {
        fit->Extent =
            giftShows ? std::max(HeadExtent + HeadRiseOverGift, GiftScreen::ContentExtent) : HeadExtent;
    }
    // The win screen's own button leads on only while no gift is due. From FirstGiftLevel on it is
    // hidden and the gift screen opens instead.
    if (!giftShows) {
        if (gift) {
            gift->Hide();
        }
        SetActive(NextLevel, true);
        if (NextLevel) {
            InvitePress(*NextLevel);
        }
    } else {
        SetActive(NextLevel, false);
        if (gift) {
            gift->Show();
        }
    }
}

void WinScreen::Hide() {
    if (_canvasGroup) {
        engine::DOFade(*_canvasGroup, 0.0f, FadeSeconds);
    }
    if (UIManager* ui = Screens(); ui && ui->GiftScreen) {
        ui->GiftScreen->Hide();
    }
    GetGameObject().SetActive(false);
    // Ends the endless pulse from Show and restores the size, so the next win starts its pulse
    // from scale 1.
    StopInvitation(NextLevel);
    // The confetti was made for this win alone. Resetting the handle keeps the next Show from
    // picking up the destroyed object.
    if (_confetti) {
        engine::Object::Destroy(_confetti.Get());
        _confetti.Reset();
    }
}

void WinScreen::OnNextLevelButtonClicked() {
    RequestNextLevel();
}

// Returns true only when the request was passed on. It is refused without a manager, outside the
// Won state, or after an earlier request for the same win, so a double press creates one level.
// The flag is set before OnCreateLevel, so a call made from within it is refused too.
bool WinScreen::RequestNextLevel() {
    GameManager* manager = GameManager::Instance();
    if (!manager || _nextLevelRequested || GameManager::GameState() != State::Won) {
        return false;
    }
    _nextLevelRequested = true;
    manager->OnCreateLevel();
    return true;
}

// The win sound plays even when there is no confetti template, in which case the result is null.
// The screen keeps a handle to the new object and destroys it in Hide, so a caller should not hold
// on to the pointer beyond that.
engine::GameObject* WinScreen::PopConfetti() {
    GameSounds::Play(Sound::Win);
    if (!ConfettiPrefab) {
        return nullptr;
    }
    engine::GameObject* confetti = engine::Object::Instantiate(*ConfettiPrefab);
    _confetti = confetti;
    // While the screen is still inactive the confetti stays on its own canvas, where it can be
    // seen; Show moves it later.
    if (confetti && GetGameObject().ActiveSelf()) {
        MoveBehindContent(*confetti, GetTransform());
    }
    return confetti;
}

// ---- loading screen ------------------------------------------------------------------------------

void LoadingScreen::Init() {
    // The turning image is found by position, so it must remain the first child of this screen.
    _loadingImageTransform = GetTransform().GetChild(0);
}

void LoadingScreen::Show() {
    // Covers a call, also one through OnEnable, that comes before Init has found the image.
    if (!_loadingImageTransform) {
        return;
    }
    engine::DOKill(*_loadingImageTransform);
    engine::DORotate(*_loadingImageTransform, glm::vec3(0.0f, 0.0f, 360.0f), TurnSeconds,
                     engine::RotateMode::WorldAxisAdd)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart);
}

// The image stops at its current angle. The next Show adds full turns from there, so no reset is
// needed.
void LoadingScreen::Hide() {
    if (_loadingImageTransform) {
        engine::DOKill(*_loadingImageTransform);
    }
}

// Activating and deactivating the game object starts and stops the turning. Unlike on the other
// screens, Show and Hide do not switch the object themselves.
void LoadingScreen::OnEnable() {
    Show();
}

void LoadingScreen::OnDisable() {
    Hide();
}

}  // namespace zolvane
