#include "game/scenes/GameSession.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/console/DebugConsole.h"
#include "engine/resources/Resources.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/PlatformFrame.h"
#include "engine/view/Screen.h"
#include "game/ads/Analytics.h"
#include "game/ads/AnalyticsLoader.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/audio/GameSounds.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/KestroServices.h"
#include "game/framework/WorldSettings.h"
#include "game/framework/native/NativeServices.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/DemoScene.h"
#include "game/scenes/GameScene.h"
#include "sdk/ads/AdSdkHost.h"
#include "sdk/analytics/AnalyticsSdkHost.h"
#include "sdk/services/LocalServices.h"

namespace zolvane {

void RegisterScenes(engine::World& world) {
    world.Scenes().Register(SceneIndex::Boot, "Boot", BuildBootScene);
    world.Scenes().Register(SceneIndex::Game, "Game", BuildGameScene);
    world.Scenes().Register(SceneIndex::Demo, "Demo", BuildDemoScene);
}

namespace {

// Installs the analytics, remote-configuration and attribution stand-ins for the boot steps, and
// has a boot-scene object run them each frame from the first one (the steps wait on them).
void ConnectAnalytics(engine::World& world, sdk::LocalServices& services) {
    AnalyticsLoader::InstallServices(world, {&services.Social, &services.GameAnalytics});
    Kestro::KestroServices& framework = Kestro::KestroServices::Of(world);
    framework.Analytics = &services.Analytics;
    framework.RemoteConfig = &services.RemoteConfig;
    framework.Attribution = &services.Attribution;
    framework.AttributionKey = services.AttributionConfig.ApiKey;
    engine::GameObject::Create("AnalyticsServices")
        ->AddComponent<sdk::analytics::AnalyticsSdkHost>()
        ->SetServices(&services.Analytics, &services.Social, &services.GameAnalytics, &services.EventOutbox);
}

// Hands the ad network to the boot scene's ad controller; the SDK's own component on the same
// object initialises the network, runs its events each frame and draws the full-screen ads and the
// banner over the game.
void ConnectAds(engine::World& world, sdk::LocalServices& services) {
    VideoAdsMoPub* ads = world.FindObjectOfType<VideoAdsMoPub>(true);
    if (!ads) {
        return;
    }
    ads->Connect(&services.AdNetwork, services.AdConfig.Units);
    auto* host = ads->GetGameObject().AddComponent<sdk::ads::AdSdkHost>();
    host->SetSdk(&services.AdNetwork);
    host->SetAdUnitId(services.AdConfig.Units.Rewarded);
}

}  // namespace

GameSession::GameSession(SessionOptions options)
    : _options(std::move(options)), _world(std::make_unique<engine::World>()) {
    engine::World& world = *_world;
    if (_options.Seed) {
        world.GetRandom().Seed(*_options.Seed);
    }
    if (_options.DeveloperBuild) {
        world.GetApplication().SetDeveloperBuild(*_options.DeveloperBuild);
    }
    world.GetApplication().SetUrlOpener(_options.UrlOpener);
    world.GetApplication().SetWatchedUrlOpener(_options.WatchedUrlOpener);
    if (!_options.DataFolder.empty()) {
        _prefs = world.GetPreferences().Open(_options.DataFolder);
    }
    if (!_options.Theme.empty()) {
        engine::Preferences& prefs = world.GetPreferences();
        prefs.SetString(ThemeManager::ThemeKey, _options.Theme);
        // The default skin is always owned, before its unlock is first written too.
        const bool owned = _options.Theme == ThemeManager::DefaultThemeName ||
                           prefs.GetInt(SkinManager::UnlockPrefix + _options.Theme, -1) == 1;
        if (owned) {
            prefs.SetString(SkinManager::ActiveSkinKey, _options.Theme);
        } else {
            _themeNotice = "the skin \"" + _options.Theme +
                           "\" is not unlocked: the board shows its theme, and the skin screen keeps the "
                           "skin chosen before";
        }
    }
    if (_options.Level) {
        world.GetPreferences().SetInt(LevelManager::LevelKey, std::max(0, *_options.Level));
    }
    // A missing or malformed settings file is logged by Load and the defaults apply.
    _settings = _options.Settings;
    if (!_settings) {
        _settings = std::make_shared<engine::BuildSettings>();
        _settings->Load(world.GetResources());
    }
    for (const auto& [key, value] : _options.SettingOverrides) {
        _settings->SetOverride(key, value);
    }
    // The screens' links and the debug allow-list read these.
    Kestro::InstallWorldSettings(_settings);
    if (_options.MakeJavaBridge) {
        KestroNative::InstallJavaBridge(_options.MakeJavaBridge(world, *_settings),
                                        _settings->Get("ProductName", ""));
    }
    GameSounds::Install(engine::AudioSystem::Of(world));
    engine::AudioSystem::Of(world).SetDevice(_options.Audio);
    engine::Screen::Of(world).SetSize(_options.Width, _options.Height);
    engine::FrameRenderer::Of(world).SetDrawEachFrame(_options.DrawEachFrame);
    _events.Width = _options.Width;
    _events.Height = _options.Height;
    _events.DeltaSeconds = engine::World::DefaultStep;

    // Only a run that keeps the player's data has an outbox to write the events to.
    if (!_options.DataFolder.empty()) {
        // A generator of their own, so the ad network's draws leave the game's sequence alone.
        _serviceRandom = _options.Seed ? std::make_unique<engine::Random>(*_options.Seed)
                                       : std::make_unique<engine::Random>();
        engine::World* clockOwner = _world.get();
        _services = std::make_unique<sdk::LocalServices>(
            *_settings, engine::BuildSettings::ResourcePath, _options.DataFolder,
            [clockOwner] { return clockOwner->GetClock().RealTime(); }, *_serviceRandom,
            world.GetResources().Root(),
            [clockOwner](std::function<void()> work) { clockOwner->Post(std::move(work)); });
    }

    // Before the boot scene, whose debug tools may start the console.
    engine::DebugConsole::Of(world).SetFontFile(_options.ConsoleFont);
    RegisterScenes(world);
    world.Scenes().LoadScene(_options.FirstScene);
    if (_services) {
        ConnectAnalytics(world, *_services);
        ConnectAds(world, *_services);
    }
}

GameSession::~GameSession() {
    // The remote configuration's transfer posts to the world, which goes first.
    if (_services) {
        _services->RemoteConfig.Shutdown();
    }
}

std::string GameSession::PrefsNotice() const {
    if (_options.DataFolder.empty()) {
        return {};
    }
    switch (_prefs.Status) {
        case engine::PrefsOpenStatus::Recovered:
            return "Your saved progress was damaged, so the game starts afresh.";
        case engine::PrefsOpenStatus::InMemory:
            return "Your progress cannot be saved this time.";
        default:
            return {};
    }
}

bool GameSession::Frame(const engine::PlatformEvents& events, engine::DrawList& draw) {
    _world->MakeCurrent();
    return engine::RunPlatformFrame(*_world, events, draw);
}

void GameSession::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _draw.Reset(_events.Width, _events.Height);
        Frame(_events, _draw);
    }
}

bool GameSession::StepUntil(const std::function<bool()>& done, float maxSeconds) {
    const int maxFrames = static_cast<int>(maxSeconds / engine::World::DefaultStep) + 1;
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        Step();
    }
    return done();
}

GameManager* GameSession::Manager() const {
    _world->MakeCurrent();
    return GameManager::Instance();
}

bool GameSession::IsStarted() const {
    GameManager* manager = Manager();
    return manager && manager->IsGameSceneLoaded();
}

bool GameSession::HasTheme(const std::string& name, std::string& known) const {
    GameManager* manager = Manager();
    const ThemeManager* themes = manager ? manager->ThemeManager.Get() : nullptr;
    bool found = false;
    known.clear();
    for (const std::string& theme : themes ? themes->ThemeNames() : std::vector<std::string>{}) {
        if (!known.empty()) {
            known += ", ";
        }
        known += theme;
        found = found || theme == name;
    }
    return found;
}

std::string GameSession::StartupError() const {
    GameManager* manager = Manager();
    return manager ? manager->StartupError() : std::string();
}

}  // namespace zolvane
