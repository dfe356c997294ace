#pragma once

#include <map>
#include <string>

#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "game/ui/Screens.h"
#include "game/ui/UIScreen.h"

namespace zolvane {

// Shows one screen at a time and hosts the short information text.
class UIManager : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Text> InfoText;
    engine::Handle<zolvane::StartScreen> StartScreen;
    engine::Handle<zolvane::SkinScreen> SkinScreen;
    engine::Handle<zolvane::GameScreen> GameScreen;
    engine::Handle<zolvane::WinScreen> WinScreen;
    engine::Handle<zolvane::GiftScreen> GiftScreen;
    engine::Handle<zolvane::LoadingScreen> LoadingScreen;

    void Init();
    void ChangeScreen(UIScreens uiScreen);
    // A message that fades in, stays a second and fades out.
    void ShowInfoText(const std::string& info);
    void SetLoadingScreenVisible(bool status);
    // The rating prompt is not in this build; the request is logged and counted.
    void ShowRatePopup(bool userInitiated);

    UIScreens CurrentScreen() const { return _currentlyActiveUiScreen; }
    int RatePopupRequests() const { return _ratePopupRequests; }

private:
    UIScreen* ScreenFor(UIScreens screen) const;

    UIScreens _currentlyActiveUiScreen = UIScreens::Start;
    std::map<UIScreens, engine::Handle<UIScreen>> _uiScreens;
    int _ratePopupRequests = 0;
};

}  // namespace zolvane
