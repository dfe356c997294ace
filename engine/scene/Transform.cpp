/*
 * Holds the parent and child links of the scene tree and the pose of each node, stored relative to
 * its parent. World values are worked out from the local ones: the matrix is cached and rebuilt on
 * demand, while rotation and scale are multiplied up the parent chain at each call. World setters
 * convert back through the parent. A change to pose or parent has to end in MarkDirty, or cached
 * matrices would go stale.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// A zero divisor gives 0, so dividing by the scale of a flattened parent yields neither infinity
// nor NaN.
float SafeDivide(float a, float b) {
    return b == 0.0f ? 0.0f : a / b;
}

}  // namespace

Transform::Transform() = default;
Transform::~Transform() = default;

// ---- hierarchy ----------------------------------------------------------------------------------

void Transform::RemoveFromParentList() {
    // A node with a parent is listed in that parent's _children; a root is listed, as a game
    // object, in its scene's _roots. Callers must run this before they change _parent, which
    // selects the list.
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        auto& roots = GetGameObject().GetScene()._roots;
        roots.erase(std::remove(roots.begin(), roots.end(), &GetGameObject()), roots.end());
    }
}

void Transform::SetSceneRecursive(Scene& scene) {
    GetGameObject()._scene = &scene;
    for (Transform* child : _children) {
        child->SetSceneRecursive(scene);
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) {
        return;
    }
    if (parent && parent->IsChildOf(*this)) {
        GetWorld().GetLogger().Error("Cannot make '" + parent->Name() + "' the parent of '" + Name() +
                                     "': it is the object itself or one of its children");
        return;
    }
    if (parent && &parent->GetWorld() != &GetWorld()) {
        GetWorld().GetLogger().Error("Cannot parent '" + Name() + "' to an object of another world");
        return;
    }
    glm::vec3 worldPosition{0.0f};
    glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 worldScale{1.0f};
    // Read while the old parent is still linked, because these getters walk up through _parent.
    if (worldPositionStays) {
        worldPosition = Position();
        worldRotation = Rotation();
        worldScale = LossyScale();
    }
    RemoveFromParentList();
    _parent = parent;
    if (parent) {
        parent->_children.push_back(this);
        if (&parent->GetGameObject().GetScene() != &GetGameObject().GetScene()) {
            SetSceneRecursive(parent->GetGameObject().GetScene());
        }
    } else {
        GetGameObject().GetScene()._roots.push_back(&GetGameObject());
    }
    if (worldPositionStays) {
        if (parent) {
            // Solves for the local pose that gives the saved world pose under the new parent. With
            // an unrotated parent at (10, 0, 0) and scale 2, a world position of (14, 0, 0)
            // becomes (2, 0, 0) and a world scale of 6 becomes 3.
            const glm::vec3 parentScale = parent->LossyScale();
            _localPosition =
                glm::vec3(glm::inverse(parent->LocalToWorldMatrix()) * glm::vec4(worldPosition, 1.0f));
            _localRotation = glm::normalize(glm::inverse(parent->Rotation()) * worldRotation);
            _localScale = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                           SafeDivide(worldScale.z, parentScale.z)};
        } else {
            _localPosition = worldPosition;
            _localRotation = worldRotation;
            _localScale = worldScale;
        }
    }
    // Needed without worldPositionStays too: the local values are then unchanged but count from
    // another parent.
    MarkDirty();
    GetWorld().OnActiveChanged(GetGameObject());
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) {
        t = t->_parent;
    }
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) {
        return nullptr;
    }
    return _children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (_parent) {
        const auto& siblings = _parent->_children;
        return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    }
    const auto& roots = GetGameObject().GetScene()._roots;
    return static_cast<int>(std::find(roots.begin(), roots.end(), &GetGameObject()) - roots.begin());
}

// The index counts places after the item has been taken out. In [A, B, C, D], moving A to 2 leaves
// [B, C, D] and gives [B, C, A, D]; an index of 9 is clamped to 3, the end.
void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) {
            return;
        }
        list.erase(it);
        const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + clamped, item);
    };
    if (_parent) {
        move(_parent->_children, this);
    } else {
        move(GetGameObject().GetScene()._roots, &GetGameObject());
    }
}

void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

// Takes one name per step, so "arm/hand" looks for arm among the children, then for hand among
// arm's. The first child with a matching name is followed, with no return to try a namesake. An
// empty path gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* child : current->_children) {
            if (child->Name() == name) {
                next = child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

// Counts a transform as a child of itself, which is how SetParent also refuses an object as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

// Takes over old's links and local pose. The swap inside the parent's list keeps the sibling
// index, and old is left with neither parent nor children.
void Transform::AdoptFrom(Transform& old) {
    _parent = old._parent;
    _children = std::move(old._children);
    old._children.clear();
    for (Transform* child : _children) {
        child->_parent = this;
    }
    if (_parent) {
        std::replace(_parent->_children.begin(), _parent->_children.end(), &old, this);
    }
    old._parent = nullptr;
    _localPosition = old._localPosition;
    _localRotation = old._localRotation;
    _localScale = old._localScale;
    MarkDirty();
}

// ---- pose ---------------------------------------------------------------------------------------

void Transform::MarkDirty() {
    // A dirty transform's children are all dirty already.
    if (_dirty) {
        return;
    }
    // The early return above relies on LocalToWorldMatrix cleaning the ancestors before the node
    // itself.
    _dirty = true;
    for (Transform* child : _children) {
        child->MarkDirty();
    }
}

void Transform::SetLocalPosition(const glm::vec3& position) {
    _localPosition = position;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
    // Kept at unit length, which mat4_cast expects, so rounding from repeated turns does not build
    // up.
    _localRotation = glm::normalize(rotation);
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& scale) {
    _localScale = scale;
    MarkDirty();
}

glm::vec3 Transform::LocalEulerAngles() const {
    return QuatToEuler(_localRotation);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(EulerToQuat(degrees));
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    _localPosition = position;
    _localRotation = glm::normalize(rotation);
    MarkDirty();
}

const glm::mat4& Transform::LocalToWorldMatrix() const {
    if (_dirty) {
        // Scale applies first, then rotation, then translation: with scale 2, no rotation and
        // position (5, 0, 0), the point (1, 0, 0) goes to (7, 0, 0) in the parent's space.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                          glm::scale(glm::mat4(1.0f), _localScale);
        _localToWorld = _parent ? _parent->LocalToWorldMatrix() * local : local;
        _dirty = false;
    }
    return _localToWorld;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& position) {
    if (_parent) {
        _localPosition = glm::vec3(glm::inverse(_parent->LocalToWorldMatrix()) * glm::vec4(position, 1.0f));
    } else {
        _localPosition = position;
    }
    MarkDirty();
}

glm::quat Transform::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(const glm::quat& rotation) {
    // Solves parent * local = rotation for local: under a parent turned 30 degrees about y, a
    // world turn of 90 about y is stored as 60.
    _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * rotation : rotation);
    MarkDirty();
}

glm::vec3 Transform::EulerAngles() const {
    return QuatToEuler(Rotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(EulerToQuat(degrees));
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

// Multiplies axis by axis and ignores rotation between levels. A parent scale of (2, 1, 1) and a
// local one of (3, 1, 1) give (6, 1, 1), even if the child is turned so that its x axis runs along
// the parent's y.
glm::vec3 Transform::LossyScale() const {
    return _parent ? _parent->LossyScale() * _localScale : _localScale;
}

glm::vec3 Transform::Right() const {
    return Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
}
glm::vec3 Transform::Up() const {
    return Rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
}
glm::vec3 Transform::Forward() const {
    return Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const {
    return Rotation() * direction;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& direction) const {
    return glm::inverse(Rotation()) * direction;
}

// Applies rotation and scale but no translation. For an unrotated root at (5, 0, 0) with scale 2,
// (1, 0, 0) becomes (2, 0, 0) here, (7, 0, 0) as a point and (1, 0, 0) as a direction.
glm::vec3 Transform::TransformVector(const glm::vec3& vector) const {
    return glm::mat3(LocalToWorldMatrix()) * vector;
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& vector) const {
    return glm::inverse(glm::mat3(LocalToWorldMatrix())) * vector;
}

void Transform::Translate(const glm::vec3& offset, Space relativeTo) {
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
    const glm::quat turn = EulerToQuat(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplied on the right, the turn is about the object's own axes; on the left, as below,
        // about the world's.
        SetLocalRotation(_localRotation * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo) {
    const glm::quat turn = AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(_localRotation * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    const glm::quat turn = AngleAxis(degrees, axis);
    // Swings the offset from the point: around (2, 0, 0), half a turn about y takes (3, 0, 0) to
    // (1, 0, 0).
    SetPosition(point + turn * (Position() - point));
    SetRotation(turn * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 direction = target - Position();
    // Closer than about 1e-6 units there is no direction to normalize, so the rotation is kept.
    if (glm::dot(direction, direction) < 1e-12f) {
        return;
    }
    glm::vec3 forward = glm::normalize(direction);
    glm::vec3 up = worldUp;
    // 0.9999 is the cosine of about 0.8 degrees, and abs covers looking up as well as down. Nearer
    // than that, the cross product below would be too close to zero to give a direction.
    if (std::abs(glm::dot(glm::normalize(up), forward)) > 0.9999f) {
        // Up along the view direction: any perpendicular will do.
        up = std::abs(forward.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    }
    // For up +y and forward +z this gives +x, in line with Right(). trueUp needs no normalizing,
    // being the cross product of two perpendicular unit vectors.
    const glm::vec3 right = glm::normalize(glm::cross(up, forward));
    const glm::vec3 trueUp = glm::cross(forward, right);
    SetRotation(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

}  // namespace engine
