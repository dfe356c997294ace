#include "engine/app/Application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/app/UrlOpener.h"
#include "engine/log/Logger.h"

namespace {

namespace fs = std::filesystem;

TEST(ApplicationTest, ReportsTheBuildAndTakesOverrides) {
    engine::Application app;
    EXPECT_EQ(app.Version(), ZOLVANE_VERSION);
    EXPECT_EQ(app.Platform(), "Linux");
#ifdef ZOLVANE_DEVELOPER_BUILD
    EXPECT_TRUE(app.IsDeveloperBuild());
#else
    EXPECT_FALSE(app.IsDeveloperBuild());
#endif
    EXPECT_THAT(app.DeviceModel(), testing::EndsWith("Desktop"));

    app.SetDeveloperBuild(true);
    EXPECT_EQ(app.InstallMode(), engine::AppInstallMode::DeveloperBuild);
    app.SetDeveloperBuild(false);
    EXPECT_EQ(app.InstallMode(), engine::AppInstallMode::Store);
    app.SetInstallMode(engine::AppInstallMode::Enterprise);
    app.SetDeveloperBuild(true);
    EXPECT_EQ(app.InstallMode(), engine::AppInstallMode::Enterprise);

    app.SetPlatform("Android");
    app.SetDeviceModel("Pixel Test");
    EXPECT_EQ(app.Platform(), "Android");
    EXPECT_EQ(app.DeviceModel(), "Pixel Test");
}

TEST(ApplicationTest, OpensOnlyWellFormedUrlsOfKnownSchemes) {
    struct Case {
        std::string Url;
        bool Opens;
    };
    const Case cases[] = {
        {"https://example.com/app?id=1&x=2", true},
        {"HTTP://example.com", true},
        {"mailto:support@example.com", true},
        {"market://details?id=com.example", true},
        {"itms-apps://apps.example.com/app/id1", true},
        {"", false},
        {"https://", false},
        {"--help", false},
        {"-https://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--new-window", false},
        {std::string("https://example.com/\0x", 22), false},
    };
    engine::Logger logger;
    logger.SetEcho(false);
    logger.SetCapture(true);
    engine::SetCurrentLogger(&logger);
    engine::Application app;
    app.RecordUrls();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        logger.ClearCaptured();
        EXPECT_EQ(app.OpenURL(c.Url), c.Opens) << c.Url;
        if (c.Opens) {
            expected.push_back(c.Url);
            EXPECT_TRUE(logger.Captured().empty()) << c.Url;
        } else {
            ASSERT_EQ(logger.Captured().size(), 1u) << c.Url;
            EXPECT_EQ(logger.Captured()[0].Level, engine::LogLevel::Error);
            EXPECT_THAT(logger.Captured()[0].Text, testing::StartsWith("Refused to open a URL: "));
        }
    }
    EXPECT_EQ(app.RecordedUrls(), expected);
    engine::SetCurrentLogger(nullptr);
}

TEST(ApplicationTest, ReplacedOpenerGetsTheUrlAndItsAnswerIsReturned) {
    engine::Application app;
    std::vector<std::string> seen;
    app.SetUrlOpener([&seen](std::string_view url) {
        seen.emplace_back(url);
        return false;
    });
    EXPECT_FALSE(app.OpenURL("https://example.com/"));
    EXPECT_EQ(seen, std::vector<std::string>{"https://example.com/"});
}

// The opener's launcher must hand the URL over as one argument, never through a shell: a
// shell would split it at the space and run the command substitution.
TEST(ApplicationTest, SpawnPassesEachArgumentVerbatim) {
    char pattern[] = "/tmp/zolvane-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string name = "a;b $(touch c) `touch d` 'e'&f";
    const std::optional<pid_t> pid = engine::SpawnProgram("touch", {(dir / name).string()});
    ASSERT_TRUE(pid.has_value());
    int status = 0;
    ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> created;
    for (const auto& entry : fs::directory_iterator(dir)) {
        created.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(created, std::vector<std::string>{name});
    EXPECT_FALSE(fs::exists("c") || fs::exists("d"));
    EXPECT_FALSE(engine::SpawnProgram("zolvane-no-such-program", {}).has_value());
    fs::remove_all(dir);
}

}  // namespace
