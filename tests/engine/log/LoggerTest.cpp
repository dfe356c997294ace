/*
 * Checks the engine's logger by sending lines through it and comparing what comes out at each
 * destination: stderr, the in-memory capture, the recent-lines buffer and the log file. Stderr is
 * redirected just before the lines are written, and reading it back ends the redirection, so those
 * two calls bracket the writes under test. The current logger and the default routing belong to
 * the whole process, so a test that changes one puts it back before it ends. Tests that need files
 * share a fixture that gives each its own temporary folder.
 */
#include "engine/log/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using engine::LogLevel;

// StderrLine is the whole expected echo, with level prefix and newline, while Text is also what
// the capture must hold. An Info line has no prefix.
struct WriteCase {
    const char* Name;
    LogLevel Level;
    const char* Text;
    const char* StderrLine;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.Name;
}

class LoggerWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(LoggerWriteTest, EchoesPrefixedLineAndCapturesPlainText) {
    const WriteCase& c = GetParam();
    engine::Logger logger;
    logger.SetCapture(true);
    testing::internal::CaptureStderr();
    logger.Write(c.Level, c.Text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.StderrLine);
    // ASSERT stops the test here when nothing was captured, so the indexing below never reads an
    // empty list.
    ASSERT_EQ(logger.Captured().size(), 1u);
    EXPECT_EQ(logger.Captured()[0].Level, c.Level);
    EXPECT_EQ(logger.Captured()[0].Text, c.Text);
}

// The last case pins down that an empty message still echoes its newline. The lambda takes each
// case's Name as the test name suffix, so names must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerWriteTest,
    testing::Values(WriteCase{"Info", LogLevel::Info, "Screen: Start", "Screen: Start\n"},
                    WriteCase{"Warning", LogLevel::Warning, "low memory", "W: low memory\n"},
                    WriteCase{"Error", LogLevel::Error, "bad level 3", "E: bad level 3\n"},
                    WriteCase{"EmptyInfo", LogLevel::Info, "", "\n"}),
    [](const testing::TestParamInfo<WriteCase>& param) { return param.param.Name; });

// Relies on the initial state of a new logger: the first line is echoed but not captured. After
// the switches are flipped, the next two lines are captured and leave stderr untouched.
TEST(LoggerTest, EchoAndCaptureSwitchIndependently) {
    engine::Logger logger;
    testing::internal::CaptureStderr();
    logger.Info("not kept");
    logger.SetEcho(false);
    logger.SetCapture(true);
    logger.Warning("kept, not echoed");
    logger.Error("also kept");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "not kept\n");
    ASSERT_EQ(logger.Captured().size(), 2u);
    EXPECT_EQ(logger.Captured()[0].Level, LogLevel::Warning);
    EXPECT_EQ(logger.Captured()[0].Text, "kept, not echoed");
    EXPECT_EQ(logger.Captured()[1].Level, LogLevel::Error);
    logger.ClearCaptured();
    EXPECT_TRUE(logger.Captured().empty());
    // With both switches off, a line reaches neither stderr nor the list, which stays as empty as
    // ClearCaptured left it.
    logger.SetCapture(false);
    logger.Info("dropped");
    EXPECT_TRUE(logger.Captured().empty());
}

TEST(LoggerTest, CurrentLoggerIsTheOneSetElseTheProcessDefault) {
    // Taken while no logger is set, so this is the address that Log() must return again after the
    // reset below.
    engine::Logger& processDefault = engine::Log();
    engine::Logger mine;
    mine.SetEcho(false);
    mine.SetCapture(true);
    engine::SetCurrentLogger(&mine);
    engine::Log().Info("to mine");
    EXPECT_EQ(&engine::Log(), &mine);
    // The pointer refers to a local variable, so it has to be withdrawn before this test returns.
    engine::SetCurrentLogger(nullptr);
    EXPECT_EQ(&engine::Log(), &processDefault);
    ASSERT_EQ(mine.Captured().size(), 1u);
    EXPECT_EQ(mine.Captured()[0].Text, "to mine");
}

// Binary mode keeps the bytes as they are on disk, which the size and substring checks depend on.
// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder per test, removed afterwards.
class LoggerFileTest : public testing::Test {
protected:
    void SetUp() override {
        _folder =
            std::filesystem::temp_directory_path() /
            ("zolvane-log-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was aborted may have left the folder behind. Since log files are appended to,
        // old contents would spoil the comparisons; removing a folder that does not exist is no
        // error.
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }
    std::filesystem::path _folder;
};

// The echo level is a threshold for stderr alone: at Warning, the Info line is missing from stderr
// but still stands in the file, with the same prefixes as on stderr.
TEST_F(LoggerFileTest, StderrShowsLevelsFromTheEchoLevelAndTheFileGetsEveryLine) {
    struct RouteCase {
        LogLevel EchoLevel;
        const char* Stderr;
    };
    const RouteCase cases[] = {
        {LogLevel::Info, "info line\nW: warning line\nE: error line\n"},
        {LogLevel::Warning, "W: warning line\nE: error line\n"},
        {LogLevel::Error, "E: error line\n"},
    };
    for (const RouteCase& c : cases) {
        // One file per echo level, named after the level's number, so that no case reads lines
        // appended by another.
        const std::filesystem::path path =
            _folder / ("level" + std::to_string(static_cast<int>(c.EchoLevel)));
        std::string error;
        std::shared_ptr<engine::LogFile> file =
            engine::LogFile::Open(path, engine::LogFile::DefaultMaxBytes, error);
        ASSERT_TRUE(file) << error;
        engine::Logger logger;
        logger.SetRouting({c.EchoLevel, file});
        testing::internal::CaptureStderr();
        logger.Info("info line");
        logger.Warning("warning line");
        logger.Error("error line");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Stderr);
        // Logger and file are still open here, so the comparison also requires that each line is
        // readable on disk once the call that wrote it has returned.
        EXPECT_EQ(ReadAll(path), "info line\nW: warning line\nE: error line\n");
    }
}

TEST_F(LoggerFileTest, TheFileRotatesToOneOldFileAtItsLimit) {
    const std::filesystem::path path = _folder / "zolvane.log";
    {
        // Left over from an earlier run: appended to, and counted towards the limit.
        std::ofstream(path) << "earlier\n";
    }
    std::string error;
    auto file = engine::LogFile::Open(path, 100, error);
    ASSERT_TRUE(file) << error;
    engine::Logger logger;
    logger.SetEcho(false);
    logger.SetRouting({LogLevel::Info, file});
    // Lines of 9 bytes with their newline: ten fit after the 8 earlier bytes, then eleven a file.
    for (int i = 0; i < 35; ++i) {
        // Padding to three digits keeps every line equally long: 5 characters of "line ", 3 digits
        // and the newline make 9 bytes.
        logger.Info("line " + std::string(i < 10 ? "00" : "0") + std::to_string(i));
    }
    const std::string current = ReadAll(path);
    const std::string old = ReadAll(file->OldPath());
    EXPECT_LE(current.size(), 100u);
    EXPECT_LE(old.size(), 100u);
    EXPECT_EQ(current.substr(current.size() - 9), "line 034\n");
    EXPECT_EQ(current.substr(0, 9), "line 032\n");
    // Only the last full file survives as the old one; the earlier lines and 000 to 020 went when
    // later rotations replaced it.
    EXPECT_EQ(old,
              "line 021\nline 022\nline 023\nline 024\nline 025\nline 026\nline 027\nline 028\nline "
              "029\nline 030\nline 031\n");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".old.old"));

    // Open does not create a missing parent folder. It returns null and names the path in the
    // error text.
    EXPECT_FALSE(engine::LogFile::Open(_folder / "missing" / "x.log", 100, error));
    EXPECT_NE(error.find("missing/x.log"), std::string::npos) << error;
}

TEST(LoggerTest, RecentLinesAreBoundedAndKeptWhateverTheEcho) {
    engine::Logger logger;
    logger.SetEcho(false);
    // Five lines more than fit, so n0 to n4 are pushed out and n5 becomes the oldest one kept.
    const std::size_t total = engine::Logger::RecentCapacity + 5;
    for (std::size_t i = 0; i < total; ++i) {
        logger.Write(i % 2 ? LogLevel::Warning : LogLevel::Info, std::string("n").append(std::to_string(i)));
    }
    const std::vector<engine::LogEntry> recent = logger.Recent();
    ASSERT_EQ(recent.size(), engine::Logger::RecentCapacity);
    EXPECT_EQ(recent.front().Text, "n5");
    EXPECT_EQ(recent.back().Text, std::string("n").append(std::to_string(total - 1)));
    // The last index is total - 1. If total is odd, that index is even and the loop wrote it as
    // Info; otherwise it was a Warning.
    EXPECT_EQ(recent.back().Level, total % 2 ? LogLevel::Info : LogLevel::Warning);
    // The count covers the lines that have already dropped out of the recent buffer.
    EXPECT_EQ(logger.LinesWritten(), total);
}

TEST(LoggerTest, NewLoggersAndTheProcessDefaultTakeTheDefaultRouting) {
    // Kept so the process-wide default can be restored; later loggers would otherwise start with
    // the Error threshold.
    const engine::LogRouting before = engine::DefaultLogRouting();
    engine::SetDefaultLogRouting({LogLevel::Error, nullptr});
    engine::Logger made;
    testing::internal::CaptureStderr();
    made.Warning("hidden");
    // Makes Log() return the process default, which must follow the changed routing just like the
    // newly made logger.
    engine::SetCurrentLogger(nullptr);
    engine::Log().Warning("hidden too");
    engine::Log().Error("shown");
    engine::SetDefaultLogRouting(before);
    // The process default follows the restored routing at once, so this Info line is echoed again.
    engine::Log().Info("shown again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "E: shown\nshown again\n");
    EXPECT_EQ(engine::Logger().Routing().EchoLevel, before.EchoLevel);
}

}  // namespace

namespace {

// Rich-text tags in a line (the A/B engine's coloured prefix) become terminal colours on a
// terminal and vanish elsewhere; what is not a known tag is left alone.
TEST(LoggerTest, RichTextTagsBecomeTerminalColoursOrAreDropped) {
    // Plain is the expected text with colours off, Coloured the one with colours on.
    struct Case {
        const char* Line;
        const char* Plain;
        const char* Coloured;
    };
    // Hex digits become decimal channels: FF, 80 and 00 give 255, 128 and 0. A tag left open is
    // reset before the newline, so the colour cannot run on into the next line, and #GG0000 is no
    // hex colour, so that tag stays as text.
    const Case cases[] = {
        {"<color=yellow>[KestroAb]</color> entered", "[KestroAb] entered",
         "\x1b[33m[KestroAb]\x1b[0m entered"},
        {"<color=#FF8000>hot</color>", "hot", "\x1b[38;2;255;128;0mhot\x1b[0m"},
        {"<b>bold</b> <i>it</i>", "bold it", "\x1b[1mbold\x1b[0m \x1b[3mit\x1b[0m"},
        {"<color=yellow>never closed\n", "never closed\n", "\x1b[33mnever closed\x1b[0m\n"},
        {"a < b and <unknown> and <color=#GG0000>x", "a < b and <unknown> and <color=#GG0000>x",
         "a < b and <unknown> and <color=#GG0000>x"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(engine::TerminalText(c.Line, false), c.Plain);
        EXPECT_EQ(engine::TerminalText(c.Line, true), c.Coloured);
    }
}

}  // namespace

TEST_F(LoggerFileTest, StderrThatIsNoTerminalGetsNoTagsAndTheFileKeepsTheExactLine) {
    const std::filesystem::path path = _folder / "tags";
    std::string error;
    std::shared_ptr<engine::LogFile> file =
        engine::LogFile::Open(path, engine::LogFile::DefaultMaxBytes, error);
    ASSERT_TRUE(file) << error;
    engine::Logger logger;
    logger.SetRouting({LogLevel::Info, file});
    // While captured, stderr goes to a file instead of a terminal, which is what makes the logger
    // drop the tags.
    testing::internal::CaptureStderr();
    logger.Info("<color=yellow>[KestroAb]</color> entered");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[KestroAb] entered\n");
    EXPECT_EQ(ReadAll(path), "<color=yellow>[KestroAb]</color> entered\n");
}
