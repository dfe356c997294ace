/*
 * Checks where canvases, rect transforms and layout groups put their rectangles, against numbers
 * worked out by hand. A test builds a hierarchy in a fresh UiTestWorld, sets anchors, sizes or
 * layout options, and compares RectInCanvas (canvas units, y up from the bottom-left) or
 * ScreenRect (pixels, y down from the top). Rect transforms and a changed canvas match are read
 * back straight away, while layout groups and a new screen size are read after a World.Step. On
 * the 1080x1920 screen used by the anchor, grid and linear tests the scale is 1, so canvas units
 * and pixels have the same size there.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestWorld.h"

namespace engine::ui {
namespace {

using test::UiTestWorld;

// Compares the four numbers separately with non-fatal checks, so one wrong rectangle reports each
// side that is off. The default tolerance leaves room for expected values rounded to three
// decimals. Failures point into this helper, so loops need a SCOPED_TRACE to tell which case
// failed.
void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 size, float tolerance = 0.01f) {
    EXPECT_NEAR(r.Min.x, min.x, tolerance);
    EXPECT_NEAR(r.Min.y, min.y, tolerance);
    EXPECT_NEAR(r.Size.x, size.x, tolerance);
    EXPECT_NEAR(r.Size.y, size.y, tolerance);
}

// Scale is (Width / 1080)^(1 - Match) * (Height / 1920)^Match. For 1080x2340 at 0.5 that is sqrt(1
// * 1.21875) = 1.10397, and CanvasSize is the screen divided by it: 1080 / 1.10397 = 978.287. At
// Match 0 only the width counts, so the canvas stays 1080 wide.
struct ScaleCase {
    int Width;
    int Height;
    float Match;
    float Scale;
    glm::vec2 CanvasSize;
};

// Phones match half way between width and height, tablets a third; a panel that gives up 75
// reference units at the top (a display taller than 16:9) keeps its bottom edge.
TEST(CanvasScalingTest, ScaleFactorCanvasSizeAndInsetPanelPerScreen) {
    const ScaleCase cases[] = {
        {1080, 1920, 0.5f, 1.0f, {1080.0f, 1920.0f}},
        {1080, 2340, 0.5f, 1.10397f, {978.287f, 2119.623f}},
        {1536, 2048, 0.33f, 1.29341f, {1187.554f, 1583.406f}},
        {1536, 2048, 0.5f, 1.23168f, {1247.077f, 1662.769f}},
        {1080, 2340, 0.0f, 1.0f, {1080.0f, 2340.0f}},
        {540, 960, 0.5f, 0.5f, {1080.0f, 1920.0f}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " match " << c.Match);
        UiTestWorld ui(c.Width, c.Height);
        Canvas* canvas = ui.MakeCanvas("Canvas", 0, c.Match);
        EXPECT_NEAR(canvas->ScaleFactor(), c.Scale, 1e-4f);
        ExpectRect(canvas->GetRectTransform().RectInCanvas(), {0.0f, 0.0f}, c.CanvasSize, 0.01f);
        // The canvas transform carries the scale factor itself, which turns canvas units into
        // pixels for everything below it.
        EXPECT_NEAR(canvas->GetTransform().LossyScale().x, c.Scale, 1e-4f);

        RectTransform* panel = CreateUiObject("Panel", &canvas->GetTransform());
        panel->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        // With stretched anchors the size delta is added to the parent's size, so -75 shortens the
        // panel. Around a centred pivot that takes 37.5 from the top and 37.5 from the bottom;
        // moving it down by 37.5 puts the whole gap at the top.
        panel->SetSizeDelta({0.0f, -75.0f});
        panel->SetAnchoredPosition({0.0f, -37.5f});
        ExpectRect(panel->RectInCanvas(), {0.0f, 0.0f}, {c.CanvasSize.x, c.CanvasSize.y - 75.0f}, 0.01f);
        const RectF onScreen = panel->ScreenRect();
        EXPECT_NEAR(onScreen.X, 0.0f, 0.01f);
        // The gap is 75 canvas units, so in pixels it grows with the scale: about 82.8 on the
        // 1080x2340 screen at 0.5. Y plus height must still reach the bottom of the screen.
        EXPECT_NEAR(onScreen.Y, 75.0f * c.Scale, 0.01f);
        EXPECT_NEAR(onScreen.Width, static_cast<float>(c.Width), 0.01f);
        EXPECT_NEAR(onScreen.Y + onScreen.Height, static_cast<float>(c.Height), 0.01f);
    }
}

TEST(CanvasScalingTest, ChangingTheMatchOrTheScreenRelaysOutEveryElement) {
    UiTestWorld ui(1080, 2340);
    Canvas* canvas = ui.MakeCanvas("Canvas", 0, 0.0f);
    RectTransform* panel = CreateUiObject("Panel", &canvas->GetTransform());
    panel->Stretch();
    // At match 0 and a width of 1080 the scale is 1, so the canvas equals the screen in pixels.
    // This is the baseline the later changes are measured against.
    ExpectRect(panel->RectInCanvas(), {0, 0}, {1080.0f, 2340.0f});

    canvas->GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
    // Read without a Step: changing the match has to reach the stretched child immediately.
    ExpectRect(panel->RectInCanvas(), {0, 0}, {978.287f, 2119.623f});

    Screen::Of(ui.World).SetSize(1536, 2048);
    ui.World.Step();
    // The match of 0.5 set above still applies to the new screen: sqrt(1.42222 * 1.06667) =
    // 1.23168.
    EXPECT_NEAR(canvas->ScaleFactor(), 1.23168f, 1e-4f);
    const RectF onScreen = panel->ScreenRect();
    EXPECT_NEAR(onScreen.Width, 1536.0f, 0.01f);
    EXPECT_NEAR(onScreen.Height, 2048.0f, 0.01f);
}

// Taller than 16:9: the main canvas gives up 75 units at the top and a full-screen panel under it
// takes them back, so it still reaches the top of the display.
TEST(CanvasScalingTest, RootCanvasKeepsAnInsetFromTheScreen) {
    UiTestWorld ui(1080, 2340);
    Canvas* canvas = ui.MakeCanvas();
    RectTransform& root = canvas->GetRectTransform();
    // A root canvas starts stretched over the screen, so its size delta is zero and an inset can
    // be written as a plain offset from full size.
    EXPECT_EQ(root.SizeDelta(), glm::vec2(0.0f));
    root.SetSizeDelta({0.0f, -75.0f});
    root.SetAnchoredPosition({0.0f, -37.5f});
    RectTransform* content = CreateUiObject("Content", &root);
    content->Stretch();
    RectTransform* backdrop = CreateUiObject("Backdrop", &root);
    backdrop->Stretch();
    // The backdrop undoes the root's inset with the opposite numbers: 75 taller than its parent
    // and moved up by 37.5, so its bottom stays put and its top returns to the edge of the
    // display.
    backdrop->SetSizeDelta({0.0f, 75.0f});
    backdrop->SetAnchoredPosition({0.0f, 37.5f});
    // The canvas must not reset its own rectangle to full screen when the world steps; the checks
    // below would lose the inset if it did.
    ui.World.Step();

    const float top = 75.0f * 1.10397f;
    const RectF contentOnScreen = content->ScreenRect();
    EXPECT_NEAR(contentOnScreen.Y, top, 0.01f);
    EXPECT_NEAR(contentOnScreen.Y + contentOnScreen.Height, 2340.0f, 0.01f);
    EXPECT_NEAR(content->RectInCanvas().Size.y, 2119.623f - 75.0f, 0.01f);
    const RectF backdropOnScreen = backdrop->ScreenRect();
    EXPECT_NEAR(backdropOnScreen.Y, 0.0f, 0.01f);
    EXPECT_NEAR(backdropOnScreen.Height, 2340.0f, 0.01f);
    // A canvas added to an element that was never stretched starts full screen.
    RectTransform* other = CreateUiObject("Popup", nullptr, {300, 300});
    other->GetGameObject().AddComponent<Canvas>();
    EXPECT_NEAR(other->ScreenRect().Height, 2340.0f, 0.01f);
}

// The size is the anchor span times the parent's size plus SizeDelta. Position moves the pivot
// away from the matching point between the anchors. For "top edge stretched" the width is 1000 -
// 100 = 900, the pivot's y is 1360 - 10 = 1350, and the lower edge is 1350 - 120 = 1230.
struct AnchorCase {
    const char* Name;
    glm::vec2 AnchorMin;
    glm::vec2 AnchorMax;
    glm::vec2 Pivot;
    glm::vec2 SizeDelta;
    glm::vec2 Position;
    glm::vec2 ExpectedMin;  // canvas units, parent is 1000x800 centred on the 1080x1920 canvas
    glm::vec2 ExpectedSize;
};

TEST(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    // The parent spans (40, 560) to (1040, 1360).
    const AnchorCase cases[] = {
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -60}, {-10, -10}, {50, 580}, {960, 740}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {5, 5}, {45, 565}, {100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-5, -5}, {935, 1305}, {100, 50}},
        {"centre, top-left pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {200, 100},
         {0, 0},
         {540, 860},
         {200, 100}},
        {"top edge stretched", {0, 1}, {1, 1}, {0.5f, 1}, {-100, 120}, {0, -10}, {90, 1230}, {900, 120}},
        {"right half", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {540, 560}, {500, 800}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        RectTransform* parent = CreateUiObject("Parent", &canvas->GetTransform(), {1000, 800});
        RectTransform* child = CreateUiObject("Child", parent);
        child->SetAnchors(c.AnchorMin, c.AnchorMax);
        child->SetPivot(c.Pivot);
        child->SetSizeDelta(c.SizeDelta);
        child->SetAnchoredPosition(c.Position);
        ExpectRect(child->RectInCanvas(), c.ExpectedMin, c.ExpectedSize);
        // Screen pixels run y down from the top.
        const RectF screen = child->ScreenRect();
        // Flips the axis: the screen's y is measured to the rectangle's top edge. The stretch case
        // gives 1920 - (580 + 740) = 600. The scale is 1, so x carries over unchanged.
        EXPECT_NEAR(screen.Y, 1920.0f - (c.ExpectedMin.y + c.ExpectedSize.y), 0.01f);
        EXPECT_NEAR(screen.X, c.ExpectedMin.x, 0.01f);
    }
}

TEST(RectTransformTest, StretchedChildFollowsItsParentAndOffsetsRoundTrip) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* parent = CreateUiObject("Parent", &canvas->GetTransform(), {1000, 800});
    RectTransform* child = CreateUiObject("Child", parent);
    child->SetAnchors({0, 0}, {1, 1});
    // A pivot away from the centre makes the test sensitive to it: the offsets describe edges, so
    // they must come out the same wherever the pivot is.
    child->SetPivot({0.2f, 0.7f});
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    // Setting the upper offset changes both size and position underneath, so the lower one is read
    // back too, to show that it was not disturbed.
    EXPECT_NEAR(child->OffsetMin().x, 10.0f, 1e-4f);
    EXPECT_NEAR(child->OffsetMin().y, 20.0f, 1e-4f);
    EXPECT_NEAR(child->OffsetMax().x, -30.0f, 1e-4f);
    EXPECT_NEAR(child->OffsetMax().y, -40.0f, 1e-4f);
    // The parent spans (40, 560) to (1040, 1360). Insets of 10 and 20 at the lower left and 30 and
    // 40 at the upper right leave (50, 580) to (1010, 1320).
    ExpectRect(child->RectInCanvas(), {50, 580}, {960, 740});

    // The parent grows to the right only (pivot at its left edge): the child keeps its insets.
    parent->SetPivot({0.0f, 0.5f});
    // With the pivot on the left edge, -500 from the canvas centre puts that edge at 540 - 500 =
    // 40, where it was before. The 40 extra units then go to the right, and the child widens from
    // 960 to 1000.
    parent->SetAnchoredPosition({-500.0f, 0.0f});
    parent->SetSizeDelta({1040, 800});
    ExpectRect(child->RectInCanvas(), {50, 580}, {1000, 740});
}

// Tweens and reparenting move the transform itself; the rectangle values follow.
TEST(RectTransformTest, DirectMovesAndReparentingAreReadBack) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* left = CreateUiObject("Left", &canvas->GetTransform(), {400, 400});
    left->SetAnchoredPosition({-300, 0});
    RectTransform* right = CreateUiObject("Right", &canvas->GetTransform(), {400, 400});
    right->SetAnchoredPosition({300, 0});
    RectTransform* item = CreateUiObject("Item", left, {50, 50});
    // Anchored to the parent's lower-left corner, so the anchored position is simply the distance
    // from (40, 760), the corner of the left panel.
    item->SetAnchors({0, 0}, {0, 0});
    item->SetAnchoredPosition({25, 25});

    // Screen world units are pixels with y up: the item's pivot sits at (40 + 25, 760 + 25).
    EXPECT_NEAR(item->Position().x, 65.0f, 1e-3f);
    EXPECT_NEAR(item->Position().y, 785.0f, 1e-3f);

    item->SetPosition({100.0f, 800.0f, 0.0f});
    // Writing the world position has to update the anchored one: 100 - 40 = 60 and 800 - 760 = 40.
    EXPECT_NEAR(item->AnchoredPosition().x, 60.0f, 1e-3f);
    EXPECT_NEAR(item->AnchoredPosition().y, 40.0f, 1e-3f);

    // Keeping its place on screen under the other parent.
    item->SetParent(right, true);
    EXPECT_NEAR(item->Position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(item->AnchoredPosition().x, 100.0f - 640.0f, 1e-3f);
    EXPECT_NEAR(item->AnchoredPosition().y, 40.0f, 1e-3f);

    // A layout pass keeps the anchored position; a parent that moves takes the item along.
    ui.World.Step();
    // The right panel's lower-left corner moves from 640 to 540, and with the anchored x still at
    // -540 the item ends at world x = 0.
    right->SetAnchoredPosition({200, 0});
    ui.World.Step();
    EXPECT_NEAR(item->AnchoredPosition().x, -540.0f, 1e-3f);
    EXPECT_NEAR(item->Position().x, 0.0f, 1e-3f);
}

// Grid is columns by rows. Count has no part in the flexible case, where the width decides. FirstX
// includes the left padding of 10: three columns take 3 * 200 + 2 * 20 = 640 of the 690 left over,
// so centring gives 10 + 25 = 35.
struct GridCase {
    const char* Name;
    GridConstraint Constraint;
    int Count;
    TextAnchor Alignment;
    int Children;
    glm::ivec2 Grid;
    float FirstX;  // left edge of column 0, from the group's left edge
};

TEST(GridLayoutTest, CellsFillRowsFromTheTopLeftWithSpacingPaddingAndAlignment) {
    const GridCase cases[] = {
        {"three columns", GridConstraint::FixedColumnCount, 3, TextAnchor::UpperLeft, 5, {3, 2}, 10.0f},
        {"centred block", GridConstraint::FixedColumnCount, 3, TextAnchor::UpperCenter, 5, {3, 2}, 35.0f},
        {"flexible fits three", GridConstraint::Flexible, 0, TextAnchor::UpperLeft, 7, {3, 3}, 10.0f},
        {"two rows", GridConstraint::FixedRowCount, 2, TextAnchor::UpperLeft, 5, {3, 2}, 10.0f},
        {"fewer than a row", GridConstraint::FixedColumnCount, 3, TextAnchor::UpperCenter, 2, {2, 1}, 145.0f},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        // Spans (190, 710) to (890, 1210).
        RectTransform* group = CreateUiObject("Grid", &canvas->GetTransform(), {700, 500});
        auto* grid = group->GetGameObject().AddComponent<GridLayoutGroup>();
        // The checks rely on the first value as the left padding and the third as the top padding.
        grid->SetPadding({10, 0, 20, 0});
        grid->SetCellSize({200, 100});
        grid->SetSpacing({20, 10});
        // Flexible takes as many columns as fit: three need 640 of 690 and a fourth would need
        // 860. A fixed count of two rows for five children gives three columns, rounding up.
        grid->SetConstraint(c.Constraint);
        grid->SetConstraintCount(c.Count);
        grid->SetChildAlignment(c.Alignment);
        std::vector<RectTransform*> cells;
        for (int i = 0; i < c.Children; ++i) {
            cells.push_back(CreateUiObject("Cell", group));
        }
        // An inactive child takes no cell.
        CreateUiObject("Hidden", group)->GetGameObject().SetActive(false);
        // The hidden child was added last; moving the final cell behind it puts the hidden one in
        // the middle of the order. If it took a cell, the final one would land one place too far.
        cells.back()->SetAsLastSibling();
        ui.World.Step();

        EXPECT_EQ(grid->GridSize(c.Children), c.Grid);
        for (int i = 0; i < c.Children; ++i) {
            SCOPED_TRACE(i);
            // Cells run along a row first, also when the number of rows is what was fixed. The
            // steps between cells are size plus spacing: 200 + 20 across and 100 + 10 down.
            const int column = i % c.Grid.x;
            const int row = i / c.Grid.x;
            // The group's top edge is at 1210 and the top padding is 20, so row 0 starts at 1190
            // and row 1 at 1080. The cell's lower edge, which RectInCanvas reports, is 100 below
            // that.
            const float top = 1210.0f - 20.0f - static_cast<float>(row) * 110.0f;
            ExpectRect(cells[i]->RectInCanvas(),
                       {190.0f + c.FirstX + static_cast<float>(column) * 220.0f, top - 100.0f}, {200, 100});
        }
    }
}

// FirstMin is the lower-left corner of the first child and Step the way to the next. In the
// centred row, five stars and four gaps take 580 of 700, so the first starts at 190 + 60 = 250. In
// the bottom-aligned column they take 480, so the first sits at 660 + 480 - 80 = 1060 and the last
// at 660.
struct LinearCase {
    const char* Name;
    bool Vertical;
    TextAnchor Alignment;
    bool ControlCross;
    glm::vec2 FirstMin;  // canvas units
    glm::vec2 Step;
    glm::vec2 CellSize;
};

// Five 100x80 stars, 20 apart, in a 700x300 group spanning (190, 810) to (890, 1110); the column
// group is 600 tall, spanning (190, 660) to (890, 1260).
TEST(LinearLayoutTest, ChildrenLineUpWithSpacingAndAlignment) {
    const LinearCase cases[] = {
        {"row, centred", false, TextAnchor::MiddleCenter, false, {250, 920}, {120, 0}, {100, 80}},
        {"row from the top-left", false, TextAnchor::UpperLeft, false, {190, 1030}, {120, 0}, {100, 80}},
        {"row filling the height", false, TextAnchor::UpperRight, true, {310, 810}, {120, 0}, {100, 300}},
        {"column, bottom-centred", true, TextAnchor::LowerCenter, false, {490, 1060}, {0, -100}, {100, 80}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        RectTransform* group = CreateUiObject("Stars", &canvas->GetTransform(), {700, 300});
        // The row and column groups share this base class, so the settings and checks below are
        // written once for both.
        LinearLayoutGroup* layout = nullptr;
        if (c.Vertical) {
            layout = group->GetGameObject().AddComponent<VerticalLayoutGroup>();
            group->SetSizeDelta({700, 600});
        } else {
            layout = group->GetGameObject().AddComponent<HorizontalLayoutGroup>();
        }
        layout->SetSpacing(20.0f);
        layout->SetChildAlignment(c.Alignment);
        // When on, the group sets the child's size across its direction: the star's height of 80
        // is replaced by the full 300, while its width stays 100.
        layout->SetControlChildCrossSize(c.ControlCross);
        std::vector<RectTransform*> stars;
        for (int i = 0; i < 5; ++i) {
            stars.push_back(CreateUiObject("Star", group, {100, 80}));
        }
        // The children are created at the group's default position; the layout groups place them
        // during the Step.
        ui.World.Step();
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const glm::vec2 min = c.FirstMin + c.Step * static_cast<float>(i);
            ExpectRect(stars[i]->RectInCanvas(), min, c.CellSize);
        }
    }
}

}  // namespace
}  // namespace engine::ui
