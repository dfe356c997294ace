/*
 * Runs the rating prompt, from the template that builds its widgets to the answer it leaves in the
 * preferences. Open instantiates the template unless an answer is stored, and Awake connects the
 * buttons that the template's builder assigned. A high rating leads to the store page; a low one
 * swaps the stars for a comment box whose text goes out by mail. Sending may finish later, so
 * Update polls for the outcome while a mail is pending. Every way out goes through Hide, which
 * runs the exit action that Open set to destroy the instance.
 */
#include "game/ui/RatePopup.h"

#include <algorithm>
#include <string_view>

#include "engine/Compat.h"
#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/native/Mail.h"
#include "game/ui/ResolutionFixer.h"
#include "game/ui/ScreenSettings.h"
#include "game/ui/UiStyle.h"
#include "sdk/android/IJavaBridge.h"

namespace zolvane {

namespace {

constexpr const char* RetentionDDiffKey = "RetentionDDiff";
// The mail plugin runs on Android, whose line terminator this is.
constexpr const char* LineEnd = "\n";

// Replaces the first occurrence only; a text without the placeholder comes back unchanged.
std::string Replace(std::string text, std::string_view placeholder, const std::string& value) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// The shortest text that reads back as the same float.
std::string FloatText(float value) {
    char buffer[32];
    const auto result = engine::ToChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Records that the player has answered, through the game manager when there is one and otherwise
// straight into the preference that Open checks.
void StoreRatedOnce() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnRatedOnce();
    } else {
        engine::World::Current().GetPreferences().SetInt(GameManager::RatedOnceKey, 1);
    }
}

// The level number for the feedback mail: the live level manager's when it exists, else the stored
// one, with 0 when nothing was stored.
int StoredLevelNo() {
    GameManager* manager = GameManager::Instance();
    if (manager && manager->LevelManager) {
        return manager->LevelManager->CurrentLevelNo();
    }
    return engine::World::Current().GetPreferences().GetInt(LevelManager::LevelKey, 0);
}

}  // namespace

// Returns null when the player has already answered or when the template lacks a RatePopup on its
// root, so callers must check the result.
RatePopup* RatePopup::Open(const engine::Template& prefab, bool userInitiated) {
    // The fallback -1 means the key was never written; any other stored value, even 0, counts as
    // answered.
    if (engine::World::Current().GetPreferences().GetInt(GameManager::RatedOnceKey, -1) != -1) {
        return nullptr;
    }
    engine::GameObject* instance = engine::Object::Instantiate(prefab);
    RatePopup* popup = instance ? instance->GetComponent<RatePopup>() : nullptr;
    if (!popup) {
        engine::Log().Error("Rate popup: the template \"" + prefab.Name() +
                            "\" has no RatePopup on its root");
        engine::Object::Destroy(instance);
        return nullptr;
    }
    // A handle, not a pointer, because the instance may already be gone when the action runs.
    popup->SetOnExit(
        [handle = engine::Handle<engine::GameObject>(instance)] { engine::Object::Destroy(handle); });
    popup->Show(userInitiated);
    return popup;
}

// Connects whichever widgets the template supplied; a missing star or button is skipped. The stars
// are lit here to match the starting count of StarCount, so Rate can be pressed without tapping a
// star first.
void RatePopup::Awake() {
    for (int i = 0; i < StarCount; ++i) {
        const auto& star = StarButtons[static_cast<std::size_t>(i)];
        if (!star) {
            continue;
        }
        if (engine::ui::Graphic* image = star->TargetGraphic()) {
            image->SetColor(_selectedColor);
        }
        star->OnClick.AddListener([this, i] { ButtonClicked(i); });
    }
    if (CloseButton) {
        CloseButton->OnClick.AddListener([this] { Hide(); });
    }
    if (RateButton) {
        RateButton->OnClick.AddListener([this] { RateButtonClicked(); });
    }
    if (CommentSubmitButton) {
        CommentSubmitButton->OnClick.AddListener([this] { CommentButtonClicked(); });
    }
    // Zero would make RateButtonClicked ignore the press until a star is tapped.
    _selectedStarCount = StarCount;
    _pressGuard = GetComponent<engine::ui::CanvasGroup>();
    if (!_pressGuard) {
        _pressGuard = GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    }
    // Guards the popup from its creation; Show starts the time again when the prompt is presented.
    _shownAt = engine::Time::UnscaledTimeSinceStart();
    UpdatePressGuard();
}

// Refreshes the press guard each frame, then waits for the result of a mail that
// CommentButtonClicked handed over. An empty outcome means nothing is known yet; success stores
// the answer and closes, failure keeps the popup open with a notice.
void RatePopup::Update() {
    UpdatePressGuard();
    if (!_mailPending) {
        return;
    }
    const std::optional<bool> sent = Mail::TakeMailOutcome();
    if (!sent) {
        return;
    }
    _mailPending = false;
    // Unlocked before the outcome is looked at, so that a failed mail can be sent again.
    if (CommentSubmitButton) {
        CommentSubmitButton->SetInteractable(true);
    }
    if (*sent) {
        StoreRatedOnce();
        Hide();
    } else {
        ShowMailProblem("nothing could open it");
    }
}

bool RatePopup::TakesPresses() const {
    return !_guarding;
}

// Keeps the buttons dead for PressGuardSeconds after the prompt appears, and longer for a finger
// that went down in that time, so a tap meant for the game does not answer the prompt. If the last
// update inside the period is frame 100, _guardedFrame becomes 101: a touch pressed in frame 101
// holds the guard until it ends, while one pressed in frame 102 does not.
void RatePopup::UpdatePressGuard() {
    const engine::Input& input = engine::Input::Of(GetWorld());
    bool guarding = engine::Time::UnscaledTimeSinceStart() - _shownAt < PressGuardSeconds;
    if (guarding) {
        // The event system reads the next frame's presses before this runs again.
        _guardedFrame = input.FrameCount() + 1;
    }
    for (const engine::Touch& touch : input.Touches()) {
        guarding = guarding || touch.PressFrame <= _guardedFrame;
    }
    _guarding = guarding;
    if (_pressGuard) {
        // The dimmer still takes every press, so nothing under the prompt gets one either.
        _pressGuard->SetInteractable(!guarding);
    }
}

// The voluntary flag only ends up in the feedback mail's body. The dimmer starts transparent and
// fades up to BgAlpha.
void RatePopup::Show(bool voluntary) {
    _isVoluntary = voluntary;
    _shownAt = engine::Time::UnscaledTimeSinceStart();
    UpdatePressGuard();
    if (Bg) {
        Bg->SetColor(Bg->GetColor().WithAlpha(0.0f));
        engine::DOFade(*Bg, BgAlpha, BgFadeSeconds);
    }
}

// The exit action may destroy this popup, so callers do nothing more with it after Hide. Without
// an action the object just stays inactive.
void RatePopup::Hide() {
    GetGameObject().SetActive(false);
    if (_onExitAction) {
        _onExitAction();
    }
}

void RatePopup::SetOnExit(std::function<void()> onExitAction) {
    _onExitAction = std::move(onExitAction);
}

// Turns a zero-based star index into a rating: index 2 selects 3 stars, lights stars 0 to 2 and
// greys the others.
void RatePopup::ButtonClicked(int starIndex) {
    _selectedStarCount = starIndex + 1;
    for (int i = 0; i < StarCount; ++i) {
        const auto& star = StarButtons[static_cast<std::size_t>(i)];
        if (engine::ui::Graphic* image = star ? star->TargetGraphic() : nullptr) {
            image->SetColor(i <= starIndex ? _selectedColor : _unselectedColor);
        }
    }
    if (const auto& star = StarButtons[static_cast<std::size_t>(std::clamp(starIndex, 0, StarCount - 1))]) {
        engine::Transform& transform = star->GetTransform();
        // Finishes a punch still running, so quick taps do not start the next one from a scale
        // caught in mid-swing.
        engine::DOKill(transform, true);
        engine::DOPunchScale(transform, glm::vec3(0.25f), 0.35f, 6, 0.6f);
    }
}

// Four stars or more go to the store page; one to three open the comment panel.
void RatePopup::RateButtonClicked() {
    if (_selectedStarCount == 0) {
        return;
    }
    if (_selectedStarCount > 3) {
        // Stored before the store address is read, so the prompt does not return even when no page
        // is configured.
        StoreRatedOnce();
        const std::string store = ScreenSetting("StorePageUrl");
        if (store.empty()) {
            engine::Log().Warning("Rate popup: no store page to open; \"StorePageUrl\" is not set");
        } else {
            GetWorld().GetApplication().OpenURL(store);
        }
        Hide();
        return;
    }
    // Nothing is stored on this path yet: a player who closes the popup without sending a comment
    // can be asked again.
    if (StarsPanel) {
        StarsPanel->SetActive(false);
    }
    if (CommentPanel) {
        CommentPanel->SetActive(true);
    }
}

// Puts two blank lines after the comment, then two lines of dash-separated details. A prompt the
// player opened, sent 12.5 seconds after start at level number 3, gives "1-12.5-3"; the second
// line holds the RetentionDDiff value (-1 when unset), the version and the device model.
std::string RatePopup::FeedbackBody(const std::string& comment) const {
    engine::World& world = GetWorld();
    const engine::Application& app = world.GetApplication();
    const std::string session = std::string(_isVoluntary ? "1" : "0") + "-" +
                                FloatText(engine::Time::UnscaledTimeSinceStart()) + "-" +
                                std::to_string(StoredLevelNo());
    const std::string device = std::to_string(world.GetPreferences().GetInt(RetentionDDiffKey, -1)) + "-" +
                               app.Version() + "-" + app.DeviceModel();
    return comment + LineEnd + LineEnd + LineEnd + session + LineEnd + device + LineEnd;
}

// The ticket is all digits, so the first replacement cannot bring in a "{1}" for the second to
// hit.
std::string RatePopup::FeedbackSubject(int ticket, int stars) {
    return Replace(Replace(SubjectFormat, "{0}", std::to_string(ticket)), "{1}", std::to_string(stars));
}

// Checks the comment, builds the mail and hands it over. Each early return before the hand-over
// leaves the popup open with the comment intact and no answer stored.
void RatePopup::CommentButtonClicked() {
    const std::string text = CommentText ? CommentText->GetText() : std::string();
    // Counts code points, not bytes, so a comment in a non-Latin script is not measured as longer
    // than it is.
    if (engine::ui::CodePointCount(text) < MinCommentLength) {
        engine::Log().Info("It was empty or null");
        return;
    }
    // One mail at a time: a second would confuse whose outcome Update receives.
    if (_mailPending) {
        return;
    }
    const std::string body = FeedbackBody(text);
    // A six-digit number, which tells feedback mails apart in their subject.
    const int ticket = GetWorld().GetRandom().Range(100000, 999999);
    const std::string subject = FeedbackSubject(ticket, _selectedStarCount);
    const std::string address = ScreenSetting("SupportEmail");
    if (address.empty()) {
        engine::Log().Error("Rate popup: cannot send the feedback mail; \"SupportEmail\" is not set");
        return;
    }
    // True once SendMail promises an outcome for Update to collect; false means the mail counts as
    // sent straight away.
    bool reported = false;
    try {
        reported = Mail::SendMail(address, subject, body);
    } catch (const sdk::android::JavaException& failure) {
        ShowMailProblem(failure.what());
        return;
    }
    if (!reported) {
        // Handed over, and nothing more will be heard of it.
        StoreRatedOnce();
        Hide();
        return;
    }
    // The answer is remembered only once the mail was taken, so that a failed one loses neither
    // the comment nor the next asking.
    _mailPending = true;
    // Stays disabled until Update has the outcome.
    if (CommentSubmitButton) {
        CommentSubmitButton->SetInteractable(false);
    }
    // Clears the notice left by an earlier failed try.
    if (MailProblemText) {
        MailProblemText->GetGameObject().SetActive(false);
    }
}

void RatePopup::ShowMailProblem(const std::string& reason) {
    // No mail app, or the plugin failed: the comment stays in the box for another try, and the
    // player learns where to write instead of staring at a popup that did nothing.
    engine::Log().Warning("Rate popup: the feedback mail could not be sent: " + reason);
    // The reason goes to the log only; the player sees a fixed sentence with the support address.
    if (MailProblemText) {
        MailProblemText->SetText(MailProblemMessage(ScreenSetting("SupportEmail")));
        MailProblemText->GetGameObject().SetActive(true);
    }
}

std::string RatePopup::MailProblemMessage(const std::string& supportAddress) {
    return "No mail app could open your message. Please write to " + supportAddress;
}

// ---- template ------------------------------------------------------------------------------------

namespace {

using engine::ui::RectTransform;
namespace S = UiStyle;

constexpr glm::vec2 CardSize{920.0f, 860.0f};
constexpr float BadgeSize = 230.0f;
// Measured from the card's bottom edge to the notice's centre. Half the notice's height is 100, so
// 30 units stay free between the two.
constexpr float ProblemGap = 130.0f;
constexpr float ProblemHeight = 200.0f;
// How far the content reaches from the centre: the notice under the comment card is the farthest
// (the badge over the stars card reaches CardSize.y / 2 + BadgeSize / 2).
constexpr float ContentExtent = CardSize.y * 0.5f + ProblemGap + ProblemHeight * 0.5f;
// 430 + 115 = 545 for the badge against 430 + 130 + 100 = 660 for the notice. A badge reaching
// farther would leave the extent that FitHeight scales to fit.
static_assert(CardSize.y * 0.5f + BadgeSize * 0.5f <= ContentExtent);

// Clear of the close button on the card's top-right corner.
engine::ui::Text* CardTitle(engine::Transform* parent, const std::string& text, float y) {
    // 700 wide, so it ends 350 from the centre; the close button begins at 420 - 60 = 360.
    RectTransform* rect = S::Centered("Title", parent, {0.0f, y}, {CardSize.x - 220.0f, 110.0f});
    return S::AddLabel(*rect, text, S::HeadingSize - 10.0f, S::Ink, false);
}

// Builds the first step and hands the star buttons and the Rate button to the popup, whose Awake
// attaches the listeners.
void BuildStarsPanel(RatePopup& popup, RectTransform& panel) {
    S::MakeCard("Card", &panel, {0.0f, 0.0f}, CardSize);
    // Centred on the card's top edge, so half of it stands above the card.
    RectTransform* badge = S::Centered("Badge", &panel, {0.0f, CardSize.y * 0.5f}, {BadgeSize, BadgeSize});
    S::AddShape(*badge, S::CircleSprite(), S::Gold);
    RectTransform* ring = S::Stretched("Ring", badge, 14.0f);
    S::AddShape(*ring, S::RingSprite(), S::Paper.WithAlpha(0.6f));
    S::AddShape(*S::Stretched("Star", badge, 52.0f), S::StarSprite(), S::Paper);

    CardTitle(&panel, "Enjoying the game?", 210.0f);
    RectTransform* hint = S::Centered("Hint", &panel, {0.0f, 100.0f}, {CardSize.x - 80.0f, 80.0f});
    S::AddLabel(*hint, "Tap a star to rate us", S::CaptionSize + 4.0f, S::InkSoft, false,
                engine::ui::TextAnchor::MiddleCenter, false);

    constexpr float Step = 166.0f;
    for (int i = 0; i < RatePopup::StarCount; ++i) {
        // Subtracting 2 centres a row of five: star 0 sits at -332, star 2 at 0 and star 4 at 332.
        // At 150 wide, neighbours are 16 apart.
        const float x = (static_cast<float>(i) - 2.0f) * Step;
        RectTransform* star =
            S::Centered("Star" + std::to_string(i + 1), &panel, {x, -40.0f}, {150.0f, 150.0f});
        engine::ui::Image* image = S::AddShape(*star, S::StarSprite(), S::StarLit);
        // Presses land on the star's image, so it has to take raycasts.
        image->SetRaycastTarget(true);
        auto* button = star->GetGameObject().AddComponent<engine::ui::Button>();
        // Awake and ButtonClicked recolour the star through this target graphic.
        button->SetTargetGraphic(image);
        button->SetPressedScale(0.88f);
        popup.StarButtons[static_cast<std::size_t>(i)] = button;
    }

    RectTransform* rate =
        S::Centered("RateButton", &panel, {0.0f, -280.0f}, {560.0f, S::ButtonHeight + 10.0f});
    popup.RateButton = S::MakeButton(*rate, S::ButtonTone::Go, "Rate").Button;
}

// Builds the second step, shown after a low rating: the comment box, the Send button and the
// hidden mail notice.
void BuildCommentPanel(RatePopup& popup, RectTransform& panel) {
    S::MakeCard("Card", &panel, {0.0f, 0.0f}, CardSize);
    CardTitle(&panel, "How can we do better?", 270.0f);

    RectTransform* box = S::Centered("CommentBox", &panel, {0.0f, 40.0f}, {800.0f, 340.0f});
    engine::ui::Image* boxImage = S::AddRounded(*box, S::PaperShade, 32.0f);
    // Clips a long comment to the box.
    box->GetGameObject().AddComponent<engine::ui::RectMask2D>();
    RectTransform* textRect = S::Stretched("Text", box, 30.0f);
    engine::ui::Text* text = S::AddLabel(*textRect, "", S::CaptionSize + 2.0f, S::Ink, false,
                                         engine::ui::TextAnchor::UpperLeft, false);
    text->SetWrap(engine::ui::HorizontalWrap::Wrap);
    RectTransform* placeholderRect = S::Stretched("Placeholder", box, 30.0f);
    engine::ui::Text* placeholder =
        S::AddLabel(*placeholderRect, "Tell us what we could make better...", S::CaptionSize + 2.0f,
                    S::InkSoft, false, engine::ui::TextAnchor::UpperLeft, false);
    placeholder->SetWrap(engine::ui::HorizontalWrap::Wrap);
    auto* field = box->GetGameObject().AddComponent<engine::ui::InputField>();
    field->SetTargetGraphic(boxImage);
    // Full size while pressed, so the box does not shrink under the finger as a button does.
    field->SetPressedScale(1.0f);
    field->SetTextComponent(text);
    field->SetPlaceholder(placeholder);
    field->SetLineType(engine::ui::LineType::MultiLine);
    field->SetCharacterLimit(RatePopup::MaxCommentLength);
    // CommentButtonClicked reads this label. The placeholder is a separate one, so its words are
    // not taken for a comment.
    popup.CommentText = text;

    RectTransform* send =
        S::Centered("CommentSubmitButton", &panel, {0.0f, -280.0f}, {560.0f, S::ButtonHeight + 10.0f});
    popup.CommentSubmitButton = S::MakeButton(*send, S::ButtonTone::Go, "Send").Button;

    // On the dimmer below the card, where it cannot cover the comment or the button.
    RectTransform* problem = S::Centered("MailProblem", &panel, {0.0f, -CardSize.y * 0.5f - ProblemGap},
                                         {CardSize.x, ProblemHeight});
    engine::ui::Text* problemText = S::AddLabel(*problem, "", S::CaptionSize, S::TextLight, true,
                                                engine::ui::TextAnchor::MiddleCenter, false);
    problemText->SetWrap(engine::ui::HorizontalWrap::Wrap);
    // Hidden until ShowMailProblem fills it in.
    problem->GetGameObject().SetActive(false);
    popup.MailProblemText = problemText;
}

}  // namespace

// Registers the template at the first call in a world and returns that same one afterwards. The
// builder must assign the popup's widget fields, since Awake and the click handlers skip whatever
// is unset.
const engine::Template& RatePopupTemplate(engine::World& world) {
    if (const engine::Template* existing = world.Templates().Find("RatePopup")) {
        return *existing;
    }
    return world.Templates().Register("RatePopup", [](engine::GameObject& root) {
        auto* rect = root.AddComponent<RectTransform>();
        rect->SetSizeDelta({1080.0f, 1920.0f});
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->SetSortingOrder(UiStyle::PopupSortingOrder);
        root.AddComponent<engine::ui::CanvasScaler>();
        root.AddComponent<ResolutionFixer>()->IsMainCanvas = true;
        auto* popup = root.AddComponent<RatePopup>();

        RectTransform* bg = S::Stretched("Bg", rect);
        bg->GetGameObject().AddComponent<ResolutionFixer>();
        // The alpha of the finished fade; Show drops it to zero and fades back up to it.
        popup->Bg = S::AddFill(*bg, S::Dim.WithAlpha(RatePopup::BgAlpha));

        // The cards laid out from the centre, which a short window scales down to fit: from the
        // badge over the stars card to the notice under the comment card.
        RectTransform* content = S::Stretched("Content", rect);
        content->GetGameObject().AddComponent<FitHeight>()->Extent = ContentExtent;

        RectTransform* stars = S::Stretched("StarsPanel", content);
        BuildStarsPanel(*popup, *stars);
        popup->StarsPanel = &stars->GetGameObject();

        RectTransform* comment = S::Stretched("CommentPanel", content);
        BuildCommentPanel(*popup, *comment);
        popup->CommentPanel = &comment->GetGameObject();
        // Both panels fill the same area, so just one may be active; RateButtonClicked swaps them.
        comment->GetGameObject().SetActive(false);

        // A child of the content rather than of a panel, so it stays available in both steps, and
        // added last so that it lies over the cards.
        RectTransform* close = S::Centered(
            "CloseButton", content, {CardSize.x * 0.5f - 40.0f, CardSize.y * 0.5f - 40.0f}, {120.0f, 120.0f});
        S::ButtonParts closeParts = S::MakeButton(*close, S::ButtonTone::Alert, "", 0.0f, 60.0f);
        S::AddCloseIcon(*S::Stretched("Icon", closeParts.FaceRect, 28.0f), S::Paper);
        popup->CloseButton = closeParts.Button;
    });
}

}  // namespace zolvane
