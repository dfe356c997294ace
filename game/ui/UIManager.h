#pragma once

#include <map>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/ui/Graphic.h"
#include "game/ui/RatePopup.h"
#include "game/ui/Screens.h"
#include "game/ui/UIScreen.h"

namespace zolvane {

// Shows one screen at a time, hosts the short information text and opens the rating prompt.
// Every screen but the start screen is inactive in the scene from the outset.
class UIManager : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Text> InfoText;
    const engine::Template* RatePopupPrefab = nullptr;
    engine::Handle<zolvane::StartScreen> StartScreen;
    engine::Handle<zolvane::SkinScreen> SkinScreen;
    engine::Handle<zolvane::GameScreen> GameScreen;
    engine::Handle<zolvane::WinScreen> WinScreen;
    engine::Handle<zolvane::GiftScreen> GiftScreen;
    engine::Handle<zolvane::LoadingScreen> LoadingScreen;

    // Wires every screen once, then shows the start screen (hiding it first: it is the current one).
    void Init();
    // Logs the switch, hides the current screen and shows `uiScreen`, even when it is the current one.
    // A press belongs to the screen that was showing when it went down: presses that went down
    // before the switch (the second click of a double-click on "Next level") reach no element of
    // the new screen, nor the board.
    void ChangeScreen(UIScreens uiScreen);
    // Escape or the phone's Back key: closes the topmost of the rate popup, the settings panel and
    // the skin screen. Returns whether something closed; on the board and the other screens nothing
    // does.
    bool OnBack();
    // A message that fades in, stays a second and fades out; a new one replaces it.
    void ShowInfoText(const std::string& info);
    // A notice of the game's own in the same place that stays until HideNotice (or until another
    // message takes its place).
    void ShowNotice(const std::string& notice);
    // Fades out the notice if it is still the message shown.
    void HideNotice();
    bool IsNoticeShown() const { return _noticeShown; }
    // The blocking overlay with its spinner; the current screen stays what it was.
    void SetLoadingScreenVisible(bool status);
    // The banner's height in points while one shows at the bottom, 0 when none does: the screens'
    // bottom rows and the board move up out of its way.
    void SetBannerHeight(float points);
    // Opens the rating prompt over everything unless the player has answered before ("RatedOnce"
    // holds anything but -1) or a prompt is already open; the prompt destroys itself when it closes.
    void ShowRatePopup(bool userInitiated);

    UIScreens CurrentScreen() const { return _currentlyActiveUiScreen; }
    UIScreen* ScreenFor(UIScreens screen) const;
    // The rating prompt that is open, or null.
    RatePopup* OpenRatePopup() const;

    void Update() override;

private:
    bool _noticeShown = false;
    UIScreens _currentlyActiveUiScreen = UIScreens::Start;
    std::map<UIScreens, engine::Handle<UIScreen>> _uiScreens;
    engine::Handle<RatePopup> _ratePopup;
};

}  // namespace zolvane
