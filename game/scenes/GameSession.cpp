#include "game/scenes/GameSession.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/PlatformFrame.h"
#include "engine/view/Screen.h"
#include "game/ads/Analytics.h"
#include "game/audio/GameSounds.h"
#include "game/board/ThemeManager.h"
#include "game/flow/GameManager.h"
#include "game/framework/DebugTools.h"
#include "game/framework/native/NativeServices.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/DemoScene.h"
#include "game/scenes/GameScene.h"
#include "game/ui/ScreenSettings.h"
#include "sdk/analytics/AnalyticsSdkHost.h"
#include "sdk/services/LocalServices.h"

namespace zolvane {

void RegisterScenes(engine::World& world) {
    world.Scenes().Register(SceneIndex::Boot, "Boot", BuildBootScene);
    world.Scenes().Register(SceneIndex::Game, "Game", BuildGameScene);
    world.Scenes().Register(SceneIndex::Demo, "Demo", BuildDemoScene);
}

namespace {

// Hands the analytics stand-ins to the boot scene's hub, and has its object run them each frame.
void ConnectAnalytics(engine::World& world, sdk::LocalServices& services) {
    Analytics* hub = world.FindObjectOfType<Analytics>(true);
    if (!hub) {
        return;
    }
    hub->SetServices({&services.Analytics, &services.Social, &services.GameAnalytics});
    hub->GetGameObject().AddComponent<sdk::analytics::AnalyticsSdkHost>()->SetServices(
        &services.Analytics, &services.Social, &services.GameAnalytics, &services.EventOutbox);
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
    if (!_options.DataFolder.empty()) {
        _prefs = world.GetPreferences().Open(_options.DataFolder);
    }
    if (!_options.Theme.empty()) {
        world.GetPreferences().SetString(ThemeManager::ThemeKey, _options.Theme);
    }
    // A missing or malformed settings file is logged by Load and the defaults apply.
    _settings = std::make_shared<engine::BuildSettings>();
    _settings->Load(world.GetResources());
    for (const auto& [key, value] : _options.SettingOverrides) {
        _settings->SetOverride(key, value);
    }
    InstallScreenSettings(_settings);
    Kestro::DebugTools::InstallSettings(_settings);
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
            [clockOwner] { return clockOwner->GetClock().RealTime(); }, *_serviceRandom);
    }

    RegisterScenes(world);
    world.Scenes().LoadScene(_options.FirstScene);
    if (_services) {
        ConnectAnalytics(world, *_services);
    }
}

GameSession::~GameSession() = default;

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
    for (const ThemeDataPtr& theme : themes ? themes->ThemeDatas : std::vector<ThemeDataPtr>{}) {
        if (!theme) {
            continue;
        }
        if (!known.empty()) {
            known += ", ";
        }
        known += theme->name;
        found = found || theme->name == name;
    }
    return found;
}

std::string GameSession::StartupError() const {
    GameManager* manager = Manager();
    return manager ? manager->StartupError() : std::string();
}

}  // namespace zolvane
