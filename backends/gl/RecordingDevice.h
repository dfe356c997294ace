#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/gl/GpuDevice.h"

namespace backends {

// A device that draws nothing and counts what it was asked: uploads, frees and draws. Tests
// check the renderer's caching with it; benchmarks measure the CPU side of a frame.
class RecordingDevice final : public IGpuDevice {
public:
    struct Counts {
        std::size_t MeshUploads = 0;
        std::size_t MeshFrees = 0;
        std::size_t TextureUploads = 0;  // made or updated
        std::size_t TextureFrees = 0;
        std::size_t TargetsMade = 0;
        std::size_t TargetFrees = 0;
        std::size_t Passes = 0;
        std::size_t DepthClears = 0;
        std::size_t MeshDraws = 0;
        std::size_t SpriteDraws = 0;
        std::size_t SpriteTriangles = 0;
        std::size_t Frames = 0;
    };
    // A mesh drawn, in the order asked.
    struct MeshDraw {
        GpuHandle Mesh = 0;
        MeshMaterial Material;
        DepthMode Depth = DepthMode::Off;
    };

    // A sprite or UI draw, in the order asked, with the clip in force.
    struct SpriteDraw {
        GpuHandle Texture = 0;
        std::size_t Triangles = 0;
        bool World = false;
        std::optional<engine::ClipRect> Clip;
    };

    explicit RecordingDevice(int maxTextureSize = 4096) : _maxTextureSize(maxTextureSize) {}

    const Counts& Totals() const { return _counts; }
    const std::vector<MeshDraw>& MeshDraws() const { return _meshDraws; }
    // The sprite and UI draws of the frame being drawn, or else of the last one.
    const std::vector<SpriteDraw>& SpriteDraws() const { return _spriteDraws; }
    // Forgets the draws recorded so far (counts stay).
    void ClearDraws() {
        _meshDraws.clear();
        _spriteDraws.clear();
    }
    std::size_t LiveMeshes() const { return _meshes.size(); }
    std::size_t LiveTextures() const { return _textures.size(); }
    bool IsLiveTexture(GpuHandle texture) const { return _textures.count(texture) != 0; }
    // The texture handle of the last sprite or UI draw.
    GpuHandle LastSpriteTexture() const { return _lastSpriteTexture; }

    GpuHandle CreateMesh(const engine::Mesh& mesh) override;
    void DeleteMesh(GpuHandle mesh) override;
    GpuHandle CreateTexture(const engine::Image& image, bool linear) override;
    bool UpdateTexture(GpuHandle texture, const engine::Image& image) override;
    void DeleteTexture(GpuHandle texture) override;
    GpuHandle CreateTarget(int width, int height) override;
    GpuHandle TargetTexture(GpuHandle target) const override;
    void DeleteTarget(GpuHandle target) override;
    int MaxTextureSize() const override { return _maxTextureSize; }

    GpuHandle ScreenTarget() const override { return 0; }
    void BeginPass(GpuHandle target, int width, int height,
                   const std::optional<engine::Color>& clear) override;
    void ClearDepth() override { ++_counts.DepthClears; }
    void SetClip(const std::optional<engine::ClipRect>& clip) override { _clip = clip; }
    void SetWorldView(const engine::WorldView&) override {}
    void DrawMesh(GpuHandle mesh, const MeshMaterial& material, DepthMode depth) override;
    void DrawSprites(const SpriteVertex* vertices, std::size_t vertexCount, const std::uint16_t* indices,
                     std::size_t indexCount, GpuHandle texture, const SpriteMode& mode) override;
    void EndFrame() override {
        ++_counts.Frames;
        _frameEnded = true;
    }
    bool ReadScreen(engine::Image&) override { return false; }
    bool ReadTarget(GpuHandle, engine::Image&) override { return false; }
    const char* LastError() const override { return _error.c_str(); }

private:
    int _maxTextureSize;
    Counts _counts;
    std::vector<MeshDraw> _meshDraws;
    std::vector<SpriteDraw> _spriteDraws;
    std::optional<engine::ClipRect> _clip;
    bool _frameEnded = false;
    std::unordered_map<GpuHandle, bool> _meshes;
    std::unordered_map<GpuHandle, bool> _textures;
    std::unordered_map<GpuHandle, GpuHandle> _targets;  // target to its texture
    GpuHandle _next = 1;
    GpuHandle _lastSpriteTexture = 0;
    std::string _error;
};

}  // namespace backends
