#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

using MeshId = std::uint64_t;

// A fresh id per mesh object: a copy is another mesh to the GPU, and is uploaded on its own.
class MeshIdentity {
public:
    MeshIdentity();
    MeshIdentity(const MeshIdentity&) : MeshIdentity() {}
    MeshIdentity& operator=(const MeshIdentity&) {
        ++_version;
        return *this;
    }
    MeshId Id() const { return _id; }
    std::uint64_t Version() const { return _version; }
    void Bump() { ++_version; }

private:
    MeshId _id;
    std::uint64_t _version = 1;
};

// Triangles wound so that cross(b - a, c - a) points out of the surface; renderers cull the
// triangles whose outside faces away from the camera. Back ends keep the mesh on the GPU by Id()
// and upload it again when Version() moves: edit a mesh in place, then call MarkChanged().
struct Mesh {
    std::vector<glm::vec3> Positions;
    std::vector<glm::vec3> Normals;  // one per position, unit length
    std::vector<std::uint32_t> Indices;

    std::size_t TriangleCount() const { return Indices.size() / 3; }
    void BoundingBox(glm::vec3& min, glm::vec3& max) const;

    // The middle of the bounding box, kept until the version moves: renderers sort by it every
    // frame and must not walk the vertices to do so.
    glm::vec3 Centre() const;

    MeshId Id() const { return _identity.Id(); }
    std::uint64_t Version() const { return _identity.Version(); }
    void MarkChanged() { _identity.Bump(); }

private:
    MeshIdentity _identity;
    mutable glm::vec3 _centre{0.0f};
    mutable std::uint64_t _centreVersion = 0;
};

// A ring around the y axis in the xz plane: the hoop threaded on an upright stick.
Mesh MakeTorus(float majorRadius, float minorRadius, int majorSegments = 40, int minorSegments = 16);

// Upright along y, centred on the origin (from -height/2 to +height/2). Extra height segments keep
// the triangles short, which keeps back-to-front painting right next to other meshes.
Mesh MakeCylinder(float radius, float height, int segments = 24, bool caps = true, int heightSegments = 1);

// Centred on the origin, flat-shaded faces.
Mesh MakeBox(const glm::vec3& size);

// In the xz plane facing +y, centred on the origin, split into a grid of cells.
Mesh MakePlane(float width, float depth, int cellsX = 1, int cellsZ = 1);

// In the xy plane facing -z (towards a camera that looks along +z), centred on the origin.
Mesh MakeQuad(float width, float height);

}  // namespace engine
