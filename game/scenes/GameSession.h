#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Application.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Preferences.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "sdk/android/IJavaBridge.h"

namespace engine {
class Random;
}

namespace sdk {
struct LocalServices;
}

namespace zolvane {

class GameManager;

struct SessionOptions {
    // Where the player's data lives; empty keeps it in memory for this run.
    std::filesystem::path DataFolder;
    // Selects (and stores, as choosing a skin does) this theme before the game scene loads; the
    // skin of the same name becomes the chosen one on the skin screen when the player owns it.
    std::string Theme;
    // Stores this level number (0 is the first level) before the game scene loads: a later level
    // without playing up to it, for testing and for a player who reinstalled.
    std::optional<int> Level;
    int Width = 540;
    int Height = 960;
    // A fixed seed for the shared random generator, for runs that must repeat.
    std::optional<std::uint32_t> Seed;
    // Overrides the build's developer flag (tests of the developer keys).
    std::optional<bool> DeveloperBuild;
    // Runs that never look skip building the frame's draw list.
    bool DrawEachFrame = true;
    // The scene to open: the boot scene, which leads into the game, or the demo scene.
    int FirstScene = 0;
    // Build settings given on the command line (`--set key=value`); they beat the environment and
    // assets/settings.json.
    std::vector<std::pair<std::string, std::string>> SettingOverrides;
    // The build settings, when the caller has loaded them already (the app reads some before the
    // session exists); empty: the session loads assets/settings.json. SettingOverrides apply
    // either way.
    std::shared_ptr<engine::BuildSettings> Settings;
    // Makes the platform's Java bridge for the session's world, once its settings are loaded. The
    // composition root chooses it (the desktop's, a test's recording one); without one the native
    // calls report that none was installed.
    std::function<std::shared_ptr<sdk::android::IJavaBridge>(engine::World& world,
                                                             const engine::BuildSettings& settings)>
        MakeJavaBridge;
    // The debug console's font file; empty draws with its small built-in font.
    std::string ConsoleFont;
    // Where the game's sounds play; none keeps the game silent.
    std::shared_ptr<engine::IAudioDevice> Audio;
    // Opens the store page and mail links (the window's desktop opener); none records them only.
    engine::Application::UrlOpener UrlOpener;
    // Where a platform can tell whether the URL was handed over (the desktop's xdg-open exit status).
    engine::Application::WatchedUrlOpener WatchedUrlOpener;
};

// One run of the game: a World with the game's scenes, the player's data opened, the boot scene
// loaded. The back end calls Frame once per frame; headless runs call Step.
class GameSession {
public:
    explicit GameSession(SessionOptions options = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& World() { return *_world; }
    const SessionOptions& Options() const { return _options; }

    const engine::PrefsOpenResult& PrefsOpen() const { return _prefs; }
    // What the player should know about their saved data; empty when it opened normally.
    std::string PrefsNotice() const;
    // What the player should know about the theme asked for (a skin they do not own); empty when
    // nothing.
    const std::string& ThemeNotice() const { return _themeNotice; }

    // One frame as a back end runs it (its frame callback); false once the platform asked to quit.
    bool Frame(const engine::PlatformEvents& events, engine::DrawList& draw);
    // Headless frames of 1/60 s at the session's screen size.
    void Step(int frames = 1);
    // The screen size of the following headless frames, as when a window is resized.
    void SetScreenSize(int width, int height) {
        _events.Width = width;
        _events.Height = height;
    }
    // Steps until `done` answers true (asked before each frame) or maxSeconds of game time passed.
    bool StepUntil(const std::function<bool()>& done, float maxSeconds);

    GameManager* Manager() const;
    // The boot scene has handed over to the game manager.
    bool IsStarted() const;
    // Why the game could not start; empty while all is well.
    std::string StartupError() const;
    // The ads and analytics stand-ins; null when the session keeps no data folder.
    sdk::LocalServices* Services() const { return _services.get(); }
    // Whether the game has a theme of this name; `known` gets the names it has.
    bool HasTheme(const std::string& name, std::string& known) const;

private:
    SessionOptions _options;
    // The outside services outlive the world, whose components flush to them as they go.
    std::unique_ptr<engine::Random> _serviceRandom;
    std::unique_ptr<sdk::LocalServices> _services;
    std::unique_ptr<engine::World> _world;
    engine::PrefsOpenResult _prefs;
    std::string _themeNotice;
    // Shared with the screens and the native bridge for the life of the session.
    std::shared_ptr<engine::BuildSettings> _settings;
    engine::PlatformEvents _events;
    engine::DrawList _draw;
};

// Registers the boot, game and demo scenes of the game in a world.
void RegisterScenes(engine::World& world);

}  // namespace zolvane
