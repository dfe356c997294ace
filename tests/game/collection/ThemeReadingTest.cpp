// When the themes are read in the running game: a start reads only the theme it shows; the skin
// screen, a preview and a switch of theme read what they need; the rest are read one a frame while
// no finger is down, the thumbnails after them. A theme read late is the theme a full read gives.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "game/board/BoardContent.h"
#include "game/board/Level.h"
#include "game/board/ThemeManager.h"
#include "game/collection/PreviewSkin.h"
#include "game/collection/SkinThumbnails.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

// Builds a hook that saves a theme name in the preferences; null leaves the key unset, as on a
// fresh install. The lambda keeps only the pointer, so the text must live until the hook has run.
// The literals passed here do.
std::function<void(engine::Preferences&)> StoredTheme(const char* name) {
    return [name](engine::Preferences& prefs) {
        if (name) {
            prefs.SetString(ThemeManager::ThemeKey, name);
        }
    };
}

TEST(ThemeReading, AStartReadsOnlyTheThemeItShows) {
    // Stored is the name saved before the start, null for nothing saved; Shown is the theme the
    // game must come up in. "Gone" matches no theme, so it must end in "def" just as the unset key
    // does.
    struct Case {
        const char* Stored;
        const char* Shown;
    };
    // A fresh install, a flat and a solid theme, a name no theme has.
    for (const Case& c :
         {Case{nullptr, "def"}, Case{"Paper", "Paper"}, Case{"Velvet", "Velvet"}, Case{"Gone", "def"}}) {
        SCOPED_TRACE(c.Stored ? c.Stored : "fresh install");
        CollectionGame game(CollectionOptions().Before(StoredTheme(c.Stored)));
        // Comparing the whole list, not just looking for the name in it, also catches a second
        // theme read on the way, for instance "def" read before a stored "Velvet".
        EXPECT_EQ(game.ThemesReadAtStart, std::vector<std::string>{c.Shown});
        ASSERT_NE(game.Manager().LevelManager->CurrentLevel(), nullptr);
        EXPECT_EQ(ThemeManager::CurrentTheme()->name, c.Shown);
        EXPECT_EQ(game.Manager().ThemeManager->ThemeCount(), 18u) << "every theme is known by name";
        for (const SkinDataPtr& skin : game.Skins().AllSkins()) {
            EXPECT_EQ(skin->Thumbnail, nullptr) << skin->SkinName << ": thumbnails wait for the themes";
        }
    }
}

// Each skin's thumbnail painted from a full read of every theme, in a world of its own.
std::map<std::string, engine::Image> ThumbnailsFromAFullRead() {
    // The full read gets its own world, made current before LoadThemes runs, so the expected
    // images owe nothing to the lazy reads of the game under test.
    engine::World world;
    world.MakeCurrent();
    std::map<std::string, engine::Image> thumbnails;
    for (const ThemeDataPtr& theme : LoadThemes(world).Themes) {
        // Keyed by theme name, so two themes of one name would fall together and the caller's
        // check for 18 entries would fail.
        thumbnails[theme->name] = PaintSkinThumbnail(*theme);
    }
    return thumbnails;
}

TEST(ThemeReading, TheSkinScreenShowsEveryThumbnailAsAFullReadPaintsIt) {
    const std::map<std::string, engine::Image> expected = ThumbnailsFromAFullRead();
    ASSERT_EQ(expected.size(), 18u);
    CollectionGame game;
    ThemeManager& themes = *game.Manager().ThemeManager;
    // With reading ahead switched off, the themes read from here on can only be put down to
    // opening the skin screen.
    themes.ReadAheadWhileIdle = false;
    // Some themes must still be unread here, or the equal counts after OpenSkins would prove
    // nothing.
    ASSERT_LT(themes.ReadThemeCount(), themes.ThemeCount());
    game.OpenSkins();
    EXPECT_EQ(themes.ReadThemeCount(), themes.ThemeCount());
    SkinScreen& screen = game.SkinPage();
    int cells = 0;
    for (int page = 0; page < SkinScreen::PageCount; ++page) {
        const std::vector<SkinDataPtr>& skins = screen.SkinsOfPage(page);
        for (std::size_t item = 0; item < skins.size(); ++item) {
            const SkinDataPtr& skin = skins[item];
            SCOPED_TRACE(skin->SkinName);
            SkinDataView* cell = screen.Cell(page, static_cast<int>(item));
            ASSERT_NE(cell, nullptr);
            const auto& sprite = cell->Thumbnail->GetSprite();
            ASSERT_TRUE(sprite.has_value() && sprite->Source);
            // Compares the sources themselves, not their contents: the cell must hold the very
            // image the skin holds. The pixels are checked against the full read further down.
            EXPECT_EQ(sprite->Source, skin->Thumbnail->Source) << "the cell shows the skin's thumbnail";
            const engine::Image& shown = sprite->Source->Pixels();
            const engine::Image& painted = expected.at(skin->SkinName);
            // The width is compared on its own because the same run of pixels could belong to an
            // image of another shape. Equal width and equal pixels together settle the height.
            EXPECT_EQ(shown.Width, painted.Width);
            EXPECT_TRUE(shown.Pixels == painted.Pixels);
            auto* hoop = dynamic_cast<HoopSkinData*>(skin.get());
            ASSERT_NE(hoop, nullptr);
            EXPECT_NE(hoop->previewObject, nullptr);
            ++cells;
        }
    }
    // Without this count, pages that came back empty would skip every check above and the test
    // would still pass.
    EXPECT_EQ(cells, 18);
}

TEST(ThemeReading, ASwitchOfThemeReadsThatThemeAndBuildsTheBoardInIt) {
    CollectionGame game;
    ThemeManager& themes = *game.Manager().ThemeManager;
    themes.ReadAheadWhileIdle = false;
    for (const std::string& name : themes.ThemeNames()) {
        SCOPED_TRACE(name);
        // Both values have to be taken before the switch, which changes them. The theme shown at
        // the start is already read and must add 0 to the count; a theme met for the first time
        // must add 1.
        const std::size_t before = themes.ReadThemeCount();
        const bool wasRead = themes.IsThemeRead(name);
        themes.OnThemeSelected(name);
        game.Step();
        EXPECT_EQ(themes.ReadThemeCount(), before + (wasRead ? 0u : 1u)) << "no other theme is read";
        ASSERT_NE(ThemeManager::CurrentTheme(), nullptr);
        EXPECT_EQ(ThemeManager::CurrentTheme()->name, name);
        const Level* board = game.Manager().LevelManager->CurrentLevel();
        ASSERT_NE(board, nullptr);
        // The board must be rebuilt in the kind the theme asks for, so a switch between a flat and
        // a solid theme cannot leave the old board standing.
        EXPECT_EQ(board->IsLevel3D(), ThemeManager::CurrentTheme()->Is3D);
    }
    // No idle reading took place, so the full count was reached by the start and the switches
    // alone.
    EXPECT_EQ(themes.ReadThemeCount(), themes.ThemeCount());
}

TEST(ThemeReading, APreviewReadsOnlyItsSkinsTheme) {
    CollectionGame game;
    ThemeManager& themes = *game.Manager().ThemeManager;
    themes.ReadAheadWhileIdle = false;
    // Guards the test's own premise: had the start already read Nebula, the count below could not
    // rise by one.
    ASSERT_FALSE(themes.IsThemeRead("Nebula"));
    const std::size_t before = themes.ReadThemeCount();
    PreviewSkin& preview = *game.SkinPage().PreviewSkin;
    auto nebula = std::dynamic_pointer_cast<HoopSkinData>(game.Skins().GetSkinWithName("Nebula"));
    ASSERT_NE(nebula, nullptr);
    preview.ApplySkinPreview(nebula);
    EXPECT_TRUE(themes.IsThemeRead("Nebula"));
    // Checked before the GetThemeData calls further down, so that a read made by the preview is
    // what gets counted.
    EXPECT_EQ(themes.ReadThemeCount(), before + 1);
    ASSERT_NE(preview.CurrentlyActivePreviewObject(), nullptr);
    // The preview shows the visual of the theme's first tower item but takes its colour from the
    // second, with alpha forced to full.
    EXPECT_EQ(nebula->previewObject, themes.GetThemeData("Nebula")->TowerItemDatas.front().Visual);
    EXPECT_EQ(preview.CurrentColour(),
              themes.GetThemeData("Nebula")->TowerItemDatas[1].Color.WithAlpha(1.0f));
}

TEST(ThemeReading, TheRestAreReadOneAFrameWhileNoFingerIsDownThenTheThumbnails) {
    CollectionGame game;
    ThemeManager& themes = *game.Manager().ThemeManager;
    engine::Input& input = engine::Input::Of(game.World());
    // Counts the skins that have a thumbnail by now. It walks the list anew on each call, so it
    // can be compared before and after a frame.
    const auto painted = [&] {
        std::size_t count = 0;
        for (const SkinDataPtr& skin : game.Skins().AllSkins()) {
            count += skin->Thumbnail ? 1 : 0;
        }
        return count;
    };
    // A finger held on the board: nothing is read meanwhile.
    input.ScriptPress(0, {270.0f, 500.0f});
    // One frame passes before the count is taken, so a theme read in the frame that takes in the
    // press is not held against the ten frames that follow.
    game.Step();
    const std::size_t held = themes.ReadThemeCount();
    game.Step(10);
    EXPECT_EQ(themes.ReadThemeCount(), held);
    input.ScriptRelease(0);
    game.Step();

    int frames = 0;
    // The limit of 60 frames ends the loop if reading stalls; the equality after it then fails
    // instead of the test hanging.
    while (themes.ReadThemeCount() < themes.ThemeCount() && frames < 60) {
        const std::size_t before = themes.ReadThemeCount();
        // Looked at before the step, while at least one theme is still unread. What the frame that
        // reads the last theme does about thumbnails is left open.
        EXPECT_EQ(painted(), 0u) << "thumbnails come after the themes";
        game.Step();
        ++frames;
        // At most one, not exactly one: a frame that reads nothing is allowed, two reads in one
        // frame are not.
        EXPECT_LE(themes.ReadThemeCount(), before + 1) << "one theme a frame";
    }
    EXPECT_EQ(themes.ReadThemeCount(), themes.ThemeCount());
    // The frame count runs on from the loop above, so 120 is the limit for both stages together.
    while (painted() < game.Skins().AllSkins().size() && frames < 120) {
        const std::size_t before = painted();
        game.Step();
        ++frames;
        EXPECT_LE(painted(), before + 1) << "one thumbnail a frame";
    }
    EXPECT_EQ(painted(), game.Skins().AllSkins().size());
}

}  // namespace
}  // namespace zolvane::testing
