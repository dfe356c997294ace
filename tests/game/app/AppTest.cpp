/*
 * Runs the game through RunApp inside the test process and checks its exit code, its two output
 * streams, the stored preferences, the log and the pictures it writes. RunWith turns a list of
 * arguments into such a run, while ScopedEnv points the game at the fixture's asset copy for the
 * length of a test. Several tests make more than one run on the same data folder, so what one run
 * stores decides where the next starts. Others work directly on GameSession, DataFolderLock or
 * UrlRecorder. Environment variables, captured stderr and the audio mixer belong to the whole
 * process, so these tests must not run at the same time on threads of one process.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "backends/desktop/DataFolderLock.h"
#include "backends/headless/Png.h"
#include "backends/sdl/SdlAudio.h"
#include "engine/app/Application.h"
#include "engine/app/UrlRecorder.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "game/app/App.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/native/KestroRatePopup.h"
#include "game/scenes/GameSession.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    // An empty optional means the variable is removed for the test, which differs from setting it
    // to an empty string. The name is kept as a bare pointer, so it must outlive the object; the
    // tests pass string literals.
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        // The old value is copied into a string before the change, because the pointer from getenv
        // may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A variable that did not exist before is removed again instead of being left empty. Several
    // objects in one test unwind in reverse order of declaration, so two on the same name would
    // still end at the first value.
    ~ScopedEnv() {
        if (_old) {
            ::setenv(_name, _old->c_str(), 1);
        } else {
            ::unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

// What one run left behind. The tests expect code 0 for a run that finished, 1 when the game
// cannot start (bad level file, no display, data folder in use) and 2 for an option value that is
// refused, such as --level 0.
struct RunResult {
    int Code = 0;
    std::string Out;
    std::string Err;
};

// Calls RunApp in this process, with no shell between, so an empty string or a path with spaces
// arrives as exactly one argument. The program name is put in front because argument 0 is not an
// option.
RunResult RunWith(std::vector<std::string> args) {
    args.insert(args.begin(), "zolvane");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        // These pointers lead into the strings of args, so args must not grow or change between
        // here and the end of RunApp. That is why the program name is inserted before this loop.
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    RunResult run;
    run.Code = RunApp(static_cast<int>(argv.size()), argv.data(), out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

// GoogleTest makes a new fixture object for each test. Assets must stay declared above Data,
// because members are initialised in that order and Data is computed from Assets.Root(). Data is
// only a path here; a test that needs the folder before a run creates it itself or opens the
// preferences there.
class AppTest : public ::testing::Test {
protected:
    testing::AssetCopy Assets;
    std::filesystem::path Data = Assets.Root() / "player-data";
};

// Plays levels 1 to 3, then starts a second run on the same folder without naming a level. That
// run can only print level 4 if the first one stored its progress.
TEST_F(AppTest, HeadlessAutoplayPrintsALinePerLevelAndKeepsTheProgress) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult first = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "3"});
    ASSERT_EQ(first.Code, 0) << first.Err;
    std::istringstream lines(first.Out);
    std::string line;
    for (int level = 1; level <= 3; ++level) {
        ASSERT_TRUE(std::getline(lines, line));
        // rfind with position 0 can match only at the very start, so this is a prefix test: "level
        // 1: ..." passes, while the same words later in the line do not. The other tests use the
        // same form.
        EXPECT_EQ(line.rfind("level " + std::to_string(level) + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(" moves, "), std::string::npos) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << "one line per level only";

    // The next run goes on from the fourth level.
    const RunResult second = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    ASSERT_EQ(second.Code, 0) << second.Err;
    EXPECT_EQ(second.Out.rfind("level 4: ", 0), 0u) << second.Out;
}

// A stored level at the int limit, or below 0, plays on: the numbers shown neither wrap nor go
// negative, and the other stored values stay.
std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string and no error, so a caller that cares must
    // check for existence or look for expected text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player's build keeps its information lines in the log file; stderr gets them only with
// --verbose. A developer's build shows them and keeps no file.
TEST_F(AppTest, APlayerBuildLogsToItsDataFolderAndShowsOnlyProblemsUnlessVerbose) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    struct Case {
        bool Developer;
        bool Verbose;
        bool InfoOnStderr;
        bool File;
    };
    // The columns are developer build, --verbose, information lines on stderr, and log file kept.
    // The row {false, true, true, true} is a player's build with --verbose, which writes the lines
    // to both places.
    const Case cases[] = {{false, false, false, true}, {false, true, true, true}, {true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Developer ? "developer" : "player") + (c.Verbose ? " --verbose" : ""));
        // The second case leaves a log file and the third expects none, so without emptying the
        // folder the third would find its predecessor's file.
        std::filesystem::remove_all(Data);
        AppOptions options;
        options.Headless = true;
        options.DataDir = Data.string();
        options.Autoplay = 1;
        options.Verbose = c.Verbose;
        options.DeveloperBuild = c.Developer;
        std::ostringstream out;
        std::ostringstream err;
        ::testing::internal::CaptureStderr();
        // The err stream given to RunApp receives the run's own messages, while log lines go to
        // the process's stderr. That is why stderr is captured around the call and checked apart
        // from err.
        const int code = RunApp(options, out, err);
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, 0) << err.str();
        const std::filesystem::path file = Data / LogFileName;
        // The search text must match the logged message letter for letter, its spelling included,
        // so a change to the message has to be made here too.
        EXPECT_EQ(stderrText.find("drag succ allignment") != std::string::npos, c.InfoOnStderr) << stderrText;
        EXPECT_EQ(stderrText.find("Hiding Start Screen") != std::string::npos, c.InfoOnStderr);
        EXPECT_EQ(std::filesystem::exists(file), c.File);
        if (c.File) {
            const std::string logged = ReadFile(file);
            EXPECT_NE(logged.find("drag succ allignment"), std::string::npos);
            EXPECT_NE(logged.find("Hiding Start Screen"), std::string::npos);
        }
    }
    EXPECT_EQ(RunWith({"--headless", "--verbose", "--frames", "1"}).Code, 0) << "--verbose is an option";
    // The routing is the run's alone.
    EXPECT_EQ(engine::DefaultLogRouting().EchoLevel, engine::LogLevel::Info);
    EXPECT_FALSE(engine::DefaultLogRouting().File);
}

TEST_F(AppTest, AStoredLevelAtTheLimitsPlaysOnWithoutWrapping) {
    struct Case {
        int Stored;
        const char* Line;
        int After;
        const char* Reported;
    };
    // The stored number counts from 0 and the shown one from 1. A stored 2147483647 is therefore
    // shown as 2147483648, one more than an int holds, and the win leaves the stored value at the
    // limit. A stored -4 is replaced by 0, shown as level 1, and the win stores 1.
    const Case cases[] = {
        {2147483647, "level 2147483648: ", 2147483647, ""},
        {-4, "level 1: ", 1, "\"LevelKey\" holds -4, outside 0 to 2147483647; it is replaced by 0"},
    };
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        std::filesystem::remove_all(Data);
        {
            // The inner block ends the life of this object before the run opens the same folder,
            // so the two do not hold the store at the same time.
            engine::Preferences prefs;
            prefs.Open(Data);
            prefs.SetInt(LevelManager::LevelKey, c.Stored);
            prefs.SetInt(GameManager::GemKey, 500);
        }
        // The report goes to the log, which writes to the process's stderr.
        ::testing::internal::CaptureStderr();
        const RunResult run = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out.rfind(c.Line, 0), 0u) << run.Out;
        // An empty Reported means that no report is expected. The search on the next line finds an
        // empty text in any log, so for the first case it is this comparison that proves the
        // silence.
        EXPECT_EQ(log.find("LevelKey") != std::string::npos, *c.Reported != '\0') << log;
        EXPECT_NE(log.find(c.Reported), std::string::npos) << log;
        engine::Preferences after;
        after.Open(Data);
        EXPECT_EQ(after.GetInt(LevelManager::LevelKey), c.After);
        EXPECT_EQ(after.GetInt(GameManager::GemKey), 500);
    }
}

// --level N starts at level N as the player counts, and stores it: the next run goes on from there.
TEST_F(AppTest, TheLevelOptionStartsAtThatLevelAndStoresIt) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult run =
        RunWith({"--headless", "--data-dir", Data.string(), "--level", "12", "--autoplay", "1"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("level 12: ", 0), 0u) << run.Out;
    const RunResult next = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    ASSERT_EQ(next.Code, 0) << next.Err;
    EXPECT_EQ(next.Out.rfind("level 13: ", 0), 0u) << next.Out;
    // Levels count from 1 for the player, so 0 is refused just like a negative number or a word.
    // The error has to name the option.
    for (const char* bad : {"0", "-3", "twelve"}) {
        const RunResult refused = RunWith({"--headless", "--data-dir", Data.string(), "--level", bad});
        EXPECT_EQ(refused.Code, 2) << bad;
        EXPECT_NE(refused.Err.find("--level"), std::string::npos) << refused.Err;
    }
}

// --theme NAME also makes NAME the chosen skin of the skin screen when the player owns it; with a
// skin they do not own, the board shows its theme, the chosen skin stays, and the run says so.
TEST_F(AppTest, TheThemeOptionChoosesTheSkinOnlyWhenItIsOwned) {
    struct Case {
        const char* Name;
        const char* Theme;
        bool Owned;
        const char* ChosenAfter;
    };
    // Both skins marked as owned get an unlock entry, the default one included. The last two rows
    // use the same theme and differ only in ownership, so a different chosen skin can come from
    // nothing else.
    const Case cases[] = {{"the default skin", "def", true, "def"},
                          {"an owned skin", "Paper", true, "Paper"},
                          {"a skin not owned", "Paper", false, "def"}};
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Data);
        {
            engine::Preferences prefs;
            prefs.Open(Data);
            // Starting from "def" gives the third case something to keep: the chosen skin must
            // still be "def" after the run has been asked for Paper.
            prefs.SetString(SkinManager::ActiveSkinKey, "def");
            if (c.Owned) {
                prefs.SetInt(std::string(SkinManager::UnlockPrefix) + c.Theme, 1);
            }
        }
        const RunResult run =
            RunWith({"--headless", "--data-dir", Data.string(), "--theme", c.Theme, "--frames", "5"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Err.find("not unlocked") != std::string::npos, !c.Owned) << run.Err;
        engine::Preferences after;
        after.Open(Data);
        // The board's theme and the chosen skin are stored under separate keys. For the skin not
        // owned they end up different: Paper here, and "def" under the skin key.
        EXPECT_EQ(after.GetString(ThemeManager::ThemeKey, ""), c.Theme) << "the board's look";
        EXPECT_EQ(after.GetString(SkinManager::ActiveSkinKey, ""), c.ChosenAfter);
    }
}

TEST_F(AppTest, AnUnusableLevelFileStopsTheGameWithTheReason) {
    // This is well-formed JSON of the wrong kind, an object where an array belongs, so the run has
    // to fail on the check of the content and not on parsing.
    Assets.WriteLevels("{\"not\": \"levels\"}");
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult run = RunWith({"--headless", "--data-dir", Data.string(), "--frames", "5"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("cannot start"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Levels.json"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("not an array of levels"), std::string::npos) << run.Err;
}

// The mixer is process-wide, so a device held here makes the run's own open fail.
TEST_F(AppTest, AHeadlessRunWithoutSoundSaysSoAndPlaysOn) {
    std::string error;
    // SDL's dummy driver needs no sound hardware, so the device can be opened on a build machine.
    // The handle must stay alive until the run has ended, or the run could open the mixer itself.
    const auto held = backends::SdlAudioDevice::Open({.Driver = "dummy"}, error);
    ASSERT_TRUE(held) << error;
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult run = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Err.find("playing without sound"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.rfind("level 1: ", 0), 0u) << run.Out;
}

TEST_F(AppTest, WithoutADisplayTheWindowNamesTheHeadlessWay) {
    // Both variables are removed because either of them could lead to a display: DISPLAY to an X
    // server, WAYLAND_DISPLAY to a Wayland one.
    ScopedEnv x("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    const RunResult run = RunWith({"--data-dir", Data.string()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_NE(run.Err.find("no display"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("--headless"), std::string::npos) << run.Err;
}

TEST_F(AppTest, CommandLineMistakesAreRefused) {
    struct Case {
        std::vector<std::string> Args;
        const char* Message;
    };
    // Each row pairs the arguments with a part of the message they must cause. The --set row fails
    // because StorePageUrl comes without "=" and a value.
    const Case cases[] = {
        {{"--autoplay", "2"}, "add --headless"},
        {{"--headless", "--frames", "0"}, "--frames"},
        {{"--no-such-option"}, "no-such-option"},
        {{"--headless", "--theme", "no-such-theme", "--frames", "1"}, "no theme named \"no-such-theme\""},
        {{"--headless", "--set", "StorePageUrl", "--frames", "1"}, "--set"},
    };
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        // The data folder goes last so that Args[0] stays the option named in a failure, and so
        // that a run that gets as far as its data folder uses the test's own.
        args.insert(args.end(), {"--data-dir", Data.string()});
        const RunResult run = RunWith(args);
        EXPECT_NE(run.Code, 0) << c.Args[0];
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

TEST_F(AppTest, AnEmptyDataFolderNameIsRefused) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult run = RunWith({"--headless", "--frames", "1", "--data-dir", ""});
    EXPECT_EQ(run.Code, 2);
    EXPECT_NE(run.Err.find("--data-dir needs a folder; an empty name is refused"), std::string::npos)
        << run.Err;
}

TEST_F(AppTest, TheBotWinsOnEveryScreenShapeTheBoardFitsAndOthersAreRefused) {
    // Width to height may lie from 1:8 to 4:1, both ends included. 480x120 is exactly 4:1 and
    // fits, while 481x120 is just over; 120x960 is exactly 1:8 and fits, while 120x961 is just too
    // tall. 720x120 (6:1), 2000x200 (10:1) and 200x1800 (1:9) lie clearly outside.
    struct Case {
        int Width;
        int Height;
        bool Fits;
    };
    // The limits themselves on the smallest and largest screens allowed, and just beyond them.
    const Case cases[] = {
        {120, 120, true},          {4 * 120, 120, true},      {8192, 2048, true}, {120, 8 * 120, true},
        {1024, 8192, true},        {4 * 120 + 1, 120, false}, {720, 120, false},  {2000, 200, false},
        {120, 8 * 120 + 1, false}, {200, 1800, false},
    };
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        // A folder for each size makes every bot start at level 1, so three levels played end with
        // a line for level 3. With a shared folder the later sizes would go on from stored
        // progress.
        const std::filesystem::path data = Data / size;
        const RunResult run =
            RunWith({"--headless", "--data-dir", data.string(), "--autoplay", "3", "--width",
                     std::to_string(c.Width), "--height", std::to_string(c.Height)});
        if (c.Fits) {
            EXPECT_EQ(run.Code, 0) << size << ": " << run.Err;
            EXPECT_NE(run.Out.find("level 3: "), std::string::npos) << size << ": " << run.Out;
        } else {
            EXPECT_EQ(run.Code, 2) << size;
            EXPECT_NE(run.Err.find("a screen of " + size +
                                   " is outside the shapes the board fits, from 1:8 "
                                   "(tall) to 4:1 (wide)"),
                      std::string::npos)
                << run.Err;
            // Empty output shows that the size was refused before a level was played, not after.
            EXPECT_EQ(run.Out, "") << size << ": the bot played";
        }
    }
}

TEST_F(AppTest, ASecondGameOnTheSameDataFolderSaysSoAndLeavesItAlone) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    ASSERT_EQ(RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "2"}).Code, 0);
    // The first game, still running.
    desktop::DataFolderLock::Result locking;
    // The lock is held by this very process, and the second run happens in it too. The lock must
    // therefore refuse a second holder inside one process; POSIX fcntl record locks, which belong
    // to the process, would let it in.
    std::optional<desktop::DataFolderLock> running = desktop::DataFolderLock::Acquire(Data, locking);
    ASSERT_TRUE(running) << locking.Message;

    const RunResult second = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    EXPECT_EQ(second.Code, 1);
    EXPECT_NE(second.Err.find("the game is already running with the data folder " + Data.string()),
              std::string::npos)
        << second.Err;
    EXPECT_EQ(second.Out, "") << "the second game played";

    // Dropping the lock stands for the first game ending. The next run must print level 3, since
    // two levels were played before the lock was taken; level 4 would mean that the refused run
    // had changed the progress.
    running.reset();
    const RunResult after = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    EXPECT_EQ(after.Code, 0) << after.Err;
    EXPECT_EQ(after.Out.rfind("level 3: ", 0), 0u) << after.Out;
}

// A server that takes connections and never answers them.
class SilentServer {
public:
    // Listens on the loopback address without ever calling accept. The kernel still completes
    // connections into the backlog, so a client connects, sends its request and then waits for an
    // answer that does not come.
    SilentServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 8);
        // The address was zeroed, so the bind asked for port 0 and the system picked a free one.
        // getsockname reads the chosen port back for Url().
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(_listener); }
    // A copy would hold the same descriptor, and both destructors would close it.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/doc"; }

private:
    int _listener = -1;
    int _port = 0;
};

// Twenty headless frames are over long before the 60 second timeout, so the game shuts down while
// the request is still open. The server must outlive the run, because closing the listener could
// end the wait early.
TEST_F(AppTest, QuittingWhileTheRemoteFetchWaitsFreesTheBoot) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    SilentServer server;
    const RunResult run = RunWith({"--headless", "--frames", "20", "--data-dir", Data.string(), "--set",
                                   "RemoteConfigSource=" + server.Url(), "--set", "RemoteConfigTimeout=60"});
    EXPECT_EQ(run.Code, 0) << run.Err;
#if defined(__SANITIZE_ADDRESS__)
    // The recoverable check reports leaks found up to this point and returns non-zero without
    // ending the process, so a leak fails this test instead of showing up only at exit. It is
    // compiled only with the address sanitizer, which brings the function.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the boot's steps outlived the game";
#endif
}

TEST(DataFolderLockTest, AKilledHolderLeavesNoStaleLock) {
    // The process id in the name keeps test processes running at the same time from sharing the
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zolvane-lock-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The child sends one byte through this pipe once it has tried to take the lock. The parent
    // waits for it, since without that it might ask for the lock first and get it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the lock in held and sleeps until it is killed. SIGKILL runs no
        // destructors, so the lock can be freed only by the system cleaning up after the process.
        // Leaving with _exit would skip the test program's own exit handlers.
        desktop::DataFolderLock::Result result;
        auto held = desktop::DataFolderLock::Acquire(folder, result);
        const char mark = held ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        ::pause();
        ::_exit(0);
    }
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ASSERT_EQ(mark, 'y');
    desktop::DataFolderLock::Result result;
    EXPECT_FALSE(desktop::DataFolderLock::Acquire(folder, result));
    EXPECT_EQ(result.Status, desktop::DataFolderLock::Outcome::HeldByAnother);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // kill returns before the child is necessarily gone. Waiting for it first means that its
    // descriptors are closed by the time the lock is asked for again.
    EXPECT_TRUE(desktop::DataFolderLock::Acquire(folder, result)) << result.Message;
    ::close(ready[0]);
    ::close(ready[1]);
    std::filesystem::remove_all(folder);
}

TEST_F(AppTest, ASettingFromTheCommandLineReachesTheNativeBridge) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    SessionOptions options = DesktopSessionOptions(AppOptions{});
    options.SettingOverrides = {{"StorePageUrl", "https://example.org/zolvane"}};
    // The session must exist before ShowRatePopup is called: the call is given no session, yet its
    // link has to arrive in this session's application. RecordUrls comes before it as well, so
    // that the link is kept in a list.
    GameSession session(options);
    session.World().GetApplication().RecordUrls();
    Plugins::KestroNative::RatePopup::KestroRatePopup::ShowRatePopup();
    ASSERT_EQ(session.World().GetApplication().RecordedUrls().size(), 1u);
    EXPECT_EQ(session.World().GetApplication().RecordedUrls()[0], "https://example.org/zolvane");
}

// A run without a window, as the headless app and the tests make it, opens no store page or mail
// program on the host: an xdg-open of the test's own on PATH would leave a mark.
TEST_F(AppTest, ARunWithoutAWindowRecordsLinksAndMailsInsteadOfOpeningThem) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const std::filesystem::path bin = Assets.Root() / "bin";
    const std::filesystem::path mark = Assets.Root() / "opened";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << mark.string() << "'\n";
    // Without the execute permission a search of PATH could not start the script, and the missing
    // mark would prove nothing.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The test's folder comes first so that its xdg-open is found before one installed on the
    // host. The rest of the old PATH stays, so other programs are still found.
    ScopedEnv searched("PATH", bin.string() + ":" + (path ? path : ""));

    SessionOptions options = DesktopSessionOptions(AppOptions{});
    options.SettingOverrides = {{"StorePageUrl", "https://example.org/zolvane"}};
    // Unlike the test before, this one does not call RecordUrls: recording has to be what a
    // session without a window does by itself.
    GameSession session(options);
    Plugins::KestroNative::RatePopup::KestroRatePopup::ShowRatePopup();
    ASSERT_TRUE(session.World().GetApplication().OpenURL("mailto:help@example.org?subject=Hi"));
    EXPECT_EQ(
        session.World().GetApplication().RecordedUrls(),
        (std::vector<std::string>{"https://example.org/zolvane", "mailto:help@example.org?subject=Hi"}));
    // The desktop opener reaps its child in the background: give a started one time to write.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(mark)) << "xdg-open was started";
}

TEST(UrlRecorderTest, KeepsMailLinksApartAndOpensNothing) {
    // The recorder is shared between the test and the opener made from it, so the test can read
    // the lists after the application has used the opener.
    auto recorder = std::make_shared<engine::UrlRecorder>();
    engine::Application app;
    app.SetUrlOpener(engine::UrlRecorder::Opener(recorder));
    EXPECT_TRUE(app.OpenURL("https://example.org/a"));
    // The scheme is recognised whatever its case, and the link is stored as it was written. The
    // javascript link is refused with false and lands in neither list.
    EXPECT_TRUE(app.OpenURL("MAILTO:help@example.org"));
    EXPECT_FALSE(app.OpenURL("javascript:alert(1)"));
    EXPECT_EQ(recorder->Urls(), std::vector<std::string>{"https://example.org/a"});
    EXPECT_EQ(recorder->Mails(), std::vector<std::string>{"MAILTO:help@example.org"});
    // Links handed to an opener set from outside do not also appear in the application's own list.
    EXPECT_TRUE(app.RecordedUrls().empty());
}

TEST_F(AppTest, ADamagedProgressStoreIsReportedAndTheGamePlaysOn) {
    std::filesystem::create_directories(Data);
    std::ofstream(Data / "prefs.sqlite") << "this is no database";
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const RunResult run = RunWith({"--headless", "--data-dir", Data.string(), "--autoplay", "1"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Err.find("was damaged"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.rfind("level 1: ", 0), 0u) << run.Out;

    // The player is told on the screen too.
    SessionOptions options;
    options.DataFolder = Data;
    // The run above has already replaced the damaged store, so it is damaged a second time;
    // otherwise the session would open a sound store and have nothing to report.
    std::ofstream(Data / "prefs.sqlite", std::ios::trunc) << "damaged again";
    GameSession session(options);
    EXPECT_EQ(session.PrefsOpen().Status, engine::PrefsOpenStatus::Recovered);
    EXPECT_NE(session.PrefsNotice().find("damaged"), std::string::npos);
}

TEST_F(AppTest, HeadlessScreenshotWritesAPicture) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    const std::filesystem::path picture = Assets.Root() / "shot.png";
    const RunResult run = RunWith(
        {"--headless", "--data-dir", Data.string(), "--screenshot", picture.string(), "--frames", "30"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    engine::Image image;
    std::string error;
    ASSERT_TRUE(backends::ReadPngFile(picture.string(), image, error)) << error;
    EXPECT_EQ(image.Width, 540);
    EXPECT_EQ(image.Height, 960);
    // The level label's glass backdrop is drawn over the board's background.
    const engine::Rgba8 background = image.At(12, 12);
    const engine::Rgba8 label = image.At(180, 107);
    EXPECT_EQ(background.A, 255);
    // The label's three channels must add up to more than 120 less than the background's, about 40
    // darker in each on average. With a background sum of 600, the label must stay below 480.
    EXPECT_LT(label.R + label.G + label.B + 120, background.R + background.G + background.B);
}

// FontPath from the command line or the settings file picks the font the picture is drawn with; a
// path that is not a usable font is reported (file and problem) and the default font is drawn.
TEST_F(AppTest, TheFontPathSettingChoosesTheFontOrSaysWhyNot) {
    ScopedEnv assets("ZOLVANE_ASSETS", Assets.Root().string());
    // The font can also be set through this variable, so it is removed to keep the developer's own
    // environment from changing the default picture.
    ScopedEnv environment("ZOLVANE_SETTING_FONT_PATH", std::nullopt);
    const std::string junk = (Assets.Root() / "Junk.ttf").string();
    {
        std::ofstream out(junk, std::ios::binary);
        for (int i = 0; i < 2048; ++i) {
            // The bytes follow a fixed pattern (7, 138, 13 and so on), so the file is the same on
            // every run. It exists and can be read but is no font, which separates this case from
            // the missing path.
            out.put(static_cast<char>((i * 131 + 7) & 0xFF));
        }
    }
    const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // Draws one picture and returns the run's error text with the pixels. The frame count and seed
    // are fixed and the data folder is removed afterwards, so two pictures differ only through the
    // extra arguments or the settings file. It uses EXPECT checks because GoogleTest's ASSERT
    // macros do not compile in a function that returns a value.
    auto shoot = [&](const std::string& name, std::vector<std::string> extra) {
        const std::filesystem::path picture = Assets.Root() / (name + ".png");
        std::vector<std::string> args = {"--headless",   "--data-dir",     Data.string(),
                                         "--screenshot", picture.string(), "--frames",
                                         "20",           "--seed",         "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = RunWith(args);
        EXPECT_EQ(run.Code, 0) << run.Err;
        engine::Image image;
        std::string error;
        EXPECT_TRUE(backends::ReadPngFile(picture.string(), image, error)) << error;
        std::filesystem::remove_all(Data);
        return std::make_pair(run.Err, image.Pixels);
    };

    const auto [defaultErr, defaultPixels] = shoot("default", {});
    EXPECT_EQ(defaultErr.find("font"), std::string::npos) << defaultErr;
    // The comparisons below would also hold between two empty pictures, so the reference must have
    // pixels.
    ASSERT_FALSE(defaultPixels.empty());

    struct Bad {
        std::string Path;
        std::string Problem;
    };
    for (const Bad& bad : {Bad{"/nonexistent.ttf", "does not exist or is not a file"},
                           Bad{junk, "is not a font SDL_ttf can read"}}) {
        const auto [err, pixels] = shoot("bad", {"--set", "FontPath=" + bad.Path});
        EXPECT_NE(err.find("zolvane: font file \"" + bad.Path + "\" (FontPath setting) " + bad.Problem),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("drawing with the default font"), std::string::npos) << err;
        EXPECT_TRUE(pixels == defaultPixels) << bad.Path << ": the default font is drawn";
    }

    // The font is not installed on every machine; where it is missing, only the default and the
    // failing paths are tested.
    if (std::filesystem::exists(serif)) {
        const auto [err, pixels] = shoot("serif", {"--set", "FontPath=" + serif});
        EXPECT_EQ(err.find("font"), std::string::npos) << err;
        EXPECT_FALSE(pixels == defaultPixels) << "the chosen font is drawn";

        // The same from the settings file.
        std::ofstream(Assets.Root() / "settings.json") << "{\"FontPath\": \"" << serif << "\"}";
        // No font is named on the command line here, so the same pixels as before can only come
        // from the settings file. That file stays in the asset folder, so a default picture taken
        // after this point would no longer use the default font.
        const auto [fileErr, filePixels] = shoot("serif-file", {});
        EXPECT_TRUE(filePixels == pixels) << fileErr;
    }
}

}  // namespace
}  // namespace zolvane
