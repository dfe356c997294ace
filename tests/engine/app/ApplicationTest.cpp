/*
 * Exercises the application object and the URL handling behind it: build facts and their
 * overrides, the check that decides whether an address may be opened, and the launching of outside
 * programs. An address goes through the check first, and an accepted one goes on to the recorder
 * or to a replaced opener, so the tests look at both the returned answer and what came out at the
 * far end. The launcher tests start real programs such as touch, sh and sleep, and therefore need
 * a POSIX system with those on it. Several tests share process-wide state, namely the current
 * logger and the working directory.
 */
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

    // While no mode has been set directly, the developer flag picks the install mode: true gives
    // DeveloperBuild, false gives Store. Once SetInstallMode has named Enterprise, turning the
    // flag on again no longer moves it, so an explicit mode wins over the derived one.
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
    // The current logger is a global pointer to this local object, so it is set back to null at
    // the end of the test, before the logger is destroyed.
    engine::SetCurrentLogger(&logger);
    engine::Application app;
    // Recording keeps the accepted addresses, which lets the final comparison show that each
    // arrived unchanged and in order, and that no refused one slipped in.
    app.RecordUrls();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Cleared for each address, so that the count of one below means this address logged one
        // error and not that an earlier one did.
        logger.ClearCaptured();
        EXPECT_EQ(app.OpenURL(c.Url), c.Opens) << c.Url;
        if (c.Opens) {
            expected.push_back(c.Url);
            EXPECT_TRUE(logger.Captured().empty()) << c.Url;
        } else {
            // Has to stop the test on failure, since the next lines read element 0.
            ASSERT_EQ(logger.Captured().size(), 1u) << c.Url;
            EXPECT_EQ(logger.Captured()[0].Level, engine::LogLevel::Error);
            EXPECT_THAT(logger.Captured()[0].Text, testing::StartsWith("Refused to open a URL: "));
        }
    }
    EXPECT_EQ(app.RecordedUrls(), expected);
    engine::SetCurrentLogger(nullptr);
}

// Each refused address is refused for its own fault, so a check that refuses too much (or stops at
// the first rule) shows here.
TEST(ApplicationTest, UrlCheckTakesOnlyWellFormedPercentEncodedAddresses) {
    struct Case {
        std::string Url;
        // Empty: accepted; else a piece of the reason.
        std::string Problem;
    };
    // Percent escapes are judged both as spelling and by what they stand for.
    // "support%40example.com" passes because %40 serves as the @ of the address, while
    // "support%40" fails for having nothing after it. In the host of a web address no escape is
    // taken, so "example%2Ecom" is refused there. A row's text needs to be only a piece of the
    // reason, which leaves the rest of the wording free to change.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.corvellan.zolvane", ""},
        {"https://example.com", ""},
        {"https://example.com:8080/a/b;c?x=1&y=%2F#top", ""},
        {"https://[2001:db8::1]:443/", ""},
        {"https://xn--bcher-kva.example/", ""},
        {"HtTpS://EXAMPLE.com/?q=a+b&r=%E2%82%AC", ""},
        {"market://details?id=com.example.game", ""},
        {"itms-apps://itunes.example.com/app/id123456789?action=write-review", ""},
        {"mailto:support@example.com", ""},
        {"mailto:support%40example.com?subject=Hi%20there&body=Line%0D%0ATwo", ""},
        {"mailto:a@b.example,c@d.example?cc=e@f.example", ""},
        {"mailto:a%40b.example%3Fcc%3Devil%40x.example?subject=Hi%26body%3Dfake&body=text", ""},

        {"ftp://example.com/", "does not start with"},
        {"https", "does not start with"},
        {"https//example.com", "does not start with"},
        {"xhttps://example.com", "does not start with"},
        {"https:example.com", "no '//'"},
        {"market:details?id=x", "no '//'"},
        {"https://", "no host"},
        {"https:///path", "no host"},
        {"https://:80/", "no host"},
        {"https://user:pw@example.com/", "user"},
        {"https://example.com@evil.example/", "user"},
        {"https://exa_mple.com/", "host holds"},
        {"https://example%2Ecom/", "host holds"},
        {"https://example..com/", "empty or overlong"},
        {"https://.example.com/", "empty or overlong"},
        {"https://-example.com/", "starts or ends with '-'"},
        {"https://example.com:/", "no port"},
        {"https://example.com:99999/", "port"},
        {"https://example.com:8a/", "port"},
        {"https://[zz::1]/", "[address]"},
        {"https://[::1/", "[address]"},
        {"https://[::1]x/", "[address]"},
        {"https://example.com/a%2", "path"},
        {"https://example.com/a%zz", "path"},
        {"https://example.com/a\"b", "path"},
        {"https://example.com/a<b>", "path"},
        {"https://example.com/a\\b", "path"},
        {"https://example.com/{x}", "path"},
        {"https://example.com/?q=a|b", "query"},
        {"https://example.com/?q=%", "query"},
        {"https://example.com/#a#b", "fragment"},
        {"https://example.com/ü", "outside ASCII"},
        {"https://example.com/\x7f", "control"},
        {"https://example.com/\tx", "control"},
        {"mailto:", "name@domain"},
        {"mailto:?subject=x", "name@domain"},
        {"mailto:support", "name@domain"},
        {"mailto:@example.com", "name@domain"},
        {"mailto:support%40", "name@domain"},
        {"mailto:a@b/c", "address holds"},
        {"mailto:a@b%4", "address holds"},
        {"mailto:a@b.example?subject", "name=value"},
        {"mailto:a@b.example?=x", "name=value"},
        {"mailto:a@b.example?subject=a=b", "header field"},
        {"mailto:a@b.example?subject=a?b", "header field"},
        {"mailto:a@b.example?subject=a#b", "header field"},
        {"mailto:a@b.example?subject=%G0", "header field"},
    };
    // The two functions must agree: an address is openable exactly when its problem is the empty
    // string. Checking both for each row catches one being changed without the other.
    for (const Case& c : cases) {
        const std::string problem = engine::UrlProblem(c.Url);
        EXPECT_EQ(engine::IsOpenableUrl(c.Url), c.Problem.empty()) << c.Url << ": " << problem;
        if (c.Problem.empty()) {
            EXPECT_EQ(problem, "") << c.Url;
        } else {
            EXPECT_THAT(problem, testing::HasSubstr(c.Problem)) << c.Url;
        }
    }
}

TEST(ApplicationTest, ReplacedOpenerGetsTheUrlAndItsAnswerIsReturned) {
    engine::Application app;
    std::vector<std::string> seen;
    // The address is well formed, so a false result can come only from this opener. The view is
    // copied into a string because the list is read after the call has returned.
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
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/zolvane-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    // One legal file name that is full of shell syntax. It holds no slash, which would make it a
    // path into another directory.
    const std::string name = "a;b $(touch c) `touch d` 'e'&f";
    const std::optional<pid_t> pid = engine::SpawnProgram("touch", {(dir / name).string()});
    ASSERT_TRUE(pid.has_value());
    int status = 0;
    // Waiting for the child does two jobs: it makes sure touch has finished before the directory
    // is listed, and it reaps the process, which is left to the caller here.
    ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> created;
    for (const auto& entry : fs::directory_iterator(dir)) {
        created.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(created, std::vector<std::string>{name});
    // A substitution run by a shell would have created c or d in the working directory rather than
    // in the temporary one, so the listing above could not show it.
    EXPECT_FALSE(fs::exists("c") || fs::exists("d"));
    // A program that cannot be found gives no process id at all, so a caller can tell this apart
    // from a program that started and then failed.
    EXPECT_FALSE(engine::SpawnProgram("zolvane-no-such-program", {}).has_value());
    fs::remove_all(dir);
}

}  // namespace

namespace engine {
namespace {

// A launcher's answer comes from its exit status, read without waiting: xdg-open with no program
// for a link exits non-zero, and that must not count as opened. One still running past its
// patience (a browser that keeps it waiting) counts as opened.
TEST(ApplicationTest, AWatchedProgramAnswersWithItsExitStatusWithoutBlocking) {
    struct Case {
        const char* Program;
        std::vector<std::string> Args;
        float Patience;
        bool Opened;
    };
    // The sleep row is the one where patience decides: after 0.3 seconds the program is still
    // running and counts as opened. The others have 10 seconds, longer than the polling below
    // lasts, so their answer has to come from the exit status or from the failed start.
    const Case cases[] = {{"true", {}, 10.0f, true},
                          {"false", {}, 10.0f, false},
                          {"sh", {"-c", "echo no method available >&2; exit 4"}, 10.0f, false},
                          {"sleep", {"2"}, 0.3f, true},
                          {"no-such-program-zolvane", {}, 10.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        std::shared_ptr<UrlOpening> opening = WatchProgram(c.Program, c.Args, c.Patience);
        // Even a program that does not exist yields an object; the failure is told through its
        // result.
        ASSERT_NE(opening, nullptr);
        std::optional<bool> result;
        // At most 400 polls with 10 milliseconds between them, about 4 seconds. An empty result
        // means not decided yet, which is different from a decided false.
        for (int poll = 0; poll < 400 && !result; ++poll) {
            result = opening->Result();
            if (!result) {
                usleep(10000);
            }
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.Opened);
        EXPECT_EQ(opening->Result(), result) << "the answer stays";
    }
}

// With an opener of its own the application answers at once with that opener's answer; a refused
// URL is answered no without reaching any opener.
TEST(ApplicationTest, AWatchedOpeningTakesAReplacedOpenersAnswer) {
    Application app;
    int calls = 0;
    app.SetUrlOpener([&](std::string_view) {
        ++calls;
        return false;
    });
    // Both openings answer false, so the answers alone cannot tell the opener's no from a refusal.
    // The call count does: only the first address reaches the opener, as the second has a space in
    // it.
    EXPECT_EQ(app.OpenURLWatched("mailto:a@example.com")->Result(), std::optional<bool>(false));
    EXPECT_EQ(app.OpenURLWatched("mailto:a b@example.com")->Result(), std::optional<bool>(false));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
