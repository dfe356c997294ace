// The browser's composition root: the game in a page, one step per animation frame, the player's
// data folder kept in IndexedDB, sound through Web Audio, vibration, links, and a probe of the
// game's state for the page's test.

#include <emscripten.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "backends/sdl/Fonts.h"
#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/web/WebPlatform.h"
#include "engine/app/Application.h"
#include "engine/console/DebugConsole.h"
#include "engine/log/Logger.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PageScrollView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/core/LevelSolver.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/Autoplay.h"
#include "game/scenes/FatalMessage.h"
#include "game/scenes/GameSession.h"
#include "game/ui/Confetti.h"
#include "game/ui/UIManager.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdOverlayPresenter.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/android/DesktopJavaBridge.h"
#include "sdk/services/LocalServices.h"

namespace zolvane {

namespace {

// The in-memory folder that IndexedDB backs; the same relative layout as the desktop's data folder.
constexpr const char* DataFolder = "/data";
// Where the page's file package puts the assets folder.
constexpr const char* AssetsFolder = "/assets";

struct WebGame {
    std::unique_ptr<backends::SdlWindow> Window;
    std::unique_ptr<GameSession> Session;
    std::string StorageProblem;
    bool Checked = false;
    bool Stopped = false;
};

WebGame& Game() {
    static WebGame game;
    return game;
}

void Tell(const std::string& notice) {
    GameManager* manager = Game().Session ? Game().Session->Manager() : nullptr;
    if (manager && manager->UIManager) {
        manager->UIManager->ShowInfoText(notice);
    }
}

EM_JS(void, NoteFrameWork, (double milliseconds), {
    if (window.zolvane && window.zolvane.frameWork)
        window.zolvane.frameWork.push(milliseconds);
});

void Frame(void*) {
    WebGame& game = Game();
    // The previous frame's commit is still on its way to IndexedDB: this frame waits for it, so a
    // later commit never overtakes one that is not yet lasting.
    if (game.Stopped || backends::web::SyncPending()) {
        return;
    }
    GameSession& session = *game.Session;
    const long long presented = game.Window->PresentedFrames();
    const double started = emscripten_get_now();
    const bool keepGoing =
        game.Window->Tick([&](const engine::PlatformEvents& events, engine::DrawList& draw) {
            return session.Frame(events, draw);
        });
    // For the page's frame figures: the game's own share of each frame (update and drawing), kept
    // only while the page's script asks for it.
    NoteFrameWork(emscripten_get_now() - started);
    if (presented == 0 && game.Window->PresentedFrames() > 0) {
        // For the page's start-up figures: the game's first picture is on the canvas.
        EM_ASM({
            if (window.zolvane)
                window.zolvane.firstFrameAt = performance.now();
        });
    }
    backends::web::SyncIfCommitted();
    if (!game.Checked && session.IsStarted()) {
        game.Checked = true;
        if (const std::string error = session.StartupError(); !error.empty()) {
            std::cerr << "zolvane: cannot start: " << error << '\n';
            ShowFatalMessage(session.World(), "Zolvane cannot start", error);
        } else if (!game.StorageProblem.empty()) {
            Tell("Progress cannot be saved in this browser: " + game.StorageProblem);
        } else if (const std::string notice = session.PrefsNotice(); !notice.empty()) {
            Tell(notice);
        }
    }
    if (const std::string problem = backends::web::TakeSyncProblem(); !problem.empty()) {
        engine::Log().Error("Progress could not be saved: " + problem);
        Tell("Progress could not be saved: " + problem);
    }
    if (!keepGoing) {
        game.Stopped = true;
        emscripten_cancel_main_loop();
    }
}

void Start(const std::string& storageProblem) {
    WebGame& game = Game();
    game.StorageProblem = storageProblem;
    if (!storageProblem.empty()) {
        std::cerr << "zolvane: " << storageProblem << "; progress is kept for this visit only\n";
    }
#ifndef ZOLVANE_DEVELOPER_BUILD
    // As on the desktop, a player build shows only warnings and errors in the browser's console.
    engine::LogRouting routing;
    routing.EchoLevel = engine::LogLevel::Warning;
    engine::SetDefaultLogRouting(std::move(routing));
#endif
    SessionOptions options;
    options.DataFolder = DataFolder;
    options.Width = 540;
    options.Height = 960;
    options.ConsoleFont = backends::FindMonospaceFont();
    options.Settings = std::make_shared<engine::BuildSettings>();
    options.Settings->Load(engine::Resources());
    // The page's query string plays the part of the desktop's --set.
    std::istringstream sets(backends::web::QueryParameter("set"));
    for (std::string assignment; std::getline(sets, assignment);) {
        std::string problem;
        if (auto setting = engine::BuildSettings::ParseAssignment(assignment, &problem)) {
            options.Settings->SetOverride(setting->first, setting->second);
            options.SettingOverrides.push_back(std::move(*setting));
        } else {
            std::cerr << "zolvane: set " << problem << '\n';
        }
    }
#ifndef ZOLVANE_DEVELOPER_BUILD
    // A browser has no advertising identifier: no device of the debug allow-list is recognised in
    // a player's page, whatever its address sets. The debug console is the developer page's.
    for (auto [key, value] : {std::pair<std::string, std::string>{"DeviceAdvertisingId", ""},
                              {"DeviceAdvertisingIdError", "a browser has no advertising identifier"}}) {
        options.Settings->SetOverride(key, value);
        options.SettingOverrides.emplace_back(std::move(key), std::move(value));
    }
#endif
    // A level to start at, as the desktop's --level N (counted from 1): set by a script of the page
    // before the game loads (the browser test's big-board figures), never by a link, so that no
    // shared address rewrites a player's progress.
    if (const int level = EM_ASM_INT({
            const n = Number(window.zolvaneStartLevel);
            return Number.isInteger(n) && n >= 1 ? n : 0;
        });
        level > 0) {
        options.Level = level - 1;
    }
    options.MakeJavaBridge = [](engine::World& world, const engine::BuildSettings& settings) {
        return std::shared_ptr<sdk::android::IJavaBridge>(sdk::android::MakeDesktopJavaBridge(
            world.GetApplication(), settings,
            [](float, std::uint32_t milliseconds) { backends::web::Vibrate(milliseconds); }));
    };

    backends::SdlWindowOptions windowOptions;
    std::string error;
    game.Window = backends::SdlWindow::Open(windowOptions, error);
    if (!game.Window) {
        std::cerr << "zolvane: the page cannot draw: " << error << '\n';
        return;
    }
    std::string audioError;
    // Web Audio; the browser lets it sound from the first touch on.
    options.Audio = backends::SdlAudioDevice::Open({}, audioError);
    if (!options.Audio) {
        std::cerr << "zolvane: playing without sound: " << audioError << '\n';
    }
    game.Session = std::make_unique<GameSession>(std::move(options));
    game.Session->World().GetApplication().SetUrlOpener(backends::web::OpenUrl);
    // 0 frames per second: the browser's animation frames drive the game.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 0);
}

// Whether a control lies on a page of a page-snapping scroll view other than the page it shows:
// such a control is scrolled away on purpose, off the screen or not.
bool OnAnotherPage(engine::World& world, const engine::Transform& control) {
    for (const engine::ui::PageScrollView* view : world.FindObjectsOfType<engine::ui::PageScrollView>()) {
        const engine::ui::RectTransform* content = view->Content();
        for (const engine::Transform* at = &control; content && at; at = at->Parent()) {
            if (at->Parent() != content) {
                continue;
            }
            int page = 0;
            for (const engine::Transform* child : content->Children()) {
                if (child == at) {
                    return page != view->CurrentPage();
                }
                if (dynamic_cast<const engine::ui::RectTransform*>(child) &&
                    child->GetGameObject().ActiveSelf()) {
                    ++page;
                }
            }
        }
    }
    return false;
}

// The game as the page's test sees it: the state, the stored progress, where to touch each tower,
// the next move of a shortest win, the buttons and texts on the screen, the confetti pieces still
// falling and the ad on top.
nlohmann::json Probe() {
    nlohmann::json out = nlohmann::json::object();
    WebGame& game = Game();
    if (!game.Session || !game.Session->IsStarted()) {
        out["started"] = false;
        return out;
    }
    engine::World& world = game.Session->World();
    const engine::Screen& screen = engine::Screen::Of(world);
    const auto rect = [](const engine::RectF& r) {
        return nlohmann::json::array({r.X, r.Y, r.Width, r.Height});
    };
    out["started"] = true;
    out["state"] = static_cast<int>(GameManager::GameState());
    out["width"] = screen.Width();
    out["height"] = screen.Height();
    const engine::Preferences& prefs = world.GetPreferences();
    out["level"] = prefs.GetInt("LevelKey", 0);
    out["gems"] = prefs.GetInt("GemKey", 0);
    out["giftProgress"] = prefs.GetInt("GiftProgress", 0);
    nlohmann::json skins = nlohmann::json::array();
    for (const std::string& key : prefs.Keys()) {
        if (key.rfind("SkinUnlock_Hoop_", 0) == 0 && prefs.GetInt(key, 0) != 0) {
            skins.push_back(key.substr(16));
        }
    }
    out["unlocked"] = skins;
    out["persistent"] = prefs.IsPersistent();
    GameManager* manager = GameManager::Instance();
    out["screen"] =
        manager && manager->UIManager ? static_cast<int>(manager->UIManager->CurrentScreen()) : -1;

    Level* level = manager && manager->LevelManager ? manager->LevelManager->CurrentLevel() : nullptr;
    nlohmann::json towers = nlohmann::json::array();
    engine::Camera* camera = engine::Camera::MainOf(world);
    if (level && camera) {
        const engine::LayerMask mask = engine::LayerMask::FromLayer(GameConstants::TowerLayer);
        for (const auto& handle : level->Towers()) {
            const Tower* tower = handle.Get();
            const engine::BoxCollider* collider = tower ? tower->Collider() : nullptr;
            nlohmann::json point = nullptr;
            if (collider && !collider->IsActiveAndEnabled()) {
                // Not to be picked up (the tutorial's tower), but still a target: its middle.
                const engine::Bounds bounds = collider->WorldBounds();
                const glm::vec3 s = camera->WorldToScreenPoint(bounds.Center);
                point = nlohmann::json::array({s.x, s.y});
            } else if (collider) {
                const engine::Bounds bounds = collider->WorldBounds();
                for (const float height : {0.7f, 0.55f, 0.4f, 0.85f, 0.25f, 0.1f}) {
                    const glm::vec3 at{bounds.Center.x, bounds.Min().y + height * bounds.Size.y,
                                       bounds.Center.z};
                    const glm::vec3 s = camera->WorldToScreenPoint(at);
                    const glm::vec2 p{s.x, s.y};
                    if (s.z <= 0.0f || engine::ui::UiSystem::Of(world).IsPointerOverUI(p)) {
                        continue;
                    }
                    const auto hit = engine::Physics::Raycast(world, camera->ScreenPointToRay(p),
                                                              engine::Physics::Infinity, mask);
                    if (hit && hit->HitCollider->GetComponentInParent<Tower>() == tower) {
                        point = nlohmann::json::array({p.x, p.y});
                        break;
                    }
                }
            }
            towers.push_back(point);
        }
        if (GameManager::GameState() == State::Playing) {
            LevelSolverOptions options;
            options.WantSolution = true;
            options.MaxStates = 2'000'000;
            options.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            const LevelSolveResult solved = LevelSolver(options).Solve(Autoplay::BoardState(*level));
            if (!solved.Solution.empty()) {
                out["move"] =
                    nlohmann::json::array({solved.Solution.front().first, solved.Solution.front().second});
            }
        }
    }
    out["towers"] = towers;

    nlohmann::json buttons = nlohmann::json::array();
    for (engine::ui::Button* button : world.FindObjectsOfType<engine::ui::Button>()) {
        const engine::ui::RectTransform* transform = engine::ui::RectOf(button->GetGameObject());
        if (!transform || !button->IsInteractable()) {
            continue;
        }
        buttons.push_back({{"name", button->GetGameObject().Name()},
                           {"rect", rect(transform->ScreenRect())},
                           {"otherPage", OnAnotherPage(world, *transform)}});
    }
    out["buttons"] = buttons;

    // The texts on the screen, as the player reads them (the win screen's moves line, notices).
    nlohmann::json labels = nlohmann::json::array();
    for (engine::ui::Text* label : world.FindObjectsOfType<engine::ui::Text>()) {
        const engine::ui::RectTransform* transform = engine::ui::RectOf(label->GetGameObject());
        if (!transform || !label->Enabled() || label->GetText().empty()) {
            continue;
        }
        labels.push_back(
            {{"name", label->GetGameObject().Name()},
             {"text", label->GetText()},
             {"alpha", label->EffectiveColor().A * engine::ui::GroupsAlpha(label->GetGameObject())},
             {"rect", rect(transform->ScreenRect())}});
    }
    out["labels"] = labels;
    int confetti = 0;
    for (const ConfettiParticles* pieces : world.FindObjectsOfType<ConfettiParticles>()) {
        confetti += pieces->AliveCount();
    }
    out["confetti"] = confetti;
    const engine::DebugConsole& console = engine::DebugConsole::Of(world);
    out["console"] = {{"started", console.IsStarted()}, {"open", console.IsOpen()}};

    if (sdk::LocalServices* services = game.Session->Services()) {
        sdk::ads::AdMediation& network = services->AdNetwork;
        const sdk::ads::AdOverlayPresenter::Layout layout = sdk::ads::AdOverlayPresenter(network).LayoutFor(
            {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())},
            screen.Dpi() / engine::Screen::DefaultDpi);
        out["ad"] = {{"showing", network.IsShowingFullScreenAd()},
                     {"canClose", network.CanClose()},
                     {"close", rect(layout.CloseButton)},
                     {"banner", rect(layout.Banner)}};
        std::string problem;
        if (auto reader = sdk::analytics::OutboxReader::Open(services->EventOutbox.File(), &problem)) {
            nlohmann::json events = nlohmann::json::array();
            for (const sdk::analytics::OutboxRow& row : reader->Last(400)) {
                events.push_back(row.Name);
            }
            out["outbox"] = events;
        } else {
            out["outboxProblem"] = problem;
        }
    }
    return out;
}

}  // namespace

}  // namespace zolvane

extern "C" {

// The page's test reads this; the string lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolvane_probe() {
    static std::string text;
    text = zolvane::Probe().dump();
    return text.c_str();
}
}

int main() {
    setenv("ZOLVANE_ASSETS", zolvane::AssetsFolder, 1);
    backends::web::MountPersistentFolder(zolvane::DataFolder, zolvane::Start);
    // The game starts from the storage callback; main returns and the page keeps running.
    return 0;
}
