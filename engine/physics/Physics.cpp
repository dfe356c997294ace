/*
 * Ray queries run as a linear scan over the colliders registered with a world. Colliders enter and
 * leave that list as they are enabled and disabled, and its order settles ties between equal
 * distances. A query first normalises its ray, then CastAgainst filters by layer and hands each
 * hit to a visitor that keeps either the nearest or all of them. The overloads without a world use
 * World::Current().
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// Holds plain pointers without owning them, so a collider has to be unregistered before it is
// destroyed.
struct ColliderRegistry {
    std::vector<Collider*> List;
};

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The ray with a unit direction, or nothing for a ray that points nowhere.
std::optional<Ray> Normalised(const Ray& ray) {
    if (!IsFinite(ray.Origin) || !IsFinite(ray.Direction)) {
        return std::nullopt;
    }
    const float length = glm::length(ray.Direction);
    // Written as a negated comparison so that NaN fails too. Finite components can still overflow
    // when squared: a direction of (1e20, 0, 0) has infinite length in float, and dividing by it
    // would leave a zero direction.
    if (!(length > 1e-12f) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return Ray{ray.Origin, ray.Direction / length};
}

// Expects a unit direction, since Intersect measures distance along it. The visitor runs while the
// list is being iterated, so it must not enable or disable colliders.
template <class Visit>
void CastAgainst(World& world, const Ray& ray, float maxDistance, LayerMask layerMask, Visit&& visit) {
    // NaN needs its own test because it compares false with everything; infinity passes and means
    // no limit.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        return;
    }
    for (Collider* collider : world.Statics<ColliderRegistry>().List) {
        if (!layerMask.Contains(collider->GetGameObject().Layer())) {
            continue;
        }
        if (const auto hit = collider->Intersect(ray, maxDistance)) {
            visit(*collider, *hit);
        }
    }
}

RaycastHit MakeHit(const Ray& ray, Collider& collider, const ColliderHit& hit) {
    return RaycastHit{ray.At(hit.Distance), hit.Normal, hit.Distance, &collider};
}

}  // namespace

void Physics::Register(Collider& collider) {
    auto& list = collider.GetWorld().Statics<ColliderRegistry>().List;
    // A second entry would make RaycastAll report the same collider twice.
    if (std::find(list.begin(), list.end(), &collider) == list.end()) {
        list.push_back(&collider);
    }
}

void Physics::Unregister(Collider& collider) {
    auto& list = collider.GetWorld().Statics<ColliderRegistry>().List;
    // Keeps the others in order, which tie-breaking depends on; a collider enabled again goes to
    // the end. Does nothing when it is not listed.
    list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
}

const std::vector<Collider*>& Physics::Colliders(World& world) {
    return world.Statics<ColliderRegistry>().List;
}

std::optional<RaycastHit> Physics::Raycast(World& world, const Ray& ray, float maxDistance,
                                           LayerMask layerMask) {
    const auto unit = Normalised(ray);
    if (!unit) {
        return std::nullopt;
    }
    std::optional<RaycastHit> best;
    CastAgainst(world, *unit, maxDistance, layerMask, [&](Collider& collider, const ColliderHit& hit) {
        // Strictly nearer: on a tie the collider enabled first keeps the hit.
        if (!best || hit.Distance < best->Distance) {
            best = MakeHit(*unit, collider, hit);
        }
    });
    return best;
}

std::vector<RaycastHit> Physics::RaycastAll(World& world, const Ray& ray, float maxDistance,
                                            LayerMask layerMask) {
    std::vector<RaycastHit> hits;
    const auto unit = Normalised(ray);
    if (!unit) {
        return hits;
    }
    CastAgainst(world, *unit, maxDistance, layerMask, [&](Collider& collider, const ColliderHit& hit) {
        hits.push_back(MakeHit(*unit, collider, hit));
    });
    // Stable, so equal distances stay in registration order and the first element is the hit
    // Raycast would return.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.Distance < b.Distance; });
    return hits;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, LayerMask layerMask) {
    return Raycast(World::Current(), ray, maxDistance, layerMask);
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance, LayerMask layerMask) {
    return Raycast(World::Current(), Ray{origin, direction}, maxDistance, layerMask);
}

// The span gives both direction and reach: from (0,0,0) to (0,0,5) a surface at distance 4 can be
// hit, one at 6 cannot. Equal end points give a zero direction, hence no hit.
std::optional<RaycastHit> Physics::Linecast(const glm::vec3& from, const glm::vec3& to, LayerMask layerMask) {
    const glm::vec3 span = to - from;
    return Raycast(World::Current(), Ray{from, span}, glm::length(span), layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask layerMask) {
    return RaycastAll(World::Current(), ray, maxDistance, layerMask);
}

}  // namespace engine
