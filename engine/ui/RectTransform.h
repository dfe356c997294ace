#pragma once

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"

namespace engine::ui {

class Canvas;

// An axis-aligned rectangle in a UI space with y up: Min is the bottom-left corner.
struct UiRect {
    glm::vec2 Min{0.0f};
    glm::vec2 Size{0.0f};

    glm::vec2 Max() const { return Min + Size; }
    glm::vec2 Center() const { return Min + Size * 0.5f; }
    float Width() const { return Size.x; }
    float Height() const { return Size.y; }
    bool Contains(glm::vec2 p) const {
        return p.x >= Min.x && p.y >= Min.y && p.x <= Min.x + Size.x && p.y <= Min.y + Size.y;
    }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

enum class RectAxis { Horizontal, Vertical };

// The transform of a UI element: a rectangle placed relative to its parent's rectangle.
//
// Anchors (fractions of the parent rectangle) fix the reference corners; when min and max differ
// on an axis the element stretches with its parent on that axis. SizeDelta is the size beyond the
// anchored span, AnchoredPosition the pivot's offset from the anchor reference point, and Pivot the
// point (fractions of the own rectangle) that the position, rotation and scale refer to.
//
// The element's local position always follows these values, so world positions of UI elements
// read the way the canvas draws them: for a screen-space canvas one world unit is one screen pixel,
// with y up and the origin at the bottom-left corner of the screen. Moving the transform directly
// (a move tween, SetParent keeping the world position) is read back into AnchoredPosition.
class RectTransform : public Transform {
public:
    RectTransform();
    ~RectTransform() override;

    glm::vec2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(glm::vec2 anchor);
    glm::vec2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(glm::vec2 anchor);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    glm::vec2 Pivot() const { return _pivot; }
    void SetPivot(glm::vec2 pivot);
    glm::vec2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(glm::vec2 size);
    glm::vec2 AnchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 position);

    // Corners relative to the anchor corners: bottom-left and top-right.
    glm::vec2 OffsetMin() const;
    void SetOffsetMin(glm::vec2 offset);
    glm::vec2 OffsetMax() const;
    void SetOffsetMax(glm::vec2 offset);
    // Sets the size on one axis, whatever the anchors are, keeping the pivot where it is.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors and offsets that fill the parent (optionally inset on every side).
    void Stretch(float inset = 0.0f);

    // The rectangle in local units, relative to the pivot.
    UiRect Rect() const;
    // The rectangle in the units of the root canvas, measured from its bottom-left corner; the
    // bounding box when the element is rotated.
    UiRect RectInCanvas() const;
    // The bounding box on screen in pixels, y down, origin top-left (as the draw list uses them).
    RectF ScreenRect() const;
    // World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> WorldCorners() const;

    // The root canvas above (or on) this element, or null.
    Canvas* RootCanvas() const;

    // Brings the local position up to date with the rectangle values (after a parent changed size,
    // or after the transform was moved or reparented directly), for this element and, with
    // recursive, everything below it. The canvas does this every frame before events and drawing.
    void Refresh(bool recursive = true);

private:
    friend class Canvas;

    glm::vec2 AnchorReference() const;
    // A root canvas's rectangle stretches over the screen (in canvas units); its size delta,
    // anchored position and pivot still apply, so a canvas can give up a strip at an edge.
    void DriveAsRoot(glm::vec2 screenUnits, float scale);
    void PlaceDriven();
    // Reads a direct move of the transform into the anchored position.
    void Absorb();
    void Apply();
    void RefreshChildren();

    glm::vec2 _anchorMin{0.5f, 0.5f};
    glm::vec2 _anchorMax{0.5f, 0.5f};
    glm::vec2 _pivot{0.5f, 0.5f};
    glm::vec2 _sizeDelta{100.0f, 100.0f};
    glm::vec2 _anchoredPosition{0.0f};
    bool _drivenByCanvas = false;
    glm::vec2 _drivenParentSize{0.0f};
    float _drivenScale = 1.0f;
    // What Apply last wrote, to tell a direct move of the transform from our own.
    bool _synced = false;
    glm::vec2 _syncedLocal{0.0f};
    glm::vec2 _syncedReference{0.0f};
    const Transform* _syncedParent = nullptr;
};

// A new active game object with a RectTransform under `parent` (null: scene root), centred on
// the parent with the given size.
RectTransform* CreateUiObject(std::string name, Transform* parent, glm::vec2 size = {100.0f, 100.0f});

// The RectTransform of a game object, or null when it has a plain transform.
RectTransform* RectOf(const GameObject& object);

}  // namespace engine::ui
