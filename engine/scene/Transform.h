#pragma once

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Euler.h"

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale of a game object, and its place in the hierarchy. Every game object
// has exactly one, made with it. Axes: x right, y up, z forward; rotations are quaternions, with
// Euler helpers in degrees applied z first, then x, then y (roll, pitch, yaw). World values are
// computed from the parent chain and cached until something above changes.
//
// A derived transform (a UI rect transform, say) replaces the plain one through
// GameObject::AddComponent<Derived>(), keeping pose, parent and children.
class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    // Hierarchy.
    Transform* Parent() const { return _parent; }
    // worldPositionStays keeps the world pose (the local pose changes); otherwise the local pose is
    // kept. Refused (with an error in the log) when `parent` is this transform or one of its children.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    int ChildCount() const { return static_cast<int>(_children.size()); }
    // Null outside 0..ChildCount()-1.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return _children; }
    // Position among the parent's children, or among the scene's root objects.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // A descendant by name, or by a path of names such as "Panel/Button"; null when there is none.
    Transform* Find(std::string_view path) const;
    // True for this transform and any transform below `ancestor`.
    bool IsChildOf(const Transform& ancestor) const;

    // Local pose (relative to the parent).
    const glm::vec3& LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const glm::vec3& position);
    const glm::quat& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const glm::quat& rotation);
    const glm::vec3& LocalScale() const { return _localScale; }
    void SetLocalScale(const glm::vec3& scale);
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    // World pose.
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& position);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& rotation);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    // World scale, ignoring any skew from rotated, non-uniformly scaled parents.
    glm::vec3 LossyScale() const;

    // World axes of this transform.
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    glm::vec3 Forward() const;

    const glm::mat4& LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    // Local point -> world point, and back (position, rotation and scale).
    glm::vec3 TransformPoint(const glm::vec3& point) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
    // Directions: rotation only.
    glm::vec3 TransformDirection(const glm::vec3& direction) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;
    // Vectors: rotation and scale.
    glm::vec3 TransformVector(const glm::vec3& vector) const;
    glm::vec3 InverseTransformVector(const glm::vec3& vector) const;

    void Translate(const glm::vec3& offset, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
    // Turns about `axis` (world space) through `point`, moving the position with it.
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    // Points Forward() at `target`, with Up() as close to `worldUp` as possible.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0.0f, 1.0f, 0.0f));

private:
    friend class GameObject;
    friend class World;

    void MarkDirty();
    void RemoveFromParentList();
    void AdoptFrom(Transform& old);
    void SetSceneRecursive(Scene& scene);

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    glm::vec3 _localPosition{0.0f};
    glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _localScale{1.0f};
    mutable glm::mat4 _localToWorld{1.0f};
    mutable bool _dirty = true;
};

}  // namespace engine
