// The skin screen: pages, cells, the random unlock and its price, the watch-for-gems button, and
// a game killed while an unlock is being revealed.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/board/ThemeManager.h"
#include "tests/game/collection/CollectionTestSupport.h"

namespace zolvane::testing {
namespace {

// Plays the skin screen as a player would: preferences are prepared before the game starts, the
// screen is opened, buttons and cells are tapped, and time is stepped through the animations. The
// checks compare what the screen shows with the stored preferences, the SkinManager flags, the gem
// count and the current board. For a random unlock the order matters: price and unlock are stored
// at the tap, while the flag, the activation and the new board wait for the reveal. The last test
// ends a child process in that gap and reads the same folder again. This helper gives -1 for a
// skin that is not on the page.
int IndexOn(SkinScreen& screen, int page, const std::string& name) {
    const auto& skins = screen.SkinsOfPage(page);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        if (skins[i]->SkinName == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Both values are captured by copy because the returned function runs after this call has ended.
// An empty first is allowed, which is what passing nullptr gives. The gems are written last, so
// they win over anything first may have stored under the same key.
std::function<void(engine::Preferences&)> With(std::function<void(engine::Preferences&)> first, int gems) {
    return [first, gems](engine::Preferences& prefs) {
        if (first) {
            first(prefs);
        }
        prefs.SetInt(GameManager::GemKey, gems);
    };
}

TEST(SkinScreen, PagesShowTheirSkinsLockedAndUnlockedAndTheActiveOneSelected) {
    CollectionGame game(CollectionOptions().Before(UnlockAllBut(
        {"Meadow", "Coral", "Velvet", "Aurora", "Nebula", "Gilded", "Prism", "Obsidian", "Lantern"})));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    EXPECT_EQ(game.Ui().CurrentScreen(), UIScreens::Skins);
    EXPECT_EQ(screen.Title->GetText(), "COMMON");
    for (int page = 0; page < SkinScreen::PageCount; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(screen.SkinsOfPage(page).size(), 6u);
        for (int i = 0; i < SkinScreen::SkinPerPage; ++i) {
            const SkinDataPtr& skin = screen.SkinsOfPage(page)[static_cast<std::size_t>(i)];
            SkinDataView* cell = screen.Cell(page, i);
            ASSERT_NE(cell, nullptr);
            // Locked is tested before active, so a locked cell looks Disabled whatever its active
            // flag says. The question mark and the button depend on the unlock alone.
            const SkinDataView::Look expected = !skin->IsUnlocked ? SkinDataView::Look::Disabled
                                                : skin->IsActive  ? SkinDataView::Look::Selected
                                                                  : SkinDataView::Look::Deselected;
            EXPECT_EQ(cell->State(), expected) << skin->SkinName;
            EXPECT_EQ(Active(cell->QuestionMark), !skin->IsUnlocked) << skin->SkinName;
            EXPECT_EQ(cell->Button->Interactable(), skin->IsUnlocked) << skin->SkinName;
        }
    }
    // The page turns: title, price and rarity follow.
    screen.Scroll->GoToPage(2, false);
    game.Step();
    EXPECT_EQ(screen.Title->GetText(), "LEGENDARY");
    EXPECT_EQ(screen.UnlockCostText->GetText(), "2000");
    EXPECT_EQ(screen.CurrentRarity(), SkinRarity::Legendary);
    EXPECT_EQ(screen.GetCurrentPageUnlockCost(), 2000);
}

// The shipped assets with a smaller skin catalogue: three common skins, every rare one and no
// legendary one; everything else is the shipped content itself.
std::filesystem::path SmallCatalogue() {
    const std::filesystem::path shipped = engine::Resources::DefaultRoot();
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "zolvane-small-catalogue";
    // Clears what an interrupted run may have left, since creating a link over an existing name
    // would fail. The links themselves are removed and not followed, so the shipped assets stay
    // whole, here and in the clean-up at the end of the test.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "SkinData" / "Hoops");
    // Everything beside SkinData is linked instead of copied. SkinData must be a real folder,
    // because a link would bring back the full set of records.
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        if (entry.path().filename() != "SkinData") {
            std::filesystem::create_symlink(entry.path(), root / entry.path().filename());
        }
    }
    // The first three are Common and the other six Rare, which gives the 3, 6 and 0 skins expected
    // on the pages.
    for (const char* name :
         {"def", "Paper", "Chalk", "Citrus", "Coral", "Ember", "Glacier", "Origami", "Velvet"}) {
        const std::string file = std::string(name) + ".json";
        std::filesystem::copy_file(shipped / "SkinData" / "Hoops" / file, root / "SkinData" / "Hoops" / file);
    }
    return root;
}

// A page with fewer than six skins shows only that many cells; a page with none shows no cell and
// its unlock button cannot be pressed.
TEST(SkinScreen, APageShowsOnlyTheCellsOfItsSkins) {
    const std::filesystem::path root = SmallCatalogue();
    ::setenv("ZOLVANE_ASSETS", root.c_str(), 1);
    // The game is built while the variable is set, and it is cleared right after, so that later
    // tests in this process find the shipped assets again. With 5000 gems the highest price, 2000,
    // is covered, so a disabled button cannot be put down to a lack of gems.
    CollectionGame game(CollectionOptions().Before(With(nullptr, 5000)));
    ::unsetenv("ZOLVANE_ASSETS");
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    struct Case {
        int Page;
        int Skins;
        bool Unlockable;
    };
    for (const Case c : {Case{0, 3, true}, Case{1, 6, true}, Case{2, 0, false}}) {
        SCOPED_TRACE(c.Page);
        EXPECT_EQ(static_cast<int>(screen.SkinsOfPage(c.Page).size()), c.Skins);
        for (int i = 0; i < SkinScreen::SkinPerPage; ++i) {
            // The cell objects exist for all six places even on the empty page; the surplus ones
            // are merely switched off. Code that walks the cells must not take a non-null cell for
            // a skin.
            ASSERT_NE(screen.Cell(c.Page, i), nullptr);
            EXPECT_EQ(screen.Cell(c.Page, i)->GetGameObject().ActiveSelf(), i < c.Skins) << "cell " << i;
        }
        screen.Scroll->GoToPage(c.Page, false);
        game.Step();
        EXPECT_EQ(screen.UnlockRandomButton->Interactable(), c.Unlockable);
    }
    std::filesystem::remove_all(root);
}

TEST(SkinScreen, ClicksOnActiveAndLockedCellsDoNothingAndAnotherUnlockedCellActivatesIt) {
    CollectionGame game(CollectionOptions().Before(UnlockAllBut({"Meadow", "Pebble", "Chalk"})));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    // Kept only to compare identities: the same pointer means the board was left alone, another
    // one that it was rebuilt.
    const Level* board = game.Manager().LevelManager->CurrentLevel();
    const int active = IndexOn(screen, 0, "def");
    const int locked = IndexOn(screen, 0, "Meadow");
    const int other = IndexOn(screen, 0, "Denim");
    // The active cell is tapped first, then the locked one. Neither may change the current skin or
    // the board, and the locked one must answer with its text.
    game.Tap(screen.Cell(0, active)->GetGameObject());
    game.Tap(screen.Cell(0, locked)->GetGameObject());
    EXPECT_EQ(game.Ui().InfoText->GetText(), SkinScreen::LockedCellText) << "the \"?\" says what it is";
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "def");
    EXPECT_EQ(game.Manager().LevelManager->CurrentLevel(), board) << "no rebuild";
    game.Tap(screen.Cell(0, other)->GetGameObject());
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "Denim");
    // Activating a skin also stores its name under the theme key, so the skin and the board's
    // theme are saved together.
    EXPECT_EQ(game.Prefs().GetString(ThemeManager::ThemeKey), "Denim");
    EXPECT_EQ(game.Manager().ThemeManager->CurrentlySelectedTheme->name, "Denim");
    EXPECT_NE(game.Manager().LevelManager->CurrentLevel(), board) << "the board is rebuilt in the new look";
    EXPECT_EQ(screen.Cell(0, other)->State(), SkinDataView::Look::Selected);
    EXPECT_EQ(screen.Cell(0, active)->State(), SkinDataView::Look::Deselected);
    // Opening again goes to the page of the active skin.
    game.Tap(screen.CloseButton);
    // Gives the closing animation time to finish before the screen is opened again.
    game.StepSeconds(0.5f);
    game.Skins().ActivateSkin(game.Skins().GetSkinWithName("Paper"));
    // Written straight into the preferences, which leaves the flag as it was; SetSkinStates must
    // run before Prism counts as unlocked.
    game.Prefs().SetInt("SkinUnlock_Hoop_Prism", 1);
    game.Skins().SetSkinStates();
    game.Skins().ActivateSkin(game.Skins().GetSkinWithName("Prism"));
    game.OpenSkins();
    EXPECT_EQ(screen.Scroll->CurrentPage(), 2);
    EXPECT_EQ(screen.Title->GetText(), "LEGENDARY");
}

// The three pages can be found: a tab a page in its rarity's colour, the current one standing out,
// and a tap on a tab turns to its page, whichever page the screen opened on. The tab takes the tap
// anywhere in its finger-sized target, also beside its small pill.
TEST(SkinScreen, PageTabsShowThePagesAndTurnToTheOneTapped) {
    CollectionGame game(CollectionOptions().Before(UnlockAllBut({})));
    game.Skins().ActivateSkin(game.Skins().GetSkinWithName("Prism"));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    ASSERT_EQ(screen.Scroll->CurrentPage(), 2) << "opens on the active skin's page";
    // The screen starts on page 2, so each tap leads to a page other than the current one,
    // forwards as well as back from the last to the first.
    for (const int page : {0, 1, 2, 0}) {
        SCOPED_TRACE(page);
        const auto& tab = screen.PageTabs[static_cast<std::size_t>(page)];
        ASSERT_TRUE(tab);
        EXPECT_TRUE(tab->GetGameObject().ActiveInHierarchy());
        // Near the target's lower corner, outside the pill.
        const engine::RectF target = engine::ui::RectOf(tab->GetGameObject())->ScreenRect();
        const engine::RectF pill =
            engine::ui::RectOf(screen.PageTabPills[static_cast<std::size_t>(page)]->GetGameObject())
                ->ScreenRect();
        // For a target of 100 by 100 at the origin this is the point (12, 88). The assertion after
        // it guards the test itself: if the pill grew to cover the point, the tap would no longer
        // show that the area around the pill takes it.
        const glm::vec2 beside{target.X + target.Width * 0.12f, target.Y + target.Height * 0.88f};
        ASSERT_FALSE(beside.x >= pill.X && beside.x <= pill.X + pill.Width && beside.y >= pill.Y &&
                     beside.y <= pill.Y + pill.Height);
        testing::Tap(game.World(), beside);
        // Time for the page to slide into place, as a tap on a tab does not have to arrive within
        // one frame.
        game.StepSeconds(0.6f);
        EXPECT_EQ(screen.Scroll->CurrentPage(), page);
        EXPECT_EQ(screen.Title->GetText(), screen.Titles[static_cast<std::size_t>(page)]);
        for (int other = 0; other < SkinScreen::PageCount; ++other) {
            const auto& each = screen.PageTabs[static_cast<std::size_t>(other)];
            // Exact equality is meant here: by now the scales must have settled, the current pill
            // at 1 and the others at the unselected scale.
            EXPECT_EQ(screen.PageTabPills[static_cast<std::size_t>(other)]->LocalScale().x,
                      other == page ? 1.0f : SkinScreen::UnselectedTabScale);
            const auto* face = dynamic_cast<const engine::ui::Image*>(each->TargetGraphic());
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->GetColor(), screen.PageLooks[static_cast<std::size_t>(other)].ButtonBg)
                << "in its rarity's colour";
        }
    }
}

TEST(SkinScreen, OneLockedSkinUnlocksAtOnceAndGemsEqualToThePriceAreEnough) {
    // 500 is exactly the Common price, so the comparison must accept equality, and the count ends
    // at 0.
    CollectionGame game(CollectionOptions().Before(With(UnlockAllBut({"Pebble"}), 500)));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    const Level* board = game.Manager().LevelManager->CurrentLevel();
    game.Tap(screen.UnlockRandomButton);
    // With a single candidate there is nothing to choose between, so the purchase, the unlock and
    // the activation are all complete when the tap returns.
    EXPECT_FALSE(screen.IsChoosing()) << "no animation";
    EXPECT_EQ(game.Manager().CollectedGemCount(), 0);
    EXPECT_EQ(game.Ui().StartScreen->GemCountText->GetText(), "0");
    const SkinDataPtr pebble = game.Skins().GetSkinWithName("Pebble");
    EXPECT_TRUE(pebble->IsUnlocked);
    EXPECT_EQ(game.Skins().CurrentHoopSkin(), pebble);
    EXPECT_EQ(game.Manager().ThemeManager->CurrentlySelectedTheme->name, "Pebble");
    EXPECT_NE(game.Manager().LevelManager->CurrentLevel(), board);
    EXPECT_FALSE(screen.UnlockRandomButton->Interactable()) << "nothing is left to unlock on the page";
    EXPECT_TRUE(LogHas(game.World(), "Sending Analytics: SkinUnlock: Pebble"));
}

TEST(SkinScreen, TwoLockedSkinsPunchFiveTimesInOnePointSixSecondsThenTheChosenOneIsRevealed) {
    // A Rare unlock costs 1000, so 1700 leaves 700.
    CollectionGame game(CollectionOptions().Before(With(UnlockAllBut({"Coral", "Velvet"}), 1700)));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    screen.Scroll->GoToPage(1, false);
    game.Step();
    game.Tap(screen.UnlockRandomButton);
    ASSERT_TRUE(screen.IsChoosing());
    const std::vector<int>& punches = screen.LastPunchOrder();
    // Two candidates are highlighted twice each, and a fifth punch lands on the chosen one: 2 * 2
    // + 1 = 5.
    ASSERT_EQ(punches.size(), 5u);
    const int coral = IndexOn(screen, 1, "Coral");
    const int velvet = IndexOn(screen, 1, "Velvet");
    // The order of the first four is left open, because it may differ from run to run; only the
    // two visits to each skin are fixed.
    EXPECT_EQ(std::count(punches.begin(), punches.begin() + 4, coral), 2);
    EXPECT_EQ(std::count(punches.begin(), punches.begin() + 4, velvet), 2);
    // The last punch names the winner, already settled at the tap. The page index is looked up
    // here because the checks below need the skin itself.
    const SkinDataPtr chosen = screen.SkinsOfPage(1)[static_cast<std::size_t>(punches.back())];
    // The price and the unlock are stored at the click; the reveal waits.
    EXPECT_EQ(game.Prefs().GetInt(GameManager::GemKey), 700);
    EXPECT_EQ(game.Prefs().GetInt(SkinManager::GetUnlockPrefix(*chosen), -1), 1);
    // The stored value is already 1 while the flag is still false. A SetSkinStates call during the
    // highlight would read that value and show the result too early, so the refresh belongs after
    // the animation.
    EXPECT_FALSE(chosen->IsUnlocked);
    EXPECT_EQ(screen.Cell(1, punches.back())->State(), SkinDataView::Look::Disabled);
    // Off while choosing, so that a second tap cannot start another purchase during the highlight.
    EXPECT_FALSE(screen.UnlockRandomButton->Interactable());
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "def");
    game.StepSeconds(1.5f);
    EXPECT_TRUE(screen.IsChoosing()) << "still running before 1.6 s";
    // 1.5 + 0.2 = 1.7 seconds, just past the 1.6 at which the reveal is due.
    game.StepSeconds(0.2f);
    EXPECT_FALSE(screen.IsChoosing());
    EXPECT_TRUE(chosen->IsUnlocked);
    EXPECT_EQ(game.Skins().CurrentHoopSkin(), chosen);
    EXPECT_EQ(game.Manager().ThemeManager->CurrentlySelectedTheme->name, chosen->SkinName);
    EXPECT_EQ(screen.Cell(1, punches.back())->State(), SkinDataView::Look::Selected);
    // The 700 gems left do not cover another 1000, yet the button stays on: a locked skin on the
    // page is what counts, not the balance.
    EXPECT_TRUE(screen.UnlockRandomButton->Interactable()) << "one rare skin is left";
    EXPECT_EQ(game.Manager().CollectedGemCount(), 700) << "paid once";
}

// Choosing another cell rebuilds the board, which stops every running tween: the reveal then comes
// on the next frame rather than never.
TEST(SkinScreen, ABoardRebuiltDuringTheHighlightRevealsTheChosenSkinAtOnce) {
    CollectionGame game(CollectionOptions().Before(With(UnlockAllBut({"Coral", "Velvet", "Citrus"}), 1000)));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    screen.Scroll->GoToPage(1, false);
    game.Step();
    game.Tap(screen.UnlockRandomButton);
    ASSERT_TRUE(screen.IsChoosing());
    const SkinDataPtr chosen =
        screen.SkinsOfPage(1)[static_cast<std::size_t>(screen.LastPunchOrder().back())];
    // Paper is a Common skin that is already unlocked, so this tap activates it and rebuilds the
    // board while the highlight on the Rare page is still running.
    game.Tap(screen.Cell(0, IndexOn(screen, 0, "Paper"))->GetGameObject());
    EXPECT_FALSE(screen.IsChoosing());
    EXPECT_TRUE(chosen->IsUnlocked);
    // The chosen skin ends up active and not Paper, because the reveal runs after the tap's own
    // activation and has the last word.
    EXPECT_EQ(game.Skins().CurrentHoopSkin(), chosen);
    EXPECT_TRUE(screen.UnlockRandomButton->Interactable());
    // The 1000 gems were paid at the first tap; ending the highlight early neither charges again
    // nor gives anything back.
    EXPECT_EQ(game.Manager().CollectedGemCount(), 0);
}

TEST(SkinScreen, GemsBelowThePriceOnlyNudgeTheWatchButton) {
    // One gem short of the Common price of 500.
    CollectionGame game(CollectionOptions().Before(With(nullptr, 499)));
    game.OpenSkins();
    SkinScreen& screen = game.SkinPage();
    EXPECT_TRUE(screen.UnlockRandomButton->Interactable()) << "clickable although the player cannot pay";
    // Too few gems show only in the colour; the button must remain clickable, or the tap could not
    // lead the player to the watch button.
    EXPECT_EQ(screen.UnlockButtonImage->GetColor(), screen.UnlockButtonDisabledSprite);
    game.Tap(screen.UnlockRandomButton);
    EXPECT_EQ(game.Manager().CollectedGemCount(), 499);
    EXPECT_EQ(game.StoredUnlocks(), std::vector<std::string>{"def"});
    EXPECT_FALSE(screen.IsChoosing());
    EXPECT_TRUE(engine::Tweens().IsTweening(&screen.WatchButton->GetTransform())) << "the nudge plays";
    game.StepSeconds(0.5f);
    // The nudge must end on the button's resting scale of 0.7 and not on 1, or repeated taps would
    // leave it the wrong size.
    EXPECT_FLOAT_EQ(screen.WatchButton->GetTransform().LocalScale().x, 0.7f);
}

TEST(SkinScreen, TheWatchButtonGrantsGemsOrSaysTheAdIsNotReady) {
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        CollectionGame game(CollectionOptions().Videos(ready));
        game.OpenSkins();
        SkinScreen& screen = game.SkinPage();
        EXPECT_EQ(Active(screen.watchButtonLoading), !ready) << "the spinner veil while none is offered";
        EXPECT_EQ(screen.WatchPrizeText->GetText(), "250");
        if (!ready) {
            // The spinner turns in the play sign's place, never over the prize.
            const engine::RectF prize =
                engine::ui::RectOf(screen.WatchPrizeText->GetGameObject())->ScreenRect();
            const engine::RectF veil =
                engine::ui::RectOf(screen.watchButtonLoading->GetGameObject())->ScreenRect();
            // A second's worth of frames at sixty a second, as the rectangle changes while the
            // spinner turns and a single frame could miss the worst angle.
            for (int frame = 0; frame < 60; ++frame) {
                game.Step();
                // The spinner is the veil's first child. The endless turn further down is looked
                // up the same way, so the child order matters.
                const auto* spinner = engine::ui::RectOf(
                    screen.watchButtonLoading->GetTransform().GetChild(0)->GetGameObject());
                const engine::RectF turn = spinner->ScreenRect();
                // The spinner is round: it turns inside the circle of its rectangle.
                const float radius = std::max(turn.Width, turn.Height) * 0.5f;
                const float middleX = turn.X + turn.Width * 0.5f;
                // The circle has to stay left of the prize's left edge. For a 20 by 16 rectangle
                // the radius is 10, taken from the longer side. The veil's edge gets half a pixel
                // of slack for rounding.
                EXPECT_LT(middleX + radius, prize.X) << "frame " << frame;
                EXPECT_GE(middleX - radius, veil.X - 0.5f) << "frame " << frame;
            }
        }
        game.Tap(screen.WatchButton);
        // The game starts without gems, so the count is the prize itself when a video is offered
        // and 0 when none is.
        EXPECT_EQ(game.Manager().CollectedGemCount(), ready ? 250 : 0);
        if (!ready) {
            EXPECT_EQ(game.Ui().InfoText->GetText(), "Ad is not ready yet. Try again later.");
        }
        EXPECT_EQ(game.Ui().StartScreen->GemCountText->GetText(), ready ? "250" : "0");
    }
    // However often the state is refreshed, one endless turn runs on the spinner.
    CollectionGame game(CollectionOptions().Videos(false));
    game.OpenSkins();
    engine::Transform& spinner = *game.SkinPage().watchButtonLoading->GetTransform().GetChild(0);
    // Starting a new turn on each refresh would pile tweens up on the same transform; the count
    // must still be 1 after five calls.
    for (int i = 0; i < 5; ++i) {
        game.SkinPage().UpdateWatchButtonState(true);
    }
    EXPECT_EQ(engine::Tweens().TweensOf(&spinner), 1);
    // A skin chosen rebuilds the board, which stops every tween; the spinner turns on.
    game.Tap(game.SkinPage().Cell(0, IndexOn(game.SkinPage(), 0, "def"))->GetGameObject());
    // UnlockSkin refreshes the flags, and UpdateAllPages then brings them to the cells; a cell
    // still drawn as locked would not take the tap that follows.
    game.Skins().UnlockSkin(game.Skins().GetSkinWithName("Paper"));
    game.SkinPage().UpdateAllPages();
    game.Tap(game.SkinPage().Cell(0, IndexOn(game.SkinPage(), 0, "Paper"))->GetGameObject());
    ASSERT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "Paper");
    // One, not zero: the rebuild removed the old turn, so a new one has to have been started
    // afterwards. Two would mean that it was started twice.
    EXPECT_EQ(engine::Tweens().TweensOf(&spinner), 1);
}

// The panel waits below the screen, slides up in 0.3 s, and then the close button drops to 27;
// closing lifts the button to -49 and slides the panel back down in 0.25 s, and the screen goes
// 0.25 s after that.
TEST(SkinScreen, ThePanelSlidesInAndOutWithTheCloseButtonAfterIt) {
    CollectionGame game;
    SkinScreen& screen = game.SkinPage();
    engine::ui::RectTransform& panel = *screen.Panel;
    auto* close = engine::ui::RectOf(screen.CloseButton->GetGameObject());
    ASSERT_NE(close, nullptr);
    // Remembered as the reference for both ends: the opening must leave this position and the
    // closing must return to it exactly.
    const glm::vec2 parked = panel.AnchoredPosition();
    EXPECT_FLOAT_EQ(parked.y, -panel.SizeDelta().y) << "parked below the screen";

    game.Tap(game.Ui().StartScreen->HoopSkins);
    // A little past the 0.3 seconds of the slide, so the position read next is the final one. The
    // later comparison, after another 0.25 seconds, would differ if the panel were still moving.
    game.StepSeconds(SkinScreen::PanelInSeconds + 0.05f);
    const glm::vec2 open = panel.AnchoredPosition();
    EXPECT_FLOAT_EQ(open.x, parked.x);
    EXPECT_GT(open.y, parked.y);
    game.StepSeconds(0.25f);
    EXPECT_EQ(panel.AnchoredPosition(), open) << "the slide has ended";
    EXPECT_FLOAT_EQ(close->AnchoredPosition().y, 27.0f);

    game.Tap(screen.CloseButton);
    // Long enough for the button to reach -49, but still short of the 0.25 seconds that the
    // panel's slide takes.
    game.StepSeconds(0.22f);
    EXPECT_FLOAT_EQ(close->AnchoredPosition().y, -49.0f);
    // Takes off the 0.22 seconds already stepped: 0.25 + 0.02 - 0.22 + 0.05 = 0.10, or 0.32 since
    // the tap. The last step brings it to 0.57, past the 0.5 at which the screen goes.
    game.StepSeconds(SkinScreen::PanelOutSeconds + 0.02f - 0.22f + 0.05f);
    EXPECT_EQ(panel.AnchoredPosition(), parked);
    game.StepSeconds(0.25f);
    EXPECT_FALSE(screen.GetGameObject().ActiveSelf());
}

// A game killed between the click and the end of the reveal keeps both the price and the skin.
TEST(SkinScreenDeathTest, AKillDuringARandomUnlockKeepsThePriceAndTheSkin) {
    // In this style GoogleTest starts the program afresh for the child and does not go on from a
    // bare fork, which matters if the parent already has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path folder =
        // The same folder in the child, which runs this test again up to the statement below.
        std::filesystem::temp_directory_path() / "zolvane-kill-during-random-unlock";
    // Starts from an empty folder, so that no unlocks or gems from an earlier run reach the counts
    // below. It must stay ahead of the death statement: after it, it would wipe the very data
    // under test.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // SIGKILL cannot be caught, so no destructor or exit handler gets to save anything; what the
    // second game finds was written before the kill. With five Common skins locked, the 1200 gems
    // start a highlight, and half a second is well inside it.
    EXPECT_EXIT(
        {
            CollectionGame game(CollectionOptions().Before(With(nullptr, 1200)).In(folder));
            game.OpenSkins();
            game.Tap(game.SkinPage().UnlockRandomButton);
            if (!game.SkinPage().IsChoosing()) {
                // An ordinary exit does not match KilledBySignal, so a highlight that never
                // started fails the test instead of passing as a kill.
                std::exit(3);
            }
            game.StepSeconds(0.5f);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // No preparation of preferences this time, as setting the gems again would hide what was
    // saved. 1200 less the price of 500 leaves 700.
    CollectionGame game(CollectionOptions().In(folder));
    EXPECT_EQ(game.Manager().CollectedGemCount(), 700);
    const std::vector<std::string> unlocked = game.StoredUnlocks();
    ASSERT_EQ(unlocked.size(), 2u) << "the default and the bought skin";
    // The order of the stored names is not relied on: whichever of the two is not "def" is the
    // bought skin.
    const SkinDataPtr bought = game.Skins().GetSkinWithName(unlocked[0] == "def" ? unlocked[1] : unlocked[0]);
    EXPECT_EQ(bought->Rarity, SkinRarity::Common);
    EXPECT_TRUE(bought->IsUnlocked);
    EXPECT_EQ(game.Skins().CurrentHoopSkin()->SkinName, "def") << "activation belonged to the reveal";
    game.OpenSkins();
    // The unlock must also reach the screen: the cell may have either unlocked look, but not the
    // locked one.
    EXPECT_NE(game.SkinPage().Cell(0, IndexOn(game.SkinPage(), 0, bought->SkinName))->State(),
              SkinDataView::Look::Disabled);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zolvane::testing
