#include <optional>

#include <gtest/gtest.h>

#include "engine/prefs/Preferences.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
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
    explicit SettingsWorld(std::optional<int> stored) {
        engine::Screen::Of(world).SetSize(540, 960);
        bridge = &testing::InstallTestServices(world, testing::TestSettings());
        if (stored) {
            world.GetPreferences().SetInt(SettingManager::TapticKey, *stored);
        }
        engine::ui::RectTransform* canvas = engine::ui::CreateUiObject("Canvas", nullptr);
        canvas->GetGameObject().AddComponent<engine::ui::Canvas>();
        canvas->GetGameObject().AddComponent<engine::ui::CanvasScaler>();
        manager = BuildSettingsPanel(*canvas);
        manager->Settings->OnClick.AddListener([this] { manager->OnSettingsClicked(); });
        manager->Init();
        world.Step();
    }

    int Vibrations() const {
        return static_cast<int>(bridge->CallsOf(sdk::android::JavaCallKind::CallMethod, "vibrate").size());
    }
    std::optional<int> Stored() {
        engine::Preferences& prefs = world.GetPreferences();
        if (!prefs.HasKey(SettingManager::TapticKey)) {
            return std::nullopt;
        }
        return prefs.GetInt(SettingManager::TapticKey);
    }

    engine::World world;
    sdk::android::DesktopJavaBridge* bridge = nullptr;
    SettingManager* manager = nullptr;
};

TEST(Settings, TheStoredChoiceSetsTheInvertedSwitchAndTheHaptics) {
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
    EXPECT_EQ(w.Stored(), 1);
    EXPECT_TRUE(TapticManager::Impact(KestroNative::ImpactFeedback::Medium));
    EXPECT_EQ(w.Vibrations(), 1);

    testing::Tap(world, manager->Settings->GetGameObject());
    EXPECT_FALSE(manager->IsOpen());
    // A closed panel takes no touches where the switch was.
    testing::Tap(world, manager->Vibration->GetGameObject());
    EXPECT_FALSE(manager->Vibration->IsOn());
}

}  // namespace
}  // namespace zolvane
