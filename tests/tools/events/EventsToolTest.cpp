#include "tools/events/EventsTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"

namespace tools::events {
namespace {

namespace fs = std::filesystem;
using sdk::analytics::Outbox;

class EventsToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // folders.
        _folder =
            fs::temp_directory_path() / ("zolvane-events-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run under the same name would shift the row ids that the tests
        // expect, so the folder starts out gone.
        fs::remove_all(_folder);
        Outbox outbox;
        // Set before anything is appended, so the time column can be compared exactly: 1798129901
        // seconds print as 2026-12-24T16:31:41.000Z.
        outbox.SetWallClock(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1798129901)); });
        ASSERT_TRUE(outbox.Open(_folder));
        outbox.Append("game_analytics", "Start:0", R"({"status":"Start","progression01":"0"})");
        outbox.Append("social", "LevelStarted", R"({"level":0})");
        outbox.Append("game_analytics", "Complete:0", R"({"status":"Complete","progression01":"0"})");
        outbox.Append("game_analytics", "Start:1", R"({"status":"Start","progression01":"1"})");
        outbox.Append("game_analytics", "Fail:1", R"({"status":"Fail","progression01":"1"})");
        outbox.Append("analytics", "level_failed", R"({"level":1,"reason":"retry"})");
        ASSERT_TRUE(outbox.Flush());
    }
    void TearDown() override { fs::remove_all(_folder); }

    int Run(std::vector<std::string> args,
            const std::optional<std::string>& environmentFolder = std::nullopt) {
        _out.str("");
        _err.str("");
        // The platform lookup reads _platform when the tool calls it, so a test can change the
        // field between runs.
        return RunEventsTool(
            args, _out, _err, [this]() -> std::optional<fs::path> { return _platform; },
            [environmentFolder](const std::string& name) {
                return name == "ZOLVANE_DATA_DIR" ? environmentFolder : std::nullopt;
            });
    }

    fs::path _folder;
    // Empty unless a test sets it, which stands for a platform that knows no data folder.
    std::optional<fs::path> _platform;
    std::ostringstream _out;
    std::ostringstream _err;
};

TEST_F(EventsToolTest, LastPrintsTheNewestEventsOldestFirst) {
    ASSERT_EQ(Run({"--data-dir", _folder.string(), "last", "-n", "2"}), 0) << _err.str();
    // Six rows were appended, so the newest two carry ids 5 and 6. The columns are as wide as
    // their longest cell, here game_analytics and level_failed.
    EXPECT_EQ(
        _out.str(),
        "id  time                      service         name          parameters\n"
        "5   2026-12-24T16:31:41.000Z  game_analytics  Fail:1        "
        "{\"status\":\"Fail\",\"progression01\":\"1\"}\n"
        "6   2026-12-24T16:31:41.000Z  analytics       level_failed  {\"level\":1,\"reason\":\"retry\"}\n");
    ASSERT_EQ(Run({"--file", (_folder / "outbox.sqlite").string(), "last", "--service", "social"}), 0);
    EXPECT_NE(_out.str().find("LevelStarted"), std::string::npos);
    EXPECT_EQ(_out.str().find("Fail:1"), std::string::npos);
}

TEST_F(EventsToolTest, FunnelCountsStartsPassesAndFailsPerLevel) {
    // The folder comes from ZOLVANE_DATA_DIR when no option names one, as in the game.
    ASSERT_EQ(Run({"funnel"}, _folder.string()), 0) << _err.str();
    // Level 1 shows one fail although two stored rows report it: Fail:1 from game_analytics
    // counts, level_failed from analytics does not. The social LevelStarted row likewise leaves
    // level 0 at one start.
    EXPECT_EQ(_out.str(),
              "level  starts  passes   fails\n"
              "0           1       1       0\n"
              "1           1       0       1\n");
    EXPECT_TRUE(_err.str().empty());
}

TEST_F(EventsToolTest, ControlCharactersInTheOutboxReachTheTerminalEscaped) {
    {
        // The inner scope destroys this writer before the tool opens the same file.
        Outbox outbox;
        ASSERT_TRUE(outbox.Open(_folder));
        outbox.Append("game_analytics", "Start:2\nE: forged\x1b[2J",
                      R"({"status":"Start","progression01":"2\u001b]0;t\u0007"})");
        ASSERT_TRUE(outbox.Flush());
    }
    const auto hasRawControl = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\n') || u == 0x7F;
        });
    };
    ASSERT_EQ(Run({"--data-dir", _folder.string(), "last", "-n", "1"}), 0) << _err.str();
    EXPECT_FALSE(hasRawControl(_out.str())) << _out.str();
    EXPECT_NE(_out.str().find("Start:2\\nE: forged\\x1b[2J"), std::string::npos) << _out.str();
    const std::string printed = _out.str();
    // One newline ends the header and one ends the row; an unescaped newline in the name would
    // make three.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
    ASSERT_EQ(Run({"--data-dir", _folder.string(), "funnel"}), 0) << _err.str();
    EXPECT_FALSE(hasRawControl(_out.str())) << _out.str();
    EXPECT_NE(_out.str().find("2\\x1b]0;t\\x07"), std::string::npos) << _out.str();
}

TEST_F(EventsToolTest, UnreadableOutboxesAndBadCommandLinesFailWithAReason) {
    _platform = _folder / "nowhere";
    EXPECT_EQ(Run({"funnel"}), 1);
    EXPECT_NE(_err.str().find((_folder / "nowhere" / "outbox.sqlite").string() + ": no such file"),
              std::string::npos)
        << _err.str();
    // A folder given as the file is named for what it is, not as missing.
    EXPECT_EQ(Run({"--file", _folder.string(), "last"}), 1);
    EXPECT_NE(_err.str().find(_folder.string() + ": not a regular file but a folder"), std::string::npos)
        << _err.str();
    _platform.reset();
    EXPECT_EQ(Run({"last"}), 1);
    EXPECT_NE(_err.str().find("no data folder"), std::string::npos) << _err.str();
    const fs::path text = _folder / "text.sqlite";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool opens it.
    std::ofstream(text) << "not a database, only text that is long enough to look like one";
    EXPECT_EQ(Run({"--file", text.string(), "last"}), 1);
    EXPECT_NE(_err.str().find(text.string()), std::string::npos) << _err.str();
    EXPECT_EQ(Run({"--file", text.string()}), 2) << "a command is required";
    // Zero lies just below the accepted range of 1 to 1000000, so this is a command line error (2)
    // and not a read error (1).
    EXPECT_EQ(Run({"--data-dir", _folder.string(), "last", "-n", "0"}), 2);
    EXPECT_EQ(Run({"last", "--bogus"}), 2);
    EXPECT_NE(_err.str().find("--bogus"), std::string::npos) << _err.str();
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(_out.str().find("funnel"), std::string::npos);
}

}  // namespace
}  // namespace tools::events
