#pragma once

#include <limits>

#include <glm/vec3.hpp>

namespace zolvane {

// One frame of critically damped smoothing from `current` towards `target`: reaches the target in
// roughly `smoothTime` seconds without overshooting it. `velocity` carries the motion from frame to
// frame; `maxSpeed` caps the speed (infinite: no cap). A frame of zero length changes nothing.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime);

inline constexpr float NoSpeedLimit = std::numeric_limits<float>::infinity();

}  // namespace zolvane
