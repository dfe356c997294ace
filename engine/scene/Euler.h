#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Rotation helpers in degrees, in the order of Transform's Euler angles: about z first, then x,
// then y.
glm::quat EulerToQuat(const glm::vec3& degrees);
// Each angle in [0, 360), x taken in [-90, 90] first, so a turn about one axis reads back on that
// axis.
glm::vec3 QuatToEuler(const glm::quat& rotation);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);

}  // namespace engine
