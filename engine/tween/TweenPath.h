#pragma once

#include <vector>

#include <glm/vec3.hpp>

namespace engine {

enum class PathType { Linear, CatmullRom };

// A curve through points in 3D, walked by distance: PointAt(0.5) is halfway along its length.
// A Catmull-Rom path passes through every point; its length is measured over `subdivisions` pieces
// per segment, and positions are taken on the true curve, so a tween moves along it at an even speed.
class TweenPath {
public:
    TweenPath() = default;
    // Repeated neighbouring points are dropped; fewer than two points make a path of length 0.
    TweenPath(std::vector<glm::vec3> points, PathType type, int subdivisions);

    float Length() const { return _length; }
    // fraction of the length, clamped to [0, 1].
    glm::vec3 PointAt(float fraction) const;
    const std::vector<glm::vec3>& Points() const { return _points; }

private:
    struct Sample {
        int Segment;
        float U;
        float Distance;
    };

    glm::vec3 Evaluate(int segment, float u) const;

    std::vector<glm::vec3> _points;
    PathType _type = PathType::Linear;
    std::vector<Sample> _samples;
    float _length = 0.0f;
};

}  // namespace engine
