// The theme records as a start finds them: each is checked in full and a bad one reported and left
// out at once, but a theme is built only when first used, and the levels are held to every sound
// theme whether it has been built or not.

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"

namespace zolvane {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

json ShippedTheme(const std::string& name) {
    std::ifstream in(engine::Resources::DefaultRoot() / "Themes" / (name + ".json"));
    return json::parse(in);
}

// An assets folder with the shipped default theme and tutorial, and the themes and levels a test writes.
class ThemeFolder {
public:
    ThemeFolder() {
        static int counter = 0;
        _root = fs::temp_directory_path() /
                ("zolvane-themes-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(_root);
        fs::create_directories(_root / "Themes");
        fs::copy_file(engine::Resources::DefaultRoot() / "TutorialManager.json",
                      _root / "TutorialManager.json");
        Write("Themes/def.json", ShippedTheme("def").dump());
    }
    ~ThemeFolder() {
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }
    ThemeFolder(const ThemeFolder&) = delete;
    ThemeFolder& operator=(const ThemeFolder&) = delete;

    void Write(const std::string& file, const std::string& text) const {
        std::ofstream(_root / file) << text;
    }
    const fs::path& Root() const { return _root; }

private:
    fs::path _root;
};

std::vector<std::string> Lines(engine::World& world, engine::LogLevel level = engine::LogLevel::Error) {
    std::vector<std::string> errors;
    for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
        if (entry.Level == level) {
            errors.push_back(entry.Text);
        }
    }
    return errors;
}

// The flat shipped theme cut down to towers of four and five kinds, under another name.
std::string SmallTheme() {
    json small = ShippedTheme("Paper");
    small["name"] = "Small";
    small["Tower"]["SlotCount"] = 4;
    json& kinds = small["TowerItemDatas"];
    kinds.erase(kinds.begin() + 5, kinds.end());
    return small.dump();
}

// Even smaller, but with a hoop mesh of a shape that does not exist.
std::string BrokenTheme() {
    json broken = ShippedTheme("def");
    broken["name"] = "Broken";
    broken["Tower"]["SlotCount"] = 3;
    json& kinds = broken["TowerItemDatas"];
    kinds.erase(kinds.begin() + 2, kinds.end());
    broken["Hoop"][0]["Mesh"]["Shape"] = "Donut";
    return broken.dump();
}

class ThemeRecordsTest : public ::testing::Test {
protected:
    ThemeRecordsTest() : _world(std::make_unique<engine::World>()) {
        _world->MakeCurrent();
        _world->GetLogger().SetEcho(false);
        _world->GetLogger().SetCapture(true);
        _folder.Write("Themes/Small.json", SmallTheme());
        _folder.Write("Themes/Broken.json", BrokenTheme());
        // A second record of the default theme's name, read first ("T" sorts before "d").
        _folder.Write("Themes/Twin.json", ShippedTheme("def").dump());
        _world->GetResources().SetRoot(_folder.Root());
        _game = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
        _levels = engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
        _themes = engine::GameObject::Create("ThemeManager")->AddComponent<ThemeManager>();
        _game->LevelManager = _levels;
        _game->ThemeManager = _themes;
    }

    ThemeFolder _folder;
    std::unique_ptr<engine::World> _world;
    GameManager* _game = nullptr;
    LevelManager* _levels = nullptr;
    ThemeManager* _themes = nullptr;
};

TEST_F(ThemeRecordsTest, BadRecordsAreReportedAtInstallAndLeftOutThoughNoThemeIsBuilt) {
    ASSERT_TRUE(InstallBoardContent(*_themes));
    EXPECT_EQ(
        Lines(*_world),
        (std::vector<std::string>{
            "Themes/Broken.json: Hoop[0].Mesh.Shape: unknown mesh shape \"Donut\" (Torus, Cylinder, Box, "
            "RoundedSlab, Sphere, TorusBands, TorusDots, RoundedTip)",
            "Themes/def.json: name: another theme is already called \"def\"; this one is left out"}));
    EXPECT_EQ(_themes->ThemeNames(), (std::vector<std::string>{"Small", "def"}));
    EXPECT_EQ(_themes->ReadThemeCount(), 0u);
    // The full reader, which builds every theme, finds the same problems.
    std::vector<std::string> fullRead;
    {
        engine::World world;
        world.GetResources().SetRoot(_folder.Root());
        const BoardContentResult content = LoadThemes(world);
        fullRead = content.Errors;
        ASSERT_EQ(content.Themes.size(), 2u);
    }
    _world->MakeCurrent();
    EXPECT_EQ(fullRead, Lines(*_world));
}

TEST_F(ThemeRecordsTest, AStoredThemeThatIsBrokenOrMissingFallsBackAndReadsOnlyTheDefault) {
    for (const char* stored : {"Broken", "Twin", "Gone"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(InstallBoardContent(*_themes));
        _world->GetPreferences().SetString(ThemeManager::ThemeKey, stored);
        _themes->Init();
        ASSERT_NE(_themes->CurrentlySelectedTheme, nullptr);
        EXPECT_EQ(_themes->CurrentlySelectedTheme->name, "def");
        EXPECT_EQ(_themes->CurrentlySelectedTheme, _themes->DefaultTheme());
        EXPECT_EQ(_themes->ReadThemeCount(), 1u) << "the small theme waits";
        EXPECT_FALSE(_themes->IsThemeRead("Small"));
        EXPECT_EQ(_themes->CurrentThemeName(), stored) << "the stored name stays";
    }
}

// A level is held to the smallest sound theme before that theme is built; the broken one, smaller
// still, does not count.
TEST_F(ThemeRecordsTest, LevelsMustFitEverySoundThemeBuiltOrNot) {
    ASSERT_TRUE(InstallBoardContent(*_themes));
    _themes->Init();
    ASSERT_FALSE(_themes->IsThemeRead("Small"));
    const LevelLimits limits = LevelLimitsFor(_themes->ThemeSizes());
    EXPECT_EQ(limits.MaxHeight, 4);
    EXPECT_EQ(limits.KindCount, 5);
    std::vector<std::string> errors;
    const LevelLimits read = ReadLevelLimits(_folder.Root(), errors);
    EXPECT_EQ(read.MaxHeight, 4);
    EXPECT_EQ(read.KindCount, 5);
    EXPECT_EQ(errors.size(), 2u);

    // Level 1 as shipped; level 2 five high; level 3 with a sixth kind; level 4 fits.
    _folder.Write("Levels.json", R"([{"no": 1, "data": [[1,1,2],[2,2,0],[1,0,0]]},
        {"no": 2, "data": [[1,1,1,1,2],[2,2,2,2,1],[0,0,0,0,0]]},
        {"no": 3, "data": [[6,1,1,1],[1,6,6,6],[0,0,0,0]]},
        {"no": 4, "data": [[1,1,1,2],[2,2,2,1],[0,0,0,0]]}])");
    _world->GetLogger().ClearCaptured();
    ASSERT_TRUE(_levels->Init());
    ASSERT_EQ(_levels->Levels().size(), 2u);
    EXPECT_EQ(_levels->Levels()[1].LevelNo, 4);
    const std::vector<std::string> refused = Lines(*_world, engine::LogLevel::Warning);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[0].find("level 2"), std::string::npos) << refused[0];
    EXPECT_NE(refused[1].find("level 3"), std::string::npos) << refused[1];
    EXPECT_FALSE(_themes->IsThemeRead("Small")) << "holding the levels to it reads no theme";
}

}  // namespace
}  // namespace zolvane
