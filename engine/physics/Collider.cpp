#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"

namespace engine {

bool Bounds::Contains(const glm::vec3& p) const {
    const glm::vec3 lo = Min();
    const glm::vec3 hi = Max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Collider::OnEnable() {
    Physics::Register(*this);
}

void Collider::OnDisable() {
    Physics::Unregister(*this);
}

void BoxCollider::SetSize(const glm::vec3& size) {
    _size = glm::abs(size);
}

std::optional<ColliderHit> BoxCollider::Intersect(const Ray& ray, float maxDistance) const {
    const glm::mat4& toWorld = GetTransform().LocalToWorldMatrix();
    const glm::mat3 linear(toWorld);
    // A box squashed flat by a zero scale has no inside to enter.
    if (std::fabs(glm::determinant(linear)) < 1e-12f) {
        return std::nullopt;
    }
    const glm::mat4 toLocal = glm::inverse(toWorld);
    // The ray in the box's space, its direction left unnormalised so that the ray parameter stays
    // the world distance along the unit world ray.
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.Origin, 1.0f)) - _center;
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.Direction, 0.0f));
    const glm::vec3 half = _size * 0.5f;

    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < -half[axis] || o[axis] > half[axis]) {
                return std::nullopt;
            }
            continue;
        }
        float t0 = (-half[axis] - o[axis]) / d[axis];
        float t1 = (half[axis] - o[axis]) / d[axis];
        // Entering through the face on the low side when travelling towards +axis.
        float sign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        exit = std::min(exit, t1);
        if (enter > exit) {
            return std::nullopt;
        }
    }
    // enterAxis stays -1 only for a ray that lies inside the box along every axis.
    if (enterAxis < 0 || enter < 0.0f || enter > maxDistance) {
        return std::nullopt;
    }
    glm::vec3 localNormal(0.0f);
    localNormal[enterAxis] = enterSign;
    const glm::vec3 normal = glm::transpose(glm::inverse(linear)) * localNormal;
    return ColliderHit{enter, glm::normalize(normal)};
}

Bounds BoxCollider::WorldBounds() const {
    const glm::mat4& toWorld = GetTransform().LocalToWorldMatrix();
    glm::vec3 lo(std::numeric_limits<float>::infinity());
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                             (corner & 4) ? 1.0f : -1.0f);
        const glm::vec3 p = glm::vec3(toWorld * glm::vec4(_center + sign * _size * 0.5f, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return Bounds{(lo + hi) * 0.5f, hi - lo};
}

}  // namespace engine
