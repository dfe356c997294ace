// The skin catalogue: the shipped records, the stored unlocks and the active skin, the queries.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinData.h"
#include "game/collection/SkinThumbnails.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

// Checks the skin records from parsing to use. The game-based tests read the shipped catalogue
// through SkinManager, whose answers come from two places: the stored preferences, and the
// IsUnlocked and IsActive flags that SetSkinStates derives from them. Several tests therefore
// write a preference or change a skin first and look at the flags before and after a refresh. The
// record tests need no game: they hand text to ParseSkinRecord and record lists to
// CollectSkinRecords and compare the exact error messages. The last test samples pixels of a
// painted thumbnail.
int Count(const std::vector<SkinDataPtr>& skins) {
    return static_cast<int>(skins.size());
}

TEST(SkinCatalogue, AFreshInstallHasSixSkinsPerRarityAndOnlyTheDefaultUnlockedAndActive) {
    CollectionGame game;
    SkinManager& skins = game.Skins();
    ASSERT_EQ(skins.AllSkins().size(), 18u);
    const SkinDataPtr current = skins.CurrentHoopSkin();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, skins.DefaultHoopSkin);
    EXPECT_EQ(current->SkinName, "def");
    EXPECT_FALSE(LogHas(game.World(), "Can't find skin")) << "the absent key reads as the default quietly";
    // The fallback of -1 tells a missing key from a stored 0, so this proves that the default's
    // unlock was really written.
    EXPECT_EQ(game.Prefs().GetInt("SkinUnlock_Hoop_def", -1), 1);
    EXPECT_EQ(game.StoredUnlocks(), std::vector<std::string>{"def"});
    for (const SkinRarity rarity : {SkinRarity::Common, SkinRarity::Rare, SkinRarity::Legendary}) {
        SCOPED_TRACE(ToString(rarity));
        EXPECT_EQ(Count(skins.GetAllSkinsOf(rarity)), 6);
        // The default skin is Common, so that rarity has 6 - 1 = 5 locked. With 6 and 6 for the
        // others the total below is 17.
        EXPECT_EQ(skins.GetLockedSkinCountOf(rarity), rarity == SkinRarity::Common ? 5 : 6);
    }
    EXPECT_EQ(skins.GetLockedSkinCountOf(), 17);
    // The skin screen gives every skin its look.
    game.OpenSkins();
    // Shared pointers are compared, so exactly the one record object returned as current may carry
    // either flag.
    for (const SkinDataPtr& skin : skins.AllSkins()) {
        SCOPED_TRACE(skin->SkinName);
        EXPECT_EQ(skin->IsActive, skin == current);
        EXPECT_EQ(skin->IsUnlocked, skin == current);
        // Every skin wears a theme of its own name, with a thumbnail and a preview hoop.
        EXPECT_EQ(game.Manager().ThemeManager->GetThemeData(skin->SkinName)->name, skin->SkinName);
        ASSERT_NE(skin->Thumbnail, nullptr);
        // The preview object belongs to the hoop type, not to the base record, hence the cast.
        auto* hoop = dynamic_cast<HoopSkinData*>(skin.get());
        ASSERT_NE(hoop, nullptr);
        EXPECT_NE(hoop->previewObject, nullptr);
    }
}

TEST(SkinCatalogue, TheAllRarityMatchesNoSkinAndAllUnlockedLeavesNothingLocked) {
    CollectionGame game;
    SkinManager& skins = game.Skins();
    // As an argument All is compared like an ordinary rarity and no record has it. To cover the
    // whole catalogue, call the queries without a rarity, as done further down.
    EXPECT_TRUE(skins.GetAllSkinsOf(SkinRarity::All).empty());
    EXPECT_TRUE(skins.GetAllLockedSkinsOf(SkinRarity::All).empty());
    EXPECT_EQ(skins.GetLockedSkinCountOf(SkinRarity::All), 0);
    // Even with unlocked skins allowed there is nothing to draw from, and the result is null, so
    // callers must check it.
    EXPECT_EQ(skins.GetRandomSkin(SkinRarity::All, true), nullptr);

    skins.AllUnlocked = true;
    // Setting the field alone is not enough for the queries below; the refresh carries it into
    // each skin's IsUnlocked flag.
    skins.SetSkinStates();
    EXPECT_TRUE(skins.GetAllLockedSkinsOf().empty());
    EXPECT_EQ(skins.GetLockedSkinCountOf(), 0);
    for (const SkinRarity rarity : {SkinRarity::Common, SkinRarity::Rare, SkinRarity::Legendary}) {
        EXPECT_EQ(skins.GetLockedSkinCountOf(rarity), 0);
        EXPECT_EQ(skins.GetRandomSkin(rarity), nullptr);
        EXPECT_NE(skins.GetRandomSkin(rarity, true), nullptr) << "unless unlocked skins may be drawn";
    }
}

TEST(SkinCatalogue, OnlyAStoredOneUnlocksAndTheFlagsFollowTheirRefresh) {
    struct Case {
        int Stored;
        bool Unlocked;
    };
    // The 2 shows that the stored value is compared with one and not merely tested for being
    // non-zero. Aurora is Legendary, so a valid unlock takes that rarity's locked count from 6 to
    // 5.
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.Stored);
        CollectionGame game(CollectionOptions().Before(
            [&](engine::Preferences& prefs) { prefs.SetInt("SkinUnlock_Hoop_Aurora", c.Stored); }));
        const SkinDataPtr aurora = game.Skins().GetSkinWithName("Aurora");
        ASSERT_NE(aurora, nullptr);
        EXPECT_EQ(aurora->IsUnlocked, c.Unlocked);
        EXPECT_EQ(game.Skins().GetLockedSkinCountOf(SkinRarity::Legendary), c.Unlocked ? 5 : 6);
    }
    CollectionGame game;
    SkinManager& skins = game.Skins();
    const SkinDataPtr nebula = skins.GetSkinWithName("Nebula");
    skins.UnlockSkin(nebula);
    EXPECT_TRUE(nebula->IsUnlocked);
    EXPECT_EQ(skins.GetLockedSkinCountOf(SkinRarity::Legendary), 5) << "the unlock refreshes the flags";
    EXPECT_TRUE(LogHas(game.World(), "[SkinManager] Skin Unlocked: Nebula"));
    // Unlike UnlockSkin, this does not refresh the flags. CurrentHoopSkin gives the new skin at
    // once while IsActive still describes the old state, so code that reads the flag must call
    // SetSkinStates first.
    skins.SetSkinActive(nebula);
    EXPECT_FALSE(nebula->IsActive) << "the flag waits for the next refresh";
    EXPECT_EQ(skins.CurrentHoopSkin(), nebula);
    skins.SetSkinStates();
    EXPECT_TRUE(nebula->IsActive);
    EXPECT_FALSE(skins.DefaultHoopSkin->IsActive);
}

TEST(SkinCatalogue, AStoredActiveNameThatNoRecordCarriesGivesTheDefaultWithAnError) {
    CollectionGame game(CollectionOptions().Before(
        [](engine::Preferences& prefs) { prefs.SetString(SkinManager::ActiveSkinKey, "Retired"); }));
    SkinManager& skins = game.Skins();
    // The two lookups treat an unknown name differently: the current skin falls back to the
    // default and logs an error, while GetSkinWithName below gives null.
    EXPECT_EQ(skins.CurrentHoopSkin(), skins.DefaultHoopSkin);
    EXPECT_TRUE(LogHas(game.World(), "[SkinManager] Can't find skin with name Retired!"));
    EXPECT_TRUE(skins.DefaultHoopSkin->IsActive);
    EXPECT_EQ(skins.GetSkinWithName("Retired"), nullptr);
    // The default record's own SkinName is "def", yet asking for "default" yields it as well.
    EXPECT_EQ(skins.GetHoopSkinByName("default"), skins.DefaultHoopSkin);
}

TEST(SkinCatalogue, BadRecordsAreRefusedWithTheFileThePlaceAndTheProblem) {
    struct Case {
        const char* Text;
        const char* Error;
    };
    // Each text has a single problem, so that one error is expected for each. A message is the
    // file, then the field or "(top level)", then the problem. A number for Rarity is refused as
    // not being text, before its value could be matched with a rarity.
    const Case cases[] = {
        {"{\"SkinName\": ", "SkinData/Hoops/t.json: (top level): is not JSON"},
        {"[1]", "SkinData/Hoops/t.json: (top level): expected an object"},
        {R"({"Rarity": "Rare"})", "SkinData/Hoops/t.json: SkinName: is missing"},
        {R"({"SkinName": ""})", "SkinData/Hoops/t.json: SkinName: expected a non-empty text"},
        {R"({"SkinName": "t", "Rarity": "Epic"})",
         "SkinData/Hoops/t.json: Rarity: expected \"Common\", \"Rare\" or \"Legendary\""},
        {R"({"SkinName": "t", "Rarity": 2})", "SkinData/Hoops/t.json: Rarity: expected a non-empty text"},
        {R"({"SkinName": "t", "Type": "Tower"})", "SkinData/Hoops/t.json: Type: expected \"Hoop\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::vector<std::string> errors;
        EXPECT_EQ(ParseSkinRecord(c.Text, "SkinData/Hoops/t.json", errors), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front(), c.Error);
    }
    std::vector<std::string> errors;
    // Type is left out here on purpose: a record without it is read as a Hoop.
    const SkinDataPtr skin = ParseSkinRecord(R"({"SkinName": "t", "Rarity": "Legendary"})", "t.json", errors);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(skin->Rarity, SkinRarity::Legendary);
    EXPECT_EQ(skin->Type, SkinType::Hoop);
}

TEST(SkinCatalogue, TheDefaultSkinKeepsItsPageWhateverSortsBeforeIt) {
    // Builds a record whose resource name and SkinName agree, as the error check below rebuilds
    // the file path from the same name.
    const auto record = [](std::string name, const char* rarity) {
        return engine::ResourceRecord{name,
                                      R"({"SkinName": ")" + name + R"(", "Rarity": ")" + rarity + "\"}"};
    };
    struct Case {
        const char* Name;
        std::vector<std::string> Extra;  // the Common records besides the default's
        std::string LeftOut;
    };
    // Six extras and the default make seven Common records for a page of six, so one must go. In
    // the first case all six extras sort before "def"; counting in order would drop the default,
    // but its place is kept and "Af" goes instead. In the other two the last extra is the seventh
    // anyway.
    const Case cases[] = {
        {"an extra record sorting first", {"Aa", "Ab", "Ac", "Ad", "Ae", "Af"}, "Af"},
        {"an extra record sorting last", {"Ab", "Ac", "Ad", "Ae", "Af", "zz"}, "zz"},
        {"extras on both sides", {"Aa", "Ab", "Ac", "Ae", "zy", "zz"}, "zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<engine::ResourceRecord> records;
        for (const std::string& name : c.Extra) {
            records.push_back(record(name, "Common"));
        }
        records.push_back(record("def", "Common"));
        records.push_back(record("Rare1", "Rare"));
        // Plain string order puts capitals before small letters, so "Rare1" also comes before
        // "def" although it belongs to another page.
        std::sort(records.begin(), records.end(),
                  [](const auto& a, const auto& b) { return a.Name < b.Name; });
        const SkinRecordsResult result = CollectSkinRecords(records, "SkinData/Hoops");
        std::vector<std::string> names;
        for (const SkinDataPtr& skin : result.Skins) {
            names.push_back(skin->SkinName);
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "def"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "Rare1"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), c.LeftOut), names.end());
        // Six Common skins and Rare1, out of the eight records given.
        EXPECT_EQ(names.size(), 7u);
        ASSERT_EQ(result.Errors.size(), 1u);
        EXPECT_EQ(result.Errors.front(),
                  "SkinData/Hoops/" + c.LeftOut +
                      ".json: Rarity: the Common page already holds 6 skins; this one is "
                      "left out");
    }
}

TEST(SkinCatalogue, ThumbnailsWearTheirThemesBackgroundAndFirstHoopColours) {
    CollectionGame game;
    const ThemeManager& themes = *game.Manager().ThemeManager;
    for (const char* name : {"def", "Paper", "Obsidian", "Citrus"}) {
        SCOPED_TRACE(name);
        const ThemeDataPtr theme = themes.GetThemeData(name);
        const engine::Image image = PaintSkinThumbnail(*theme, 80);
        ASSERT_EQ(image.Width, 80);
        // A corner lies outside the rounded card; the middle of the edge is the background.
        EXPECT_EQ(image.At(0, 0).A, 0);
        // Four pixels in from the left and halfway down the 80 pixel picture, where the card's
        // rounded corners do not reach. The difference of 2 allowed below leaves room for
        // rounding.
        const engine::Rgba8 edge = image.At(4, 40);
        const engine::Rgba8 background = theme->BackgroundColor.ToRgba8();
        EXPECT_NEAR(edge.R, background.R, 2);
        EXPECT_NEAR(edge.G, background.G, 2);
        EXPECT_NEAR(edge.B, background.B, 2);
        // The lowest hoop, left of the stick, wears the first kind's colour (shaded when solid).
        const engine::Color first = theme->TowerItemDatas.front().Color;
        const engine::Color painted = engine::Color::FromRgba8(image.At(17, 61));
        // The sum of the three channel differences, without alpha. The limit is wide because a
        // solid hoop is shaded and does not show the theme's exact colour.
        const float distance =
            std::abs(painted.R - first.R) + std::abs(painted.G - first.G) + std::abs(painted.B - first.B);
        EXPECT_LT(distance, 0.45f);
    }
}

}  // namespace
}  // namespace zolvane::testing
