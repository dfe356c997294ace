#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Application;
class BuildSettings;
}  // namespace engine

namespace sdk::device {
struct AdvertisingIdAnswer;
}

namespace Kestro {

// Developer aids that stay dormant for players: debug logging and the in-game console, switched
// on at once in a developer build, and in a player build only on a device whose advertising
// identifier is on the allow-list. The console carries the debug options and the preference
// commands:
//   pref-remove KEY          RemovePref
//   pref-int KEY VALUE       PrefChangeInt
//   pref-string KEY VALUE    PrefChangeString (one word: the console splits at spaces)
//   pref-float KEY VALUE     PrefChangeFloat
class DebugTools : public engine::Behaviour {
public:
    static constexpr const char* Tag = "DebugTools";
    // Build settings: the allow-list, identifiers separated by commas or spaces.
    static constexpr const char* AllowedIdsSetting = "DebugAllowedIds";

    // Allowed advertising identifiers; the allow-list setting adds to them when the tools wake.
    std::vector<std::string> AllowedIds;
    // False until the console has been added.
    bool IsDebug = false;

    void Awake() override;
    // Debug logging on, the console started (closed until opened), and a line in the log.
    void AddDeviceConsole();

    // Each takes the words of a command, the command's own word first, the key second and the
    // value third; with fewer words it does nothing. A value that does not parse, as a whole,
    // fails the command and leaves the store as it was. Returns whether the store changed.
    static bool RemovePref(const std::vector<std::string>& args);
    static bool PrefChangeInt(const std::vector<std::string>& args);
    static bool PrefChangeString(const std::vector<std::string>& args);
    static bool PrefChangeFloat(const std::vector<std::string>& args);

    // The lines a log report starts with.
    static std::vector<std::string> LogReportHeader(const engine::Application& app);
    static std::vector<std::string> ParseIdList(std::string_view text);

    // The build settings the tools read in this world (the app installs the ones it loaded;
    // without them assets/settings.json is read).
    static void InstallSettings(std::shared_ptr<const engine::BuildSettings> settings);
    static const engine::BuildSettings& Settings();

private:
    void OnAdvertisingId(const sdk::device::AdvertisingIdAnswer& answer);
};

}  // namespace Kestro
