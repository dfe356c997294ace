/*
 * Checks loading of text records and folders below a root directory, using real files in a fresh
 * temporary tree. Each fixture test gets its own tree, built in SetUp and deleted in TearDown, so
 * tests may add files freely. The cases cover successful loads, error texts that name the path
 * tried, refusal of paths by their spelling, and the order and filtering of a folder's records.
 * The last test needs no tree and checks how an environment variable sets the root.
 */
#include "engine/resources/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Binary mode keeps the bytes as given. The stream is a temporary, so the file is flushed and
// closed before the function returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A root with records, plus a file outside the root that no resource path may reach.
class ResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/zolvane-res-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _top = pattern;
        _root = _top / "assets";
        WriteFile(_top / "secret.json", "secret");
        WriteFile(_root / "Levels.json", "[{\"no\":1}]");
        // Sits beside Levels.json to prove that a path without an extension means the .json file,
        // even when a file with the bare name exists.
        WriteFile(_root / "Levels", "no extension");
        WriteFile(_root / "SkinData/Hoops/b.json", "B");
        WriteFile(_root / "SkinData/Hoops/a.json", "A");
        WriteFile(_root / "SkinData/Hoops/Z.json", "Z");
        WriteFile(_root / "SkinData/Hoops/notes.txt", "not a record");
        WriteFile(_root / "SkinData/Hoops/nested/c.json", "nested");
        // The explicit length keeps the leading zero byte, which would otherwise end the string at
        // once.
        WriteFile(_root / "Fonts/Main.ttf", std::string("\0\1bin", 5));
        fs::create_directories(_root / "Empty");
        _resources.SetRoot(_root);
    }
    void TearDown() override { fs::remove_all(_top); }

    fs::path _top;
    fs::path _root;
    engine::Resources _resources;
};

TEST_F(ResourcesTest, LoadsTextByResourcePath) {
    struct Case {
        const char* Path;
        std::string Text;
    };
    const Case cases[] = {
        {"Levels", "[{\"no\":1}]"},
        {"SkinData/Hoops/a", "A"},
        {"SkinData/Hoops/a.json", "A"},
        {"Fonts/Main.ttf", std::string("\0\1bin", 5)},
    };
    for (const Case& c : cases) {
        const engine::TextResource loaded = _resources.LoadText(c.Path);
        EXPECT_TRUE(loaded.Ok()) << c.Path << ": " << loaded.Error;
        EXPECT_EQ(loaded.Text, c.Text) << c.Path;
    }
}

TEST_F(ResourcesTest, MissingResourceNamesThePathTried) {
    const struct {
        const char* Path;
        fs::path Tried;
    } cases[] = {
        {"Missing", _root / "Missing.json"},
        {"SkinData/Nope/x", _root / "SkinData/Nope/x.json"},
        {"SkinData/Hoops", _root / "SkinData/Hoops.json"},
    };
    for (const auto& c : cases) {
        const engine::TextResource loaded = _resources.LoadText(c.Path);
        EXPECT_FALSE(loaded.Ok()) << c.Path;
        EXPECT_THAT(loaded.Error, HasSubstr(std::string("\"").append(c.Path).append("\""))) << loaded.Error;
        EXPECT_THAT(loaded.Error, HasSubstr(c.Tried.string())) << loaded.Error;
        EXPECT_TRUE(loaded.Text.empty());
    }
    // A folder where the file should be is reported, not read.
    fs::create_directories(_root / "Dir.json");
    EXPECT_THAT(_resources.LoadText("Dir").Error, HasSubstr("not a regular file"));
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheRootAreRefused) {
    const std::string root = _root.string();
    // The check is on the spelling, not on where the path ends up: "./Levels" and the absolute
    // path of Levels would stay inside the root and are refused too. "../secret" would reach a
    // file that does exist, so the error must say refused and not merely missing. The length 19
    // carries the text after the embedded zero byte into the string.
    const std::string paths[] = {
        "../secret",
        "SkinData/../../secret",
        "..",
        root + "/Levels",
        "/etc/passwd",
        "",
        "./Levels",
        "SkinData//Hoops/a",
        "SkinData/Hoops/",
        "..\\secret",
        std::string("Levels\0../../secret", 19),
        "Levels\n",
    };
    for (const std::string& path : paths) {
        const engine::TextResource loaded = _resources.LoadText(path);
        EXPECT_FALSE(loaded.Ok()) << path;
        EXPECT_THAT(loaded.Error, HasSubstr("refused")) << path;
        EXPECT_NE(loaded.Text, "secret") << path;
        const engine::ResourceFolder folder = _resources.LoadAll(path);
        EXPECT_THAT(folder.Error, HasSubstr("refused")) << path;
        EXPECT_TRUE(folder.Records.empty()) << path;
    }
}

TEST_F(ResourcesTest, FolderYieldsItsRecordsInNameOrder) {
    const engine::ResourceFolder folder = _resources.LoadAll("SkinData/Hoops");
    ASSERT_TRUE(folder.Ok()) << folder.Error;
    std::vector<std::pair<std::string, std::string>> records;
    for (const engine::ResourceRecord& r : folder.Records) {
        records.emplace_back(r.Name, r.Text);
    }
    // Names are ordered by byte value, so upper case Z comes before a. The text file and the
    // record in the nested folder are left out.
    const std::vector<std::pair<std::string, std::string>> expected{{"Z", "Z"}, {"a", "A"}, {"b", "B"}};
    EXPECT_EQ(records, expected);

    const engine::ResourceFolder empty = _resources.LoadAll("Empty");
    EXPECT_TRUE(empty.Ok()) << empty.Error;
    EXPECT_TRUE(empty.Records.empty());

    // Unlike an empty folder, which loads with no records, a missing one is an error.
    const engine::ResourceFolder missing = _resources.LoadAll("SkinData/Missing");
    EXPECT_FALSE(missing.Ok());
    EXPECT_THAT(missing.Error, HasSubstr((_root / "SkinData/Missing").string()));
}

TEST(ResourcesRootTest, EnvironmentVariableChoosesTheRoot) {
    const char* saved = std::getenv("ZOLVANE_ASSETS");
    // Copied because the pointer from getenv may become invalid once the variable is changed;
    // afterwards saved serves only to tell whether it was set.
    const std::string before = saved != nullptr ? saved : "";
    setenv("ZOLVANE_ASSETS", "/tmp/zolvane-elsewhere", 1);
    EXPECT_EQ(engine::Resources().Root(), fs::path("/tmp/zolvane-elsewhere"));
    unsetenv("ZOLVANE_ASSETS");
    EXPECT_NE(engine::Resources::DefaultRoot(), fs::path("/tmp/zolvane-elsewhere"));
    EXPECT_FALSE(engine::Resources::DefaultRoot().empty());
    if (saved != nullptr) {
        setenv("ZOLVANE_ASSETS", before.c_str(), 1);
    }
}

}  // namespace
