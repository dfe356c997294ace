#pragma once

#include <limits>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Projection.h"

namespace engine {

class World;
class Transform;

struct RaycastHit {
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    float Distance = 0.0f;
    // Valid for the rest of the frame: colliders go only at the frame's flush points.
    Collider* HitCollider = nullptr;

    Transform& GetTransform() const { return HitCollider->GetTransform(); }
};

// Ray casts against the colliders of a world: the nearest hit on the layers of the mask. Colliders
// that are disabled, on inactive objects or on layers outside the mask are never hit; on equal
// distances the collider enabled first wins, so picks do not flicker.
class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // In the current World. The direction need not be unit length; a zero or non-finite ray hits
    // nothing.
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = Infinity,
                                             LayerMask layerMask = LayerMask::Everything());
    static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance = Infinity,
                                             LayerMask layerMask = LayerMask::Everything());
    // The first hit on the segment from `from` to `to`.
    static std::optional<RaycastHit> Linecast(const glm::vec3& from, const glm::vec3& to,
                                              LayerMask layerMask = LayerMask::Everything());
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                              LayerMask layerMask = LayerMask::Everything());

    // The same in a given world.
    static std::optional<RaycastHit> Raycast(World& world, const Ray& ray, float maxDistance = Infinity,
                                             LayerMask layerMask = LayerMask::Everything());
    static std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance = Infinity,
                                              LayerMask layerMask = LayerMask::Everything());

    // The colliders that take part, in the order they were enabled.
    static const std::vector<Collider*>& Colliders(World& world);

private:
    friend class Collider;
    static void Register(Collider& collider);
    static void Unregister(Collider& collider);
};

}  // namespace engine
