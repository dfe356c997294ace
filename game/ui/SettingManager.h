#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace zolvane {

// The settings panel beside the start screen's settings button: it opens and closes with the
// button and holds the vibration and sound switches. Each reads inverted: on means that feedback
// is off. The choices are kept under "Taptic" and "Sound" (1 on, 0 off; absent counts as on) and
// passed to the haptics and the audio system.
class SettingManager : public engine::Behaviour {
public:
    static constexpr const char* TapticKey = "Taptic";
    static constexpr const char* SoundKey = "Sound";

    // The panel; active means open.
    engine::Handle<engine::GameObject> ContextPivot;
    // What the open panel lies over (the level label the start screen borrows): hidden while the
    // panel is open, so that the panel never covers another control.
    engine::Handle<engine::GameObject> CoveredWhileOpen;
    // The settings button; the start screen wires its click.
    engine::Handle<engine::ui::Button> Settings;
    engine::Handle<engine::ui::Toggle> Vibration;
    engine::Handle<engine::ui::Toggle> Sounds;

    void Init();
    // Shows the stored choice on the switch and hands it to the haptics.
    void SetVibration();
    void ShowSettingContext(bool status);
    void OnSettingsClicked();
    void OnVibrationToggleChanged(bool value);
    // Shows the stored sound choice on its switch and hands it to the audio system.
    void SetSound();
    void OnSoundToggleChanged(bool value);

    bool IsOpen() const;

private:
    // Set while the stored choices are put on the switches: that is no press, so no click sounds.
    bool _applyingStored = false;
};

// The settings button in the top-left corner of `screen` and the panel that opens under it, with
// the manager on a holder object; the start screen wires the button and calls Init.
SettingManager* BuildSettingsPanel(engine::ui::RectTransform& screen);

}  // namespace zolvane
