#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Screen.h"
#include "game/framework/native/NativeServices.h"
#include "game/ui/RatePopup.h"
#include "game/ui/ScreenSettings.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace zolvane::testing {

inline constexpr const char* StorePage =
    "https://play.google.com/store/apps/details?id=com.corvellan.zolvane";
inline constexpr const char* SupportAddress = "support@zolvane.test";

// The build settings the screens read, fixed for tests (no file, no environment).
inline std::shared_ptr<engine::BuildSettings> TestSettings() {
    auto settings = std::make_shared<engine::BuildSettings>();
    settings->SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    settings->SetOverride("ProductName", "Zolvane");
    settings->SetOverride("StorePageUrl", StorePage);
    settings->SetOverride("SupportEmail", SupportAddress);
    return settings;
}

// Installs what the screens talk to in the current world: the settings above, a recording
// desktop Java bridge whose URLs land in the world's recorded URLs, and a captured log.
inline sdk::android::DesktopJavaBridge& InstallTestServices(
    engine::World& world, const std::shared_ptr<engine::BuildSettings>& settings) {
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    world.GetApplication().RecordUrls();
    InstallScreenSettings(settings);
    std::shared_ptr<sdk::android::DesktopJavaBridge> bridge =
        sdk::android::MakeDesktopJavaBridge(world.GetApplication(), *settings);
    KestroNative::InstallJavaBridge(bridge, settings->Get("ProductName", ""));
    return *bridge;
}

inline bool LogHas(engine::World& world, std::string_view part) {
    for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
        if (entry.Text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

inline std::vector<std::string> LogLinesWith(engine::World& world, std::string_view part) {
    std::vector<std::string> lines;
    for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
        if (entry.Text.find(part) != std::string::npos) {
            lines.push_back(entry.Text);
        }
    }
    return lines;
}

// The centre of an element on screen, in pixels.
inline glm::vec2 CentreOf(const engine::GameObject& object) {
    const engine::ui::RectTransform* rect = engine::ui::RectOf(object);
    if (!rect) {
        ADD_FAILURE() << object.Name() << " has no rectangle";
        return {};
    }
    const engine::RectF area = rect->ScreenRect();
    return {area.X + area.Width * 0.5f, area.Y + area.Height * 0.5f};
}

// A finger press and release on a screen point, a frame apart, then one more frame.
inline void Tap(engine::World& world, glm::vec2 at) {
    engine::Input& input = engine::Input::Of(world);
    input.ScriptPress(0, at);
    world.Step();
    input.ScriptRelease(0, at);
    world.Step();
    world.Step();
}

inline void Tap(engine::World& world, const engine::GameObject& object) {
    Tap(world, CentreOf(object));
}

// Lets a rating prompt that just appeared start taking presses.
inline void WaitOutPressGuard(engine::World& world) {
    for (int frame = 0; frame <= static_cast<int>(RatePopup::PressGuardSeconds * 60.0f) + 1; ++frame) {
        world.Step();
    }
}

// Text typed on the keyboard in one frame.
inline void Type(engine::World& world, std::string_view text) {
    engine::Input::Of(world).ScriptText(text);
    world.Step();
}

// "%41" -> "A", for reading back what a mailto: link carries.
inline std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace zolvane::testing
