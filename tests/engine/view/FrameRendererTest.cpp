/*
 * Steps small worlds and inspects the frame that the renderer leaves behind: the order of its
 * passes, their clear colours, and the mesh, sprite and text items inside them. The helpers build
 * cameras, meshes and sprites, World::Step draws them, and FrameRenderer::Of(world).LastFrame()
 * gives the result. Changes to a component therefore show up only after another Step. The last
 * test drives the same machinery through RunPlatformFrame, which takes one frame's events and
 * fills a draw list handed in by the caller.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/input/Input.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Light.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/PlatformFrame.h"
#include "engine/view/Screen.h"
#include "engine/view/SpriteRenderer.h"

namespace {

using namespace engine;

// The camera is never turned here, so it looks along +z, and from the default position the world's
// origin lies 10 units ahead of it.
Camera* AddCamera(World& world, const std::string& name, glm::vec3 position = {0, 0, -10}) {
    GameObject* object = world.CreateGameObject(name);
    object->GetTransform().SetPosition(position);
    return object->AddComponent<Camera>();
}

// Every call makes a new material, so two renderers share one only when a test passes the same
// pointer to both.
std::shared_ptr<Material> Unlit(Color color = Color::White()) {
    auto material = std::make_shared<Material>();
    material->Shading = ShadingMode::Unlit;
    material->BaseColor = color;
    return material;
}

// The mesh may be null: the filter is still added, which is how the culling test makes an object
// with nothing to draw.
MeshRenderer* AddMesh(World& world, const std::string& name, std::shared_ptr<const Mesh> mesh,
                      glm::vec3 position, std::shared_ptr<Material> material) {
    GameObject* object = world.CreateGameObject(name);
    object->GetTransform().SetPosition(position);
    object->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(std::move(material));
    return renderer;
}

std::shared_ptr<const Sprite> WhiteSprite() {
    auto texture = std::make_shared<Texture>(Image(4, 4, Rgba8{255, 255, 255, 255}));
    return std::make_shared<Sprite>(MakeSprite(texture, 4.0f));
}

// Keeps the texts in the pass's item order and skips other kinds of item, so comparing the result
// checks the drawing order as well as the content.
std::vector<std::string> TextsOf(const RenderPass& pass) {
    std::vector<std::string> out;
    for (const DrawItem& item : pass.Items()) {
        if (const auto* text = std::get_if<TextItem>(&item.Content)) {
            out.push_back(text->Text);
        }
    }
    return out;
}

// Gives null when the item holds something other than a mesh, such as a sprite. The pointer refers
// into the item and lives no longer than its frame.
const MeshItem* MeshOf(const WorldItem& item) {
    return std::get_if<MeshItem>(&item.Content);
}

TEST(FrameRenderer, OffScreenCamerasFirstThenByDepthThenContributors) {
    World world;
    auto preview = std::make_shared<RenderTexture>(512, 512);
    auto other = std::make_shared<RenderTexture>(64, 64);
    // The cameras are created out of depth order, so that creation order cannot pass for sorting.
    // The texture cameras have depths 10 and 0, the screen cameras 2 and -1, and the expected
    // passes are other (0), preview (10), low (-1), high (2).
    Camera* high = AddCamera(world, "High");
    high->SetDepth(2);
    high->SetBackgroundColor(Color::FromHex(0xFF0000FFu));
    Camera* low = AddCamera(world, "Low");
    low->SetDepth(-1);
    low->SetBackgroundColor(Color::FromHex(0x00FF00FFu));
    Camera* previewCamera = AddCamera(world, "Preview", {100, 0, -10});
    previewCamera->SetDepth(10);
    previewCamera->SetTargetTexture(preview);
    previewCamera->SetBackgroundColor(Color::Clear());
    Camera* otherCamera = AddCamera(world, "Other", {200, 0, -10});
    otherCamera->SetDepth(0);
    otherCamera->SetTargetTexture(other);

    FrameRenderer& renderer = FrameRenderer::Of(world);
    auto marker = [](std::string text) {
        // The text is captured by value, because the contributor runs during a later Step, when
        // marker's argument is gone.
        return [text](DrawList& list, const Screen&) { FrameRenderer::OverlayPass(list).AddText({text}); };
    };
    renderer.AddContributor(5, marker("ui 5 first"));
    // The number returned here is the handle for RemoveContributor. Removing this one must leave
    // its neighbours of order 1 and 5 in place.
    const int removed = renderer.AddContributor(3, marker("removed"));
    renderer.AddContributor(1, marker("ui 1"));
    renderer.AddContributor(5, marker("ui 5 second"));
    renderer.RemoveContributor(removed);
    // This contributor is bound to one camera and writes into that camera's own pass, while the
    // ones above write into the overlay.
    renderer.AddCameraContributor(
        *low, 0, [](RenderPass& pass, const Camera& camera) { pass.AddText({"in " + camera.Name()}); });

    world.Step();
    const auto& passes = renderer.LastFrame().Passes();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0].Target(), other);
    EXPECT_EQ(passes[1].Target(), preview);
    EXPECT_EQ(passes[1].ClearColor(), Color::Clear());
    EXPECT_EQ(passes[2].Target(), nullptr);
    EXPECT_EQ(passes[2].ClearColor(), low->BackgroundColor());
    EXPECT_EQ(TextsOf(passes[2]), (std::vector<std::string>{"in Low"}));
    EXPECT_EQ(passes[3].Target(), nullptr);
    EXPECT_EQ(passes[3].ClearColor(), high->BackgroundColor());
    // The overlay joins the last screen pass instead of opening a new one. Lower orders come
    // first, and the two of order 5 keep the order in which they were added.
    EXPECT_EQ(TextsOf(passes[3]), (std::vector<std::string>{"ui 1", "ui 5 first", "ui 5 second"}));
    // One pass for each of the four cameras. The contributors add none of their own.
    EXPECT_EQ(renderer.LastStats().CameraPasses, 4);

    // Depth decides among screen cameras; a camera that clears nothing, drawing first, still starts
    // the screen from black; a disabled camera draws nothing.
    low->SetDepth(5);
    // With low raised to depth 5, high at depth 2 is the first to draw on the screen.
    high->SetClearFlags(CameraClearFlags::Nothing);
    previewCamera->SetEnabled(false);
    world.Step();
    const auto& again = renderer.LastFrame().Passes();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].Target(), other);
    EXPECT_EQ(again[1].ClearColor(), Color::Black());
    // The overlay has moved on to low, now the last screen camera, so high's pass has no text.
    EXPECT_EQ(TextsOf(again[1]), std::vector<std::string>{});
    EXPECT_EQ(again[2].ClearColor(), low->BackgroundColor());
    // The camera's own contributor comes before the overlay's texts, although its order 0 belongs
    // to a separate list.
    EXPECT_EQ(TextsOf(again[2]), (std::vector<std::string>{"in Low", "ui 1", "ui 5 first", "ui 5 second"}));

    // A destroyed camera takes its camera contributor with it.
    Object::Destroy(&low->GetGameObject());
    world.Step();
    const auto& last = renderer.LastFrame().Passes();
    // The other texture's camera and high are left. High is the last screen camera again, so the
    // overlay texts return to its pass.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(TextsOf(last[1]), (std::vector<std::string>{"ui 1", "ui 5 first", "ui 5 second"}));
}

TEST(FrameRenderer, WithoutCamerasTheScreenIsClearedForTheContributors) {
    World world;
    FrameRenderer& renderer = FrameRenderer::Of(world);
    world.Step();
    // Even with no camera and no contributor there is one pass, so the screen is cleared to black
    // instead of keeping old content.
    ASSERT_EQ(renderer.LastFrame().Passes().size(), 1u);
    EXPECT_EQ(renderer.LastFrame().Passes()[0].ClearColor(), Color::Black());

    // The contributor writes the width it is handed as text, which shows that it sees the size set
    // just before the Step.
    renderer.AddContributor(0, [](DrawList& list, const Screen& screen) {
        FrameRenderer::OverlayPass(list).AddText({std::to_string(screen.Width())});
    });
    Screen::Of(world).SetSize(720, 1280);
    world.Step();
    const auto& passes = renderer.LastFrame().Passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].ClearColor(), Color::Black());
    EXPECT_EQ(TextsOf(passes[0]), std::vector<std::string>{"720"});
    EXPECT_EQ(renderer.LastFrame().ScreenWidth(), 720);
    EXPECT_EQ(renderer.LastFrame().ScreenHeight(), 1280);
}

struct CullCase {
    const char* Name;
    int Layer;
    // The object's layer must be in this mask for the camera to draw it. An object on layer 8
    // passes a mask of layers 8 and 9, but not one of layer 9 alone.
    LayerMask Mask;
    bool RendererEnabled;
    bool ObjectActive;
    bool HasMesh;
    bool Drawn;
};

TEST(FrameRenderer, TheCullingMaskAndEnabledStateDecideWhatACameraDraws) {
    const CullCase cases[] = {
        {"default layer, everything", 0, LayerMask::Everything(), true, true, true, true},
        {"tower layer, tower mask", 8, LayerMask::GetMask({8, 9}), true, true, true, true},
        {"tower layer, ground mask only", 8, LayerMask::GetMask({9}), true, true, true, false},
        {"default layer, mask without it", 0, ~LayerMask::FromLayer(0), true, true, true, false},
        {"renderer disabled", 8, LayerMask::Everything(), false, true, true, false},
        {"object inactive", 8, LayerMask::Everything(), true, false, true, false},
        {"no mesh on the filter", 8, LayerMask::Everything(), true, true, false, false},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        Camera* camera = AddCamera(world, "Main", {0, 3, -8});
        // The camera faces the box in every case, so an empty pass comes from the case's settings
        // and not from the box being out of view.
        camera->GetTransform().LookAt({0, 0, 0});
        camera->SetCullingMask(c.Mask);
        MeshRenderer* renderer =
            AddMesh(world, "Box", c.HasMesh ? std::make_shared<Mesh>(MakeBox({1, 1, 1})) : nullptr, {0, 0, 0},
                    Unlit());
        renderer->GetGameObject().SetLayer(c.Layer);
        renderer->SetEnabled(c.RendererEnabled);
        renderer->GetGameObject().SetActive(c.ObjectActive);
        world.Step();
        const auto& passes = FrameRenderer::Of(world).LastFrame().Passes();
        // The camera gets its pass even when it draws nothing. Only the number of items inside
        // changes.
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].WorldItems().size(), c.Drawn ? 1u : 0u);
    }
}

struct SortCase {
    const char* Name;
    // The camera stands at z -10 and looks along +z, so -1 is nearer to it than the quad at 0, and
    // 1 is farther away.
    float SpriteZ;
    // The sorting order outweighs the distance. With order 1 the sprite at z 1 sorts after the
    // quad, though it lies behind it.
    int SortingOrder;
    bool SpriteAfter;
};

// A sprite and a quad mesh face the camera; ascending sort keys draw back to front.
TEST(FrameRenderer, SpritesSortWithTheMeshesOfTheirCamera) {
    const SortCase cases[] = {
        {"sprite in front", -1.0f, 0, true},
        {"sprite behind", 1.0f, 0, false},
        {"sprite behind with a higher sorting order", 1.0f, 1, true},
        {"sprite in front with a lower sorting order", -1.0f, -1, false},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        AddCamera(world, "Main")->SetOrthographic(true);
        AddMesh(world, "Quad", std::make_shared<Mesh>(MakeQuad(2, 2)), {0, 0, 0}, Unlit());
        GameObject* object = world.CreateGameObject("Sprite");
        object->GetTransform().SetPosition({0, 0, c.SpriteZ});
        auto* sprite = object->AddComponent<SpriteRenderer>();
        sprite->SetSprite(WhiteSprite());
        sprite->SetSortingOrder(c.SortingOrder);
        world.Step();
        const auto& items = FrameRenderer::Of(world).LastFrame().Passes()[0].WorldItems();
        ASSERT_EQ(items.size(), 2u);
        // The mesh is the first item in every case, also where the sprite has to be drawn first.
        // The list is thus not stored in drawing order, and the sort keys must be compared instead
        // of the positions.
        ASSERT_NE(MeshOf(items[0]), nullptr);
        EXPECT_EQ(items[1].SortKey() > items[0].SortKey(), c.SpriteAfter);
        // The sprite counts as translucent although its texture and colour are fully opaque.
        EXPECT_TRUE(items[1].Translucent);
        EXPECT_FALSE(items[0].Translucent);
    }
}

TEST(FrameRenderer, SpritesFlipAndTakeTheirColourAndMaterial) {
    World world;
    AddCamera(world, "Main")->SetOrthographic(true);
    GameObject* object = world.CreateGameObject("Sprite");
    auto* sprite = object->AddComponent<SpriteRenderer>();
    sprite->SetSprite(WhiteSprite());
    sprite->SetColor(Color{1.0f, 0.5f, 1.0f, 1.0f});
    sprite->InstanceMaterial().BaseColor = Color{1.0f, 1.0f, 1.0f, 0.4f};

    // Draws a new frame on each call and returns the horizontal texture coordinate at the sprite's
    // left edge: 0 as the picture stands, 1 when it is mirrored. The checks inside are EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    auto leftmostU = [&world] {
        world.Step();
        const auto& items = FrameRenderer::Of(world).LastFrame().Passes()[0].WorldItems();
        EXPECT_EQ(items.size(), 1u);
        const auto& quad = std::get<WorldSpriteItem>(items.at(0).Content);
        // The tint is the sprite's colour times the material's colour, scaled to 255. Green is 0.5
        // x 1.0 x 255 = 127.5, rounded to 128, and alpha is 1.0 x 0.4 x 255 = 102.
        EXPECT_EQ(quad.Tint, (Rgba8{255, 128, 255, 102}));
        const auto left = std::min_element(std::begin(quad.Corners), std::end(quad.Corners),
                                           [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x; });
        // Corners and Uv run in parallel, so the index of the leftmost corner also finds its
        // texture coordinate.
        return quad.Uv[left - std::begin(quad.Corners)].x;
    };
    EXPECT_FLOAT_EQ(leftmostU(), 0.0f);
    sprite->SetFlipX(true);
    EXPECT_FLOAT_EQ(leftmostU(), 1.0f);

    // Disabled or without a sprite: nothing drawn.
    sprite->SetEnabled(false);
    world.Step();
    EXPECT_TRUE(FrameRenderer::Of(world).LastFrame().Passes()[0].WorldItems().empty());
    // Enabled again first, so that the missing sprite alone explains the empty pass below.
    sprite->SetEnabled(true);
    sprite->SetSprite(nullptr);
    world.Step();
    EXPECT_TRUE(FrameRenderer::Of(world).LastFrame().Passes()[0].WorldItems().empty());
}

// The colour of the mesh item placed at a world x.
Color ColourAt(const RenderPass& pass, float x) {
    for (const WorldItem& item : pass.WorldItems()) {
        // Column 3 of the model matrix holds the translation. The comparison is exact, which works
        // for values such as -2 and 2 that a float holds without rounding.
        if (const MeshItem* mesh = MeshOf(item); mesh && mesh->Model[3].x == x) {
            return mesh->BaseColor;
        }
    }
    // Records the failure and goes on with a default colour, as the function has to return
    // something.
    ADD_FAILURE() << "no mesh at x " << x;
    return {};
}

TEST(FrameRenderer, AnObjectsOwnColourLeavesTheSharedMaterialAlone) {
    World world;
    Camera* camera = AddCamera(world, "Main");
    camera->SetOrthographic(true);
    auto shared = Unlit();
    auto quad = std::make_shared<Mesh>(MakeQuad(1, 1));
    MeshRenderer* left = AddMesh(world, "Left", quad, {-2, 0, 0}, shared);
    AddMesh(world, "Right", quad, {2, 0, 0}, shared);
    // Gives the left renderer a material copy of its own. Writing into the shared one would turn
    // the right quad red too.
    left->SetColor(Color{1.0f, 0.0f, 0.0f, 0.5f});

    world.Step();
    const RenderPass& pass = FrameRenderer::Of(world).LastFrame().Passes()[0];
    EXPECT_EQ(ColourAt(pass, -2.0f), (Color{1.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(ColourAt(pass, 2.0f), Color::White());
    // Alpha 0.5 makes the left item translucent, while the right one stays opaque. The indices
    // rely on the items following the order in which the objects were created.
    EXPECT_EQ(pass.WorldItems()[0].Translucent, true);
    EXPECT_EQ(pass.WorldItems()[1].Translucent, false);
    EXPECT_EQ(shared->BaseColor, Color::White());
    EXPECT_TRUE(left->HasInstanceMaterial());

    // A new shared material replaces the object's own copy.
    left->SetSharedMaterial(Unlit(Color{0.0f, 0.0f, 1.0f, 1.0f}));
    world.Step();
    EXPECT_EQ(ColourAt(FrameRenderer::Of(world).LastFrame().Passes()[0], -2.0f),
              (Color{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(FrameRenderer, TheSceneLightAndTheCameraMakeThePassView) {
    World world;
    Camera* camera = AddCamera(world, "Main", {0, 0, -10});
    AddMesh(world, "Quad", std::make_shared<Mesh>(MakeQuad(2, 2)), {0, 0, 0}, std::make_shared<Material>());
    // Steps the world and returns the view by value, so the result of the first call can still be
    // read after the second has drawn a new frame.
    const auto view = [&world] {
        world.Step();
        const auto& pass = FrameRenderer::Of(world).LastFrame().Passes()[0];
        EXPECT_TRUE(pass.View().has_value());
        return pass.View().value_or(WorldView{});
    };
    // Without a light the default one shines, its direction made unit length.
    const WorldView plain = view();
    EXPECT_NEAR(glm::length(plain.Light.Direction), 1.0f, 1e-5f);
    EXPECT_TRUE(plain.Perspective);
    EXPECT_EQ(plain.Eye, glm::vec3(0, 0, -10));
    // The origin lies 10 in front of the camera, in the middle of the picture.
    const glm::vec4 clip = plain.Projection * plain.View * glm::vec4(0, 0, 0, 1);
    // In a perspective projection clip.w is the distance along the view. Dividing x by it gives
    // the position across the picture, where 0 is the middle.
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.w, 10.0f, 1e-4f);

    GameObject* lightObject = world.CreateGameObject("Light");
    auto* light = lightObject->AddComponent<Light>();
    light->SetAmbient(Color{0.1f, 0.1f, 0.1f, 1.0f});
    light->SetIntensity(0.5f);
    // The light shines along its object's forward direction, so facing +z from the origin must
    // give a direction of (0, 0, 1).
    lightObject->GetTransform().LookAt({0, 0, 1});
    camera->SetOrthographic(true);
    const WorldView lit = view();
    EXPECT_FALSE(lit.Perspective);
    EXPECT_EQ(lit.Light.Ambient, (Color{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(lit.Light.Intensity, 0.5f);
    EXPECT_NEAR(lit.Light.Direction.z, 1.0f, 1e-5f);
}

// Records what the app's lifecycle and the input step look like from a behaviour.
class LifecycleProbe : public Behaviour {
public:
    // Callbacks and updates append to the same list, so it shows their order within a frame as
    // well as across frames.
    std::vector<std::string> Seen;
    void OnApplicationFocus(bool focused) override { Seen.push_back(focused ? "focus" : "no focus"); }
    void OnApplicationPause(bool paused) override { Seen.push_back(paused ? "paused" : "resumed"); }
    void Update() override {
        const Input& input = Input::Of(GetWorld());
        // Frames without a touch add nothing, which keeps the list down to the events under test.
        if (input.TouchCount() > 0) {
            const TouchPhase phase = input.GetTouch(0).Phase;
            Seen.push_back(phase == TouchPhase::Began      ? "began"
                           : phase == TouchPhase::Canceled ? "canceled"
                                                           : "other");
        }
    }
};

TEST(PlatformFrame, FeedsScreenInputAndLifecycleAndDrawsIntoTheBackEndsList) {
    World world;
    AddCamera(world, "Main");
    auto* probe = world.CreateGameObject("Probe")->AddComponent<LifecycleProbe>();

    PlatformEvents events;
    events.DeltaSeconds = 1.0 / 60.0;
    events.Width = 1080;
    events.Height = 1920;
    // A mouse press is fed in here and read back below as touch 0.
    events.Pointers.push_back({PointerEvent::MouseId, PointerPhase::Began, {10, 20}});
    DrawList draw(1080, 1920);
    EXPECT_TRUE(RunPlatformFrame(world, events, draw));
    EXPECT_EQ(Screen::Of(world).Width(), 1080);
    EXPECT_EQ(Screen::Of(world).Height(), 1920);
    EXPECT_EQ(draw.ScreenWidth(), 1080);
    ASSERT_EQ(draw.Passes().size(), 1u);
    EXPECT_EQ(Input::Of(world).GetTouch(0).Position, glm::vec2(10, 20));

    // The events object is reused, so the press has to be removed or the second frame would begin
    // another touch.
    events.ClearEvents();
    events.Lifecycle = {LifecycleEvent::FocusLost, LifecycleEvent::Paused};
    events.QuitRequested = true;
    // The result says whether to keep running. A quit request turns it to false, but this frame is
    // still carried out, as the entries added to Seen show.
    EXPECT_FALSE(RunPlatformFrame(world, events, draw));
    // The lifecycle callbacks come before Update and in the order of the events. The held touch
    // ends as canceled, although no pointer event was sent for it.
    EXPECT_EQ(probe->Seen, (std::vector<std::string>{"began", "no focus", "paused", "canceled"}));
}

}  // namespace
