/*
 * Checks how MeshPainter turns meshes and sprites into flat triangles whose paint order settles
 * what covers what. A frame runs from Begin with a camera, through AddMesh and AddSprite calls, to
 * End, which writes the sorted triangles into a render pass; the tests read them back from its
 * batches. The first group covers ordering, culling and shading. The last test paints the same
 * scene with and without caches and requires identical vertices.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshPainter.h"
#include "engine/render/SpriteShapes.h"

namespace {

using namespace engine;

// A camera at the origin looking along +z at a 100×100 target.
class PainterTest : public ::testing::Test {
protected:
    // Also called by a test to start another frame. Reset drops the old pass, so _pass must be
    // fetched again, and Begin is done here so that tests only add and end.
    void SetUp() override {
        _camera.Viewport = {100.0f, 100.0f};
        _camera.FieldOfView = 60.0f;
        _list.Reset(100, 100);
        _pass = &_list.AddScreenPass(Color::Black());
        _painter.Begin(_camera);
    }

    // Unlit shading leaves the colour unchanged, so a triangle's tint identifies the mesh it came
    // from.
    static Material Flat(Color c) {
        Material m;
        m.BaseColor = c;
        m.Shading = ShadingMode::Unlit;
        return m;
    }

    static glm::mat4 At(float z) { return glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, z}); }

    // The colours of the emitted triangles in draw order.
    std::vector<Rgba8> DrawOrder() const {
        std::vector<Rgba8> order;
        for (const DrawItem& item : _pass->Items()) {
            // std::get throws if an item is not a triangle batch, so this helper suits only passes
            // filled by the painter.
            const auto& batch = std::get<TriangleBatch>(item.Content);
            for (std::size_t i = 0; i < batch.Indices.size(); i += 3) {
                // Takes the tint of the first corner of each triangle, so a quad contributes two
                // entries.
                order.push_back(batch.Vertices[static_cast<std::size_t>(batch.Indices[i])].Tint);
            }
        }
        return order;
    }

    CameraProjection _camera;
    DrawList _list;
    RenderPass* _pass = nullptr;
    MeshPainter _painter;
    const Mesh _quad = MakeQuad(2.0f, 2.0f);
    const Rgba8 _red{255, 0, 0, 255};
    const Rgba8 _blue{0, 0, 255, 255};
};

TEST_F(PainterTest, NearTriangleIsPaintedOverFarOneWhateverTheSubmissionOrder) {
    _painter.AddMesh(_quad, At(3.0f), Flat({1, 0, 0, 1}));  // near, first
    _painter.AddMesh(_quad, At(6.0f), Flat({0, 0, 1, 1}));  // far, second
    _painter.End(*_pass);
    EXPECT_EQ(DrawOrder(), (std::vector<Rgba8>{_blue, _blue, _red, _red}));
}

TEST_F(PainterTest, EqualDepthsKeepSubmissionOrder) {
    // Repeats the frame with the same painter, so entries left over from an earlier one, or a sort
    // that shuffles equal keys, would show up.
    for (int frame = 0; frame < 3; ++frame) {
        SetUp();
        _painter.AddMesh(_quad, At(4.0f), Flat({1, 0, 0, 1}));
        _painter.AddMesh(_quad, At(4.0f), Flat({0, 0, 1, 1}));
        _painter.End(*_pass);
        EXPECT_EQ(DrawOrder(), (std::vector<Rgba8>{_red, _red, _blue, _blue}));
    }
}

TEST_F(PainterTest, LowerLayerPaintsFirstEvenWhenNearer) {
    // Layers are compared before depth: at distance 2 the red quad would otherwise be painted
    // last.
    _painter.AddMesh(_quad, At(2.0f), Flat({1, 0, 0, 1}), -1);
    _painter.AddMesh(_quad, At(8.0f), Flat({0, 0, 1, 1}), 0);
    _painter.End(*_pass);
    EXPECT_EQ(DrawOrder(), (std::vector<Rgba8>{_red, _red, _blue, _blue}));
}

TEST_F(PainterTest, DropsBackFacesAndTrianglesBehindTheNearPlane) {
    // Turned half way round the quad shows its back to the camera.
    _painter.AddMesh(_quad, glm::rotate(At(4.0f), glm::radians(180.0f), {0.0f, 1.0f, 0.0f}),
                     Flat({1, 0, 0, 1}));
    _painter.AddMesh(_quad, At(-3.0f), Flat({1, 0, 0, 1}));
    _painter.AddMesh(_quad, At(0.1f), Flat({1, 0, 0, 1}));  // inside the near plane
    _painter.End(*_pass);
    EXPECT_TRUE(DrawOrder().empty());
    // Three quads of two triangles each. Culled triangles still count as submitted.
    EXPECT_EQ(_painter.LastStats().Submitted, 6u);
    EXPECT_EQ(_painter.LastStats().Drawn, 0u);
}

TEST_F(PainterTest, ClosedMeshShowsOnlyItsFrontHalfAndKeepsAlpha) {
    Material glass = Flat({0.2f, 0.8f, 0.4f, 0.45f});
    const Mesh torus = MakeTorus(1.0f, 0.3f, 24, 12);
    _painter.AddMesh(torus, glm::rotate(At(6.0f), glm::radians(-60.0f), {1.0f, 0.0f, 0.0f}), glass);
    _painter.End(*_pass);
    const auto order = DrawOrder();
    ASSERT_FALSE(order.empty());
    // How many triangles of a torus face the camera depends on the view, so the test accepts
    // anything between a quarter and three quarters instead of an exact half.
    EXPECT_LT(order.size(), torus.TriangleCount() * 3 / 4);
    EXPECT_GT(order.size(), torus.TriangleCount() / 4);
    for (const Rgba8& c : order) {
        // 0.45 * 255 = 114.75, which rounds to 115.
        EXPECT_EQ(c.A, 115);
    }
}

TEST_F(PainterTest, SpritesSortWithMeshesAndCarryTheirTexture) {
    const Sprite sprite = MakeSprite(MakeTexture(MakeCircleImage(8)), 4.0f);
    _painter.AddSprite(sprite, At(3.0f), Color::White());
    _painter.AddMesh(_quad, At(5.0f), Flat({0, 0, 1, 1}));
    _painter.End(*_pass);
    // The quad is farther away and comes first. It has no texture, so the sprite cannot join its
    // batch and two items result.
    ASSERT_EQ(_pass->Items().size(), 2u);
    EXPECT_EQ(std::get<TriangleBatch>(_pass->Items()[0].Content).Texture, NoTexture);
    const auto& spriteBatch = std::get<TriangleBatch>(_pass->Items()[1].Content);
    EXPECT_EQ(spriteBatch.Texture, sprite.Source->Id());
    // The painter must also register the texture with the list, or its id could not be resolved
    // when drawing.
    EXPECT_NE(_list.FindTexture(sprite.Source->Id()), nullptr);
}

TEST(Shading, LitSurfacesFaceTheLightBrighterAndUnlitKeepTheirColour) {
    DirectionalLight light;
    // The light shines straight down, so the three normals below face it fully, lie at a right
    // angle to it, and point away from it.
    light.Direction = {0.0f, -1.0f, 0.0f};
    Material m;
    m.BaseColor = {0.8f, 0.4f, 0.2f, 0.5f};
    // Without a highlight only wrapped diffuse and ambient light remain, which makes the
    // comparisons below exact.
    m.Specular = 0.0f;
    const glm::vec3 eye{0.0f, 0.0f, -1.0f};
    const Color top = MeshPainter::Shade(m, light, {0, 1, 0}, eye);
    const Color side = MeshPainter::Shade(m, light, {1, 0, 0}, eye);
    const Color bottom = MeshPainter::Shade(m, light, {0, -1, 0}, eye);
    EXPECT_GT(top.R, side.R);
    EXPECT_GT(side.R, bottom.R);
    // Wrapped light still reaches a little past the side, and ambient keeps the underside visible.
    EXPECT_GT(side.R, m.BaseColor.R * light.Ambient.R);
    EXPECT_NEAR(bottom.R, m.BaseColor.R * light.Ambient.R, 1e-5f);
    EXPECT_FLOAT_EQ(top.A, 0.5f);
    m.Specular = 0.5f;
    const Color glossy = MeshPainter::Shade(m, light, {0, 1, 0}, {0, 1, 0});
    // Normal, light and view now line up, so the highlight is at its strongest. Blue has the
    // lowest base value and the most room to rise.
    EXPECT_GT(glossy.B, top.B + 0.2f);
    m.Shading = ShadingMode::Unlit;
    EXPECT_EQ(MeshPainter::Shade(m, light, {0, -1, 0}, eye), m.BaseColor);
}

}  // namespace

namespace {

using namespace engine;

// Paints one complete frame and returns copies of its vertices, since the list dies with the call.
// Null caches mean that nothing is reused; otherwise there must be one cache per model, and entry
// i belongs to models[i] from frame to frame.
std::vector<Vertex> Paint(MeshPainter& painter, const CameraProjection& camera, const Mesh& mesh,
                          const std::vector<glm::mat4>& models, const Material& material,
                          std::vector<MeshPaintCache>* caches) {
    DrawList list(200, 200);
    RenderPass& pass = list.AddScreenPass(std::nullopt);
    painter.Begin(camera);
    for (std::size_t i = 0; i < models.size(); ++i) {
        painter.AddMesh(mesh, models[i], material, 0, caches ? &(*caches)[i] : nullptr);
    }
    painter.End(pass);
    std::vector<Vertex> out;
    for (const DrawItem& item : pass.Items()) {
        const auto& batch = std::get<TriangleBatch>(item.Content);
        out.insert(out.end(), batch.Vertices.begin(), batch.Vertices.end());
    }
    return out;
}

bool SameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares exactly, without a tolerance, because a reused result should equal a fresh one
        // bit for bit in value. Texture coordinates are not compared.
        if (a[i].Position != b[i].Position || !(a[i].Tint == b[i].Tint)) {
            return false;
        }
    }
    return true;
}

TEST(MeshPaintCache, ReusedFramesMatchFreshOnesAndAnyChangeRepaints) {
    CameraProjection camera;
    camera.Viewport = {200.0f, 200.0f};
    camera.Pose = CameraPose::LookAt({0.0f, 3.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    const Mesh torus = MakeTorus(0.5f, 0.15f, 24, 10);
    Material material;
    material.BaseColor = Color::FromHex(0x3FA7D6FF);
    std::vector<glm::mat4> models = {glm::translate(glm::mat4(1.0f), {-1.0f, 0.0f, 0.0f}),
                                     glm::translate(glm::mat4(1.0f), {1.0f, 0.0f, 0.5f})};
    // This painter never receives caches and serves as the reference; the other keeps its caches
    // through all steps.
    MeshPainter fresh;
    MeshPainter cached;
    std::vector<MeshPaintCache> caches(models.size());
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto expected = Paint(fresh, camera, torus, models, material, nullptr);
        EXPECT_TRUE(SameVertices(Paint(cached, camera, torus, models, material, &caches), expected));
        EXPECT_TRUE(caches[0].Valid());
    };
    // The order of the steps matters. The first fills the caches and the second can reuse them.
    // Each later step changes one input after the caches were filled with the old one, so stale
    // vertices would differ from the fresh ones.
    check("first frame fills the caches");
    check("second frame reuses them");
    // Only the second model moves, so the first one's cache may stay in use beside a repainted
    // neighbour.
    models[1] = glm::translate(models[1], {0.0f, 0.4f, 0.0f});
    check("a moved hoop");
    material.BaseColor = Color::FromHex(0xE8505BFF);
    check("a new colour");
    camera.Pose.Position.x += 0.5f;
    check("a moved camera");
    // Clears one cache while the other stays valid; painting must fill it again, which the last
    // check confirms through Valid().
    caches[0].Invalidate();
    EXPECT_FALSE(caches[0].Valid());
    check("an invalidated cache");
}

}  // namespace
