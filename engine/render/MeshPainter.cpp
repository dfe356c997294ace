/*
 * Turns meshes and sprites into coloured screen triangles on the CPU and hands them to a render
 * pass from back to front. A frame runs Begin, then the adds, then End, because the adds read the
 * camera, light and view stamp that Begin sets. Geometry collects in _triangles, while _keys holds
 * a packed sort value and an index into it, so sorting moves only the small keys. AddMesh can
 * replay a mesh from its cache when the stamp and inputs still match. Supersampler supplies an
 * enlarged off-screen pass to paint into and later copies its picture into another pass.
 */
#include "engine/render/MeshPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace engine {

namespace {

// Positive for triangles that run clockwise on a y-down screen: the outside faces the camera.
float ScreenArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    // Twice the signed area: (0,0), (10,0), (10,10) gives 100, and swapping the last two corners
    // gives -100.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool OutsideViewport(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec2& size) {
    // Rejects only when all three corners lie beyond the same edge, so a triangle that touches the
    // viewport is never lost. Some that pass just outside a corner are kept.
    return (a.x < 0 && b.x < 0 && c.x < 0) || (a.y < 0 && b.y < 0 && c.y < 0) ||
           (a.x > size.x && b.x > size.x && c.x > size.x) || (a.y > size.y && b.y > size.y && c.y > size.y);
}

bool SameView(const CameraProjection& a, const CameraProjection& b) {
    // Compared exactly, without a tolerance: the smallest camera movement must repaint, or cached
    // triangles would sit at old screen positions.
    return a.Kind == b.Kind && a.FieldOfView == b.FieldOfView && a.OrthographicSize == b.OrthographicSize &&
           a.Near == b.Near && a.Far == b.Far && a.Viewport == b.Viewport &&
           a.Pose.Position == b.Pose.Position && a.Pose.Rotation == b.Pose.Rotation;
}

bool SameLight(const DirectionalLight& a, const DirectionalLight& b) {
    return a.Direction == b.Direction && a.LightColor == b.LightColor && a.Intensity == b.Intensity &&
           a.Ambient == b.Ambient && a.Wrap == b.Wrap;
}

}  // namespace

std::uint64_t MeshPainter::MakeSortKey(int layer, int order, float depth) {
    // Shifting to an unsigned range makes negative layers sort first: -1 becomes 127 and 0 becomes
    // 128. Values outside the range are clamped so they cannot spill into neighbouring fields.
    const auto layerBits = static_cast<std::uint64_t>(std::clamp(layer, -128, 127) + 128);
    const auto orderBits = static_cast<std::uint64_t>(std::clamp(order, -32768, 32767) + 32768);
    // Float bits made to order like the numbers, then flipped so the farthest comes first.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    // Depth 1.0 (0x3F800000) ends up as 0x407FFFFF and depth 2.0 (0x40000000) as 0x3FFFFFFF, so
    // the farther one has the smaller key.
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    const std::uint64_t depthBits = static_cast<std::uint32_t>(~bits);
    return (layerBits << 48) | (orderBits << 32) | depthBits;
}

void MeshPainter::Begin(const CameraProjection& camera, const DirectionalLight& light) {
    _camera = camera;
    _light = light;
    // Shading needs a unit direction, and a zero vector cannot be normalised, so it falls back to
    // straight down. The normalised form is also what gets compared and remembered below.
    _light.Direction =
        glm::length(light.Direction) > 0.0f ? glm::normalize(light.Direction) : glm::vec3(0.0f, -1.0f, 0.0f);
    _view = camera.ViewMatrix();
    if (!_hasLast || !SameView(camera, _lastCamera) || !SameLight(_light, _lastLight)) {
        // Unique across painters, so a cache filled by one painter never matches another.
        static std::uint64_t stamps = 0;
        _viewStamp = ++stamps;
        _lastCamera = camera;
        _lastLight = _light;
        _hasLast = true;
    }
    _triangles.clear();
    _keys.clear();
    _spriteTextures.clear();
    _stats = {};
}

Color MeshPainter::Shade(const Material& material, const DirectionalLight& light, const glm::vec3& normal,
                         const glm::vec3& toCamera) {
    const Color base = material.BaseColor;
    if (material.Shading == ShadingMode::Unlit) {
        return base;
    }
    const glm::vec3 toLight = -light.Direction;
    const float ndl = glm::dot(normal, toLight);
    // With Wrap 0.35, a surface facing the light gets 1, one edge-on gets 0.35 / 1.35, about 0.26,
    // and the light fades to 0 at ndl = -0.35.
    const float diffuse = std::max((ndl + light.Wrap) / (1.0f + light.Wrap), 0.0f);
    const float k = light.Intensity * diffuse;
    Color lit{base.R * (light.Ambient.R + light.LightColor.R * k),
              base.G * (light.Ambient.G + light.LightColor.G * k),
              base.B * (light.Ambient.B + light.LightColor.B * k), base.A};
    // The highlight needs a surface truly turned towards the light, so the wrapped zone gets none.
    // It is added without the base colour and, like the diffuse sum, can push a channel above 1.
    if (material.Specular > 0.0f && ndl > 0.0f) {
        const glm::vec3 h = glm::normalize(toLight + toCamera);
        const float s = std::pow(std::max(glm::dot(normal, h), 0.0f), material.Shininess) *
                        material.Specular * light.Intensity;
        lit.R += s * light.LightColor.R;
        lit.G += s * light.LightColor.G;
        lit.B += s * light.LightColor.B;
    }
    return lit;
}

void MeshPainter::AddMesh(const Mesh& mesh, const glm::mat4& model, const Material& material, int sortLayer,
                          MeshPaintCache* cache) {
    if (cache) {
        const MeshPaintCache::Inputs& in = cache->_inputs;
        // The stamp stands for both camera and light. The mesh is compared by address and element
        // counts only, so moved vertices go unnoticed here.
        if (cache->_valid && cache->_frameStamp == _viewStamp && in.MeshObject == &mesh &&
            in.Positions == mesh.Positions.size() && in.Indices == mesh.Indices.size() && in.Model == model &&
            in.BaseColor == material.BaseColor && in.Shading == material.Shading &&
            in.Specular == material.Specular && in.Shininess == material.Shininess &&
            in.SortLayer == sortLayer) {
            _stats.Submitted += cache->_submitted;
            for (std::size_t t = 0; t < cache->_depths.size(); ++t) {
                Triangle tri;
                std::copy_n(cache->_corners.begin() + static_cast<std::ptrdiff_t>(3 * t), 3, tri.Corners);
                tri.Texture = NoTexture;
                // Keys are rebuilt rather than stored because their index depends on what was
                // added earlier in this frame.
                _keys.push_back({MakeSortKey(sortLayer, 0, cache->_depths[t]),
                                 static_cast<std::uint32_t>(_triangles.size())});
                _triangles.push_back(tri);
            }
            return;
        }
    }
    const std::size_t firstTriangle = _triangles.size();
    if (cache) {
        // Stays invalid until the new triangles are complete. The depths are refilled in the loop,
        // one per kept triangle, so they match the corners copied at the end.
        cache->_valid = false;
        cache->_depths.clear();
    }
    const std::size_t n = mesh.Positions.size();
    _screen.resize(n);
    _colors.resize(n);
    // Clears the flags for this mesh; _colors may still hold values from the previous one, which
    // are not read until the flag is set.
    _lit.assign(n, 0);
    const glm::mat4 modelView = _view * model;
    const bool perspective = _camera.Kind == ProjectionKind::Perspective;
    const float tanHalf = std::tan(glm::radians(_camera.FieldOfView) * 0.5f);
    const float aspect = _camera.Aspect();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 v = glm::vec3(modelView * glm::vec4(mesh.Positions[i], 1.0f));
        float nx;
        float ny;
        if (perspective) {
            // Avoids dividing by zero for a vertex level with the camera. The true depth is still
            // stored below for the near and far test.
            const float z = std::fabs(v.z) > 1e-9f ? v.z : 1e-9f;
            // At a 90 degree field of view and aspect 1, x = 5 at z = 10 gives 0.5, which is pixel
            // 600 of an 800 pixel wide viewport.
            nx = v.x / (z * tanHalf * aspect);
            ny = v.y / (z * tanHalf);
        } else {
            // OrthographicSize is half the visible height: a point that far above the centre lands
            // on the top edge.
            nx = v.x / (_camera.OrthographicSize * aspect);
            ny = v.y / _camera.OrthographicSize;
        }
        // y is flipped because the screen counts downwards. The third component stays view depth,
        // which culling and sorting use.
        _screen[i] = {(nx + 1.0f) * 0.5f * _camera.Viewport.x, (1.0f - ny) * 0.5f * _camera.Viewport.y, v.z};
    }

    // Only the corners of visible triangles are lit: about half of a closed mesh.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    const glm::vec3 eye = _camera.Pose.Position;
    // Orthographic rays are parallel, so one direction serves the whole mesh.
    const glm::vec3 viewDir = -glm::normalize(_camera.Pose.Forward());
    const bool lit = material.Shading == ShadingMode::Lit;
    const Rgba8 flat = material.BaseColor.ToRgba8();
    const auto colour = [&](std::uint32_t i) {
        // Vertices shared by several visible triangles are lit once and then read back.
        if (!_lit[i]) {
            _lit[i] = 1;
            if (lit) {
                const glm::vec3 world = glm::vec3(model * glm::vec4(mesh.Positions[i], 1.0f));
                const glm::vec3 normal = glm::normalize(normalMatrix * mesh.Normals[i]);
                const glm::vec3 toCamera = perspective ? glm::normalize(eye - world) : viewDir;
                _colors[i] = Shade(material, _light, normal, toCamera).ToRgba8();
            } else {
                _colors[i] = flat;
            }
        }
        return _colors[i];
    };

    // Leftover indices that do not fill a triangle are ignored. Each index must be below the
    // vertex count, and a lit mesh needs a normal for every position.
    const std::size_t triangles = mesh.Indices.size() / 3;
    _stats.Submitted += triangles;
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t ia = mesh.Indices[3 * t];
        const std::uint32_t ib = mesh.Indices[3 * t + 1];
        const std::uint32_t ic = mesh.Indices[3 * t + 2];
        const glm::vec3& a = _screen[ia];
        const glm::vec3& b = _screen[ib];
        const glm::vec3& c = _screen[ic];
        // There is no clipping: one corner outside the near to far range drops the whole triangle.
        if (a.z < _camera.Near || b.z < _camera.Near || c.z < _camera.Near || a.z > _camera.Far ||
            b.z > _camera.Far || c.z > _camera.Far) {
            continue;
        }
        // Zero area is dropped too, which removes edge-on and collapsed triangles.
        if (ScreenArea(a, b, c) <= 0.0f || OutsideViewport(a, b, c, _camera.Viewport)) {
            continue;
        }
        Triangle tri;
        tri.Corners[0] = {{a.x, a.y}, colour(ia), {0.0f, 0.0f}};
        tri.Corners[1] = {{b.x, b.y}, colour(ib), {0.0f, 0.0f}};
        tri.Corners[2] = {{c.x, c.y}, colour(ic), {0.0f, 0.0f}};
        tri.Texture = NoTexture;
        // One depth stands for the whole triangle: corners at 4, 5 and 6 sort as 5. Long triangles
        // can therefore order poorly against their neighbours, and finer meshes sort better.
        const float depth = (a.z + b.z + c.z) / 3.0f;
        if (cache) {
            cache->_depths.push_back(depth);
        }
        _keys.push_back({MakeSortKey(sortLayer, 0, depth), static_cast<std::uint32_t>(_triangles.size())});
        _triangles.push_back(tri);
    }
    if (cache) {
        cache->_valid = true;
        cache->_frameStamp = _viewStamp;
        // The address is kept only for comparison and is not followed later.
        cache->_inputs = {&mesh,
                          mesh.Positions.size(),
                          mesh.Indices.size(),
                          model,
                          material.BaseColor,
                          material.Shading,
                          material.Specular,
                          material.Shininess,
                          sortLayer};
        cache->_submitted = triangles;
        cache->_corners.clear();
        for (std::size_t t = firstTriangle; t < _triangles.size(); ++t) {
            cache->_corners.insert(cache->_corners.end(), _triangles[t].Corners, _triangles[t].Corners + 3);
        }
    }
}

void MeshPainter::AddSprite(const Sprite& sprite, const glm::mat4& model, const Color& tint, int sortLayer,
                            int sortOrder) {
    if (!sprite.Source) {
        return;
    }
    const glm::vec2 size = sprite.WorldSize();
    // The pivot is a fraction of the size, measured from the lower left. A 2 by 1 sprite with
    // pivot (0.5, 0.5) starts at (-1, -0.5).
    const float x0 = -sprite.Pivot.x * size.x;
    const float y0 = -sprite.Pivot.y * size.y;
    const glm::vec3 local[4] = {
        {x0, y0 + size.y, 0.0f}, {x0 + size.x, y0 + size.y, 0.0f}, {x0 + size.x, y0, 0.0f}, {x0, y0, 0.0f}};
    glm::vec3 s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = _camera.WorldToScreen(glm::vec3(model * glm::vec4(local[i], 1.0f)));
        // A single corner out of range drops both halves, before anything is counted or stored.
        if (s[i].z < _camera.Near || s[i].z > _camera.Far) {
            return;
        }
    }
    const float tw = static_cast<float>(sprite.Source->Width());
    const float th = static_cast<float>(sprite.Source->Height());
    const RectF px = sprite.PixelRect();
    const float u0 = px.X / tw;
    const float v0 = px.Y / th;
    const float u1 = (px.X + px.Width) / tw;
    const float v1 = (px.Y + px.Height) / th;
    // Same corner order as local, starting top left, so v grows down the image. A 64 pixel wide
    // rect at X = 64 in a 256 pixel texture spans u from 0.25 to 0.5.
    const glm::vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const Rgba8 c = tint.ToRgba8();
    // Sprites show from both sides, so no culling; both halves share the pivot's depth.
    const float depth = _camera.WorldToScreen(glm::vec3(model[3])).z;
    // Triangles carry only a texture id, so this reference keeps the texture alive until End
    // passes it on.
    _spriteTextures.push_back(sprite.Source);
    _stats.Submitted += 2;
    for (const auto& corners : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) {
            const int i = corners[static_cast<std::size_t>(k)];
            tri.Corners[k] = {{s[i].x, s[i].y}, c, uv[i]};
        }
        tri.Texture = sprite.Source->Id();
        _keys.push_back(
            {MakeSortKey(sortLayer, sortOrder, depth), static_cast<std::uint32_t>(_triangles.size())});
        _triangles.push_back(tri);
    }
}

void MeshPainter::End(RenderPass& pass) {
    // A stable least-significant-digit radix sort: equal keys keep their submission order, so
    // coincident triangles never swap between frames.
    _sortScratch.resize(_keys.size());
    // Seven byte passes cover the 56 bits in use: 32 of depth, 16 of order and 8 of layer.
    for (int shift = 0; shift < 56; shift += 8) {
        std::size_t counts[257] = {};
        for (const Key& k : _keys) {
            // Counting one slot higher makes the running sum give each digit's first position.
            // Digits 2, 0, 2 put digit 0 at slot 0 and digit 2 at slot 1.
            ++counts[((k.Sort >> shift) & 0xFFu) + 1];
        }
        // This often skips the layer and order bytes. With no keys, every count equals the size of
        // zero, so all passes are skipped.
        if (std::any_of(std::begin(counts) + 1, std::end(counts),
                        [&](std::size_t c) { return c == _keys.size(); })) {
            continue;  // every key has the same digit here
        }
        for (int i = 1; i < 257; ++i) {
            counts[i] += counts[i - 1];
        }
        // Must walk forwards: each pass relies on the order left by the previous one among equal
        // digits.
        for (const Key& k : _keys) {
            _sortScratch[counts[(k.Sort >> shift) & 0xFFu]++] = k;
        }
        _keys.swap(_sortScratch);
    }
    for (const std::shared_ptr<Texture>& texture : _spriteTextures) {
        pass.Owner().Use(texture);
    }
    // Runs of triangles with the same texture go to the pass as one batch.
    std::size_t runStart = 0;
    while (runStart < _keys.size()) {
        const TextureId texture = _triangles[_keys[runStart].Index].Texture;
        std::size_t runEnd = runStart;
        _runVertices.clear();
        // Only neighbours in sorted order may merge, or the back-to-front order would break. Mesh,
        // mesh, sprite, mesh becomes three batches.
        while (runEnd < _keys.size() && _triangles[_keys[runEnd].Index].Texture == texture) {
            const Triangle& tri = _triangles[_keys[runEnd].Index];
            _runVertices.insert(_runVertices.end(), tri.Corners, tri.Corners + 3);
            ++runEnd;
        }
        // The indices just count 0, 1, 2 and so on, so the list only grows and its front part fits
        // any shorter run.
        if (_runIndices.size() < _runVertices.size()) {
            const std::size_t from = _runIndices.size();
            _runIndices.resize(_runVertices.size());
            for (std::size_t i = from; i < _runIndices.size(); ++i) {
                _runIndices[i] = static_cast<int>(i);
            }
        }
        pass.AddTriangles(texture, _runVertices.data(), _runVertices.size(), _runIndices.data(),
                          _runVertices.size());
        runStart = runEnd;
    }
    // Taken before the keys are cleared; the stats then stay readable until the next Begin.
    _stats.Drawn = _keys.size();
    _triangles.clear();
    _keys.clear();
    _spriteTextures.clear();
}

RenderPass& Supersampler::Begin(DrawList& list, int width, int height, const Color& clear) {
    // Sizes below 1 are raised first, so the target always has pixels. At scale 2, 800 by 600
    // becomes 1600 by 1200.
    const int w = std::max(width, 1) * _scale;
    const int h = std::max(height, 1) * _scale;
    if (!_target) {
        _target = std::make_shared<RenderTexture>(w, h);
    } else if (_target->Width() != w || _target->Height() != h) {
        _target->Resize(w, h);
    }
    // Remembered for Resolve, which needs to know whether the background was cleared fully opaque.
    _opaque = clear.A >= 1.0f;
    return list.AddTexturePass(_target, clear);
}

void Supersampler::Resolve(RenderPass& into, const RectF& dest) const {
    // Without an earlier Begin there is no picture, so nothing is added.
    if (!_target) {
        return;
    }
    into.AddImage(_target->Id(), {}, dest, Color::White(), !_opaque);
}

}  // namespace engine
