#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backends/gl/GpuDevice.h"
#include "backends/sdl/Fonts.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextMeasure.h"

struct _TTF_Font;

namespace backends {

// Draws a DrawList through a GPU device. Meshes, textures and render textures are kept on the
// device by id, uploaded again only when their version moves, and freed once the game no longer
// holds them. Per pass the world items come first: layer by layer, opaque meshes in the depth
// buffer (those of one material that stood still since the last frame joined into one draw), then
// translucent items back to front; then the screen-space items in order, batched.
// Text is rasterised a line at a time with SDL_ttf into textures cached on the device. While it
// lives it is the engine's text measurer, so layout and drawing agree on every line break.
class GpuRenderer final : public engine::ITextMeasurer {
public:
    // Does not own the device. Returns nullptr with error set when fonts cannot be opened.
    static std::unique_ptr<GpuRenderer> Create(IGpuDevice& device, const std::string& fontPath,
                                               std::string& error);
    ~GpuRenderer() override;
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    void Draw(const engine::DrawList& list);
    // What the last Draw left in a render texture, top row first; false when it has none.
    bool ReadBack(const engine::RenderTexture& target, engine::Image& out);

    float LineWidth(std::string_view line, float pixelSize, bool bold) override;
    float LineHeight(float pixelSize, bool bold) override;

    // After the GPU context was lost (phones drop it in the background) every device object is
    // gone: forget them all so the next frame uploads them again.
    void ForgetDeviceTextures();

    std::size_t CachedTextCount() const { return _text.size(); }
    std::size_t CachedTextureCount() const { return _textures.size(); }
    std::size_t CachedMeshCount() const { return _meshes.size(); }
    std::size_t CachedTargetCount() const { return _targets.size(); }
    std::size_t MergedMeshCount() const { return _merged.size(); }
    IGpuDevice& Device() { return _device; }

private:
    struct TextureEntry {
        GpuHandle Handle = 0;
        std::uint64_t Version = 0;
        int Width = 0;
        int Height = 0;
        std::weak_ptr<engine::Texture> Owner;
    };
    struct MeshEntry {
        GpuHandle Handle = 0;
        std::uint64_t Version = 0;
        std::weak_ptr<const engine::Mesh> Owner;
    };
    struct TargetEntry {
        GpuHandle Handle = 0;
        int Width = 0;
        int Height = 0;
        std::weak_ptr<engine::RenderTexture> Owner;
    };
    // Opaque meshes of one material that stood still since the last frame, joined in world space
    // into one mesh on the device, so that a board's towers and hoops cost a draw per colour.
    struct MergedEntry {
        std::uint64_t Signature = 0;
        std::vector<GpuHandle> Handles;  // a mesh per run of at most 65535 vertices
        std::uint64_t LastFrame = 0;
    };
    struct TextEntry {
        GpuHandle Handle = 0;
        int Width = 0;
        int Height = 0;
        std::uint64_t LastFrame = 0;
    };

    GpuRenderer(IGpuDevice& device, FontPaths fonts);
    _TTF_Font* Font(float pixelSize, bool bold);
    void Sync(const engine::DrawList& list);
    GpuHandle Lookup(engine::TextureId id) const;
    GpuHandle MeshHandle(const std::shared_ptr<const engine::Mesh>& mesh);
    void DrawWorld(const engine::RenderPass& pass);
    void DrawWorldItem(const engine::WorldItem& item, DepthMode depth);
    // The opaque meshes of a layer, those of a material that stood still joined into one draw.
    void DrawOpaqueMeshes(std::size_t begin, std::size_t end);
    // signature: the items' keys in order; the device's joined mesh is made again when it moves.
    void DrawMerged(std::uint64_t materialKey, const std::vector<const engine::MeshItem*>& items,
                    std::uint64_t signature);
    void SweepMerged();
    void FlushSprites(DepthMode depth);
    void Draw2D(const engine::DrawItem& item);
    void AddQuad2D(GpuHandle texture, const engine::RectF& dest, const engine::RectF& uv, engine::Rgba8 tint,
                   bool blend);
    void Flush2D();
    // Draws the batch so far and starts an empty one.
    void FlushBatch(const SpriteMode& mode);
    // The frame's overlay triangles, over everything, each within its clip.
    void DrawOverlays(const engine::DrawList& list);
    void DrawText(const engine::TextItem& text);
    const TextEntry* TextLine(const std::string& line, int size, bool bold);
    void SweepText();
    void Fail(const std::string& what);

    IGpuDevice& _device;
    FontPaths _fontPaths;
    std::unordered_map<int, _TTF_Font*> _fonts;  // key: pixel size × 2 + bold
    std::unordered_map<engine::TextureId, TextureEntry> _textures;
    std::unordered_map<engine::MeshId, MeshEntry> _meshes;
    std::unordered_map<engine::TextureId, TargetEntry> _targets;
    std::unordered_map<std::string, TextEntry> _text;
    std::uint64_t _frame = 0;
    int _passIndex = 0;
    GpuHandle _white = 0;

    // A run of triangles with one texture and blend state, sent as one draw.
    std::vector<SpriteVertex> _batchVertices;
    std::vector<std::uint16_t> _batchIndices;
    GpuHandle _batchTexture = 0;
    bool _batchBlend = true;
    std::vector<const engine::WorldItem*> _order;
    std::unordered_map<std::uint64_t, MergedEntry> _merged;  // key: the layer and material
    // Each opaque mesh item by its mesh, version, transform and material, this frame and the last:
    // one in both has not moved.
    std::unordered_map<std::uint64_t, std::uint64_t> _seenItems;  // item key: the frame last seen
};

}  // namespace backends
