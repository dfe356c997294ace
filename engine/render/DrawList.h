#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Projection.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

// One corner of a screen-space triangle: pixels from the target's top-left corner, y down, and
// texture coordinates in 0..1. Laid out like SDL_Vertex.
struct Vertex {
    glm::vec2 Position;
    Rgba8 Tint;
    glm::vec2 Uv;
};

struct ClipRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct TriangleBatch {
    TextureId Texture = NoTexture;
    std::vector<Vertex> Vertices;
    std::vector<int> Indices;
};

// An axis-aligned copy of a texture region; the back end filters it linearly when scaled.
struct ImageItem {
    TextureId Texture = NoTexture;
    RectF Source;  // texture pixels; empty means the whole texture
    RectF Dest;
    Color Tint = Color::White();
    // Off for pictures known to be opaque: a plain copy is much cheaper for software renderers.
    bool Blend = true;
};

enum class TextAlign { Start, Center, End };

// Drawn by the back end with its fonts. Position is the anchor: Start/Center/End horizontally are
// the left edge, the middle or the right edge of every line; vertically the top, middle or bottom
// of the whole block.
struct TextItem {
    std::string Text;  // UTF-8, '\n' breaks lines
    glm::vec2 Position{0.0f};
    float PixelSize = 16.0f;
    Color Tint = Color::White();
    TextAlign HorizontalAlign = TextAlign::Start;
    TextAlign VerticalAlign = TextAlign::Start;
    float WrapWidth = 0.0f;  // 0: no wrapping
    bool Bold = false;
};

struct DrawItem {
    std::variant<TriangleBatch, ImageItem, TextItem> Content;
    std::optional<ClipRect> Clip;
};

// Screen-space triangles drawn over everything else in the frame: after every pass, on the screen,
// always clipped to Clip. A debug overlay (the console) draws with these so that it lies on top of
// the game's interface whatever the game drew last. Indices are 16-bit, as GL ES 2 takes them.
struct OverlayTriangles {
    TextureId Texture = NoTexture;
    std::vector<Vertex> Vertices;
    std::vector<std::uint16_t> Indices;
    ClipRect Clip;
};

// The camera a pass draws its world items with.
struct WorldView {
    glm::mat4 View{1.0f};
    glm::mat4 Projection{1.0f};  // to clip space, y up, z -1..1 from near to far
    glm::vec3 Eye{0.0f};
    glm::vec3 Forward{0.0f, 0.0f, 1.0f};
    bool Perspective = true;
    DirectionalLight Light;
};

// A mesh kept on the GPU, drawn with its model matrix and lit in the shaders.
struct MeshItem {
    std::shared_ptr<const Mesh> Geometry;
    glm::mat4 Model{1.0f};
    Color BaseColor = Color::White();
    ShadingMode Shading = ShadingMode::Lit;
    float Specular = 0.0f;
    float Shininess = 1.0f;
};

// A textured quad in the world (flat-look boards); corners run top-left, top-right,
// bottom-right, bottom-left of the picture.
struct WorldSpriteItem {
    TextureId Texture = NoTexture;
    glm::vec3 Corners[4];
    glm::vec2 Uv[4];
    Rgba8 Tint;
};

// Lower layers draw under higher ones whatever their depth; within a layer, negative orders go
// under the meshes and positive ones over them, and the rest meets in the depth buffer, the
// translucent items back to front by Depth (the object's distance in front of the camera).
struct WorldItem {
    std::variant<MeshItem, WorldSpriteItem> Content;
    int SortLayer = 0;
    int SortOrder = 0;
    float Depth = 0.0f;
    bool Translucent = false;

    // Ascending keys draw back to front: layer, then order, then the farthest first.
    std::uint64_t SortKey() const;
};

class DrawList;

// Everything drawn into one target, in order, after an optional clear.
class RenderPass {
public:
    // nullptr is the screen.
    const std::shared_ptr<RenderTexture>& Target() const { return _target; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::optional<Color>& ClearColor() const { return _clear; }
    const std::vector<DrawItem>& Items() const { return _items; }
    DrawList& Owner() const { return *_owner; }

    // World items are drawn first, with the pass's view and a depth buffer; the screen-space
    // items follow on top, in order.
    void SetWorldView(const WorldView& view) { _view = view; }
    const std::optional<WorldView>& View() const { return _view; }
    const std::vector<WorldItem>& WorldItems() const { return _world; }
    // Both need the view set first (for the depth they sort by).
    void AddMesh(std::shared_ptr<const Mesh> mesh, const glm::mat4& model, const Material& material,
                 int sortLayer = 0);
    // A sprite in the xy plane of its model matrix; the tint multiplies its pixels.
    void AddWorldSprite(const Sprite& sprite, const glm::mat4& model, const Color& tint, int sortLayer = 0,
                        int sortOrder = 0);

    // Consecutive triangles with the same texture and clip join one batch.
    void AddTriangles(TextureId texture, const Vertex* vertices, std::size_t vertexCount, const int* indices,
                      std::size_t indexCount);
    // Two triangles; uv is in 0..1 of the texture.
    void AddQuad(const RectF& dest, const Color& tint, TextureId texture = NoTexture,
                 RectF uv = {0, 0, 1, 1});
    void AddImage(TextureId texture, const RectF& source, const RectF& dest,
                  const Color& tint = Color::White(), bool blend = true);
    void AddText(TextItem text);
    // Whole sprite stretched over dest; a sliced sprite keeps its borders at borderScale screen
    // pixels per texture pixel and stretches the middle.
    void AddSprite(const Sprite& sprite, const RectF& dest, const Color& tint, float borderScale = 1.0f);

    // Clips are intersected while nested.
    void PushClip(const ClipRect& clip);
    void PopClip();

private:
    friend class DrawList;
    RenderPass(DrawList& owner, std::shared_ptr<RenderTexture> target, int width, int height,
               std::optional<Color> clear);
    TriangleBatch& BatchFor(TextureId texture);

    DrawList* _owner;
    std::shared_ptr<RenderTexture> _target;
    int _width;
    int _height;
    std::optional<Color> _clear;
    std::optional<WorldView> _view;
    std::vector<WorldItem> _world;
    std::vector<DrawItem> _items;
    std::vector<ClipRect> _clips;
};

// One frame's drawing: passes in the order the back end runs them. A pass that samples a render
// texture must come after the pass that drew it. Textures used by the frame are kept alive here
// so the back end can upload them by id and version.
class DrawList {
public:
    DrawList() = default;
    DrawList(int screenWidth, int screenHeight) : _screenWidth(screenWidth), _screenHeight(screenHeight) {}
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }
    // Starts a new frame of the given screen size; drops all passes and texture references.
    void Reset(int screenWidth, int screenHeight);

    RenderPass& AddScreenPass(std::optional<Color> clear);
    RenderPass& AddTexturePass(std::shared_ptr<RenderTexture> target, std::optional<Color> clear);
    const std::deque<RenderPass>& Passes() const { return _passes; }

    // Registers a texture for this frame and returns its id (NoTexture for nullptr).
    TextureId Use(const std::shared_ptr<Texture>& texture);
    // nullptr when the id was not registered this frame (it may be a render texture).
    const Texture* FindTexture(TextureId id) const;
    const std::unordered_map<TextureId, std::shared_ptr<Texture>>& Textures() const { return _textures; }
    // The render textures that passes of this frame draw into.
    const RenderTexture* FindRenderTexture(TextureId id) const;

    // Drawn after every pass in the order added; the texture must be registered with Use.
    void AddOverlay(OverlayTriangles overlay) { _overlays.push_back(std::move(overlay)); }
    const std::vector<OverlayTriangles>& Overlays() const { return _overlays; }

    // A hash of everything the frame would put on the screen, textures and meshes by id and
    // version: equal fingerprints mean the same picture, so a window can keep the one it shows.
    std::uint64_t Fingerprint() const;

private:
    int _screenWidth = 0;
    int _screenHeight = 0;
    std::deque<RenderPass> _passes;
    std::unordered_map<TextureId, std::shared_ptr<Texture>> _textures;
    std::vector<OverlayTriangles> _overlays;
};

}  // namespace engine
