#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Projection.h"
#include "engine/scene/Component.h"

namespace engine {

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 Center{0.0f};
    glm::vec3 Size{0.0f};

    glm::vec3 Min() const { return Center - Size * 0.5f; }
    glm::vec3 Max() const { return Center + Size * 0.5f; }
    bool Contains(const glm::vec3& p) const;
};

// Where a ray meets a collider's surface.
struct ColliderHit {
    float Distance = 0.0f;  // along the ray, world units
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
};

// A shape that ray casts can hit. It takes part while it is enabled and its object is active in
// the hierarchy, on its object's layer; it follows its transform (position, rotation and scale).
class Collider : public Behaviour {
public:
    // The surface hit first by a unit-direction ray within maxDistance. A ray that starts inside
    // the shape does not hit it, so a pick from inside a large volume finds what lies beyond.
    virtual std::optional<ColliderHit> Intersect(const Ray& ray, float maxDistance) const = 0;
    // The world-space box that holds the shape.
    virtual Bounds WorldBounds() const = 0;

    void OnEnable() override;
    void OnDisable() override;
};

// A box of Size around Center, both in the object's local space: rotated and scaled with it, an
// oriented box in the world (a sheared one under non-uniformly scaled, rotated parents).
class BoxCollider final : public Collider {
public:
    const glm::vec3& Center() const { return _center; }
    void SetCenter(const glm::vec3& center) { _center = center; }
    const glm::vec3& Size() const { return _size; }
    // Negative extents count as positive.
    void SetSize(const glm::vec3& size);

    std::optional<ColliderHit> Intersect(const Ray& ray, float maxDistance) const override;
    Bounds WorldBounds() const override;

private:
    glm::vec3 _center{0.0f};
    glm::vec3 _size{1.0f};
};

}  // namespace engine
