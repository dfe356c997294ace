/*
 * Converts anchors, pivot, size delta and anchored position into the local position of the
 * underlying Transform, and reads direct moves of that Transform back. Sizes are never stored:
 * Rect works them out from the parent chain on demand, while positions are written by Apply and go
 * stale until the next Apply. Setters that must keep the current position run Absorb, change their
 * fields, then call Apply and RefreshChildren. An element driven by a canvas takes its size from
 * the values given to DriveAsRoot and is placed in world space by PlaceDriven instead.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

namespace {

// Null both at the scene root and under a plain Transform; callers then use a zero parent size or
// reference point.
const RectTransform* ParentRect(const Transform& t) {
    return t.Parent() ? dynamic_cast<const RectTransform*>(t.Parent()) : nullptr;
}

glm::vec2 XY(const glm::vec3& v) {
    return {v.x, v.y};
}

}  // namespace

// With a parent of 800 by 600, anchors (0, 0) to (1, 0), size delta (-20, 50) and a centred pivot,
// the size is (780, 50) and Min is (-390, -25). The pivot is the local origin.
UiRect RectTransform::Rect() const {
    const RectTransform* parent = ParentRect(*this);
    glm::vec2 parentSize = parent ? parent->Rect().Size : glm::vec2(0.0f);
    if (_drivenByCanvas) {
        parentSize = _drivenParentSize;
    }
    const glm::vec2 size = (_anchorMax - _anchorMin) * parentSize + _sizeDelta;
    return {-_pivot * size, size};
}

// The point at the pivot's fraction of the anchored span, in the parent's local space. For a
// parent running from -100 to 100 with anchors 0 and 1 and pivot 0.25, it is -50.
glm::vec2 RectTransform::AnchorReference() const {
    const RectTransform* parent = ParentRect(*this);
    if (!parent) {
        return glm::vec2(0.0f);
    }
    const UiRect r = parent->Rect();
    const glm::vec2 lo = r.Min + _anchorMin * r.Size;
    const glm::vec2 hi = r.Min + _anchorMax * r.Size;
    return lo + (hi - lo) * _pivot;
}

glm::vec2 RectTransform::AnchoredPosition() const {
    if (_drivenByCanvas) {
        return _anchoredPosition;
    }
    const glm::vec2 local = XY(LocalPosition());
    // Returning the stored value while nothing has moved avoids the rounding error of subtracting
    // the reference again.
    if (_synced && local == _syncedLocal) {
        return _anchoredPosition;
    }
    // Under the same parent, the reference of the last Apply is used, so a parent resize is not
    // mistaken for a move. If it was -50 and the element now sits at -30, the result is 20 even if
    // the parent has grown since.
    const glm::vec2 reference = (_synced && Parent() == _syncedParent) ? _syncedReference : AnchorReference();
    return local - reference;
}

// Has to run before Apply, which overwrites the local position and would lose a direct move.
void RectTransform::Absorb() {
    if (!_drivenByCanvas) {
        _anchoredPosition = AnchoredPosition();
    }
}

void RectTransform::DriveAsRoot(glm::vec2 screenUnits, float scale) {
    _drivenByCanvas = true;
    _drivenParentSize = screenUnits;
    _drivenScale = scale;
    _anchorMin = glm::vec2(0.0f);
    _anchorMax = glm::vec2(1.0f);
    PlaceDriven();
}

// Works in world space, so the parent's position and rotation do not matter. Each value is
// compared first, so an unchanged transform is not written again.
void RectTransform::PlaceDriven() {
    // World units are screen pixels from the bottom-left corner.
    const glm::vec2 pivot = (_drivenParentSize * _pivot + _anchoredPosition) * _drivenScale;
    const glm::vec3 wanted{pivot.x, pivot.y, 0.0f};
    if (Position() != wanted) {
        SetPosition(wanted);
    }
    const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
    if (Rotation() != upright) {
        SetRotation(upright);
    }
    glm::vec3 parentScale(1.0f);
    if (const Transform* parent = Parent()) {
        parentScale = parent->LossyScale();
    }
    // Dividing by the parent's scale makes the world scale come out as _drivenScale: 2 under a
    // parent scaled 0.5 needs a local 4. An axis where the parent is nearly zero skips the
    // division.
    glm::vec3 local(_drivenScale);
    for (int i = 0; i < 3; ++i) {
        local[i] = std::abs(parentScale[i]) > 1e-6f ? _drivenScale / parentScale[i] : _drivenScale;
    }
    if (LocalScale() != local) {
        SetLocalScale(local);
    }
}

void RectTransform::Apply() {
    if (_drivenByCanvas) {
        PlaceDriven();
        return;
    }
    const glm::vec2 reference = AnchorReference();
    const glm::vec2 wanted = reference + _anchoredPosition;
    // Only x and y belong to the layout; the z set by others is kept.
    const glm::vec3 local = LocalPosition();
    if (XY(local) != wanted) {
        SetLocalPosition({wanted.x, wanted.y, local.z});
    }
    // Recorded even when nothing was written, because the parent or the reference may have changed
    // while the position stayed equal.
    _synced = true;
    _syncedLocal = wanted;
    _syncedReference = reference;
    _syncedParent = Parent();
}

// The descent stops at a plain Transform. Rectangles below one see a zero parent size, so a resize
// up here cannot affect them.
void RectTransform::RefreshChildren() {
    for (Transform* child : Children()) {
        if (auto* rect = dynamic_cast<RectTransform*>(child)) {
            rect->Refresh(true);
        }
    }
}

void RectTransform::Refresh(bool recursive) {
    Absorb();
    Apply();
    if (recursive) {
        RefreshChildren();
    }
}

// The anchored position is kept, not the place on screen: the element shifts with its new
// reference point.
void RectTransform::SetAnchorMin(glm::vec2 anchor) {
    Absorb();
    _anchorMin = anchor;
    Apply();
    RefreshChildren();
}

void RectTransform::SetAnchorMax(glm::vec2 anchor) {
    Absorb();
    _anchorMax = anchor;
    Apply();
    RefreshChildren();
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    Absorb();
    _anchorMin = min;
    _anchorMax = max;
    Apply();
    RefreshChildren();
}

void RectTransform::SetPivot(glm::vec2 pivot) {
    Absorb();
    _pivot = pivot;
    Apply();
    RefreshChildren();
}

void RectTransform::SetSizeDelta(glm::vec2 size) {
    Absorb();
    _sizeDelta = size;
    Apply();
    RefreshChildren();
}

// Needs no Absorb, since the old position is replaced, and no child refresh, since the size stays
// the same and children move along.
void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    _anchoredPosition = position;
    Apply();
}

glm::vec2 RectTransform::OffsetMin() const {
    return AnchoredPosition() - _sizeDelta * _pivot;
}

glm::vec2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + _sizeDelta * (glm::vec2(1.0f) - _pivot);
}

// Moves the bottom-left corner and leaves the top-right one. With pivot 0.5, size delta 100 and
// position 10 the offsets are -40 and 60; setting -20 gives size delta 80 and position 20, so the
// other offset is still 60.
void RectTransform::SetOffsetMin(glm::vec2 offset) {
    Absorb();
    const glm::vec2 delta = offset - OffsetMin();
    _sizeDelta -= delta;
    _anchoredPosition += delta * (glm::vec2(1.0f) - _pivot);
    Apply();
    RefreshChildren();
}

void RectTransform::SetOffsetMax(glm::vec2 offset) {
    Absorb();
    const glm::vec2 delta = offset - OffsetMax();
    _sizeDelta += delta;
    _anchoredPosition += delta * _pivot;
    Apply();
    RefreshChildren();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    Absorb();
    const RectTransform* parent = ParentRect(*this);
    const glm::vec2 parentSize = parent ? parent->Rect().Size : glm::vec2(0.0f);
    const int i = axis == RectAxis::Horizontal ? 0 : 1;
    // Solves the size formula of Rect for the delta: 150 wanted in a 400 wide parent with anchors
    // 0.25 and 0.75 gives 150 - 200 = -50.
    _sizeDelta[i] = size - parentSize[i] * (_anchorMax[i] - _anchorMin[i]);
    Apply();
    RefreshChildren();
}

// Every value the position depends on is replaced, so there is nothing to absorb.
void RectTransform::Stretch(float inset) {
    _anchorMin = glm::vec2(0.0f);
    _anchorMax = glm::vec2(1.0f);
    _sizeDelta = glm::vec2(-2.0f * inset);
    // Offsets (inset, inset) and (-inset, -inset), whatever the pivot.
    _anchoredPosition = glm::vec2(inset) + _sizeDelta * _pivot;
    Apply();
    RefreshChildren();
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    const UiRect r = Rect();
    const glm::vec2 lo = r.Min;
    const glm::vec2 hi = r.Max();
    return {TransformPoint({lo.x, lo.y, 0.0f}), TransformPoint({lo.x, hi.y, 0.0f}),
            TransformPoint({hi.x, hi.y, 0.0f}), TransformPoint({hi.x, lo.y, 0.0f})};
}

// Walks to the top without stopping at the first match, so nested canvases are passed over for the
// outermost one.
Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = this; t; t = t->Parent()) {
        if (auto* canvas = t->GetGameObject().GetComponent<Canvas>()) {
            found = canvas;
        }
    }
    return found;
}

UiRect RectTransform::RectInCanvas() const {
    Canvas* canvas = RootCanvas();
    const auto corners = WorldCorners();
    glm::vec2 lo(std::numeric_limits<float>::max());
    glm::vec2 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : corners) {
        glm::vec2 p = XY(corner);
        if (canvas) {
            const Transform& root = canvas->GetTransform();
            // The root's local origin is its pivot; subtracting Min moves the origin to the
            // bottom-left corner. Without a canvas the result stays in world units.
            p = XY(root.InverseTransformPoint(corner)) - canvas->GetRectTransform().Rect().Min;
        }
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

RectF RectTransform::ScreenRect() const {
    Canvas* canvas = RootCanvas();
    const float screenHeight = canvas ? canvas->ScreenSize().y : 0.0f;
    const auto corners = WorldCorners();
    glm::vec2 lo(std::numeric_limits<float>::max());
    glm::vec2 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : corners) {
        // Flipped before taking the minimum, so lo.y is the top edge: a corner at y 1000 on a 1080
        // high screen becomes 80.
        const glm::vec2 p{corner.x, screenHeight - corner.y};
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

RectTransform* CreateUiObject(std::string name, Transform* parent, glm::vec2 size) {
    GameObject* object = GameObject::Create(std::move(name));
    auto* rect = object->AddComponent<RectTransform>();
    if (parent) {
        rect->SetParent(parent, false);
    }
    rect->SetSizeDelta(size);
    // Comes last because SetSizeDelta absorbs whatever local position the new object has.
    rect->SetAnchoredPosition(glm::vec2(0.0f));
    return rect;
}

RectTransform* RectOf(const GameObject& object) {
    return dynamic_cast<RectTransform*>(&object.GetTransform());
}

}  // namespace engine::ui
