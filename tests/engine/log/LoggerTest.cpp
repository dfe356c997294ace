#include "engine/log/Logger.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using engine::LogLevel;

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
    ASSERT_EQ(logger.Captured().size(), 1u);
    EXPECT_EQ(logger.Captured()[0].Level, c.Level);
    EXPECT_EQ(logger.Captured()[0].Text, c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerWriteTest,
    testing::Values(WriteCase{"Info", LogLevel::Info, "Screen: Start", "Screen: Start\n"},
                    WriteCase{"Warning", LogLevel::Warning, "low memory", "W: low memory\n"},
                    WriteCase{"Error", LogLevel::Error, "bad level 3", "E: bad level 3\n"},
                    WriteCase{"EmptyInfo", LogLevel::Info, "", "\n"}),
    [](const testing::TestParamInfo<WriteCase>& param) { return param.param.Name; });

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
    logger.SetCapture(false);
    logger.Info("dropped");
    EXPECT_TRUE(logger.Captured().empty());
}

TEST(LoggerTest, CurrentLoggerIsTheOneSetElseTheProcessDefault) {
    engine::Logger& processDefault = engine::Log();
    engine::Logger mine;
    mine.SetEcho(false);
    mine.SetCapture(true);
    engine::SetCurrentLogger(&mine);
    engine::Log().Info("to mine");
    EXPECT_EQ(&engine::Log(), &mine);
    engine::SetCurrentLogger(nullptr);
    EXPECT_EQ(&engine::Log(), &processDefault);
    ASSERT_EQ(mine.Captured().size(), 1u);
    EXPECT_EQ(mine.Captured()[0].Text, "to mine");
}

}  // namespace
