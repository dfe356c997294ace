/*
 * Turns a list of points into a curve that can be walked by travelled distance. The constructor
 * drops repeats and steps along the curve once, storing running distances in _samples; PointAt
 * searches that table and hands a segment and a local u to Evaluate. No method changes the table
 * after construction.
 */
#include "engine/tween/TweenPath.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace engine {

TweenPath::TweenPath(std::vector<glm::vec3> points, PathType type, int subdivisions) : _type(type) {
    for (const glm::vec3& p : points) {
        if (_points.empty() || glm::distance(_points.back(), p) > 1e-6f) {
            _points.push_back(p);
        }
    }
    if (_points.size() < 2) {
        return;
    }
    const int pieces = _type == PathType::Linear ? 1 : std::max(1, subdivisions);
    const int segments = static_cast<int>(_points.size()) - 1;
    _samples.reserve(static_cast<size_t>(segments * pieces + 1));
    // The start sample at distance 0 gives PointAt a left neighbour for the first piece. Three
    // points with 4 subdivisions make 2 * 4 + 1 = 9 samples.
    _samples.push_back({0, 0.0f, 0.0f});
    glm::vec3 previous = _points.front();
    for (int s = 0; s < segments; ++s) {
        for (int i = 1; i <= pieces; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(pieces);
            const glm::vec3 p = Evaluate(s, u);
            _length += glm::distance(previous, p);
            _samples.push_back({s, u, _length});
            previous = p;
        }
    }
}

glm::vec3 TweenPath::Evaluate(int segment, float u) const {
    const int last = static_cast<int>(_points.size()) - 1;
    const glm::vec3& p1 = _points[static_cast<size_t>(segment)];
    const glm::vec3& p2 = _points[static_cast<size_t>(segment + 1)];
    if (_type == PathType::Linear) {
        return p1 + (p2 - p1) * u;
    }
    // The ends are continued by mirroring their neighbour, so the curve leaves and enters them straight.
    const glm::vec3 p0 = segment > 0 ? _points[static_cast<size_t>(segment - 1)] : p1 * 2.0f - p2;
    const glm::vec3 p3 = segment + 2 <= last ? _points[static_cast<size_t>(segment + 2)] : p2 * 2.0f - p1;
    const float u2 = u * u;
    const float u3 = u2 * u;
    // At u = 0 this is p1; at u = 1 the p0 and p3 terms cancel and leave p2, so neighbouring
    // segments meet in their shared point.
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

glm::vec3 TweenPath::PointAt(float fraction) const {
    if (_points.empty()) {
        return glm::vec3(0.0f);
    }
    if (_samples.empty() || _length <= 0.0f) {
        return _points.front();
    }
    const float distance = std::clamp(fraction, 0.0f, 1.0f) * _length;
    // Starting at the second sample keeps after - 1 valid at distance 0. On a linear path through
    // x = 0, 1, 4, fraction 0.5 is distance 2: k is 1/3 between distances 1 and 4, giving x = 2.
    auto after = std::lower_bound(_samples.begin() + 1, _samples.end(), distance,
                                  [](const Sample& s, float d) { return s.Distance < d; });
    if (after == _samples.end()) {
        return _points.back();
    }
    const Sample& b = *after;
    const Sample& a = *(after - 1);
    const float span = b.Distance - a.Distance;
    const float k = span > 0.0f ? (distance - a.Distance) / span : 0.0f;
    // a may close the previous segment (u = 1); it is the same point as u = 0 of b's segment.
    const float ua = a.Segment == b.Segment ? a.U : 0.0f;
    return Evaluate(b.Segment, ua + (b.U - ua) * k);
}

}  // namespace engine
