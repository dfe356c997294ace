#include "game/ui/SettingManager.h"

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/audio/GameSounds.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/ScreenBuilder.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

void SettingManager::Init() {
    if (Vibration) {
        Vibration->OnValueChanged.AddListener([this](bool value) { OnVibrationToggleChanged(value); });
    }
    if (Sounds) {
        Sounds->OnValueChanged.AddListener([this](bool value) { OnSoundToggleChanged(value); });
    }
    _applyingStored = true;
    SetVibration();
    SetSound();
    _applyingStored = false;
    ShowSettingContext(false);
}

void SettingManager::SetVibration() {
    const int value = GetWorld().GetPreferences().GetInt(TapticKey, 1);
    if (Vibration) {
        // May raise the value-changed event, which writes the same choice back as 0 or 1.
        Vibration->SetIsOn(value != 1);
    }
    KestroNative::TapticManager::SetTapticEnabled(value == 1);
}

void SettingManager::ShowSettingContext(bool status) {
    if (!ContextPivot) {
        return;
    }
    const bool wasOpen = ContextPivot->ActiveSelf();
    ContextPivot->SetActive(status);
    // The open panel reaches down past the level label that the start screen borrows: it lies
    // over it, and the label steps aside until the panel closes.
    if (engine::Transform* holder = ContextPivot->GetTransform().Parent(); status && holder) {
        holder->SetAsLastSibling();
    }
    if (CoveredWhileOpen && status != wasOpen) {
        CoveredWhileOpen->SetActive(!status);
    }
}

void SettingManager::OnSettingsClicked() {
    ShowSettingContext(!IsOpen());
}

void SettingManager::OnVibrationToggleChanged(bool value) {
    GetWorld().GetPreferences().SetInt(TapticKey, value ? 0 : 1);
    KestroNative::TapticManager::SetTapticEnabled(!value);
    if (!_applyingStored) {
        GameSounds::Play(Sound::Button);
    }
}

void SettingManager::SetSound() {
    const int value = GetWorld().GetPreferences().GetInt(SoundKey, 1);
    if (Sounds) {
        Sounds->SetIsOn(value != 1);
    }
    engine::AudioSystem::Of(GetWorld()).SetEnabled(value == 1);
}

void SettingManager::OnSoundToggleChanged(bool value) {
    GetWorld().GetPreferences().SetInt(SoundKey, value ? 0 : 1);
    engine::AudioSystem::Of(GetWorld()).SetEnabled(!value);
    // Switching sound back on answers with a click; switching it off is silent already.
    if (!_applyingStored) {
        GameSounds::Play(Sound::Button);
    }
}

bool SettingManager::IsOpen() const {
    return ContextPivot && ContextPivot->ActiveSelf();
}

SettingManager* BuildSettingsPanel(engine::ui::RectTransform& screen) {
    namespace S = UiStyle;
    using engine::ui::RectTransform;
    constexpr float ButtonSize = 136.0f;
    RectTransform* holder = S::Stretched("Settings", &screen);
    auto* manager = holder->GetGameObject().AddComponent<SettingManager>();

    RectTransform* button = S::Anchored("SettingsButton", holder, {0.0f, 1.0f},
                                        {S::EdgeMargin, -S::TopMargin}, {ButtonSize, ButtonSize});
    S::ButtonParts parts = S::MakeButton(*button, S::ButtonTone::Plain, "", 0.0f, ButtonSize * 0.5f);
    S::AddGearIcon(*S::Stretched("Gear", parts.FaceRect, 28.0f), S::Ink);
    manager->Settings = parts.Button;

    // The panel slides out to the right of the button: a card with the vibration switch and,
    // under it, the sound switch.
    constexpr float Row = ButtonSize;
    constexpr float Height = 2.0f * Row;
    // A switch, a gap, then its label.
    constexpr float SwitchLeft = 12.0f;
    constexpr float SwitchSize = 112.0f;
    constexpr float LabelGap = 28.0f;
    // The panel ends short of the gem counter on the narrowest tall phone (about 980 units wide).
    constexpr float LabelWidth = 230.0f;
    constexpr float LabelRight = 26.0f;
    constexpr float PanelWidth = SwitchLeft + SwitchSize + LabelGap + LabelWidth + LabelRight;
    // Open, it stays in the top rows of a tall screen, shadow included; on a wide screen it lies
    // over the top of the board while it is open.
    static_assert(S::TopMargin + Height + 10.0f <= ScreenRows::Top);
    RectTransform* pivot =
        S::Anchored("ContextPivot", holder, {0.0f, 1.0f}, {S::EdgeMargin + ButtonSize + 16.0f, -S::TopMargin},
                    {PanelWidth, Height});
    RectTransform* shadow = S::Stretched("Shadow", pivot);
    shadow->SetOffsetMin({0.0f, -10.0f});
    shadow->SetOffsetMax({0.0f, -10.0f});
    S::AddRounded(*shadow, S::Dim.WithAlpha(0.2f), Row * 0.5f)->SetRaycastTarget(false);
    RectTransform* card = S::Stretched("Card", pivot);
    S::AddRounded(*card, S::Paper, Row * 0.5f);

    // One switch with its icon and label; on means that feedback is off, and a red bar crosses the
    // icon out.
    auto addSwitch = [&](const char* name, float top, void (*icon)(RectTransform&, const engine::Color&)) {
        RectTransform* row =
            S::Anchored(std::string(name) + "Row", card, {0.0f, 1.0f}, {0.0f, -top}, {PanelWidth, Row});
        RectTransform* toggleRect =
            S::Anchored(name, row, {0.0f, 0.5f}, {SwitchLeft, 0.0f}, {SwitchSize, SwitchSize});
        S::ButtonParts face = S::MakeButtonLook(*toggleRect, S::ButtonTone::Info, "", 0.0f, 56.0f);
        icon(*S::Stretched("Icon", face.FaceRect, 14.0f), S::Ink);
        RectTransform* slash = S::Centered("Off", face.FaceRect, {0.0f, 0.0f}, {16.0f, 112.0f});
        slash->SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
        engine::ui::Image* slashImage = S::AddRounded(*slash, S::Danger, 8.0f);
        slashImage->SetRaycastTarget(false);
        auto* toggle = toggleRect->GetGameObject().AddComponent<engine::ui::Toggle>();
        toggle->SetTargetGraphic(face.Face);
        toggle->SetCheckGraphic(slashImage);
        toggle->SetPressedScale(0.92f);
        RectTransform* label =
            S::Anchored("Label", row, {1.0f, 0.5f}, {-LabelRight, 0.0f}, {LabelWidth, 100.0f});
        S::AddLabel(*label, name, S::CaptionSize - 4.0f, S::Ink, false, engine::ui::TextAnchor::MiddleLeft)
            ->SetWrap(engine::ui::HorizontalWrap::Overflow);
        return toggle;
    };
    manager->Vibration = addSwitch("Vibration", 0.0f, S::AddVibrationIcon);
    manager->Sounds = addSwitch("Sound", Row, S::AddSoundIcon);
    manager->ContextPivot = &pivot->GetGameObject();
    return manager;
}

}  // namespace zolvane
