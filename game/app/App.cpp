#include "game/app/App.h"

#include <limits>

#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <optional>
#include <ostream>

#include <CLI/CLI.hpp>

#include "backends/desktop/DataFolderLock.h"
#include "backends/desktop/DesktopDataFolder.h"
#include "backends/desktop/LeakReport.h"
#include "backends/headless/Headless.h"
#include "backends/sdl/Fonts.h"
#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlHaptics.h"
#include "backends/sdl/SdlWindow.h"
#include "engine/app/UrlOpener.h"
#include "engine/app/UrlRecorder.h"
#include "engine/log/Logger.h"
#include "engine/prefs/DataFolder.h"
#include "engine/resources/Resources.h"
#include "engine/settings/BuildSettings.h"
#include "engine/time/Time.h"
#include "engine/view/FrameRenderer.h"
#include "game/flow/GameManager.h"
#include "game/scenes/Autoplay.h"
#include "game/scenes/BootScene.h"
#include "game/scenes/FatalMessage.h"
#include "game/scenes/GameSession.h"
#include "game/scenes/Monkey.h"
#include "game/scenes/WindowIcon.h"
#include "game/ui/UIManager.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace zolvane {

namespace {

constexpr const char* HeadlessHint =
    "To run without a window use --headless, for example:\n"
    "  zolvane --headless --autoplay 10\n"
    "  zolvane --headless --screenshot shot.png --frames 120\n";

// Limits the headless start only; a window run keeps drawing frames until the session has started
// or the loop ends.
constexpr float StartupTimeoutSeconds = 10.0f;
constexpr const char* FontPathKey = "FontPath";

// Either variable is enough, and one that is set but empty counts as not set.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The player's data folder, or an error message.
bool ResolveData(const AppOptions& options, SessionOptions& session, std::ostream& err) {
    // Stays unset without --data-dir, so that the resolver falls back to the desktop's default
    // folder. The view points into options, which outlives the call.
    std::optional<std::string_view> argument;
    if (options.DataDir) {
        argument = *options.DataDir;
    }
    const engine::DataFolderResult folder = engine::ResolveDataFolder(argument, desktop::DesktopDataFolder);
    if (!folder.Ok()) {
        // A folder the user named has to work, so its failure ends the run. Only a failing default
        // folder is tolerated.
        if (options.DataDir) {
            err << "zolvane: " << folder.Error << '\n';
            return false;
        }
        // No folder of our own: play on, but say that progress will not be kept.
        err << "zolvane: " << folder.Error << "; progress is kept for this run only\n";
        // DataFolder stays empty here, and RunLogRouting takes that to mean no log file.
        return true;
    }
    session.DataFolder = folder.Folder;
    return true;
}

// The font file to draw with: the FontPath setting when it names a font that can be used, else
// the default font, with a message naming the file and the problem.
std::string UsableFontPath(const SessionOptions& session, std::ostream& err) {
    const std::string path = session.Settings ? session.Settings->Get(FontPathKey, "") : std::string();
    std::string problem;
    // An empty path skips the font check and is returned as it is; it is also the value returned
    // for an unusable font, so callers see one form of "default font".
    if (path.empty() || backends::IsUsableFontFile(path, problem)) {
        return path;
    }
    err << "zolvane: font file \"" << path << "\" (FontPath setting) " << problem
        << "; drawing with the default font\n";
    return {};
}

// The desktop platform's stand-in for the phone's Java side.
auto DesktopBridge(sdk::android::DesktopJavaBridge::RumbleHandler rumble) {
    // The returned factory owns the handler, but whatever the handler captured by reference must
    // outlive the session that uses the bridge.
    return [rumble = std::move(rumble)](engine::World& world, const engine::BuildSettings& settings) {
        return std::shared_ptr<sdk::android::IJavaBridge>(
            sdk::android::MakeDesktopJavaBridge(world.GetApplication(), settings, rumble));
    };
}

// The notice only decides whether anything is printed. The text written here is the open result's
// Message, while TellPlayerAboutPrefs shows the notice itself.
void ReportPrefs(GameSession& session, std::ostream& err) {
    const engine::PrefsOpenResult& prefs = session.PrefsOpen();
    if (!session.PrefsNotice().empty()) {
        err << "zolvane: " << prefs.Message << '\n';
    }
}

// Shows the saved-data notice on the interface once the game is up.
void TellPlayerAboutPrefs(GameSession& session) {
    const std::string notice = session.PrefsNotice();
    GameManager* manager = session.Manager();
    // Without a manager or its interface the notice is not shown in the game; ReportPrefs has
    // already written to err by then.
    if (!notice.empty() && manager && manager->UIManager) {
        manager->UIManager->ShowInfoText(notice);
    }
}

bool CheckTheme(GameSession& session, const std::string& theme, std::ostream& err) {
    if (theme.empty()) {
        return true;
    }
    std::string known;
    if (!session.HasTheme(theme, known)) {
        err << "zolvane: there is no theme named \"" << theme << "\"; the themes are: " << known << '\n';
        return false;
    }
    if (!session.ThemeNotice().empty()) {
        err << "zolvane: " << session.ThemeNotice() << '\n';
    }
    return true;
}

// The steps both runs take before the session exists: the first scene and the sound device. A run
// without sound plays on, and says so.
void PrepareSession(const AppOptions& options, const backends::SdlAudioOptions& audio,
                    SessionOptions& sessionOptions, std::ostream& err) {
    if (options.Demo) {
        sessionOptions.FirstScene = SceneIndex::Demo;
    }
    std::string audioError;
    sessionOptions.Audio = backends::SdlAudioDevice::Open(audio, audioError);
    if (!sessionOptions.Audio) {
        err << "zolvane: playing without sound: " << audioError << '\n';
    }
}

enum class StartCheck { Ready, CannotStart, UnknownTheme };

// The checks both runs make once the game has started; on `Ready` the player is also told about
// the saved data.
StartCheck CheckStarted(GameSession& session, const AppOptions& options, std::ostream& err) {
    if (const std::string error = session.StartupError(); !error.empty()) {
        err << "zolvane: cannot start: " << error << '\n';
        return StartCheck::CannotStart;
    }
    if (!CheckTheme(session, options.Theme, err)) {
        return StartCheck::UnknownTheme;
    }
    TellPlayerAboutPrefs(session);
    return StartCheck::Ready;
}

int RunHeadless(const AppOptions& options, SessionOptions sessionOptions, std::ostream& out,
                std::ostream& err) {
    const bool wantsPicture = !options.Screenshot.empty();
    std::unique_ptr<backends::HeadlessRenderer> renderer;
    if (wantsPicture) {
        std::string error;
        // Made first so that text is laid out with the fonts it will be drawn with.
        renderer = backends::HeadlessRenderer::Create(options.Width, options.Height,
                                                      UsableFontPath(sessionOptions, err), error);
        if (!renderer) {
            err << "zolvane: cannot render headless: " << error << '\n';
            return 1;
        }
    }
    // Nothing a headless run does may start the host's browser or mail program.
    sessionOptions.UrlOpener = engine::UrlRecorder::Opener(std::make_shared<engine::UrlRecorder>());
    // The monkey has every frame drawn as well, so that its resizes go through drawing as on a screen.
    sessionOptions.DrawEachFrame = wantsPicture || options.Monkey > 0;
    // Headless sound goes through the real mixer into SDL's silent driver.
    PrepareSession(options, {.Driver = "dummy"}, sessionOptions, err);
    GameSession session(sessionOptions);
    ReportPrefs(session, err);
    if (!options.Demo) {
        if (!session.StepUntil([&] { return session.IsStarted(); }, StartupTimeoutSeconds)) {
            err << "zolvane: the game did not start within " << StartupTimeoutSeconds << " s\n";
            return 1;
        }
        if (CheckStarted(session, options, err) != StartCheck::Ready) {
            return 1;
        }
    }

    if (options.Autoplay > 0) {
        Autoplay bot(session);
        // Undo and the rewind get their share of the bot's play too.
        bot.HelpShare = 0.2f;
        bot.HelpSeed = static_cast<unsigned>(options.Seed.value_or(0));
        const AutoplayResult result = bot.Play(options.Autoplay, [&](const AutoplayLevelReport& level) {
            // Widened: the stored number may be the int limit.
            out << "level " << static_cast<std::int64_t>(level.LevelNo) + 1 << ": " << level.Moves
                << " moves, " << std::fixed << std::setprecision(2) << level.Seconds << " s" << std::endl;
        });
        if (!result.Ok) {
            err << "zolvane: autoplay stopped: " << result.Problem << '\n';
            return 1;
        }
    }

    if (options.Monkey > 0) {
        Monkey monkey(session, options.Seed.value_or(0));
        monkey.Run(options.Monkey);
        monkey.WriteSummary(out);
    }

    backends::HeadlessRunner runner(options.Width, options.Height);
    auto frame = [&](const engine::PlatformEvents& events, engine::DrawList& draw) {
        return session.Frame(events, draw);
    };
    const int frames = std::max(options.Frames, 1);
    if (wantsPicture) {
        runner.RunFrames(frames - 1, frame);
        runner.AttachRenderer(std::move(renderer));
        runner.Tick(frame);
        std::string error;
        if (!runner.Renderer()->SaveScreenshot(options.Screenshot, error)) {
            err << "zolvane: " << error << '\n';
            return 1;
        }
        out << "screenshot: " << options.Screenshot << '\n';
    } else if (options.Autoplay == 0 && options.Monkey == 0) {
        runner.RunFrames(frames, frame);
    }
    return 0;
}

int RunWindow(const AppOptions& options, SessionOptions sessionOptions, std::ostream& out,
              std::ostream& err) {
    if (!HasDisplay()) {
        err << "zolvane: there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
            << HeadlessHint;
        return 1;
    }
    backends::SdlWindowOptions windowOptions;
    windowOptions.Width = options.Width;
    windowOptions.Height = options.Height;
    windowOptions.MaxWidthPerHeight = MaxWidthPerHeight;
    windowOptions.MaxHeightPerWidth = MaxHeightPerWidth;
    windowOptions.FontPath = UsableFontPath(sessionOptions, err);
    std::string error;
    std::unique_ptr<backends::SdlWindow> window = backends::SdlWindow::Open(windowOptions, error);
    if (!window) {
        err << "zolvane: the window cannot open: " << error << '\n' << HeadlessHint;
        return 1;
    }
    // The window has loaded the system's graphics libraries by now.
    desktop::KeepLoadedLibrariesForLeakReport();
    {
        engine::DrawList icon;
        const auto picture = DrawWindowIcon(icon, 64);
        if (!window->SetIcon(icon, *picture, error)) {
            err << "zolvane: " << error << '\n';
        }
    }

    backends::SdlHaptics haptics;
    sessionOptions.UrlOpener = engine::OpenUrlWithXdgOpen;
    sessionOptions.WatchedUrlOpener = engine::WatchUrlWithXdgOpen;
    sessionOptions.MakeJavaBridge = DesktopBridge(
        [&haptics](float intensity, std::uint32_t milliseconds) { haptics.Rumble(intensity, milliseconds); });
    PrepareSession(options, {}, sessionOptions, err);
    GameSession session(sessionOptions);
    ReportPrefs(session, err);
    bool checked = options.Demo;
    int exitCode = 0;
    std::optional<Monkey> monkey;
    if (options.Monkey > 0) {
        monkey.emplace(session, options.Seed.value_or(0));
    }
    window->Run([&](const engine::PlatformEvents& events, engine::DrawList& draw) {
        const bool keepGoing = session.Frame(monkey ? monkey->Join(events, options.Monkey) : events, draw);
        const int fps = session.World().GetClock().TargetFrameRate();
        if (fps > 0) {
            window->SetTargetFrameRate(fps);
        }
        if (!checked && session.IsStarted()) {
            checked = true;
            switch (CheckStarted(session, options, err)) {
                case StartCheck::Ready:
                    break;
                case StartCheck::CannotStart:
                    // The window stays open on the message until the player closes it.
                    ShowFatalMessage(session.World(), "Zolvane cannot start", session.StartupError());
                    exitCode = 1;
                    break;
                case StartCheck::UnknownTheme:
                    exitCode = 1;
                    return false;
            }
        }
        return keepGoing;
    });
    if (monkey) {
        monkey->WriteSummary(out);
    }
    return exitCode;
}

}  // namespace

namespace {

#ifdef ZOLVANE_DEVELOPER_BUILD
// Used only when options.DeveloperBuild is unset.
constexpr bool BuiltForDevelopers = true;
#else
constexpr bool BuiltForDevelopers = false;
#endif

// Where the log goes for one run, and back to what it was afterwards. A player's build keeps every
// line in a bounded log file in the data folder and shows only warnings and errors on stderr
// (--verbose: everything); a developer's build shows everything, as it always has.
class RunLogRouting {
public:
    RunLogRouting(const AppOptions& options, const SessionOptions& session, std::ostream& err)
        : _before(engine::DefaultLogRouting()) {
        // An explicit option wins over the build: false gives a developer's build the player's
        // routing. Returning here leaves the routing untouched, and the destructor puts the same
        // one back.
        if (options.DeveloperBuild.value_or(BuiltForDevelopers)) {
            return;
        }
        engine::LogRouting routing;
        routing.EchoLevel = options.Verbose ? engine::LogLevel::Info : engine::LogLevel::Warning;
        // ResolveData has already reported a missing folder, so nothing more is said here.
        if (!session.DataFolder.empty()) {
            std::string error;
            routing.File = engine::LogFile::Open(session.DataFolder / LogFileName,
                                                 engine::LogFile::DefaultMaxBytes, error);
            if (!routing.File) {
                err << "zolvane: " << error << "; the log goes nowhere this run\n";
            }
        }
        engine::SetDefaultLogRouting(std::move(routing));
    }
    ~RunLogRouting() { engine::SetDefaultLogRouting(std::move(_before)); }
    // A copy would restore the routing a second time, possibly over one set since.
    RunLogRouting(const RunLogRouting&) = delete;
    RunLogRouting& operator=(const RunLogRouting&) = delete;

private:
    engine::LogRouting _before;
};

}  // namespace

SessionOptions DesktopSessionOptions(const AppOptions& options) {
    SessionOptions session;
    // The desktop's bridge; a window run hands it the SDL rumble (RunWindow).
    session.MakeJavaBridge = DesktopBridge({});
    session.Theme = options.Theme;
    if (options.Level) {
        session.Level = *options.Level - 1;
    }
    session.Width = options.Width;
    session.Height = options.Height;
    if (options.Seed) {
        session.Seed = *options.Seed;
    }
    session.DeveloperBuild = options.DeveloperBuild;
    session.ConsoleFont = backends::FindMonospaceFont();
    return session;
}

int RunApp(const AppOptions& options, std::ostream& out, std::ostream& err) {
    SessionOptions session = DesktopSessionOptions(options);
    for (const std::string& assignment : options.Settings) {
        std::string problem;
        std::optional<std::pair<std::string, std::string>> setting =
            engine::BuildSettings::ParseAssignment(assignment, &problem);
        if (!setting) {
            err << "zolvane: --set " << problem << '\n';
            return 2;
        }
        session.SettingOverrides.push_back(std::move(*setting));
    }
    if (!ResolveData(options, session, err)) {
        return 1;
    }
    std::optional<desktop::DataFolderLock> dataLock;
    if (!session.DataFolder.empty()) {
        desktop::DataFolderLock::Result locking;
        dataLock = desktop::DataFolderLock::Acquire(session.DataFolder, locking);
        if (locking.Status == desktop::DataFolderLock::Outcome::HeldByAnother) {
            err << "zolvane: " << locking.Message << '\n';
            if (!options.Headless) {
                desktop::ShowErrorWindow("Zolvane is already running", locking.Message);
            }
            return 1;
        }
        if (!dataLock) {
            // A folder that cannot take the lock file (read-only, say) keeps nothing either.
            err << "zolvane: " << locking.Message << "; playing on without it\n";
        }
    }
    const RunLogRouting logRouting(options, session, err);
    // Read once, here: the window or the headless renderer needs the font before the session exists.
    // A missing or malformed file is logged by Load and the defaults apply.
    session.Settings = std::make_shared<engine::BuildSettings>();
    session.Settings->Load(engine::Resources());
    for (const auto& [key, value] : session.SettingOverrides) {
        session.Settings->SetOverride(key, value);
    }
    if (options.Headless) {
        return RunHeadless(options, session, out, err);
    }
    return RunWindow(options, session, out, err);
}

int RunApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"Zolvane: sort the hoops so that every tower holds one colour.", "zolvane"};
    AppOptions options;
    std::string dataDir;
    unsigned seed = 0;
    CLI::Option* dataDirOption = app.add_option(
        "--data-dir", dataDir, "Folder for the player's progress (default: the user data folder)");
    app.add_flag("--headless", options.Headless, "Run without a window, frames of 1/60 s");
    app.add_option("--autoplay", options.Autoplay, "With --headless: play N levels from the stored one")
        ->check(CLI::Range(0, 100000));
    app.add_option("--monkey", options.Monkey,
                   "N frames of random touches, drags, keys and (headless) resizes, repeatable with --seed; "
                   "then quit")
        ->check(CLI::Range(0, 10000000));
    app.add_option("--screenshot", options.Screenshot,
                   "With --headless: save a picture after --frames frames");
    app.add_option("--frames", options.Frames, "Frames to run headless")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--theme", options.Theme, "Play with this theme (it stays selected)");
    app.add_option("--level", options.Level, "Start at level N, counted from 1 (it is stored)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_flag("--demo", options.Demo, "Show the demo scene of the interface widgets instead of the game");
    app.add_option("--width", options.Width, "Screen width in pixels")
        ->capture_default_str()
        ->check(CLI::Range(120, 8192));
    app.add_option("--height", options.Height, "Screen height in pixels")
        ->capture_default_str()
        ->check(CLI::Range(120, 8192));
    CLI::Option* seedOption = app.add_option("--seed", seed, "Seed of the random generator");
    app.add_flag("--verbose", options.Verbose, "Show every log line on stderr, not only warnings and errors");
    app.add_option("--set", options.Settings,
                   "Override a build setting, KEY=VALUE (e.g. StorePageUrl=...); may be repeated");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error, out, err);
        return code == 0 ? 0 : 2;
    }
    if (dataDirOption->count() > 0 && dataDir.empty()) {
        // An empty name would silently mean the default folder: the player's real progress.
        err << "zolvane: --data-dir needs a folder; an empty name is refused\n";
        return 2;
    }
    if (options.Width > MaxWidthPerHeight * options.Height ||
        options.Height > MaxHeightPerWidth * options.Width) {
        err << "zolvane: a screen of " << options.Width << "x" << options.Height
            << " is outside the shapes the board fits, from 1:" << MaxHeightPerWidth << " (tall) to "
            << MaxWidthPerHeight << ":1 (wide)\n";
        return 2;
    }
    if (!dataDir.empty()) {
        options.DataDir = dataDir;
    }
    if (seedOption->count() > 0) {
        options.Seed = seed;
    }
    if (!options.Headless && (options.Autoplay > 0 || !options.Screenshot.empty())) {
        err << "zolvane: --autoplay and --screenshot run without a window: add --headless\n";
        return 2;
    }
    return RunApp(options, out, err);
}

}  // namespace zolvane
