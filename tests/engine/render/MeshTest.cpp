/*
 * Builds meshes with the generator functions and checks them as plain data, without drawing
 * anything. One table supplies meshes with their expected counts, and three tests loop over it:
 * counts and index range, then normals and winding, then shared edges. Two more tests build their
 * own meshes to check bounding boxes, and the identity, version and centre after a copy and an
 * edit. The winding and edge tests index without a range check, so a failure in the count test
 * should be looked at first.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/render/Mesh.h"

namespace {

using namespace engine;

struct MeshCase {
    const char* Name;
    Mesh Built;
    std::size_t Vertices;
    std::size_t Triangles;
    // Selects the case for the shared-edge test; false only leaves it out there and claims nothing
    // about the shape.
    bool Closed;
};

// Counts follow from the grid. The capped cylinder has 12 sides and 3 bands, so 4 rings of 12
// vertices plus 13 per cap (rim and centre) make 74; 72 side triangles plus 24 in the caps make
// 96. A torus wraps both ways and reuses its vertices, so 40x16 gives exactly 640.
std::vector<MeshCase> Cases() {
    return {
        {"torus 40x16", MakeTorus(0.45f, 0.14f, 40, 16), 40 * 16, 2 * 40 * 16, true},
        {"torus 3x3 minimum", MakeTorus(1.0f, 0.5f, 3, 3), 9, 18, true},
        {"torus below minimum clamps", MakeTorus(1.0f, 0.5f, 1, 0), 9, 18, true},
        {"capped cylinder", MakeCylinder(0.1f, 2.0f, 12, true, 3), 12 * 4 + 2 * 13, 12 * 3 * 2 + 2 * 12,
         true},
        {"open cylinder", MakeCylinder(0.1f, 2.0f, 12, false, 1), 24, 24, false},
        {"box", MakeBox({1.0f, 2.0f, 3.0f}), 24, 12, false},
        {"plane 3x2", MakePlane(2.0f, 4.0f, 3, 2), 4 * 3, 3 * 2 * 2, false},
        {"quad", MakeQuad(1.0f, 1.0f), 4, 2, false},
    };
}

TEST(Mesh, GeneratorsProduceTheExpectedCounts) {
    for (const MeshCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Built.Positions.size(), c.Vertices);
        EXPECT_EQ(c.Built.Normals.size(), c.Vertices);
        EXPECT_EQ(c.Built.TriangleCount(), c.Triangles);
        EXPECT_EQ(c.Built.Indices.size() % 3, 0u);
        for (const std::uint32_t i : c.Built.Indices) {
            ASSERT_LT(i, c.Built.Positions.size());
        }
    }
}

TEST(Mesh, NormalsAreUnitAndTrianglesWindOutwards) {
    for (const MeshCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const Mesh& m = c.Built;
        for (const glm::vec3& n : m.Normals) {
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        }
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
            const std::uint32_t a = m.Indices[3 * t];
            const std::uint32_t b = m.Indices[3 * t + 1];
            const std::uint32_t cc = m.Indices[3 * t + 2];
            const glm::vec3 face =
                glm::cross(m.Positions[b] - m.Positions[a], m.Positions[cc] - m.Positions[a]);
            // Checked first because a triangle without area has a zero cross product, which the
            // next check would report as facing inwards.
            ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t;
            const glm::vec3 avg = m.Normals[a] + m.Normals[b] + m.Normals[cc];
            EXPECT_GT(glm::dot(face, avg), 0.0f) << "triangle " << t << " faces inwards";
        }
    }
}

TEST(Mesh, ClosedMeshesShareEveryEdgeOnceEachWay) {
    for (const MeshCase& c : Cases()) {
        if (!c.Closed) {
            continue;
        }
        SCOPED_TRACE(c.Name);
        const Mesh& m = c.Built;
        // Positions are compared rather than indices: cylinder caps have their own vertices.
        const auto key = [&](std::uint32_t i) {
            // Rounding to a thousandth of a unit lets copies of one point share a key despite tiny
            // float differences; 0.1 becomes 100.
            const glm::vec3 p = m.Positions[i] * 1000.0f;
            return std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        };
        std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> directed;
        for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
            for (int e = 0; e < 3; ++e) {
                const std::uint32_t from = m.Indices[3 * t + e];
                const std::uint32_t to = m.Indices[3 * t + (e + 1) % 3];
                ++directed[{key(from), key(to)}];
            }
        }
        for (const auto& [edge, count] : directed) {
            EXPECT_EQ(count, 1) << "an edge is used twice in the same direction";
            // Neighbours with the same winding cross their shared edge in opposite directions:
            // triangles a,b,c and b,a,d store a to b and b to a.
            const auto reverse = directed.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != directed.end()) << "an edge has no neighbour: the surface has a hole";
        }
    }
}

TEST(Mesh, TorusAndCylinderHaveTheirSize) {
    glm::vec3 lo;
    glm::vec3 hi;
    MakeTorus(0.5f, 0.1f).BoundingBox(lo, hi);
    EXPECT_NEAR(hi.x, 0.6f, 1e-4f);
    // The ring radius 0.5 plus the tube radius 0.1 gives 0.6. The tolerance is looser here because
    // a ring of vertices reaches its true extreme only where a vertex falls on it.
    EXPECT_NEAR(lo.z, -0.6f, 2e-3f);
    EXPECT_NEAR(hi.y, 0.1f, 1e-3f);
    MakeCylinder(0.2f, 3.0f).BoundingBox(lo, hi);
    EXPECT_NEAR(lo.y, -1.5f, 1e-5f);
    EXPECT_NEAR(hi.y, 1.5f, 1e-5f);
    EXPECT_NEAR(hi.x, 0.2f, 1e-5f);
}

TEST(Mesh, ACopyIsAnotherMeshAndAnEditMovesTheVersionAndTheCentre) {
    Mesh box = MakeBox({2, 2, 2});
    EXPECT_EQ(box.Centre(), glm::vec3(0.0f));
    const Mesh copy = box;
    EXPECT_NE(copy.Id(), box.Id());
    const std::uint64_t before = box.Version();
    // The mesh cannot notice writes made straight to Positions, so the old centre stays until
    // MarkChanged.
    for (glm::vec3& p : box.Positions) {
        p.x += 3.0f;
    }
    EXPECT_EQ(box.Centre(), glm::vec3(0.0f));  // kept until told
    box.MarkChanged();
    EXPECT_GT(box.Version(), before);
    EXPECT_EQ(box.Centre(), glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy.Centre(), glm::vec3(0.0f));
}

}  // namespace
