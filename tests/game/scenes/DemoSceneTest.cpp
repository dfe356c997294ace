/*
 * Runs the whole application in-process through RunApp, reads back the PNG it saved and compares
 * it with a reference picture in the source tree. The environment variable points the run at a
 * temporary asset copy, which also receives the screenshot and player data.
 */
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/headless/Png.h"
#include "game/app/App.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

// The widget demo, rendered headless, against the committed picture made by the same code.
// ZOLVANE_UPDATE_REFERENCES=1 rewrites the picture instead (look at it before committing it).
TEST(DemoSceneTest, HeadlessRenderMatchesTheReferencePicture) {
    testing::AssetCopy assets;
    ::setenv("ZOLVANE_ASSETS", assets.Root().string().c_str(), 1);
    const std::filesystem::path picture = assets.Root() / "demo.png";
    const std::string data = (assets.Root() / "player-data").string();
    const std::vector<std::string> args = {"zolvane",      "--headless",     "--demo",   "--data-dir", data,
                                           "--screenshot", picture.string(), "--frames", "60"};
    // These pointers refer to the strings in args, which must stay alive and unchanged until
    // RunApp returns.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunApp(static_cast<int>(argv.size()), argv.data(), out, err);
    ::unsetenv("ZOLVANE_ASSETS");
    // Checked after the variable is removed, so a failed run does not leave it set for later
    // tests.
    ASSERT_EQ(code, 0) << err.str();

    engine::Image actual;
    std::string error;
    ASSERT_TRUE(backends::ReadPngFile(picture.string(), actual, error)) << error;
    const std::filesystem::path reference =
        std::filesystem::path(ZOLVANE_SOURCE_ASSETS).parent_path() / "tests/game/scenes/reference/demo.png";
    // Only the exact value 1 rewrites the reference. The test then ends as skipped, since
    // comparing a picture with itself would prove nothing.
    if (const char* update = std::getenv("ZOLVANE_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        ASSERT_TRUE(backends::WritePngFile(reference.string(), actual, error)) << error;
        GTEST_SKIP() << "rewrote " << reference;
    }
    engine::Image expected;
    ASSERT_TRUE(backends::ReadPngFile(reference.string(), expected, error)) << error;
    std::string report;
    EXPECT_TRUE(backends::ImagesMatch(actual, expected, 12, 0.004, &report)) << report;
}

}  // namespace
}  // namespace zolvane
