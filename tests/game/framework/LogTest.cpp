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
    LocalTime Time;
    const char* Tag;
    const char* Message;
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
    Log::SetClock([&c] { return c.Time; });
    Log::D(c.Tag, c.Message);
    std::vector<std::string> lines;
    for (const auto& entry : world.GetLogger().Captured()) {
        EXPECT_EQ(entry.Level, engine::LogLevel::Info);
        lines.push_back(entry.Text);
    }
    EXPECT_EQ(lines, c.Lines);
}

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

TEST(LogSettingsTest, TheSystemClockGivesAPlausibleTime) {
    World world;
    const LocalTime now = Log::Now();
    EXPECT_GE(now.Hour, 0);
    EXPECT_LT(now.Hour, 24);
    EXPECT_LT(now.Minute, 60);
    EXPECT_LT(now.Second, 61);
    EXPECT_GE(now.Ticks, 0);
    EXPECT_LT(now.Ticks, 10000000);
}

}  // namespace
