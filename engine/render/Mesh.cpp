/*
 * Builds triangle meshes for simple solids and flat shapes and works out where a mesh lies. The
 * flat faces come from AddFace, while the torus and the cylinder wall lay out their own rings of
 * vertices. Both pass their grid cells to AddQuad, which keeps the corner order it is given, so
 * the outward winding is decided by the caller. Positions and normals are pushed in pairs so that
 * one index serves both. The centre is remembered against the mesh's version, so after editing
 * Positions call MarkChanged before asking for it again.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace engine {

MeshIdentity::MeshIdentity() {
    static std::atomic<MeshId> next{1};
    // Relaxed order is enough because only the uniqueness of the number matters; no other data is
    // published with it. Counting starts at 1, so 0 is not handed out as an id.
    _id = next.fetch_add(1, std::memory_order_relaxed);
}

namespace {

constexpr float Tau = 6.28318530717958647692f;

std::uint32_t Index(std::size_t i) {
    return static_cast<std::uint32_t>(i);
}

// Adds the two triangles of the quad a-b-c-d given counter-clockwise seen from outside.
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Both triangles share the diagonal a-c and keep the winding of the quad.
    m.Indices.insert(m.Indices.end(), {a, b, c, a, c, d});
}

// u and v are the full edges of the face, not half extents. They must be non-zero and not
// parallel, or the normal cannot be normalised. Every face gets its own vertices, which keeps the
// edges between faces hard.
void AddFace(Mesh& m, const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v, int cellsU,
             int cellsV) {
    // u × v is the outward normal, so walking u then v is counter-clockwise from outside.
    const glm::vec3 normal = glm::normalize(glm::cross(u, v));
    // Lets several faces share one mesh: the second face of a box starts at vertex 4.
    const std::uint32_t base = Index(m.Positions.size());
    for (int j = 0; j <= cellsV; ++j) {
        for (int i = 0; i <= cellsU; ++i) {
            // Runs from -0.5 to 0.5 across the face, so 4 cells give -0.5, -0.25, 0, 0.25 and 0.5.
            // The cell counts must be at least 1 because they divide here.
            const float fu = static_cast<float>(i) / static_cast<float>(cellsU) - 0.5f;
            const float fv = static_cast<float>(j) / static_cast<float>(cellsV) - 0.5f;
            m.Positions.push_back(centre + u * fu + v * fv);
            m.Normals.push_back(normal);
        }
    }
    const auto at = [&](int i, int j) {
        // A row holds one vertex more than it has cells: with cellsU = 2, at(1, 1) is base + 4.
        return base + Index(static_cast<std::size_t>(j * (cellsU + 1) + i));
    };
    for (int j = 0; j < cellsV; ++j) {
        for (int i = 0; i < cellsU; ++i) {
            AddQuad(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
}

}  // namespace

void Mesh::BoundingBox(glm::vec3& min, glm::vec3& max) const {
    if (Positions.empty()) {
        // An empty mesh reports a point at the origin instead of the inverted limits the loop
        // starts from.
        min = max = glm::vec3(0.0f);
        return;
    }
    min = glm::vec3(std::numeric_limits<float>::max());
    // The most negative float, so the first vertex replaces it even when all coordinates are below
    // zero.
    max = -min;
    for (const glm::vec3& p : Positions) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

glm::vec3 Mesh::Centre() const {
    // The remembered version starts at 0 and a mesh's version at 1, so the first call computes the
    // box.
    if (_centreVersion != Version()) {
        glm::vec3 lo;
        glm::vec3 hi;
        BoundingBox(lo, hi);
        _centre = (lo + hi) * 0.5f;
        _centreVersion = Version();
    }
    return _centre;
}

Mesh MakeTorus(float majorRadius, float minorRadius, int majorSegments, int minorSegments) {
    // Fewer than three steps would enclose no area, so smaller counts are raised.
    majorSegments = std::max(majorSegments, 3);
    minorSegments = std::max(minorSegments, 3);
    Mesh m;
    m.Positions.reserve(static_cast<std::size_t>(majorSegments * minorSegments));
    m.Normals.reserve(m.Positions.capacity());
    for (int i = 0; i < majorSegments; ++i) {
        const float a = Tau * static_cast<float>(i) / static_cast<float>(majorSegments);
        const glm::vec3 radial(std::cos(a), 0.0f, std::sin(a));
        for (int j = 0; j < minorSegments; ++j) {
            const float b = Tau * static_cast<float>(j) / static_cast<float>(minorSegments);
            const glm::vec3 normal = radial * std::cos(b) + glm::vec3(0.0f, std::sin(b), 0.0f);
            m.Positions.push_back(radial * majorRadius + normal * minorRadius);
            m.Normals.push_back(normal);
        }
    }
    // The last ring and the last tube step wrap to the first ones: the surface is closed.
    const auto at = [&](int i, int j) {
        // With 40 by 16 segments, at(40, 3) is vertex 3 and at(39, 16) is vertex 624.
        return Index(static_cast<std::size_t>((i % majorSegments) * minorSegments + (j % minorSegments)));
    };
    for (int i = 0; i < majorSegments; ++i) {
        for (int j = 0; j < minorSegments; ++j) {
            // Tube step first, then ring step: at angle zero that is +y then +z, whose cross
            // product is +x, outwards.
            AddQuad(m, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        }
    }
    return m;
}

Mesh MakeCylinder(float radius, float height, int segments, bool caps, int heightSegments) {
    segments = std::max(segments, 3);
    heightSegments = std::max(heightSegments, 1);
    Mesh m;
    const float half = height * 0.5f;
    for (int r = 0; r <= heightSegments; ++r) {
        const float y = -half + height * static_cast<float>(r) / static_cast<float>(heightSegments);
        for (int i = 0; i < segments; ++i) {
            const float a = Tau * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec3 n(std::cos(a), 0.0f, std::sin(a));
            m.Positions.push_back(glm::vec3(n.x * radius, y, n.z * radius));
            m.Normals.push_back(n);
        }
    }
    const auto side = [&](int r, int i) {
        // Only the angle wraps; the rows are open at the top and bottom, so there is one row more
        // than heightSegments.
        return Index(static_cast<std::size_t>(r * segments + (i % segments)));
    };
    for (int r = 0; r < heightSegments; ++r) {
        for (int i = 0; i < segments; ++i) {
            AddQuad(m, side(r, i), side(r + 1, i), side(r + 1, i + 1), side(r, i + 1));
        }
    }
    if (caps) {
        for (const float sign : {1.0f, -1.0f}) {
            const glm::vec3 n(0.0f, sign, 0.0f);
            // Caps repeat the rim positions because their normals point along y, not outwards.
            // With 24 segments and one height step, that makes 48 wall and 50 cap vertices.
            const std::uint32_t centre = Index(m.Positions.size());
            m.Positions.push_back(glm::vec3(0.0f, half * sign, 0.0f));
            m.Normals.push_back(n);
            for (int i = 0; i < segments; ++i) {
                const float a = Tau * static_cast<float>(i) / static_cast<float>(segments);
                m.Positions.push_back(glm::vec3(std::cos(a) * radius, half * sign, std::sin(a) * radius));
                m.Normals.push_back(n);
            }
            for (int i = 0; i < segments; ++i) {
                const std::uint32_t a = centre + 1 + Index(static_cast<std::size_t>(i));
                const std::uint32_t b = centre + 1 + Index(static_cast<std::size_t>((i + 1) % segments));
                // Angles grow from +x towards +z, which is clockwise seen from +y.
                if (sign > 0.0f) {
                    m.Indices.insert(m.Indices.end(), {centre, b, a});
                } else {
                    m.Indices.insert(m.Indices.end(), {centre, a, b});
                }
            }
        }
    }
    return m;
}

Mesh MakeBox(const glm::vec3& size) {
    Mesh m;
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 x(size.x, 0.0f, 0.0f);
    const glm::vec3 y(0.0f, size.y, 0.0f);
    const glm::vec3 z(0.0f, 0.0f, size.z);
    AddFace(m, {h.x, 0.0f, 0.0f}, -z, y, 1, 1);   // +x
    AddFace(m, {-h.x, 0.0f, 0.0f}, z, y, 1, 1);   // -x
    AddFace(m, {0.0f, h.y, 0.0f}, z, x, 1, 1);    // +y
    AddFace(m, {0.0f, -h.y, 0.0f}, x, z, 1, 1);   // -y
    AddFace(m, {0.0f, 0.0f, h.z}, x, y, 1, 1);    // +z
    AddFace(m, {0.0f, 0.0f, -h.z}, -x, y, 1, 1);  // -z
    return m;
}

Mesh MakePlane(float width, float depth, int cellsX, int cellsZ) {
    Mesh m;
    // Depth comes first because z × x is +y; swapping the edges would turn the plane face down.
    // The cell counts swap along with them.
    AddFace(m, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, depth), glm::vec3(width, 0.0f, 0.0f),
            std::max(cellsZ, 1), std::max(cellsX, 1));
    return m;
}

Mesh MakeQuad(float width, float height) {
    Mesh m;
    // Height before width, since y × x gives the -z normal.
    AddFace(m, glm::vec3(0.0f), glm::vec3(0.0f, height, 0.0f), glm::vec3(width, 0.0f, 0.0f), 1, 1);
    return m;
}

}  // namespace engine
