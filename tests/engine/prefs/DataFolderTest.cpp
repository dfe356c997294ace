/*
 * Checks how the data folder is chosen: the command line argument first, then the environment
 * variable, then the platform's folder, with empty strings counting as not given. Each case sets
 * up the environment, resolves, and compares the folder, the source name and what exists on disk.
 * The variable belongs to the whole process, so its old state is saved before the loop and
 * restored after it.
 */
#include "engine/prefs/DataFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(DataFolderTest, FirstGivenSourceWinsAndIsCreated) {
    char pattern[] = "/tmp/zolvane-data-XXXXXX";
    // mkdtemp writes the real name into pattern, so top must be built after it.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path top = pattern;
    std::ofstream(top / "file") << "x";
    const fs::path arg = top / "arg/nested";
    const fs::path env = top / "env";
    const fs::path platform = top / "platform";
    // "file" is a regular file, so no folder can be created beneath it.
    const fs::path blocked = top / "file/below";

    struct Case {
        const char* Name;
        std::optional<std::string> Argument;
        std::optional<std::string> Environment;
        std::optional<fs::path> Platform;
        fs::path Folder;
        const char* Source;
    };
    const Case cases[] = {
        {"all given", arg.string(), env.string(), platform, arg, "--data-dir"},
        {"empty argument", "", env.string(), platform, env, "ZOLVANE_DATA_DIR"},
        {"no argument", std::nullopt, env.string(), platform, env, "ZOLVANE_DATA_DIR"},
        {"empty environment", std::nullopt, "", platform, platform, "platform"},
        {"platform only", std::nullopt, std::nullopt, platform, platform, "platform"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, {}, ""},
        {"argument that cannot be made", blocked.string(), env.string(), platform, {}, "--data-dir"},
        {"environment that cannot be made", std::nullopt, blocked.string(), platform, {}, "ZOLVANE_DATA_DIR"},
    };
    const char* saved = std::getenv("ZOLVANE_DATA_DIR");
    // Copied because the setenv calls below may invalidate the pointer from getenv; afterwards
    // saved serves just as a null check.
    const std::string before = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes what earlier cases created, so the existence checks speak for this case alone.
        fs::remove_all(top / "arg");
        fs::remove_all(env);
        fs::remove_all(platform);
        if (c.Environment) {
            setenv("ZOLVANE_DATA_DIR", c.Environment->c_str(), 1);
        } else {
            unsetenv("ZOLVANE_DATA_DIR");
        }
        const std::optional<fs::path> platformFolder = c.Platform;
        const engine::DataFolderResult result = engine::ResolveDataFolder(
            c.Argument ? std::optional<std::string_view>(*c.Argument) : std::nullopt,
            [&platformFolder] { return platformFolder; });
        EXPECT_EQ(result.Folder, c.Folder);
        // A failed source is still named, though Folder stays empty.
        EXPECT_EQ(result.Source, c.Source);
        EXPECT_EQ(result.Ok(), !c.Folder.empty()) << result.Error;
        if (result.Ok()) {
            EXPECT_TRUE(fs::is_directory(c.Folder));
        } else {
            EXPECT_FALSE(result.Error.empty());
            // A folder the player named that fails is not replaced by another one.
            EXPECT_FALSE(fs::exists(env) || fs::exists(platform));
        }
    }
    if (saved != nullptr) {
        setenv("ZOLVANE_DATA_DIR", before.c_str(), 1);
    } else {
        unsetenv("ZOLVANE_DATA_DIR");
    }
    fs::remove_all(top);
}

}  // namespace
