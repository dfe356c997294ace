#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/DrawList.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class UiSystem;

enum class RenderMode {
    // Drawn over everything the cameras drew.
    ScreenSpaceOverlay,
    // Drawn with a camera's picture, under every overlay canvas; covers the screen like an overlay.
    ScreenSpaceCamera,
};

// The root of a UI hierarchy. A canvas on an object without a canvas above it is a root canvas:
// it sizes its rectangle to the screen (divided by the scale factor of a CanvasScaler on the same
// object) and draws its elements in hierarchy order. Canvases below another canvas are plain
// elements of it. Root canvases stack by render mode, then SortingOrder, then the order they were
// enabled in; events go to the top-most element under the pointer.
class Canvas : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    RenderMode GetRenderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode);
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);
    // The camera of a screen-space camera canvas; may be null.
    Camera* WorldCamera() const;
    void SetWorldCamera(Camera* camera);
    // The camera whose pass the canvas is drawn in: the world camera of a screen-space camera
    // canvas while it is enabled; null for an overlay (a camera canvas without one is an overlay).
    Camera* DrawingCamera() const;
    float PlaneDistance() const { return _planeDistance; }
    void SetPlaneDistance(float distance) { _planeDistance = distance; }

    bool IsRootCanvas() const;
    // The outermost canvas at or above this one.
    Canvas* RootCanvas();
    const Canvas* RootCanvas() const;
    RectTransform& GetRectTransform() const;
    // Canvas units to screen pixels (1 without a CanvasScaler).
    float ScaleFactor() const;
    // The screen size in pixels the canvas was last laid out for.
    glm::vec2 ScreenSize() const { return _screenSize; }

    // Screen pixels (y down) to the canvas's world space (y up, one unit per pixel), and back.
    glm::vec3 ScreenToWorld(glm::vec2 screenPixel) const;
    glm::vec2 WorldToScreen(const glm::vec3& world) const;

    // Places the root rectangle on a screen of the given size and runs the layout of every element.
    void UpdateLayout(glm::vec2 screenSize);
    void UpdateLayout();
    // Moves the draw contributor to the right pass when the drawing camera came or went.
    void CheckDrawRegistration();
    // Appends the canvas's elements to a pass, in hierarchy order.
    void Draw(RenderPass& pass);

    // Order among canvases of equal mode and sorting order.
    long long EnableSequence() const { return _enableSequence; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void PlaceRoot(glm::vec2 screenSize);
    void Reregister();
    void Unregister();
    // The size the canvas covers: the drawing camera's target, else the screen.
    glm::vec2 CoveredSize() const;

    RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
    int _sortingOrder = 0;
    Handle<Camera> _camera;
    // The camera the draw contributor was added for.
    Handle<Camera> _registeredCamera;
    int _contributor = 0;
    UiSystem* _ui = nullptr;
    float _planeDistance = 100.0f;
    glm::vec2 _screenSize{0.0f};
    long long _enableSequence = 0;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// Scales a root canvas to the screen. With ScaleWithScreenSize the factor blends, in logarithmic
// space, the width ratio (match 0) and the height ratio (match 1) against the reference resolution,
// so a layout made for the reference keeps its proportions on taller or wider screens.
class CanvasScaler : public Behaviour {
public:
    ScaleMode GetScaleMode() const { return _mode; }
    void SetScaleMode(ScaleMode mode);
    glm::vec2 ReferenceResolution() const { return _reference; }
    void SetReferenceResolution(glm::vec2 resolution);
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match);
    // For ConstantPixelSize.
    float ConstantScaleFactor() const { return _constant; }
    void SetConstantScaleFactor(float factor);

    float ComputeScaleFactor(glm::vec2 screenSize) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Relayout();

    ScaleMode _mode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 _reference{1080.0f, 1920.0f};
    float _match = 0.5f;
    float _constant = 1.0f;
};

// Group opacity and interaction for a subtree. Alpha multiplies down the hierarchy; a group that
// does not block raycasts lets the pointer through to what lies beneath; a group that is not
// interactable disables the widgets below it. IgnoreParentGroups starts afresh at this group.
class CanvasGroup : public Behaviour {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha);
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    bool BlocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { _blocksRaycasts = blocks; }
    bool IgnoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool ignore) { _ignoreParentGroups = ignore; }

private:
    float _alpha = 1.0f;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

// Clips drawing and hits below it to its own rectangle (axis-aligned on screen).
class RectMask2D : public Behaviour {};

// Whether widgets under `object` may be used: every enabled CanvasGroup up to the first one that
// ignores its parents must be interactable.
bool GroupsAllowInteraction(const GameObject& object);
// The opacity the groups above `object` (itself included) give it as drawn: the product of every
// enabled CanvasGroup's alpha up to the first one that ignores its parents.
float GroupsAlpha(const GameObject& object);

}  // namespace engine::ui
