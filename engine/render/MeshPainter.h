#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Projection.h"
#include "engine/render/Sprite.h"

namespace engine {

struct DirectionalLight {
    glm::vec3 Direction{-0.35f, -0.8f, 0.5f};  // the way the light travels
    Color LightColor = Color::White();
    float Intensity = 0.75f;
    Color Ambient{0.42f, 0.42f, 0.46f, 1.0f};
    // Lets the light reach past the terminator so the dark side stays soft.
    float Wrap = 0.35f;
};

// Keeps what one mesh painted in a frame so the next frame can reuse it while nothing that
// affects it changed: the mesh object, its model matrix, the material, the camera and the light.
// A renderer holds one per mesh it draws. A mesh edited in place needs Invalidate().
class MeshPaintCache {
public:
    void Invalidate() { _valid = false; }
    bool Valid() const { return _valid; }

private:
    friend class MeshPainter;
    struct Inputs {
        const Mesh* MeshObject = nullptr;
        std::size_t Positions = 0;
        std::size_t Indices = 0;
        glm::mat4 Model{1.0f};
        Color BaseColor;
        ShadingMode Shading = ShadingMode::Lit;
        float Specular = 0.0f;
        float Shininess = 0.0f;
        int SortLayer = 0;
    };
    bool _valid = false;
    std::uint64_t _frameStamp = 0;
    Inputs _inputs;
    std::vector<Vertex> _corners;  // three per visible triangle
    std::vector<float> _depths;
    std::size_t _submitted = 0;
};

// Lights meshes on the CPU and paints everything added between Begin and End back to front: every
// triangle of every mesh and sprite is sorted by (layer, order, depth farthest first), ties kept
// in submission order so nothing flickers between frames. Back faces and triangles that cross the
// near plane are dropped.
class MeshPainter {
public:
    struct Stats {
        std::size_t Submitted = 0;
        std::size_t Drawn = 0;
    };

    void Begin(const CameraProjection& camera, const DirectionalLight& light = {});
    // sortLayer paints whole groups below others regardless of depth (a floor under everything).
    // With a cache, an unchanged mesh reuses last frame's lit triangles.
    void AddMesh(const Mesh& mesh, const glm::mat4& model, const Material& material, int sortLayer = 0,
                 MeshPaintCache* cache = nullptr);
    // A sprite in the world's xy plane of its model matrix, as flat-look boards use; its tint
    // multiplies the material colour.
    void AddSprite(const Sprite& sprite, const glm::mat4& model, const Color& tint, int sortLayer = 0,
                   int sortOrder = 0);
    // Sorts and appends the triangles to the pass.
    void End(RenderPass& pass);

    const Stats& LastStats() const { return _stats; }
    const CameraProjection& Camera() const { return _camera; }

    // Lit colour of a surface point; exposed so the shading can be checked on its own.
    static Color Shade(const Material& material, const DirectionalLight& light, const glm::vec3& normal,
                       const glm::vec3& toCamera);

private:
    struct Triangle {
        Vertex Corners[3];
        TextureId Texture;
    };
    // Layer, order and depth packed so that ascending keys paint back to front.
    struct Key {
        std::uint64_t Sort;
        std::uint32_t Index;
    };
    static std::uint64_t MakeSortKey(int layer, int order, float depth);

    CameraProjection _camera;
    DirectionalLight _light;
    glm::mat4 _view{1.0f};
    std::vector<Triangle> _triangles;
    std::vector<Key> _keys;
    std::vector<Key> _sortScratch;
    std::vector<std::shared_ptr<Texture>> _spriteTextures;
    std::vector<glm::vec3> _screen;
    std::vector<Rgba8> _colors;
    std::vector<std::uint8_t> _lit;
    std::vector<Vertex> _runVertices;
    std::vector<int> _runIndices;
    Stats _stats;
    // Changes whenever Begin sees another camera or light, which invalidates every cache.
    std::uint64_t _viewStamp = 0;
    CameraProjection _lastCamera;
    DirectionalLight _lastLight;
    bool _hasLast = false;
};

// Draws the 3D part of a frame at Scale times the size into an off-screen target, then copies it
// down with linear filtering: every output pixel averages Scale × Scale samples, which smooths the
// silhouettes of the painted triangles.
class Supersampler {
public:
    explicit Supersampler(int scale = 2) : _scale(scale < 1 ? 1 : scale) {}

    int Scale() const { return _scale; }
    // A pass of (width × Scale, height × Scale) pixels; point the camera's viewport at its size.
    RenderPass& Begin(DrawList& list, int width, int height, const Color& clear);
    // Copies the picture into dest of the given pass.
    void Resolve(RenderPass& into, const RectF& dest) const;
    const std::shared_ptr<RenderTexture>& Target() const { return _target; }

private:
    int _scale;
    bool _opaque = true;
    std::shared_ptr<RenderTexture> _target;
};

}  // namespace engine
