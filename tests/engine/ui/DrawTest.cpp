/*
 * Checks what a user interface canvas puts on the screen by building small scenes, stepping the
 * world and reading back the draw items of the last frame. Most tests go through Frame, which runs
 * one step and gathers the triangle batches, texts and clips of the passes that draw to the
 * screen; VertexTints, Area and Bounds then reduce the batches to values that can be compared.
 * Settings and scripted touches have to be in place before Frame is called, because the step
 * inside it turns them into drawing. Expected positions are pixels with y growing downwards,
 * worked out from a 1080x1920 reference screen.
 */
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/SpriteShapes.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameRenderer.h"
#include "tests/engine/ui/UiTestWorld.h"

namespace engine::ui {
namespace {

using test::UiTestWorld;

// What one frame drew on the screen, flattened.
struct Drawn {
    // These point at items inside the renderer's last frame instead of copying them, so read them
    // before the world steps again.
    std::vector<const TriangleBatch*> Batches;
    std::vector<const TextItem*> Texts;
    // Runs parallel to Batches: entry i is the clip of batch i, and is empty when that item has no
    // clip.
    std::vector<std::optional<ClipRect>> BatchClips;
};

// Steps the world exactly once, so each call also advances input, tweens and anything else that
// runs per frame. Items keep the order of the passes and of the items within each pass, which is
// what the ordering tests rely on.
Drawn Frame(UiTestWorld& ui) {
    ui.World.Step();
    Drawn out;
    for (const RenderPass& pass : FrameRenderer::Of(ui.World).LastFrame().Passes()) {
        // A pass with a target draws into that target and not onto the screen, so its items would
        // spoil the counts.
        if (pass.Target()) {
            continue;
        }
        for (const DrawItem& item : pass.Items()) {
            if (const auto* batch = std::get_if<TriangleBatch>(&item.Content)) {
                out.Batches.push_back(batch);
                out.BatchClips.push_back(item.Clip);
            } else if (const auto* text = std::get_if<TextItem>(&item.Content)) {
                out.Texts.push_back(text);
            }
        }
    }
    return out;
}

// Flattens the tints of all batches in draw order, so the tests need not care how images are
// grouped into batches. A plain image adds four vertices, so the n-th image, counted from 0,
// starts at index 4n. The tints are copies and stay valid after later frames.
std::vector<Rgba8> VertexTints(const Drawn& drawn) {
    std::vector<Rgba8> tints;
    for (const TriangleBatch* batch : drawn.Batches) {
        for (const Vertex& v : batch->Vertices) {
            tints.push_back(v.Tint);
        }
    }
    return tints;
}

// Adds up half the absolute cross product of each index triple, so the winding of a triangle does
// not matter, while overlapping triangles would count twice. Corners (0,0), (400,0) and (0,400)
// give 80000. The loop condition leaves out an incomplete last triple and copes with an empty
// list.
float Area(const TriangleBatch& batch) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < batch.Indices.size(); i += 3) {
        const glm::vec2 a = batch.Vertices[batch.Indices[i]].Position;
        const glm::vec2 b = batch.Vertices[batch.Indices[i + 1]].Position;
        const glm::vec2 c = batch.Vertices[batch.Indices[i + 2]].Position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Returns the box as left, top, right, bottom in x, y, z, w, not as a position and size. A batch
// without vertices gives back the inverted starting values, which match no real rectangle.
glm::vec4 Bounds(const TriangleBatch& batch) {
    glm::vec4 b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vertex& v : batch.Vertices) {
        b = {std::min(b.x, v.Position.x), std::min(b.y, v.Position.y), std::max(b.z, v.Position.x),
             std::max(b.w, v.Position.y)};
    }
    return b;
}

TEST(CanvasDrawTest, OverlappingCanvasesDrawBySortingOrderAndElementsInHierarchyOrder) {
    UiTestWorld ui;
    Canvas* top = ui.MakeCanvas("Top", 3);
    Canvas* bottom = ui.MakeCanvas("Bottom", -2);
    UiTestWorld::MakeImage(top->GetTransform(), "Green", {500, 500})->SetColor({0, 1, 0, 1});
    UiTestWorld::MakeImage(bottom->GetTransform(), "Red", {500, 500})->SetColor({1, 0, 0, 1});
    UiTestWorld::MakeImage(bottom->GetTransform(), "Blue", {100, 100})->SetColor({0, 0, 1, 1});

    std::vector<Rgba8> tints = VertexTints(Frame(ui));
    // Three images of four vertices each. The assertion stops the test here, since the checks
    // below index up to 8.
    ASSERT_EQ(tints.size(), 12u);
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 green{0, 255, 0, 255};
    const Rgba8 blue{0, 0, 255, 255};
    EXPECT_EQ(tints[0], red);
    EXPECT_EQ(tints[4], blue);
    EXPECT_EQ(tints[8], green);

    // Lifts the lower canvas from -2 to 4, above the other one's 3. Its red and blue images move
    // together and keep their own order.
    bottom->SetSortingOrder(4);
    tints = VertexTints(Frame(ui));
    ASSERT_EQ(tints.size(), 12u);
    EXPECT_EQ(tints[0], green);
    EXPECT_EQ(tints[4], red);
    EXPECT_EQ(tints[8], blue);

    // A disabled canvas draws nothing; an inactive element and a clear one neither.
    top->SetEnabled(false);
    // Child 1 is the blue image, as red was created first.
    bottom->GetTransform().GetChild(1)->GetGameObject().SetActive(false);
    UiTestWorld::MakeImage(bottom->GetTransform(), "Clear", {100, 100})->SetColor(engine::Color::Clear());
    // Just the four red vertices are left: green went with its canvas, blue is inactive and the
    // new image is fully transparent.
    EXPECT_EQ(VertexTints(Frame(ui)), (std::vector<Rgba8>(4, red)));
}

struct AlphaCase {
    const char* Name;
    float Outer;
    float Inner;
    bool InnerIgnoresParents;
    // The expected opacity as drawn, in 8 bits. Two halves give 0.25 * 255 = 63.75, drawn as 64; a
    // lone half gives 127.5, drawn as 128. That is why the unrounded group value below is compared
    // with a tolerance of 0.5.
    std::uint8_t Alpha;
    bool OuterEnabled = true;
};

TEST(CanvasDrawTest, GroupOpacityMultipliesDownTheHierarchy) {
    const AlphaCase cases[] = {
        {"both opaque", 1.0f, 1.0f, false, 255},
        {"halves multiply", 0.5f, 0.5f, false, 64},
        {"inner group starts afresh", 0.2f, 0.5f, true, 128},
        {"outer fades everything", 0.0f, 1.0f, false, 0},
        {"a disabled group counts for nothing", 0.2f, 0.5f, false, 128, false},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        RectTransform* outer = CreateUiObject("Outer", &canvas->GetTransform(), {800, 800});
        auto* outerGroup = outer->GetGameObject().AddComponent<CanvasGroup>();
        outerGroup->SetAlpha(c.Outer);
        // With the outer group disabled its 0.2 drops out and the inner 0.5 alone gives 128; were
        // it counted, 0.2 * 0.5 would give about 26.
        outerGroup->SetEnabled(c.OuterEnabled);
        RectTransform* inner = CreateUiObject("Inner", outer, {600, 600});
        auto* group = inner->GetGameObject().AddComponent<CanvasGroup>();
        group->SetAlpha(c.Inner);
        group->SetIgnoreParentGroups(c.InnerIgnoresParents);
        Image* image = UiTestWorld::MakeImage(*inner, "Image", {300, 300});
        image->SetColor({1, 1, 1, 1});
        // What the groups give the image, as a probe or a test reads it, is what is drawn.
        EXPECT_NEAR(GroupsAlpha(image->GetGameObject()) * 255.0f, c.Alpha, 0.5f);
        const std::vector<Rgba8> tints = VertexTints(Frame(ui));
        // A fully faded image adds no vertices at all, so there is no tint to look at.
        if (c.Alpha == 0) {
            EXPECT_TRUE(tints.empty());
        } else {
            ASSERT_EQ(tints.size(), 4u);
            EXPECT_EQ(tints[0].A, c.Alpha);
        }
    }
}

struct FillCase {
    const char* Name;
    FillMethod Method;
    FillOrigin Origin;
    float Amount;
    // The part of the full rectangle's area that should be covered.
    float AreaShare;
};

// A 400x400 image in the middle of a 1080x1920 screen: pixels (340, 760) to (740, 1160).
TEST(CanvasDrawTest, FilledImagesCoverTheirShareOfTheRectangle) {
    // The radial rows use multiples of an eighth on purpose: on a square, the share of the turn
    // and the share of the area agree there. An eighth from the top is the triangle between the
    // centre, the middle of the top edge and a corner, 200 * 200 / 2 = 20000 pixels, which is
    // 0.125 of 160000. Between those angles the two shares differ, so another amount would need
    // its own expected area.
    const FillCase cases[] = {
        {"horizontal quarter", FillMethod::Horizontal, FillOrigin::Left, 0.25f, 0.25f},
        {"vertical from the top", FillMethod::Vertical, FillOrigin::Top, 0.6f, 0.6f},
        {"radial eighth", FillMethod::Radial360, FillOrigin::Top, 0.125f, 0.125f},
        {"radial quarter", FillMethod::Radial360, FillOrigin::Bottom, 0.25f, 0.25f},
        {"radial half", FillMethod::Radial360, FillOrigin::Right, 0.5f, 0.5f},
        {"radial three quarters", FillMethod::Radial360, FillOrigin::Left, 0.75f, 0.75f},
        {"radial full", FillMethod::Radial360, FillOrigin::Top, 1.0f, 1.0f},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UiTestWorld ui;
        Canvas* canvas = ui.MakeCanvas();
        Image* image = UiTestWorld::MakeImage(canvas->GetTransform(), "Fill", {400, 400});
        image->SetType(ImageType::Filled);
        image->SetFillMethod(c.Method);
        image->SetFillOrigin(c.Origin);
        image->SetFillAmount(c.Amount);
        const Drawn drawn = Frame(ui);
        ASSERT_EQ(drawn.Batches.size(), 1u);
        EXPECT_NEAR(Area(*drawn.Batches[0]), c.AreaShare * 160000.0f, 1.0f);
    }

    // The second half looks at where the fill lies, which the areas above cannot tell. Method and
    // origin stay at their defaults, and the bounds show these to be horizontal from the left: a
    // quarter of 400 pixels reaches from 340 to 440.
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    Image* image = UiTestWorld::MakeImage(canvas->GetTransform(), "Bar", {400, 400});
    image->SetSprite(MakeSprite(MakeTexture(engine::Image(64, 64, {255, 255, 255, 255}))));
    image->SetType(ImageType::Filled);
    image->SetFillAmount(0.25f);
    Drawn drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    // Grows from the left edge and shows the left quarter of the picture.
    EXPECT_EQ(Bounds(*drawn.Batches[0]), glm::vec4(340.0f, 760.0f, 440.0f, 1160.0f));
    // The picture must be cut and not squeezed: a quarter of the width has to end at a quarter of
    // the texture.
    float maxU = 0.0f;
    for (const Vertex& v : drawn.Batches[0]->Vertices) {
        maxU = std::max(maxU, v.Uv.x);
    }
    EXPECT_FLOAT_EQ(maxU, 0.25f);
    // Clockwise from the top: the first edge of the pie points straight up from the centre.
    image->SetFillMethod(FillMethod::Radial360);
    // The amount is still 0.25, so the pie starts with the centre, then the middle of the top
    // edge, and ends a quarter turn later at the middle of the right edge, (740, 960).
    image->SetFillOrigin(FillOrigin::Top);
    drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    EXPECT_EQ(drawn.Batches[0]->Vertices[0].Position, glm::vec2(540.0f, 960.0f));
    EXPECT_EQ(drawn.Batches[0]->Vertices[1].Position, glm::vec2(540.0f, 760.0f));
    EXPECT_NEAR(drawn.Batches[0]->Vertices.back().Position.x, 740.0f, 1e-3f);
    EXPECT_NEAR(drawn.Batches[0]->Vertices.back().Position.y, 960.0f, 1e-3f);
}

TEST(CanvasDrawTest, SlicedSpriteKeepsItsBordersAtTheCanvasScale) {
    // Half the reference screen: canvas units are half a pixel.
    UiTestWorld ui(540, 960);
    // At half scale the 300x120 image covers 150x60 pixels around (270, 480), so it spans x 195 to
    // 345 and y 450 to 510.
    Canvas* canvas = ui.MakeCanvas();
    Image* image = UiTestWorld::MakeImage(canvas->GetTransform(), "Rounded", {300, 120});
    image->SetSprite(MakeSprite(MakeTexture(MakeRoundedRectImage(64, 64, 16.0f)), 100.0f, {0.5f, 0.5f},
                                {16.0f, 16.0f, 16.0f, 16.0f}));
    image->SetType(ImageType::Sliced);
    const Drawn drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    const TriangleBatch& batch = *drawn.Batches[0];
    // A grid of 4 by 4 shared vertices makes nine patches, each of two triangles: 9 * 6 = 54
    // indices.
    ASSERT_EQ(batch.Vertices.size(), 16u);
    EXPECT_EQ(batch.Indices.size(), 54u);
    // Columns at the left edge, 8 px in (16 units), 8 px from the right, the right edge.
    const float xs[4] = {195.0f, 203.0f, 337.0f, 345.0f};
    // The border takes 16 of the texture's 64 pixels, hence 0.25 and 0.75. These stay fixed
    // whatever size the image is drawn at, which keeps the corners from stretching.
    const float us[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(batch.Vertices[i].Position.x, xs[i], 1e-3f);
        EXPECT_NEAR(batch.Vertices[i].Uv.x, us[i], 1e-6f);
    }
    // Rows run up from the bottom edge (screen y 510) to the top edge (450).
    EXPECT_NEAR(batch.Vertices[0].Position.y, 510.0f, 1e-3f);
    EXPECT_NEAR(batch.Vertices[4].Position.y, 502.0f, 1e-3f);
    EXPECT_NEAR(batch.Vertices[12].Position.y, 450.0f, 1e-3f);
    // The top row of vertices, last in the grid, takes the top of the texture, where v is 0.
    EXPECT_NEAR(batch.Vertices[12].Uv.y, 0.0f, 1e-6f);
}

struct TextCase {
    int Width;
    int Height;
    TextAnchor Alignment;
    // The point of the label's rectangle that the alignment picks, not the corner of the drawn
    // letters.
    glm::vec2 Position;
    float PixelSize;
    float WrapWidth;
    TextAlign Horizontal;
    TextAlign Vertical;
};

// A 600x200 label at the centre; its font size of 48 units is 48 px on the reference screen.
TEST(CanvasDrawTest, TextIsAnchoredByAlignmentAndScalesWithTheCanvas) {
    // On the reference screen the label spans (240, 860) to (840, 1060), so the upper left case
    // sits at the first corner and the lower right case at the second. At 540x960 everything
    // halves: the label spans (120, 430) to (420, 530), the font is 24 pixels and the wrap width
    // 300.
    const TextCase cases[] = {
        {1080, 1920, TextAnchor::MiddleCenter, {540, 960}, 48, 600, TextAlign::Center, TextAlign::Center},
        {1080, 1920, TextAnchor::UpperLeft, {240, 860}, 48, 600, TextAlign::Start, TextAlign::Start},
        {1080, 1920, TextAnchor::LowerRight, {840, 1060}, 48, 600, TextAlign::End, TextAlign::End},
        {540, 960, TextAnchor::MiddleCenter, {270, 480}, 24, 300, TextAlign::Center, TextAlign::Center},
        {540, 960, TextAnchor::UpperRight, {420, 430}, 24, 300, TextAlign::End, TextAlign::Start},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Width << "x" << c.Height << " " << static_cast<int>(c.Alignment));
        UiTestWorld ui(c.Width, c.Height);
        Canvas* canvas = ui.MakeCanvas();
        RectTransform* rect = CreateUiObject("Label", &canvas->GetTransform(), {600, 200});
        auto* text = rect->GetGameObject().AddComponent<Text>();
        text->SetText("Level 12");
        text->SetFontSize(48.0f);
        text->SetAlignment(c.Alignment);
        const Drawn drawn = Frame(ui);
        ASSERT_EQ(drawn.Texts.size(), 1u);
        const TextItem& item = *drawn.Texts[0];
        EXPECT_EQ(item.Text, "Level 12");
        EXPECT_NEAR(item.Position.x, c.Position.x, 1e-3f);
        EXPECT_NEAR(item.Position.y, c.Position.y, 1e-3f);
        EXPECT_NEAR(item.PixelSize, c.PixelSize, 1e-3f);
        EXPECT_NEAR(item.WrapWidth, c.WrapWidth, 1e-3f);
        EXPECT_EQ(item.HorizontalAlign, c.Horizontal);
        EXPECT_EQ(item.VerticalAlign, c.Vertical);
        // No colour was set, so this pins the default of opaque black.
        EXPECT_EQ(item.Tint.ToRgba8(), (Rgba8{0, 0, 0, 255}));
    }
}

TEST(CanvasDrawTest, HeldButtonDrawsSmallerAndMaskedContentIsClipped) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* view = CreateUiObject("View", &canvas->GetTransform(), {600, 600});
    view->GetGameObject().AddComponent<RectMask2D>();
    Image* image = UiTestWorld::MakeImage(*view, "Button", {400, 200});
    image->GetGameObject().AddComponent<Button>();

    Drawn drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    EXPECT_EQ(Bounds(*drawn.Batches[0]), glm::vec4(340.0f, 860.0f, 740.0f, 1060.0f));
    ASSERT_TRUE(drawn.BatchClips[0].has_value());
    // The clip is x, y, width and height, unlike Bounds: the 600x600 view starts at (240, 660).
    EXPECT_EQ(*drawn.BatchClips[0], (ClipRect{240, 660, 600, 600}));

    // The press is scripted first and takes effect in the step that Frame runs.
    ui.Touch().ScriptPress(0, {540.0f, 960.0f});
    drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    // Held, the 400x200 button shrinks to 0.95 about its centre, so 380x190 pixels remain: 10 come
    // off at the left and right, 5 at the top and bottom.
    EXPECT_EQ(Bounds(*drawn.Batches[0]), glm::vec4(350.0f, 865.0f, 730.0f, 1055.0f));
    // The transform itself is untouched, so tweens on it are not disturbed.
    EXPECT_EQ(image->GetTransform().LocalScale(), glm::vec3(1.0f));
    ui.Touch().ScriptRelease(0);
    drawn = Frame(ui);
    EXPECT_EQ(Bounds(*drawn.Batches[0]), glm::vec4(340.0f, 860.0f, 740.0f, 1060.0f));
}

TEST(CanvasDrawTest, RawImageShowsARenderTextureByItsId) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* rect = CreateUiObject("Preview", &canvas->GetTransform(), {512, 512});
    auto* raw = rect->GetGameObject().AddComponent<RawImage>();
    auto target = std::make_shared<RenderTexture>(512, 512);
    raw->SetTexture(target);
    const Drawn drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    EXPECT_EQ(drawn.Batches[0]->Texture, target->Id());
    EXPECT_EQ(drawn.Batches[0]->Vertices[0].Uv, glm::vec2(0.0f, 0.0f));
    // Vertices 0 and 2 are opposite corners, so together they show that the whole texture is used.
    EXPECT_EQ(drawn.Batches[0]->Vertices[2].Uv, glm::vec2(1.0f, 1.0f));
}

// Screens fade groups and labels and slide panels with the tween shortcuts.
TEST(CanvasDrawTest, FadesAndSlidesFromTweensShowInTheFrame) {
    UiTestWorld ui;
    Canvas* canvas = ui.MakeCanvas();
    RectTransform* panel = CreateUiObject("Panel", &canvas->GetTransform(), {400, 400});
    auto* group = panel->GetGameObject().AddComponent<CanvasGroup>();
    ui::Image* image = UiTestWorld::MakeImage(*panel, "Image", {400, 400});
    RectTransform* labelRect = CreateUiObject("Label", panel, {400, 100});
    auto* label = labelRect->GetGameObject().AddComponent<Text>();
    label->SetText("Ad is not ready yet.");

    group->SetAlpha(0.0f);
    DOFade(*group, 1.0f, 0.3f);
    DOFade(*label, 0.0f, 0.3f);
    DOColor(*image, engine::Color{1.0f, 0.0f, 0.0f, 1.0f}, 0.3f);
    DOAnchorPos(*panel, {0.0f, -500.0f}, 0.3f);
    // The frames have to outlast the 0.3 second tweens, because the checks below expect their end
    // values.
    ui.World.RunFrames(30);
    const Drawn drawn = Frame(ui);
    ASSERT_EQ(drawn.Batches.size(), 1u);
    EXPECT_EQ(drawn.Batches[0]->Vertices[0].Tint, (Rgba8{255, 0, 0, 255}));
    // Anchored positions grow upwards and screen positions downwards, so -500 moves the panel from
    // 760 to 1260 at its top edge.
    EXPECT_EQ(Bounds(*drawn.Batches[0]), glm::vec4(340.0f, 1260.0f, 740.0f, 1660.0f));
    // The label has faded to nothing and so leaves no text item behind, even though its group is
    // now opaque.
    EXPECT_TRUE(drawn.Texts.empty());
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
}

// The tutorial hand's canvas is drawn by the main camera: inside its pass, under every overlay.
TEST(CanvasDrawTest, CameraCanvasDrawsInTheCameraPassUnderOverlays) {
    UiTestWorld ui;
    GameObject* cameraObject = ui.World.CreateGameObject("Main Camera");
    cameraObject->SetTag(Camera::MainCameraTag);
    auto* camera = cameraObject->AddComponent<Camera>();
    // The sorting orders are set against the expected result: by order alone the overlay at -5
    // would be drawn before the hand at 50.
    Canvas* overlay = ui.MakeCanvas("Overlay", -5);
    Canvas* hand = ui.MakeCanvas("Hand", 50);
    hand->SetRenderMode(RenderMode::ScreenSpaceCamera);
    hand->SetWorldCamera(camera);
    ui::Image* handImage = UiTestWorld::MakeImage(hand->GetTransform(), "Hand", {200, 200});
    handImage->SetColor({0, 0, 1, 1});
    // Shifted by 150 so that the two images overlap between 590 and 640; the ray at 600 hits both
    // and shows which one is on top.
    ui::Image* panel = UiTestWorld::MakeImage(overlay->GetTransform(), "Panel", {200, 200}, {150, 0});
    panel->SetColor({0, 1, 0, 1});

    ui.World.Step();
    const auto& passes = FrameRenderer::Of(ui.World).LastFrame().Passes();
    std::vector<Rgba8> order;
    for (const RenderPass& pass : passes) {
        for (const DrawItem& item : pass.Items()) {
            if (const auto* batch = std::get_if<TriangleBatch>(&item.Content)) {
                // Takes one tint for each image, as each has four vertices.
                for (std::size_t v = 0; v < batch->Vertices.size(); v += 4) {
                    order.push_back(batch->Vertices[v].Tint);
                }
            }
        }
    }
    EXPECT_EQ(order, (std::vector<Rgba8>{{0, 0, 255, 255}, {0, 255, 0, 255}}));
    UiSystem& system = UiSystem::Of(ui.World);
    // The hand spans pixels 440 to 640, the panel 590 to 790.
    EXPECT_EQ(system.RaycastGraphic({600.0f, 960.0f}), panel);
    EXPECT_EQ(system.RaycastGraphic({500.0f, 960.0f}), handImage);

    // Without its camera the canvas is an overlay again, stacked by its sorting order.
    camera->SetEnabled(false);
    // The canvas gets a frame to fall back to an overlay before the ray is cast.
    ui.World.Step();
    EXPECT_EQ(system.RaycastGraphic({600.0f, 960.0f}), handImage);
    // The panel is now drawn first, so it lies under the hand, in line with the ray above.
    EXPECT_EQ(VertexTints(Frame(ui)).front(), (Rgba8{0, 255, 0, 255}));
}

}  // namespace
}  // namespace engine::ui
