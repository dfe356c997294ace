/*
 * Checks the data that drawing code hands to a renderer, without rendering anything: a DrawList is
 * filled through its passes and the resulting items are inspected. Draw order and the clip stack
 * decide how triangles are grouped into batches. The list also keeps the textures it uses alive
 * until Reset and condenses a frame into a fingerprint. Further tests cover texture versions,
 * shared and per-object materials, and colour packing.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteShapes.h"

namespace {

using namespace engine;

TEST(DrawList, BatchesJoinOnlyWithTheSameTextureAndClip) {
    DrawList list(100, 100);
    RenderPass& pass = list.AddScreenPass(std::nullopt);
    auto texture = MakeTexture(MakeCircleImage(4));
    const TextureId tex = list.Use(texture);
    pass.AddQuad({0, 0, 10, 10}, Color::White());
    pass.AddQuad({10, 0, 10, 10}, Color::White());
    pass.AddQuad({20, 0, 10, 10}, Color::White(), tex);
    pass.PushClip({0, 0, 50, 50});
    pass.AddQuad({30, 0, 10, 10}, Color::White(), tex);
    // Reaches from 40 to 90 on both axes, but the outer clip ends at 50, so a 10 by 10 square
    // remains.
    pass.PushClip({40, 40, 50, 50});
    pass.AddText({});
    pass.PopClip();
    pass.PopClip();
    pass.AddQuad({30, 0, 10, 10}, Color::White(), tex);
    const auto& items = pass.Items();
    // Six draws give five items because only the first two quads join. The last quad has the
    // texture of item 1 but follows clipped items, and merging it backwards would change the paint
    // order.
    ASSERT_EQ(items.size(), 5u);
    const auto& first = std::get<TriangleBatch>(items[0].Content);
    EXPECT_EQ(first.Vertices.size(), 8u);
    // Indices count from the start of the batch, so the second quad repeats the pattern 0, 1, 2,
    // 0, 2, 3 shifted by the four vertices before it.
    EXPECT_EQ(first.Indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(std::get<TriangleBatch>(items[1].Content).Texture, tex);
    EXPECT_EQ(items[2].Clip, (ClipRect{0, 0, 50, 50}));
    EXPECT_EQ(items[3].Clip, (ClipRect{40, 40, 10, 10}));  // nested clips intersect
    EXPECT_FALSE(items[4].Clip.has_value());
    EXPECT_EQ(list.FindTexture(tex), texture.get());
}

TEST(DrawList, SlicedSpriteKeepsItsCornersAndShrinksThemWhenTooSmall) {
    struct Case {
        RectF Dest;
        float BorderScale;
        float ExpectedLeft;  // width of the left column on screen
    };
    // The border is 16 pixels. At scale 1 the left column is 16 wide, at 0.5 it is 8. In a width
    // of 20 the two borders would need 32, so they shrink to 10 each.
    const Case cases[] = {
        {{0, 0, 200, 60}, 1.0f, 16.0f}, {{0, 0, 200, 60}, 0.5f, 8.0f}, {{0, 0, 20, 60}, 1.0f, 10.0f}};
    auto texture = MakeTexture(MakeRoundedRectImage(48, 48, 16));
    const Sprite sprite = MakeSprite(texture, 100.0f, {0.5f, 0.5f}, glm::vec4(16.0f));
    for (const Case& c : cases) {
        DrawList list(200, 200);
        RenderPass& pass = list.AddScreenPass(std::nullopt);
        pass.AddSprite(sprite, c.Dest, Color::White(), c.BorderScale);
        const auto& batch = std::get<TriangleBatch>(pass.Items().at(0).Content);
        // Nine slices share a grid of 4 by 4 vertices, and nine cells of two triangles need 54
        // indices.
        ASSERT_EQ(batch.Vertices.size(), 16u);
        EXPECT_EQ(batch.Indices.size(), 54u);
        EXPECT_FLOAT_EQ(batch.Vertices[1].Position.x - batch.Vertices[0].Position.x, c.ExpectedLeft);
        // Shrinking affects only the screen position; the column still samples the full 16 of 48
        // texels.
        EXPECT_FLOAT_EQ(batch.Vertices[1].Uv.x, 16.0f / 48.0f);
        EXPECT_FLOAT_EQ(batch.Vertices[15].Position.x, c.Dest.Width);
        EXPECT_FLOAT_EQ(batch.Vertices[15].Uv.y, 1.0f);
    }
}

TEST(DrawList, ResetDropsPassesAndTextureReferences) {
    DrawList list(10, 10);
    std::weak_ptr<Texture> weak;
    {
        auto texture = MakeTexture(MakeCircleImage(2));
        weak = texture;
        // Makes the list a co-owner. After this block the list holds the only strong references,
        // which the weak pointer makes visible.
        list.Use(texture);
        list.AddTexturePass(std::make_shared<RenderTexture>(4, 4), Color::Clear());
    }
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(list.Passes().size(), 1u);
    list.Reset(20, 30);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(list.Passes().empty());
    // Reset also takes the new size, and passes added later use it.
    EXPECT_EQ(list.AddScreenPass(std::nullopt).Width(), 20);
}

TEST(Texture, IdsAreUniqueAndEditsBumpTheVersion) {
    Texture a(Image(2, 2));
    Texture b(Image(2, 2));
    RenderTexture rt(8, 8);
    EXPECT_NE(a.Id(), b.Id());
    // Textures and render textures share one range of ids, so an id alone tells them apart.
    EXPECT_NE(a.Id(), rt.Id());
    EXPECT_NE(a.Id(), NoTexture);
    const auto v = a.Version();
    a.EditPixels().Set(1, 1, {1, 2, 3, 4});
    EXPECT_GT(a.Version(), v);
    EXPECT_EQ(a.Pixels().At(1, 1), (Rgba8{1, 2, 3, 4}));
}

TEST(MaterialSlot, InstanceIsCopiedOnFirstUseAndNeverWritesTheShared) {
    auto shared = std::make_shared<Material>();
    shared->Name = "Hoop";
    shared->BaseColor = Color::FromHex(0xFF0000FF);
    MaterialSlot a(shared);
    MaterialSlot b(shared);
    EXPECT_FALSE(a.HasInstance());
    // The first call makes the private copy; from then on this slot no longer follows the shared
    // material.
    a.InstanceMaterial().BaseColor = Color::FromHex(0x00FF00FF);
    EXPECT_EQ(shared->BaseColor, Color::FromHex(0xFF0000FF));
    EXPECT_EQ(a.Current().BaseColor, Color::FromHex(0x00FF00FF));
    EXPECT_EQ(b.Current().BaseColor, Color::FromHex(0xFF0000FF));
    // Later changes of the shared material reach only the objects without their own copy.
    shared->Specular = 0.9f;
    EXPECT_FLOAT_EQ(b.Current().Specular, 0.9f);
    EXPECT_NE(a.Current().Specular, 0.9f);
    // Copying a slot copies its instance as well, so painting the copy black must leave the
    // original green.
    MaterialSlot copy = a;
    copy.InstanceMaterial().BaseColor = Color::Black();
    EXPECT_EQ(a.Current().BaseColor, Color::FromHex(0x00FF00FF));
    // Assigning a shared material discards the private copy, even when it is the same material as
    // before.
    a.SetSharedMaterial(shared);
    EXPECT_FALSE(a.HasInstance());
    EXPECT_EQ(a.Current().BaseColor, shared->BaseColor);
    // A slot without a material still has a usable default.
    EXPECT_EQ(MaterialSlot().Current().Shading, ShadingMode::Lit);
}

TEST(Color, PacksWithRoundingAndClamping) {
    EXPECT_EQ(Color::FromHex(0xFF000080).ToRgba8(), (Rgba8{255, 0, 0, 128}));
    // Channels are clamped first: 1.5 gives 255 and -0.2 gives 0. Then they are rounded, so 0.5 *
    // 255 = 127.5 becomes 128.
    EXPECT_EQ((Color{1.5f, -0.2f, 0.5f, 1.0f}).ToRgba8(), (Rgba8{255, 0, 128, 255}));
    EXPECT_EQ(Color::FromRgba8({10, 20, 30, 40}).ToRgba8(), (Rgba8{10, 20, 30, 40}));
    EXPECT_EQ(Lerp(Color::Black(), Color::White(), 0.5f).ToRgba8(), (Rgba8{128, 128, 128, 255}));
}

// Two lists built alike print alike; any change a player could see prints differently.
TEST(DrawList, TheFingerprintChangesWithWhatTheFrameWouldShow) {
    auto texture = std::make_shared<Texture>(Image(2, 2, {255, 255, 255, 255}));
    auto mesh = std::make_shared<Mesh>(MakeBox({1, 1, 1}));
    struct Change {
        const char* Name;
        std::function<void(RenderPass&)> Apply;
    };
    // Rebuilds the same frame from an empty list and appends the change at the end, so a different
    // print can come only from that change or from edited resources. A null function adds nothing.
    const auto build = [&](DrawList& list, const std::function<void(RenderPass&)>& change) {
        list.Reset(64, 64);
        RenderPass& pass = list.AddScreenPass(Color::Black());
        pass.SetWorldView(WorldView{});
        pass.AddMesh(mesh, glm::mat4(1.0f), Material{});
        pass.AddSprite(MakeSprite(texture), {0, 0, 8, 8}, Color::White());
        pass.AddText({"Level 3"});
        if (change) {
            change(pass);
        }
        return list.Fingerprint();
    };
    DrawList list;
    const std::uint64_t base = build(list, nullptr);
    EXPECT_EQ(build(list, nullptr), base);
    const Change changes[] = {
        {"a quad moves",
         [](RenderPass& p) {
             p.AddQuad({0.5f, 0, 1, 1}, Color::White());
         }},
        {"another text", [](RenderPass& p) { p.AddText({"Level 4"}); }},
        {"a mesh moves",
         [&](RenderPass& p) {
             p.AddMesh(mesh, glm::translate(glm::mat4(1.0f), {0, 1, 0}), Material{});
         }},
        {"a clip",
         [](RenderPass& p) {
             p.PushClip({0, 0, 4, 4});
             p.AddQuad({0, 0, 1, 1}, Color::White());
         }},
    };
    std::vector<std::uint64_t> seen{base};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.Name);
        const std::uint64_t print = build(list, c.Apply);
        // Compared with all earlier prints, not just the base, so two changes may not share a
        // print either.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), print), 0);
        seen.push_back(print);
    }
    // Edited in place, a texture or a mesh keeps its id but not its version.
    texture->EditPixels();
    EXPECT_NE(build(list, nullptr), base);
    // The texture edit has already moved the print, so a new reference is taken to test the mesh
    // by itself.
    const std::uint64_t edited = build(list, nullptr);
    mesh->MarkChanged();
    EXPECT_NE(build(list, nullptr), edited);
}

}  // namespace
