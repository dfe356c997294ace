#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "backends/gl/GpuDevice.h"

namespace backends {

// The GPU device on OpenGL ES 2.0 with GLSL ES 1.00 shaders, on whatever context is current.
// On an ES 3 context it multisamples its targets (multisample renderbuffers resolved by a blit);
// on ES 2 it draws them without. Meshes are lit per vertex in the vertex shader.
class GlDevice final : public IGpuDevice {
public:
    // screenWidth × screenHeight > 0: the screen is an off-screen target of that size (headless),
    // read back by ReadScreen; 0: the window's own framebuffer. nullptr with error on failure.
    static std::unique_ptr<GlDevice> Create(int screenWidth, int screenHeight, std::string& error);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    GpuHandle CreateMesh(const engine::Mesh& mesh) override;
    void DeleteMesh(GpuHandle mesh) override;
    GpuHandle CreateTexture(const engine::Image& image, bool linear) override;
    bool UpdateTexture(GpuHandle texture, const engine::Image& image) override;
    void DeleteTexture(GpuHandle texture) override;
    GpuHandle CreateTarget(int width, int height) override;
    GpuHandle TargetTexture(GpuHandle target) const override;
    void DeleteTarget(GpuHandle target) override;
    int MaxTextureSize() const override { return _maxTextureSize; }

    GpuHandle ScreenTarget() const override { return _screen; }
    void BeginPass(GpuHandle target, int width, int height,
                   const std::optional<engine::Color>& clear) override;
    void ClearDepth() override;
    void SetClip(const std::optional<engine::ClipRect>& clip) override;
    void SetWorldView(const engine::WorldView& view) override;
    void DrawMesh(GpuHandle mesh, const MeshMaterial& material, DepthMode depth) override;
    void DrawSprites(const SpriteVertex* vertices, std::size_t vertexCount, const std::uint16_t* indices,
                     std::size_t indexCount, GpuHandle texture, const SpriteMode& mode) override;
    void EndFrame() override;
    bool ReadScreen(engine::Image& out) override;
    bool ReadTarget(GpuHandle target, engine::Image& out) override;
    const char* LastError() const override { return _error.c_str(); }

    // Samples per pixel of the targets (1: none).
    int Samples() const { return _samples; }
    // The GL version and renderer strings, for the log.
    const std::string& Description() const { return _description; }

    struct Program;

private:
    struct MeshObject {
        unsigned Vertices = 0;
        unsigned Indices = 0;
        int IndexCount = 0;
        bool WideIndices = false;
    };
    struct Target {
        unsigned Framebuffer = 0;  // the resolved picture, sampled through Color
        unsigned Color = 0;
        unsigned Depth = 0;
        unsigned MultiFramebuffer = 0;  // drawn into when multisampling; 0 otherwise
        unsigned MultiColor = 0;
        unsigned MultiDepth = 0;
        GpuHandle Texture = 0;
        int Width = 0;
        int Height = 0;
        bool Dirty = false;
    };

    GlDevice() = default;
    bool Init(int screenWidth, int screenHeight, std::string& error);
    void SetDepth(DepthMode depth);
    void Resolve(GpuHandle target);

    std::unique_ptr<Program> _meshProgram;
    std::unique_ptr<Program> _spriteProgram;
    std::unordered_map<GpuHandle, MeshObject> _meshes;
    std::unordered_map<GpuHandle, unsigned> _textures;
    std::unordered_map<GpuHandle, Target> _targets;
    GpuHandle _next = 1;
    GpuHandle _screen = 0;
    GpuHandle _current = 0;
    int _passWidth = 1;
    int _passHeight = 1;
    bool _flip = false;
    unsigned _streamVertices = 0;
    unsigned _streamIndices = 0;
    int _maxTextureSize = 2048;
    int _samples = 1;
    bool _es3 = false;
    bool _uintIndices = false;
    bool _depth24 = false;
    engine::WorldView _view;
    glm::mat4 _viewProjection{1.0f};
    std::string _error;
    std::string _description;
};

}  // namespace backends
