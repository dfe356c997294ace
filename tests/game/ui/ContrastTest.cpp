// Every label of the screens reads against what is drawn behind it, in every theme: the colours
// the screens use are laid over each other in drawing order, over the theme's background where
// nothing of the interface covers the board, and the label's contrast to the result is measured.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/board/ThemeManager.h"
#include "game/collection/GiftScreen.h"
#include "game/ui/RatePopup.h"
#include "game/ui/Screens.h"
#include "game/ui/UiStyle.h"
#include "tests/game/ui/ScreensTestSupport.h"

namespace zolvane {
namespace {

using engine::Color;
using testing::ScreensGame;
using testing::ScreensGameOptions;

// The alpha is passed apart from the colour, and top.A is not read, so a caller can fold group
// fades into it. The result is opaque, since whatever lies below is taken as solid: a channel of
// 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
Color Over(const Color& top, float alpha, const Color& below) {
    return Color{top.R * alpha + below.R * (1.0f - alpha), top.G * alpha + below.G * (1.0f - alpha),
                 top.B * alpha + below.B * (1.0f - alpha), 1.0f};
}

bool Contains(const engine::RectF& r, glm::vec2 p) {
    return p.x >= r.X && p.x <= r.X + r.Width && p.y >= r.Y && p.y <= r.Y + r.Height;
}

// The active graphics of every root canvas, in the order they are drawn.
std::vector<const engine::ui::Graphic*> DrawnGraphics(engine::World& world) {
    std::vector<const engine::ui::Canvas*> roots;
    for (const engine::ui::Canvas* canvas : world.FindObjectsOfType<engine::ui::Canvas>()) {
        // Nested canvases are left out here because the walk reaches them through their root;
        // listing them as well would draw their graphics twice.
        if (canvas->IsRootCanvas() && canvas->GetGameObject().ActiveInHierarchy()) {
            roots.push_back(canvas);
        }
    }
    // The sort must be stable: canvases with equal sorting order keep the order they were found
    // in, and that order decides which fills count as behind a label.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto* a, const auto* b) { return a->SortingOrder() < b->SortingOrder(); });
    std::vector<const engine::ui::Graphic*> drawn;
    // Depth first, an object's own graphics before those of its children and siblings by index, so
    // a later entry lies over an earlier one. An inactive object cuts off its whole subtree, while
    // a disabled graphic drops only itself.
    const std::function<void(const engine::Transform&)> walk = [&](const engine::Transform& t) {
        if (!t.GetGameObject().ActiveSelf()) {
            return;
        }
        for (const engine::ui::Graphic* g : t.GetGameObject().GetComponents<engine::ui::Graphic>()) {
            if (g->Enabled()) {
                drawn.push_back(g);
            }
        }
        for (int i = 0; i < t.ChildCount(); ++i) {
            walk(*t.GetChild(i));
        }
    };
    for (const engine::ui::Canvas* canvas : roots) {
        walk(canvas->GetTransform());
    }
    return drawn;
}

// Checks every label on screen against `background`, the board's clear colour; returns the number
// of labels checked.
int CheckLabels(engine::World& world, const Color& background, const std::string& where) {
    const std::vector<const engine::ui::Graphic*> drawn = DrawnGraphics(world);
    int checked = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto* text = dynamic_cast<const engine::ui::Text*>(drawn[i]);
        if (!text || text->GetText().empty()) {
            continue;
        }
        // Faint on purpose: the gift screen's give-up.
        const engine::Transform* parent = text->GetTransform().Parent();
        if (parent && parent->GetGameObject().Name() == "LoseGift") {
            continue;
        }
        // The label's own alpha times that of the groups around it: 0.8 inside a group at 0.5
        // gives 0.4, which is skipped below.
        const float alpha = text->EffectiveColor().A * engine::ui::GroupsAlpha(text->GetGameObject());
        if (alpha < 0.5f) {
            continue;  // fading in or out, or hidden
        }
        // One point, the middle of the label's rectangle, stands for the whole label when deciding
        // which fills lie behind it.
        const engine::RectF area = engine::ui::RectOf(text->GetGameObject())->ScreenRect();
        const glm::vec2 centre{area.X + area.Width * 0.5f, area.Y + area.Height * 0.5f};
        Color behind = background;
        // Only graphics drawn before the label count. Blending runs from the bottom up, so an
        // opaque fill wipes out all that was gathered beneath it.
        for (std::size_t j = 0; j < i; ++j) {
            // Fills only: labels, and effects that draw scattered pieces (confetti), cover no area.
            if (!dynamic_cast<const engine::ui::Image*>(drawn[j])) {
                continue;
            }
            const engine::ui::RectTransform* rect = engine::ui::RectOf(drawn[j]->GetGameObject());
            if (rect && Contains(rect->ScreenRect(), centre)) {
                const Color c = drawn[j]->EffectiveColor();
                behind = Over(c, c.A * engine::ui::GroupsAlpha(drawn[j]->GetGameObject()), behind);
            }
        }
        // A label that carries its own backdrop has it blended last, over all the fills, because
        // it is the layer nearest the letters.
        if (const auto* backdrop = dynamic_cast<const UiStyle::BackdropText*>(text)) {
            behind = Over(backdrop->Backdrop, backdrop->Backdrop.A, behind);
        }
        // A translucent label is judged by the colour it ends up as: black at alpha 0.6 over white
        // measures as a 0.4 grey, not as black.
        const Color ink = Over(text->EffectiveColor(), alpha, behind);
        // The large-text limit needs both bold type and the size; a big label that is not bold is
        // held to the ordinary one.
        const bool large = text->Bold() && text->FontSize() >= UiStyle::LargeBoldTextSize;
        const float needed = large ? UiStyle::MinLargeTextContrast : UiStyle::MinContrast;
        EXPECT_GE(UiStyle::ContrastRatio(ink, behind), needed)
            << where << ": \"" << text->GetText() << "\" (" << text->GetGameObject().Name() << ")";
        ++checked;
    }
    return checked;
}

// Runs `check` once per theme with that theme current and the start screen's prompt fitted to it.
void ForEveryTheme(ScreensGame& game, const std::function<void(const ThemeData&)>& check) {
    ThemeManager& themes = *game.Manager().ThemeManager;
    // Kept as a copied name so the theme can be put back at the end, and the steps that follow a
    // check run in the theme they started in.
    const std::string before = themes.CurrentlySelectedTheme->name;
    for (const ThemeDataPtr& theme : themes.ThemeDatas()) {
        themes.SetTheme(theme->name);
        game.Ui().StartScreen->FitPromptToTheme();
        check(*theme);
    }
    themes.SetTheme(before);
}

void CheckEveryTheme(ScreensGame& game, const std::string& where) {
    int checked = 0;
    ForEveryTheme(game, [&](const ThemeData& theme) {
        checked = CheckLabels(game.World(), theme.BackgroundColor, where + " in " + theme.name);
    });
    // Without this, a screen that failed to open or was still faded out would pass with nothing
    // measured.
    EXPECT_GT(checked, 0) << where << ": no label was measured";
}

// Each block builds its own game from a stored level, so nothing carries over between them; inside
// a block the screens are reached in the order of play.
TEST(Contrast, EveryLabelReadsOnWhatIsBehindItInEveryTheme) {
    {
        ScreensGameOptions options = testing::Stored(2);
        options.SkipOffered = true;
        ScreensGame game(options);
        game.Step(5);
        CheckEveryTheme(game, "start screen");
        game.Ui().StartScreen->SettingManager->ShowSettingContext(true);
        game.Step(2);
        CheckEveryTheme(game, "settings panel");
        game.Ui().StartScreen->SettingManager->ShowSettingContext(false);
        testing::Tap(game.World(), testing::OpenSpace);
        game.Manager().RefreshRewardedAdButtons();
        game.Step(5);
        // Inactive objects are dropped from the drawn list, so a missing skip button would go
        // unmeasured without any failure; the assertion rules that out.
        ASSERT_TRUE(game.Ui().GameScreen->Skip->GetGameObject().ActiveInHierarchy());
        // The hint's caption is measured as offered, not faded.
        game.Ui().GameScreen->SetHintOffered(true);
        game.Step(1);
        ASSERT_TRUE(game.Ui().GameScreen->Hint->Interactable());
        CheckEveryTheme(game, "game screen");
        game.WinAndWait();
        game.StepSeconds(0.5f);
        CheckEveryTheme(game, "win screen");
    }
    {
        ScreensGame game(testing::Stored(4));
        testing::Tap(game.World(), testing::OpenSpace);
        game.WinAndWait();
        // Labels below half alpha are skipped, so the time waited decides what is measured. Tying
        // it to ProgressSeconds keeps the check after the progress step if that length changes.
        game.StepSeconds(GiftScreen::ProgressSeconds + 3.0f);
        CheckEveryTheme(game, "gift screen");
    }
    {
        ScreensGame game(testing::Stored(2));
        game.Ui().ChangeScreen(UIScreens::Skins);
        game.StepSeconds(1.0f);
        CheckEveryTheme(game, "skin screen");
    }
    {
        // Winning from 3 advances to level number 4, one at which the prompt opens by itself.
        ScreensGame game(testing::Stored(3));
        testing::Tap(game.World(), testing::OpenSpace);
        game.WinAndWait();
        RatePopup* popup = game.Ui().OpenRatePopup();
        ASSERT_NE(popup, nullptr);
        // Presses made just after the prompt appears do not rate, so the taps below depend on this
        // wait.
        testing::WaitOutPressGuard(game.World());
        CheckEveryTheme(game, "rating prompt");
        // Index 1 is the second star; rating that low leads to the comment page, whereas five
        // stars would open the store page and close the prompt.
        testing::Tap(game.World(), popup->StarButtons[1]->GetGameObject());
        testing::Tap(game.World(), popup->RateButton->GetGameObject());
        game.Step(2);
        CheckEveryTheme(game, "comment page");
    }
}

}  // namespace
}  // namespace zolvane
