/*
 * Builds small canvases on displays of different shapes and checks how ResolutionFixer changes
 * their size, position and scaler. On a tall display a main canvas gives up a strip at the top and
 * a panel grows by the same amount, while the width-or-height match is changed on the main canvas
 * alone. The first test reads the raw rect values per display; the second nests a panel in a
 * canvas and measures both on the screen.
 */
#include <gtest/gtest.h>

#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Screen.h"
#include "game/ui/ResolutionFixer.h"

namespace zolvane {
namespace {

struct Display {
    const char* Name;
    int Width;
    int Height;
    bool Tall;
    float Match;
};

// Made through a template, as in a scene, so that IsMainCanvas is set before the fixer wakes.
engine::GameObject* MakeFixed(engine::World& world, bool mainCanvas, float startMatch) {
    // The builder captures by value, so it does not depend on this function's arguments still
    // being there when it runs.
    const engine::Template& original =
        world.Templates().Register(mainCanvas ? "MainCanvas" : "Panel", [=](engine::GameObject& root) {
            auto* rect = root.AddComponent<engine::ui::RectTransform>();
            // Size and position start away from zero, so the zeros expected on displays that are
            // not tall show that the fixer writes both values.
            rect->SetSizeDelta({12.0f, 34.0f});
            rect->SetAnchoredPosition({5.0f, 6.0f});
            root.AddComponent<engine::ui::CanvasScaler>()->SetMatchWidthOrHeight(startMatch);
            root.AddComponent<ResolutionFixer>()->IsMainCanvas = mainCanvas;
        });
    return engine::Object::Instantiate(original);
}

TEST(ResolutionFixer, TallDisplaysGiveUpATopStripAndScalingFollowsTheDisplayShape) {
    const Display displays[] = {
        {"16:9 phone, ratio 1.7778", 1080, 1920, false, 0.5f},
        {"tall phone, ratio about 2.17", 1080, 2340, true, 0.5f},
        {"tablet, ratio 1.333", 1536, 2048, false, 0.33f},
        {"ratio exactly 1.5", 1280, 1920, false, 0.33f},
        {"just inside the tolerance, ratio 1.787", 1080, 1930, false, 0.5f},
    };
    // Differs from both 0.5 and 0.33, so a scaler that still holds it was surely left alone.
    constexpr float UntouchedMatch = 0.77f;
    for (const Display& d : displays) {
        SCOPED_TRACE(d.Name);
        engine::World world;
        engine::Screen::Of(world).SetSize(d.Width, d.Height);
        engine::GameObject* canvas = MakeFixed(world, true, UntouchedMatch);
        engine::GameObject* panel = MakeFixed(world, false, UntouchedMatch);

        const engine::ui::RectTransform* canvasRect = engine::ui::RectOf(*canvas);
        const engine::ui::RectTransform* panelRect = engine::ui::RectOf(*panel);
        // Canvas and panel move in opposite directions. An inset of 100 would give the canvas a
        // size delta of -100 and a position of -50, the panel +100 and +50.
        const float inset = d.Tall ? ResolutionFixer::TallInset : 0.0f;
        EXPECT_EQ(canvasRect->SizeDelta(), glm::vec2(0.0f, -inset));
        EXPECT_EQ(canvasRect->AnchoredPosition(), glm::vec2(0.0f, -inset * 0.5f));
        EXPECT_EQ(panelRect->SizeDelta(), glm::vec2(0.0f, inset));
        EXPECT_EQ(panelRect->AnchoredPosition(), glm::vec2(0.0f, inset * 0.5f));

        EXPECT_FLOAT_EQ(canvas->GetComponent<engine::ui::CanvasScaler>()->MatchWidthOrHeight(), d.Match);
        EXPECT_FLOAT_EQ(panel->GetComponent<engine::ui::CanvasScaler>()->MatchWidthOrHeight(),
                        UntouchedMatch);
    }
}

TEST(ResolutionFixer, TheShortenedMainCanvasKeepsItsBottomEdgeAndTheGrownPanelReachesTheTop) {
    engine::World world;
    engine::Screen::Of(world).SetSize(1080, 2340);
    const engine::Template& layout = world.Templates().Register("Layout", [](engine::GameObject& root) {
        root.AddComponent<engine::ui::RectTransform>();
        root.AddComponent<engine::ui::Canvas>();
        root.AddComponent<engine::ui::CanvasScaler>();
        root.AddComponent<ResolutionFixer>()->IsMainCanvas = true;
        engine::ui::RectTransform* panel = engine::ui::CreateUiObject("Panel", &root.GetTransform());
        // Stretched over the canvas, the panel would end at the canvas's lowered top edge; its own
        // fixer has to make up the strip.
        panel->Stretch();
        panel->GetGameObject().AddComponent<ResolutionFixer>();
    });
    engine::GameObject* root = engine::Object::Instantiate(layout);
    world.Step();
    const engine::ui::RectTransform* canvas = engine::ui::RectOf(*root);
    const engine::ui::RectTransform* panel =
        engine::ui::RectOf(root->GetTransform().GetChild(0)->GetGameObject());
    const engine::RectF canvasOnScreen = canvas->ScreenRect();
    const engine::RectF panelOnScreen = panel->ScreenRect();
    // TallInset is in canvas units, so it is multiplied by the scale factor to compare with
    // pixels.
    const float scale = root->GetComponent<engine::ui::Canvas>()->ScaleFactor();
    // Y grows downward here: Y + Height is the bottom edge, and 0 the top of the display.
    EXPECT_NEAR(canvasOnScreen.Y + canvasOnScreen.Height, 2340.0f, 0.5f);
    EXPECT_NEAR(canvasOnScreen.Y, ResolutionFixer::TallInset * scale, 0.5f);
    EXPECT_NEAR(panelOnScreen.Y, 0.0f, 0.5f);
    EXPECT_NEAR(panelOnScreen.Y + panelOnScreen.Height, 2340.0f, 0.5f);
}

}  // namespace
}  // namespace zolvane
