/*
 * Checks the exact text that Log::D writes, and that its settings belong to one world. The table
 * test installs a debug flag, a format and a fixed clock, logs once and compares the captured
 * lines. The remaining tests cover the defaults of a new world and the switch from a fixed clock
 * to the system clock. Settings are applied after the World is built, since a new world starts
 * with defaults.
 */
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"
#include "game/framework/Log.h"

namespace {

using engine::World;
using Kestro::LocalTime;
using Kestro::Log;

struct LogCase {
    const char* Name;
    bool IsDebug;
    const char* Format;  // null: the default
    // Hour, minute, second and ticks, where a tick is one ten-millionth of a second.
    LocalTime Time;
    const char* Tag;
    const char* Message;
    // Expected log text; empty when nothing may be written.
    std::vector<std::string> Lines;
};

void PrintTo(const LogCase& c, std::ostream* out) {
    *out << c.Name;
}

class LogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogTest, WritesTheExactLineOnlyWhileDebugIsOn) {
    const LogCase& c = GetParam();
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    Log::SetIsDebug(c.IsDebug);
    if (c.Format) {
        Log::SetTimestampFormat(c.Format);
    }
    // The clock refers to the table row, which outlives the test body.
    Log::SetClock([&c] { return c.Time; });
    Log::D(c.Tag, c.Message);
    std::vector<std::string> lines;
    for (const auto& entry : world.GetLogger().Captured()) {
        EXPECT_EQ(entry.Level, engine::LogLevel::Info);
        lines.push_back(entry.Text);
    }
    EXPECT_EQ(lines, c.Lines);
}

// The default format contains mm twice, so 14:05:09 is stamped 14:05:09:05. Fractions are cut to
// the number of f letters: 9999999 ticks with ffff give 9999, and 42 ticks with seven give
// 0000042. Quoted text and a character after a backslash are copied literally.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogTest,
    ::testing::Values(
        LogCase{"DefaultFormatRepeatsTheMinutes",
                true,
                nullptr,
                {14, 5, 9, 1234567},
                "Ads",
                "Loading",
                {"[14:05:09:05.1234] [Ads] Loading"}},
        LogCase{"FractionIsTruncatedNotRounded",
                true,
                nullptr,
                {0, 0, 0, 9999999},
                "VideoRules",
                "x",
                {"[00:00:00:00.9999] [VideoRules] x"}},
        LogCase{"SilentWhileDebugIsOff", false, nullptr, {14, 5, 9, 1234567}, "Analytics", "anything", {}},
        LogCase{"SingleLettersDoNotPad",
                true,
                "H:m:s.f",
                {7, 3, 2, 5000000},
                "DebugTools",
                "",
                {"[7:3:2.5] [DebugTools] "}},
        LogCase{"AllSevenFractionDigitsAndLiterals",
                true,
                "'at' HH\\hmm fffffff",
                {9, 30, 0, 42},
                "T",
                "m",
                {"[at 09h30 0000042] [T] m"}}),
    [](const ::testing::TestParamInfo<LogCase>& param) { return param.param.Name; });

// The inner block ends the first world before the second is built; its changed flag and format
// must not carry over.
TEST(LogSettingsTest, EveryWorldStartsWithTheDefaults) {
    {
        World world;
        EXPECT_FALSE(Log::IsDebug());
        Log::SetIsDebug(true);
        Log::SetTimestampFormat("ss");
    }
    World fresh;
    EXPECT_FALSE(Log::IsDebug());
    EXPECT_EQ(Log::TimestampFormat(), "HH:mm:ss:mm.ffff");
}

// The stamp of a line comes from the clock in use: a fixed one set for the world, and after it is
// cleared the system clock again.
TEST(LogSettingsTest, LinesAreStampedByTheInstalledClock) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    Log::SetIsDebug(true);
    Log::SetClock([] { return LocalTime{23, 59, 58, 1234567}; });
    Log::D("Clock", "fixed");
    Log::SetTimestampFormat("HH-mm-ss.fff");
    Log::D("Clock", "formatted");
    // An empty function removes the fixed clock. The two lines above were already stamped with it.
    Log::SetClock({});
    const LocalTime system = Log::Now();
    Log::D("Clock", "system");

    const auto& lines = world.GetLogger().Captured();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text, "[23:59:58:59.1234] [Clock] fixed");
    EXPECT_EQ(lines[1].Text, "[23-59-58.123] [Clock] formatted");
    // The system clock's line has the format's shape, whatever the time.
    const std::string& last = lines[2].Text;
    // Aborts on a wrong length, since the checks below index up to 12 and take the text from 13.
    ASSERT_EQ(last.size(), std::string("[00-00-00.000] [Clock] system").size()) << last;
    // These are the digit positions in [00-00-00.000]; the gaps at 3, 6 and 9 are separators.
    for (const std::size_t digit : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u, 12u}) {
        EXPECT_TRUE(last[digit] >= '0' && last[digit] <= '9') << last;
    }
    EXPECT_EQ(last.substr(13), "] [Clock] system");
    EXPECT_LT(system.Hour, 24);
    EXPECT_LT(system.Ticks, 10000000);
}

}  // namespace
