/*
 * Switches the interface between its screens and handles the rating prompt, the message text and
 * the loading overlay beside that switch. Init wires the screens and fills the table that
 * ChangeScreen reads through ScreenFor; ChangeScreen then hides the old screen before it shows the
 * new one. Update polls the keys and passes Escape or Back to OnBack. The handles are tested
 * before use, so an absent screen, text or prompt turns its step into nothing.
 */
#include "game/ui/UIManager.h"

#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/InfoText.h"
#include "game/ui/ResolutionFixer.h"

namespace zolvane {

// The switch has no default, so a compiler can warn about an enumerator left out; the last return
// serves values outside the enumeration.
const char* ToString(UIScreens screen) {
    switch (screen) {
        case UIScreens::Start:
            return "Start";
        case UIScreens::Skins:
            return "Skins";
        case UIScreens::Game:
            return "Game";
        case UIScreens::Win:
            return "Win";
        case UIScreens::GiftScreen:
            return "GiftScreen";
        case UIScreens::LoadingScreen:
            return "LoadingScreen";
    }
    return "Unknown";
}

// The wiring loop finishes before the table is filled, so on the first call ScreenFor still
// returns null inside each screen's own Init.
void UIManager::Init() {
    const std::pair<UIScreens, UIScreen*> screens[] = {
        {UIScreens::Start, StartScreen.Get()},     {UIScreens::Skins, SkinScreen.Get()},
        {UIScreens::Game, GameScreen.Get()},       {UIScreens::Win, WinScreen.Get()},
        {UIScreens::GiftScreen, GiftScreen.Get()}, {UIScreens::LoadingScreen, LoadingScreen.Get()},
    };
    for (const auto& [id, screen] : screens) {
        if (screen) {
            screen->Init();
        }
    }
    _uiScreens.clear();
    for (const auto& [id, screen] : screens) {
        _uiScreens[id] = screen;
    }
    ChangeScreen(UIScreens::Start);
}

UIScreen* UIManager::ScreenFor(UIScreens screen) const {
    const auto it = _uiScreens.find(screen);
    return it == _uiScreens.end() ? nullptr : it->second.Get();
}

void UIManager::ChangeScreen(UIScreens uiScreen) {
    engine::Log().Info(std::string("Hiding ") + ToString(_currentlyActiveUiScreen) + " Screen, Showing " +
                       ToString(uiScreen) + " Screen");
    if (UIScreen* current = ScreenFor(_currentlyActiveUiScreen)) {
        current->Hide();
    }
    // Set between the two calls: CurrentScreen still names the old screen during Hide and already
    // names the new one during Show.
    _currentlyActiveUiScreen = uiScreen;
    if (UIScreen* next = ScreenFor(uiScreen)) {
        next->Show();
    }
    engine::World& world = GetWorld();
    engine::ui::UiSystem::Of(world).Events().IgnorePressesUpTo(engine::Input::Of(world).FrameCount());
}

// The checks run from the topmost layer down and return at the first hit, so one press closes one
// layer: with the prompt over an open settings panel, the first press closes the prompt and the
// next the panel.
bool UIManager::OnBack() {
    if (RatePopup* popup = OpenRatePopup()) {
        popup->Hide();
        return true;
    }
    if (_currentlyActiveUiScreen == UIScreens::Start && StartScreen && StartScreen->SettingManager &&
        StartScreen->SettingManager->IsOpen()) {
        StartScreen->SettingManager->ShowSettingContext(false);
        return true;
    }
    if (_currentlyActiveUiScreen == UIScreens::Skins && SkinScreen) {
        SkinScreen->OnCloseButtonClicked();
        return true;
    }
    return false;
}

void UIManager::Update() {
    const engine::Input& input = engine::Input::Of(GetWorld());
    if (input.GetKeyDown(engine::Key::Escape) || input.GetKeyDown(engine::Key::Back)) {
        OnBack();
    }
}

void UIManager::ShowInfoText(const std::string& info) {
    // Cleared even when there is no text to write to: an ordinary message takes the notice's
    // place, and a later HideNotice must leave it alone.
    _noticeShown = false;
    if (InfoText) {
        ShowInfoMessage(*InfoText, info);
    }
}

void UIManager::ShowNotice(const std::string& notice) {
    _noticeShown = true;
    if (InfoText) {
        ShowLastingMessage(*InfoText, notice);
    }
}

void UIManager::HideNotice() {
    if (!_noticeShown) {
        return;
    }
    _noticeShown = false;
    if (InfoText) {
        HideInfoMessage(*InfoText);
    }
}

void UIManager::SetBannerHeight(float points) {
    if (auto* fixer = GetComponent<ResolutionFixer>()) {
        fixer->SetBannerHeight(points);
    }
    // The prompt on its own canvas keeps clear of the banner too.
    if (RatePopup* popup = OpenRatePopup()) {
        if (auto* fixer = popup->GetComponent<ResolutionFixer>()) {
            fixer->SetBannerHeight(points);
        }
    }
}

void UIManager::SetLoadingScreenVisible(bool status) {
    if (LoadingScreen) {
        LoadingScreen->GetGameObject().SetActive(status);
    }
}

void UIManager::ShowRatePopup(bool userInitiated) {
    // A second request while the player still has the prompt in front of them (a user-initiated
    // one over the one after a win, say) would stack a second prompt under the first.
    if (OpenRatePopup() || !RatePopupPrefab) {
        return;
    }
    _ratePopup = RatePopup::Open(*RatePopupPrefab, userInitiated);
    // SetBannerHeight reaches only a prompt that is open at the time, so one opened later takes
    // the height over from the main fixer here.
    const auto* main = GetComponent<ResolutionFixer>();
    auto* fixer = _ratePopup ? _ratePopup->GetComponent<ResolutionFixer>() : nullptr;
    if (main && fixer) {
        fixer->SetBannerHeight(main->BannerHeight(), false);
    }
}

RatePopup* UIManager::OpenRatePopup() const {
    RatePopup* popup = _ratePopup.Get();
    // A closed prompt is inactive until its destruction at the end of the frame.
    if (!popup || !popup->GetGameObject().ActiveSelf() || popup->GetGameObject().IsDestroyPending()) {
        return nullptr;
    }
    return popup;
}

}  // namespace zolvane
