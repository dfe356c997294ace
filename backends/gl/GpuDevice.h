#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace backends {

// Names a mesh, texture or target on the device; 0 is none (and, for targets, the window).
using GpuHandle = std::uint32_t;

// A corner of a textured, tinted triangle: screen pixels (z 0) or world units.
struct SpriteVertex {
    glm::vec3 Position;
    glm::vec2 Uv;
    engine::Rgba8 Tint;
};

enum class DepthMode {
    Off,        // neither tested nor written: painter's order
    TestWrite,  // opaque world items
    Test,       // translucent world items: hidden behind opaque ones, hide nothing
};

// How one batch of sprite triangles is drawn.
struct SpriteMode {
    enum class Space {
        World,   // world units through the world view, depth as asked
        Screen,  // pixels of the target, y down, never depth-tested
    };
    Space In = Space::Screen;
    DepthMode Depth = DepthMode::Off;
    bool Blend = true;
};

// What a mesh is drawn with, beyond the pass's world view.
struct MeshMaterial {
    glm::mat4 Model{1.0f};
    engine::Color BaseColor = engine::Color::White();
    bool Lit = true;
    float Specular = 0.0f;
    float Shininess = 1.0f;
};

// The few things the renderer asks of a GPU: make and free meshes, textures and targets, and
// draw into one target at a time. The GL ES 2 device draws; a recording one counts for tests and
// benchmarks. A method that cannot make its object returns 0 and says why in LastError().
class IGpuDevice {
public:
    virtual ~IGpuDevice() = default;

    virtual GpuHandle CreateMesh(const engine::Mesh& mesh) = 0;
    virtual void DeleteMesh(GpuHandle mesh) = 0;
    // Rows of tightly packed RGBA, top row first.
    virtual GpuHandle CreateTexture(const engine::Image& image, bool linear) = 0;
    virtual bool UpdateTexture(GpuHandle texture, const engine::Image& image) = 0;
    virtual void DeleteTexture(GpuHandle texture) = 0;
    // A colour target with a depth buffer; TargetTexture samples what it holds.
    virtual GpuHandle CreateTarget(int width, int height) = 0;
    virtual GpuHandle TargetTexture(GpuHandle target) const = 0;
    virtual void DeleteTarget(GpuHandle target) = 0;
    // The largest texture or target side the device takes.
    virtual int MaxTextureSize() const = 0;

    // Where the screen pass draws: 0 for a window's own framebuffer.
    virtual GpuHandle ScreenTarget() const = 0;
    // Starts drawing into target; colour cleared when asked, depth always.
    virtual void BeginPass(GpuHandle target, int width, int height,
                           const std::optional<engine::Color>& clear) = 0;
    virtual void ClearDepth() = 0;
    // Pixels from the target's top-left, y down; nullopt draws everywhere.
    virtual void SetClip(const std::optional<engine::ClipRect>& clip) = 0;
    virtual void SetWorldView(const engine::WorldView& view) = 0;
    virtual void DrawMesh(GpuHandle mesh, const MeshMaterial& material, DepthMode depth) = 0;
    virtual void DrawSprites(const SpriteVertex* vertices, std::size_t vertexCount,
                             const std::uint16_t* indices, std::size_t indexCount, GpuHandle texture,
                             const SpriteMode& mode) = 0;
    // Makes the frame's picture final (resolves multisampling).
    virtual void EndFrame() = 0;
    // The screen target's picture, top row first; false when it cannot be read.
    virtual bool ReadScreen(engine::Image& out) = 0;
    // A target's picture, top row first.
    virtual bool ReadTarget(GpuHandle target, engine::Image& out) = 0;

    virtual const char* LastError() const = 0;
};

}  // namespace backends
