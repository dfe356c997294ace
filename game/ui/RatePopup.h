#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace zolvane {

// The prompt that asks for a rating with one to five stars. Four or five stars lead to the store
// page; one to three open a comment box whose text goes to the makers as a feedback mail. Either
// answer is remembered ("RatedOnce") and the player is not asked again; closing answers nothing.
class RatePopup : public engine::Behaviour {
public:
    static constexpr int StarCount = 5;
    // The shortest comment worth a mail, in characters.
    static constexpr int MinCommentLength = 3;
    // What the comment box takes; it bounds the mail link the comment ends up in.
    static constexpr int MaxCommentLength = 500;
    static constexpr float BgAlpha = 0.64f;
    static constexpr float BgFadeSeconds = 0.3f;
    // A prompt that appears under a finger must not take the tap meant for what was there: its
    // controls take no press for this long after it shows, nor any press that began before then.
    static constexpr float PressGuardSeconds = 0.5f;
    static constexpr const char* SubjectFormat = "Zolvane (TicketId: T{0}0{1})";

    engine::Handle<engine::ui::Image> Bg;
    engine::Handle<engine::GameObject> StarsPanel;
    engine::Handle<engine::GameObject> CommentPanel;
    engine::Handle<engine::ui::Button> CloseButton;
    engine::Handle<engine::ui::Button> RateButton;
    std::array<engine::Handle<engine::ui::Button>, StarCount> StarButtons;
    engine::Handle<engine::ui::Button> CommentSubmitButton;
    engine::Handle<engine::ui::Text> CommentText;
    // Under the comment card, hidden until the mail could not go out: tells the player so and
    // where to write instead.
    engine::Handle<engine::ui::Text> MailProblemText;

    // Makes a popup from `prefab` unless the player has answered before ("RatedOnce" is set):
    // it destroys itself when it closes. Returns the popup, or null when none was made.
    static RatePopup* Open(const engine::Template& prefab, bool userInitiated);

    void Show(bool voluntary);
    void Hide();
    void SetOnExit(std::function<void()> onExitAction);
    void ButtonClicked(int starIndex);
    void RateButtonClicked();
    void CommentButtonClicked();

    int SelectedStarCount() const { return _selectedStarCount; }
    // A feedback mail handed to the plugin whose outcome has not come back yet.
    bool IsMailPending() const { return _mailPending; }
    bool IsVoluntary() const { return _isVoluntary; }
    const engine::Color& SelectedColor() const { return _selectedColor; }
    const engine::Color& UnselectedColor() const { return _unselectedColor; }

    // The feedback mail's subject for a ticket number and a star count.
    static std::string FeedbackSubject(int ticket, int stars);
    // What the player reads when no mail app could take the feedback mail.
    static std::string MailProblemMessage(const std::string& supportAddress);

    // Whether the prompt's controls take presses now (see PressGuardSeconds).
    bool TakesPresses() const;

    // Wires the buttons and lights all five stars.
    void Awake() override;
    void Update() override;

private:
    std::string FeedbackBody(const std::string& comment) const;

    void UpdatePressGuard();
    void ShowMailProblem(const std::string& reason);

    int _selectedStarCount = StarCount;
    float _shownAt = 0.0f;
    // The last input frame whose presses the guard refuses; a finger that went down in it or
    // earlier is refused until it lifts.
    std::uint64_t _guardedFrame = 0;
    bool _guarding = true;
    bool _mailPending = false;
    engine::Handle<engine::ui::CanvasGroup> _pressGuard;
    std::function<void()> _onExitAction;
    bool _isVoluntary = false;
    engine::Color _selectedColor = engine::Color::FromRgba8({255, 197, 95, 255});
    engine::Color _unselectedColor = engine::Color::FromRgba8({184, 216, 221, 255});
};

// The rating prompt: a dimmed screen with a card of five stars and a rate button, a second card
// with the comment box, and a close button; its own canvas over everything else. Registered once
// per world under "RatePopup".
const engine::Template& RatePopupTemplate(engine::World& world);

}  // namespace zolvane
