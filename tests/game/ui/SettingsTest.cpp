/*
 * Checks that the two switches of the settings panel, the stored choices behind them and the
 * haptics and sound they control stay in step. Each test builds a SettingsWorld, which puts the
 * stored numbers in place before the panel is built and initialised, then reads or taps the
 * switches. The switches are inverted: on means silenced and is stored as 0, off is stored as 1.
 * Results are read from the preferences and from the bridge and audio device, which record the
 * calls that reached them.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "game/audio/GameSounds.h"
#include "game/framework/native/TapticManager.h"
#include "game/ui/SettingManager.h"
#include "game/ui/UiStyle.h"
#include "tests/game/ui/UiTestSupport.h"

namespace zolvane {
namespace {

using KestroNative::TapticManager;

// A canvas with the settings panel, on a 540x960 phone, with a stored choice (or none).
class SettingsWorld {
public:
    // The choices go into the preferences before Init, so the panel starts from them as it would
    // from an earlier run. Sound services are in place before that too, which lets a test notice a
    // click made during set-up.
    explicit SettingsWorld(std::optional<int> stored, std::optional<int> storedSound = std::nullopt) {
        engine::Screen::Of(world).SetSize(540, 960);
        bridge = &testing::InstallTestServices(world, testing::TestSettings());
        GameSounds::Install(engine::AudioSystem::Of(world));
        engine::AudioSystem::Of(world).SetDevice(audio);
        // Nothing is written for an empty choice: a missing key is the fresh install, while 0
        // would mean vibration off.
        if (stored) {
            world.GetPreferences().SetInt(SettingManager::TapticKey, *stored);
        }
        if (storedSound) {
            world.GetPreferences().SetInt(SettingManager::SoundKey, *storedSound);
        }
        engine::ui::RectTransform* canvas = engine::ui::CreateUiObject("Canvas", nullptr);
        canvas->GetGameObject().AddComponent<engine::ui::Canvas>();
        canvas->GetGameObject().AddComponent<engine::ui::CanvasScaler>();
        manager = BuildSettingsPanel(*canvas);
        // The listener captures this, so a SettingsWorld has to stay where it was constructed.
        manager->Settings->OnClick.AddListener([this] { manager->OnSettingsClicked(); });
        manager->Init();
        world.Step();
    }

    // Counts from construction on, so a test with several impacts expects a running total.
    int Vibrations() const {
        return static_cast<int>(bridge->CallsOf(sdk::android::JavaCallKind::CallMethod, "vibrate").size());
    }
    // A missing key gives nullopt instead of a number, which keeps "never written" apart from a
    // stored 0.
    std::optional<int> Stored(const char* key = SettingManager::TapticKey) {
        engine::Preferences& prefs = world.GetPreferences();
        if (!prefs.HasKey(key)) {
            return std::nullopt;
        }
        return prefs.GetInt(key);
    }

    engine::World world;
    // Shared because the world's audio system is handed the same device whose record the tests
    // read.
    std::shared_ptr<engine::RecordingAudioDevice> audio = std::make_shared<engine::RecordingAudioDevice>();
    sdk::android::DesktopJavaBridge* bridge = nullptr;
    SettingManager* manager = nullptr;
};

TEST(Settings, TheStoredChoiceSetsTheInvertedSwitchAndTheHaptics) {
    // SwitchOn is the opposite of Haptics in each row. A stored 2, for example, turns the switch
    // on, the haptics off, and reads back as 0.
    struct Case {
        const char* Name;
        std::optional<int> Stored;
        bool SwitchOn;
        bool Haptics;
        std::optional<int> StoredAfter;
    };
    const Case cases[] = {
        {"fresh install: nothing stored, nothing written", std::nullopt, false, true, std::nullopt},
        {"vibration off", 0, true, false, 0},
        {"vibration on", 1, false, true, 1},
        {"any other value counts as off and is written back as 0", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SettingsWorld w(c.Stored);
        EXPECT_EQ(w.manager->Vibration->IsOn(), c.SwitchOn);
        EXPECT_EQ(TapticManager::TapticEnabled(), c.Haptics);
        EXPECT_EQ(w.Stored(), c.StoredAfter);
        EXPECT_FALSE(w.manager->IsOpen()) << "the panel starts closed";
        // Impact reports whether it fired, and the bridge count confirms it: one vibrate call when
        // enabled, none otherwise.
        EXPECT_EQ(TapticManager::Impact(KestroNative::ImpactFeedback::Light), c.Haptics);
        EXPECT_EQ(w.Vibrations(), c.Haptics ? 1 : 0);
    }
}

TEST(Settings, TheButtonOpensAndClosesThePanelAndTheSwitchSilencesHaptics) {
    SettingsWorld w(std::nullopt);
    engine::World& world = w.world;
    SettingManager* manager = w.manager;
    testing::Tap(world, manager->Settings->GetGameObject());
    EXPECT_TRUE(manager->IsOpen());

    testing::Tap(world, manager->Vibration->GetGameObject());
    EXPECT_TRUE(manager->Vibration->IsOn());
    EXPECT_EQ(w.Stored(), 0);
    EXPECT_FALSE(TapticManager::Impact(KestroNative::ImpactFeedback::Medium));
    EXPECT_EQ(w.Vibrations(), 0);

    testing::Tap(world, manager->Vibration->GetGameObject());
    EXPECT_FALSE(manager->Vibration->IsOn());
    // Switching back writes 1; it does not return to the missing key the test began with.
    EXPECT_EQ(w.Stored(), 1);
    EXPECT_TRUE(TapticManager::Impact(KestroNative::ImpactFeedback::Medium));
    // A total of one also shows that the three taps so far caused no vibration of their own.
    EXPECT_EQ(w.Vibrations(), 1);

    testing::Tap(world, manager->Settings->GetGameObject());
    EXPECT_FALSE(manager->IsOpen());
    // A closed panel takes no touches where the switch was.
    testing::Tap(world, manager->Vibration->GetGameObject());
    // Still off from the second press; a touch that got through would have turned it on.
    EXPECT_FALSE(manager->Vibration->IsOn());
}

// The sound switch works as the vibration one does, under its own key, on by default; putting the
// stored choice on the switch is no press and makes no click.
TEST(Settings, TheStoredSoundChoiceSetsItsInvertedSwitchAndTheAudio) {
    struct Case {
        const char* Name;
        std::optional<int> Stored;
        bool SwitchOn;
        bool Sound;
        std::optional<int> StoredAfter;
    };
    const Case cases[] = {
        {"fresh install: sound on, nothing written", std::nullopt, false, true, std::nullopt},
        {"sound off", 0, true, false, 0},
        {"sound on", 1, false, true, 1},
        {"any other value counts as off and is written back as 0", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Vibration is stored as 1 throughout, so a mix-up of the two keys shows in the rows where
        // sound is 0, 2 or missing.
        SettingsWorld w(1, c.Stored);
        EXPECT_EQ(w.manager->Sounds->IsOn(), c.SwitchOn);
        EXPECT_EQ(engine::AudioSystem::Of(w.world).Enabled(), c.Sound);
        EXPECT_EQ(w.Stored(SettingManager::SoundKey), c.StoredAfter);
        EXPECT_EQ(w.Stored(SettingManager::TapticKey), 1) << "the vibration choice is its own";
        EXPECT_TRUE(TapticManager::TapticEnabled());
        EXPECT_EQ(GameSounds::Play(Sound::Win), c.Sound);
        // The whole record is compared, so a click made while the stored choice was applied would
        // show up before "win".
        EXPECT_EQ(w.audio->PlayedNames(),
                  c.Sound ? std::vector<std::string>{"win"} : std::vector<std::string>{});
    }
}

TEST(Settings, TheSoundSwitchMutesTheGameAndEveryPressClicks) {
    SettingsWorld w(std::nullopt);
    engine::World& world = w.world;
    SettingManager* manager = w.manager;
    using Names = std::vector<std::string>;
    testing::Tap(world, manager->Settings->GetGameObject());
    // Stops here on failure, since a closed panel takes no touches and the later taps would mean
    // nothing.
    ASSERT_TRUE(manager->IsOpen());
    EXPECT_EQ(w.audio->PlayedNames(), Names{"button"});

    // Switching sound off is silent already; switching it back on answers with a click.
    testing::Tap(world, manager->Sounds->GetGameObject());
    EXPECT_TRUE(manager->Sounds->IsOn());
    EXPECT_EQ(w.Stored(SettingManager::SoundKey), 0);
    EXPECT_FALSE(engine::AudioSystem::Of(world).Enabled());
    EXPECT_EQ(w.audio->PlayedNames(), Names{"button"});
    testing::Tap(world, manager->Sounds->GetGameObject());
    EXPECT_FALSE(manager->Sounds->IsOn());
    EXPECT_EQ(w.Stored(SettingManager::SoundKey), 1);
    EXPECT_TRUE(engine::AudioSystem::Of(world).Enabled());
    EXPECT_EQ(w.audio->PlayedNames(), (Names{"button", "button"}));

    // The vibration switch clicks too, and leaves the sound choice alone.
    testing::Tap(world, manager->Vibration->GetGameObject());
    EXPECT_EQ(w.Stored(SettingManager::TapticKey), 0);
    EXPECT_EQ(w.Stored(SettingManager::SoundKey), 1);
    // Four taps but three clicks: opening the panel, sound back on, and vibration; the tap that
    // muted the sound added none.
    EXPECT_EQ(w.audio->PlayedNames(), (Names{"button", "button", "button"}));
}

}  // namespace
}  // namespace zolvane
