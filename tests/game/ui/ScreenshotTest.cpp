// Every screen and the rating prompt as the player sees them on a 540x960 phone (and the start
// screen on tall, tablet and wide displays, with one and two rows of towers in both looks), drawn headless
// and compared with the committed pictures in reference/. ZOLVANE_UPDATE_REFERENCES=1 rewrites the references
// instead (see README.md).

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"
#include "engine/ui/UiSystem.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinManager.h"
#include "game/ui/RatePopup.h"
#include "game/ui/Screens.h"
#include "tests/game/ui/ScreensTestSupport.h"

namespace zolvane {
namespace {

using testing::ScreensGame;
using testing::ScreensGameOptions;

// Pixels more than this far apart in a channel count as different; at most this share may differ.
constexpr int ChannelThreshold = 16;
constexpr double MaxDifferingFraction = 0.006;

struct Shot {
    const char* Name;
    ScreensGameOptions Options;
    std::function<void(ScreensGame&)> Setup;
};

void ExpectLooksLikeTheReference(const Shot& shot) {
    SCOPED_TRACE(shot.Name);
    std::string error;
    // Made first so that text is laid out with the fonts it is drawn with.
    auto renderer = backends::HeadlessRenderer::Create(shot.Options.Width, shot.Options.Height, "", error);
    ASSERT_TRUE(renderer) << error;
    ScreensGameOptions options = shot.Options;
    options.Draw = true;
    ScreensGame game(options);
    shot.Setup(game);

    engine::PlatformEvents events;
    events.Width = options.Width;
    events.Height = options.Height;
    events.DeltaSeconds = engine::World::DefaultStep;
    engine::DrawList list(options.Width, options.Height);
    game.Session->Frame(events, list);
    renderer->Draw(list);
    const engine::Image actual = renderer->Capture();

    const std::string outDir = ZOLVANE_TEST_OUTPUT;
    std::filesystem::create_directories(outDir);
    const std::string name = std::string("screen_") + shot.Name;
    ASSERT_TRUE(backends::WritePngFile(outDir + "/" + name + ".png", actual, error)) << error;
    const std::string reference = std::string(ZOLVANE_TEST_REFERENCES) + "/" + name + ".png";
    const char* update = std::getenv("ZOLVANE_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(ZOLVANE_TEST_REFERENCES);
        ASSERT_TRUE(backends::WritePngFile(reference, actual, error)) << error;
        std::cout << "rewrote " << reference << "\n";
        return;
    }
    engine::Image expected;
    ASSERT_TRUE(backends::ReadPngFile(reference, expected, error))
        << error << " (run with ZOLVANE_UPDATE_REFERENCES=1 to create it)";
    std::string report;
    const bool same =
        backends::ImagesMatch(actual, expected, ChannelThreshold, MaxDifferingFraction, &report);
    if (!same) {
        backends::WritePngFile(outDir + "/" + name + "_diff.png",
                               backends::DifferenceImage(actual, expected, ChannelThreshold), error);
    }
    EXPECT_TRUE(same) << report << "; pictures in " << outDir;
}

// Low in the middle of the screen, clear of the board at every size: a touch on a tower would
// lift its hoop into the picture.
void TapStart(ScreensGame& game) {
    const glm::vec2 size = engine::ui::UiSystem::Of(game.World()).ScreenSize();
    const glm::vec2 open{size.x * 0.5f, size.y * 0.97f};
    engine::Input::Of(game.World()).ScriptPress(0, open);
    game.Step();
    engine::Input::Of(game.World()).ScriptRelease(0, open);
    game.Step();
}

// A win that asks for a rating, answered with two stars and a comment typed into the form; null
// when the popup did not come.
RatePopup* WriteLowRatingComment(ScreensGame& game) {
    TapStart(game);
    game.Manager().OnLevelWin();
    game.StepSeconds(4.0f);
    RatePopup* popup = game.Ui().OpenRatePopup();
    testing::WaitOutPressGuard(game.World());
    if (popup == nullptr) {
        return nullptr;
    }
    testing::Tap(game.World(), popup->StarButtons[1]->GetGameObject());
    testing::Tap(game.World(), popup->RateButton->GetGameObject());
    testing::Tap(game.World(), popup->CommentText->GetTransform().Parent()->GetGameObject());
    testing::Type(game.World(), "The levels after ten feel too easy");
    return popup;
}

// The board rebuilt in another look, as choosing a skin does.
void InTheme(ScreensGame& game, const std::string& theme) {
    game.Manager().ThemeManager->OnThemeSelected(theme);
    game.StepSeconds(1.0f);
}

ScreensGameOptions Stored(int level, int width = 540, int height = 960) {
    ScreensGameOptions options;
    options.StoredLevel = level;
    options.Width = width;
    options.Height = height;
    return options;
}

TEST(ScreenPictures, EveryScreenAndThePromptLookAsTheyDid) {
    ScreensGameOptions skipOffered = Stored(3);
    skipOffered.SkipOffered = true;
    const Shot shots[] = {
        {"start", Stored(2), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        {"start_tall", Stored(2, 540, 1170), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        {"start_tablet", Stored(2, 768, 1024), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        // Two rows of towers between the level label and the prompt, in both looks; the biggest
        // board on a tall phone and at a ratio of exactly 1.5; a window wider than tall.
        {"start_two_rows", Stored(8), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        {"start_two_rows_flat", Stored(8), [](ScreensGame& g) { InTheme(g, "Paper"); }},
        {"start_biggest_tall", Stored(198, 540, 1200), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        {"start_biggest_flat", Stored(198, 640, 960), [](ScreensGame& g) { InTheme(g, "Paper"); }},
        {"start_wide", Stored(8, 1080, 700), [](ScreensGame& g) { g.StepSeconds(1.0f); }},
        {"settings", Stored(2),
         [](ScreensGame& g) {
             testing::Tap(g.World(), g.Ui().StartScreen->Settings->GetGameObject());
             g.StepSeconds(0.5f);
         }},
        {"game", skipOffered,
         [](ScreensGame& g) {
             TapStart(g);
             g.Ui().ShowInfoText("Not enough gems");
             g.StepSeconds(1.0f);
         }},
        {"win", Stored(2),
         [](ScreensGame& g) {
             TapStart(g);
             g.Manager().OnLevelWin();
             g.StepSeconds(3.5f);
         }},
        {"skins", Stored(2),
         [](ScreensGame& g) {
             testing::Tap(g.World(), g.Ui().StartScreen->HoopSkins->GetGameObject());
             g.StepSeconds(0.5f);
         }},
        {"loading", Stored(2),
         [](ScreensGame& g) {
             g.Ui().SetLoadingScreenVisible(true);
             g.StepSeconds(0.6f);
         }},
        {"win_gift", Stored(5),
         [](ScreensGame& g) {
             TapStart(g);
             g.Manager().OnLevelWin();
             g.StepSeconds(3.5f);
         }},
        // The prompt the fourth win opens.
        {"rate_stars", Stored(3),
         [](ScreensGame& g) {
             TapStart(g);
             g.Manager().OnLevelWin();
             g.StepSeconds(4.0f);
             RatePopup* popup = g.Ui().OpenRatePopup();
             ASSERT_NE(popup, nullptr);
             testing::WaitOutPressGuard(g.World());
             testing::Tap(g.World(), popup->StarButtons[2]->GetGameObject());
             g.StepSeconds(0.6f);
         }},
        // The prompt the twenty-fifth win opens, over the gift screen.
        {"rate_over_gift", Stored(24),
         [](ScreensGame& g) {
             TapStart(g);
             g.Manager().OnLevelWin();
             g.StepSeconds(3.5f);
             ASSERT_NE(g.Ui().OpenRatePopup(), nullptr);
         }},
        {"rate_comment", Stored(3),
         [](ScreensGame& g) {
             RatePopup* popup = WriteLowRatingComment(g);
             ASSERT_NE(popup, nullptr);
             g.StepSeconds(0.6f);
         }},
        // Nothing could take the mail: the notice below the card says where to write.
        {"rate_mail_failed", Stored(3),
         [](ScreensGame& g) {
             RatePopup* popup = WriteLowRatingComment(g);
             ASSERT_NE(popup, nullptr);
             g.World().GetApplication().SetUrlOpener([](std::string_view) { return false; });
             testing::Tap(g.World(), popup->CommentSubmitButton->GetGameObject());
             ASSERT_TRUE(popup->MailProblemText->GetGameObject().ActiveInHierarchy());
             g.StepSeconds(0.6f);
         }},
    };
    for (const Shot& shot : shots) {
        ExpectLooksLikeTheReference(shot);
    }
}

// A win with its moves line, which the win above (not played move by move) leaves out.
void WinWithMovesLine(ScreensGame& g) {
    TapStart(g);
    g.Manager().OnLevelWin();
    g.StepSeconds(3.5f);
    g.Ui().WinScreen->ShowMovesLine(WinScreen::MovesLine(14, 14));
}

// The skin screen, the rating prompt, the settings panel and the win screen (with and without the
// gift screen over it) on a phone, a tall phone, a tablet and a landscape window, each in a light and
// a dark skin: the screens that must fit every shape.
TEST(ScreenPictures, TheSkinScreenThePromptAndTheSettingsFitEveryShape) {
    struct Shape {
        const char* Name;
        int Width;
        int Height;
    };
    const Shape shapes[] = {
        {"phone", 540, 960}, {"tall", 1080, 2400}, {"tablet", 1536, 2048}, {"wide", 1280, 720}};
    struct Opened {
        const char* Name;
        std::function<void(ScreensGame&)> Open;
        int StoredLevel = 2;
    };
    const Opened screens[] = {
        {"skins",
         [](ScreensGame& g) {
             g.Ui().ChangeScreen(UIScreens::Skins);
             g.StepSeconds(0.6f);
         }},
        {"rate",
         [](ScreensGame& g) {
             g.Ui().ShowRatePopup(true);
             g.StepSeconds(0.6f);
         }},
        {"settings",
         [](ScreensGame& g) {
             g.Ui().StartScreen->SettingManager->ShowSettingContext(true);
             g.StepSeconds(0.5f);
         }},
        {"win", WinWithMovesLine},
        {"win_gift", WinWithMovesLine, WinScreen::FirstGiftLevel},
    };
    for (const char* theme : {"def", "Nebula"}) {
        for (const Shape& shape : shapes) {
            for (const Opened& screen : screens) {
                const std::string name = std::string(screen.Name) + "_" + shape.Name + "_" + theme;
                ScreensGameOptions options = Stored(screen.StoredLevel, shape.Width, shape.Height);
                const std::string look = theme;
                const auto open = screen.Open;
                Shot shot{
                    name.c_str(), options, [look, open](ScreensGame& g) {
                        g.World().GetPreferences().SetInt(std::string(SkinManager::UnlockPrefix) + look, 1);
                        g.Manager().SkinManager->SetSkinStates();
                        g.Manager().SkinManager->ActivateSkin(g.Manager().SkinManager->GetSkinWithName(look));
                        InTheme(g, look);
                        open(g);
                    }};
                ExpectLooksLikeTheReference(shot);
            }
        }
    }
}

// The collection's screens and states at the phone size the game is laid out for and at its
// reference size: the three skin pages, an unlock in progress, the gift being worked towards, the
// offer, and both rewards.
void UnlockSome(ScreensGame& g, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        g.World().GetPreferences().SetInt(std::string(SkinManager::UnlockPrefix) + name, 1);
    }
    g.Manager().SkinManager->SetSkinStates();
}

void OpenSkinsOn(ScreensGame& g, int page) {
    testing::Tap(g.World(), g.Ui().StartScreen->HoopSkins->GetGameObject());
    g.StepSeconds(0.1f);
    g.Ui().SkinScreen->Scroll->GoToPage(page, false);
    g.StepSeconds(0.6f);
}

void WinInto(ScreensGame& g, float seconds) {
    TapStart(g);
    g.Manager().OnLevelWin();
    g.StepSeconds(seconds);
}

TEST(ScreenPictures, TheCollectionLooksAsItDid) {
    const std::pair<const char*, std::function<void(ScreensGame&)>> states[] = {
        {"skins_common",
         [](ScreensGame& g) {
             UnlockSome(g, {"Meadow", "Chalk", "Coral"});
             OpenSkinsOn(g, 0);
         }},
        {"skins_rare",
         [](ScreensGame& g) {
             UnlockSome(g, {"Coral", "Glacier", "Ember"});
             g.Manager().SkinManager->ActivateSkin(g.Manager().SkinManager->GetSkinWithName("Glacier"));
             OpenSkinsOn(g, 1);
         }},
        {"skins_legendary",
         [](ScreensGame& g) {
             UnlockSome(g, {"Prism", "Gilded"});
             g.Manager().SkinManager->ActivateSkin(g.Manager().SkinManager->GetSkinWithName("Prism"));
             OpenSkinsOn(g, 2);
         }},
        {"skins_unlocking",
         [](ScreensGame& g) {
             g.Manager().SetCollectedGemCount(2400);
             OpenSkinsOn(g, 1);
             testing::Tap(g.World(), g.Ui().SkinScreen->UnlockRandomButton->GetGameObject());
             g.StepSeconds(0.5f);
         }},
        {"gift_skin_progress", [](ScreensGame& g) { WinInto(g, 2.4f); }},
        {"gift_offer", [](ScreensGame& g) { WinInto(g, 3.5f); }},
        {"gift_skin_reward",
         [](ScreensGame& g) {
             g.Manager().SetCurrentGiftProgress(80);
             WinInto(g, 3.4f);
             g.Manager().OnRewardedFinished(RewardType::RewardSkin);
             g.StepSeconds(1.2f);
         }},
        {"gift_gems_reward",
         [](ScreensGame& g) {
             g.Manager().SetCurrentGiftProgress(80);
             WinInto(g, 3.4f);
             g.Manager().SetCollectedGemCount(g.Manager().CollectedGemCount() + 1000);
             g.Ui().GiftScreen->OnGemGiftClaimed(1000);
             g.StepSeconds(1.9f);
         }},
    };
    // The stored level each state starts from: a skin gift is worked towards from level 9, the
    // first gift is offered at once after the fifth win, a surprise gift is chosen at level 5.
    const auto level = [](const std::string& name) {
        if (name == "gift_skin_progress" || name == "gift_skin_reward") {
            return 9;
        }
        if (name == "gift_offer") {
            return 4;
        }
        if (name == "gift_gems_reward") {
            return 5;
        }
        return 2;
    };
    for (const auto& [name, setup] : states) {
        for (const bool big : {false, true}) {
            const std::string shotName = std::string(name) + (big ? "_1080" : "");
            Shot shot{shotName.c_str(), Stored(level(name), big ? 1080 : 540, big ? 1920 : 960), setup};
            ExpectLooksLikeTheReference(shot);
        }
    }
}

}  // namespace
}  // namespace zolvane
