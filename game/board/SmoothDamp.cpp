#include "game/board/SmoothDamp.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zolvane {

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime) {
    if (deltaTime <= 0.0f) {
        return current;
    }
    smoothTime = std::max(0.0001f, smoothTime);
    // The exact decay of a critically damped spring, exp(-omega t), by its cubic Padé-like
    // approximation, which stays stable for any frame length.
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    glm::vec3 change = current - target;
    if (std::isfinite(maxSpeed)) {
        const float maxChange = maxSpeed * smoothTime;
        const float length = glm::length(change);
        if (length > maxChange && length > 0.0f) {
            change *= maxChange / length;
        }
    }
    const glm::vec3 reachable = current - change;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 output = reachable + (change + temp) * decay;

    // Never pass the target: once beyond it, rest on it.
    if (glm::dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = glm::vec3(0.0f);
    }
    return output;
}

}  // namespace zolvane
