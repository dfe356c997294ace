#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine::ui {

// One pointer's state as the UI sees it; handed to every handler. Positions are screen pixels,
// y down, origin top-left.
struct PointerEventData {
    int PointerId = 0;
    glm::vec2 Position{0.0f};
    glm::vec2 Delta{0.0f};
    glm::vec2 PressPosition{0.0f};
    // The element under the pointer this frame (the graphic that was hit), if any.
    Handle<GameObject> PointerCurrentRaycast;
    // The element that took the press (its down or click handler), and the one hit at the press.
    Handle<GameObject> PointerPress;
    Handle<GameObject> RawPointerPress;
    // The element that takes the drag, and whether the drag has begun.
    Handle<GameObject> PointerDrag;
    bool Dragging = false;
    // A press ends in a click unless a drag took it over or it was cancelled.
    bool EligibleForClick = false;
    // The input frame in which the press went down (Touch::PressFrame).
    std::uint64_t PressFrame = 0;
    // Handlers may mark the event used; the event system does not look at it.
    bool Used = false;
};

// Handler interfaces a component implements to receive pointer events. An event goes to the
// element that was hit or, when it has no handler of that kind, to its nearest ancestor with one;
// every enabled component of that object that handles it is called.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// At the press, to the element that would take a drag (a scroll view stops its motion here).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// What the UI reads of the first pointer in one frame.
struct PointerSample {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };
    int PointerId = 0;
    glm::vec2 Position{0.0f};
    Phase State = Phase::Began;
    std::uint64_t PressFrame = 0;  // Touch::PressFrame
};

class UiSystem;

// Turns the first pointer's frames into pointer events on the top-most element under it.
//
// Press: down goes to the hit element (or its nearest ancestor with a down handler, else with a
// click handler); that element is pressed. Release: up goes to the pressed element, and a click
// follows when the element under the pointer at release resolves to the same one. Moving by more
// than the drag threshold starts a drag on the nearest element with a drag handler; if that is not
// the pressed element, the press is released there and then, without a click (a button inside a
// scroll view does not click after the page was dragged). A cancelled pointer releases without a
// click. Enter and exit follow the elements under the pointer while it is down.
class EventSystem {
public:
    explicit EventSystem(UiSystem& ui) : _ui(&ui) {}

    // One frame of the first pointer; nullopt when no pointer is down (a pointer that vanished
    // without an end counts as cancelled). Returns whether the interface takes this sample's press:
    // it went down on an element, or it is stale (see IgnorePressesUpTo) and goes nowhere.
    bool Process(const std::optional<PointerSample>& sample);

    // Presses that went down in this input frame or before reach no element: they belonged to what
    // was showing then (a screen that has been replaced since). Later calls only move it forward.
    void IgnorePressesUpTo(std::uint64_t inputFrame);

    float DragThreshold() const { return _dragThreshold; }
    // Pixels; 0 or less restores the default (a fraction of the short screen side, at least 10).
    void SetDragThreshold(float pixels) { _dragThreshold = pixels; }
    float EffectiveDragThreshold() const;

    bool IsPointerDown() const { return _down; }
    const PointerEventData& CurrentPointer() const { return _data; }
    // The object that holds the keyboard focus (an input field being edited), or null.
    GameObject* Selected() const { return _selected.Get(); }
    void SetSelected(GameObject* object);

    // Helpers for sending events, usable by widgets too.
    template <class Handler>
    static GameObject* FindHandler(GameObject* object);
    template <class Handler>
    static bool Execute(GameObject* object, PointerEventData& data,
                        void (Handler::*method)(PointerEventData&));
    // Execute on the nearest object (itself or an ancestor) with a handler; returns that object.
    template <class Handler>
    static GameObject* ExecuteHierarchy(GameObject* object, PointerEventData& data,
                                        void (Handler::*method)(PointerEventData&));

private:
    // Whether the press went down on an element.
    bool Press(const PointerSample& sample);
    void Move(const PointerSample& sample);
    void Release(bool cancelled);
    void UpdateHover(GameObject* hit);
    void ClearHover();

    UiSystem* _ui;
    PointerEventData _data;
    bool _down = false;
    std::vector<Handle<GameObject>> _hovered;
    Handle<GameObject> _selected;
    float _dragThreshold = 0.0f;
    std::uint64_t _ignorePressesUpTo = 0;
};

namespace detail {
// Whether a component takes events: a Behaviour must be enabled and active; others always.
bool TakesEvents(const Component& component);
}  // namespace detail

template <class Handler>
GameObject* EventSystem::FindHandler(GameObject* object) {
    for (Transform* t = object ? &object->GetTransform() : nullptr; t; t = t->Parent()) {
        GameObject& candidate = t->GetGameObject();
        if (!candidate.ActiveInHierarchy()) {
            continue;
        }
        for (const auto& component : candidate.Components()) {
            if (dynamic_cast<Handler*>(component.get()) && detail::TakesEvents(*component)) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

template <class Handler>
bool EventSystem::Execute(GameObject* object, PointerEventData& data,
                          void (Handler::*method)(PointerEventData&)) {
    if (!object) {
        return false;
    }
    Handle<GameObject> guard(object);
    std::vector<Handle<Component>> targets;
    for (const auto& component : object->Components()) {
        if (dynamic_cast<Handler*>(component.get())) {
            targets.emplace_back(component.get());
        }
    }
    bool any = false;
    for (const auto& target : targets) {
        Component* component = target.Get();
        if (!guard || !component || !detail::TakesEvents(*component)) {
            continue;
        }
        (dynamic_cast<Handler*>(component)->*method)(data);
        any = true;
    }
    return any;
}

template <class Handler>
GameObject* EventSystem::ExecuteHierarchy(GameObject* object, PointerEventData& data,
                                          void (Handler::*method)(PointerEventData&)) {
    GameObject* target = FindHandler<Handler>(object);
    if (target) {
        Execute<Handler>(target, data, method);
    }
    return target;
}

}  // namespace engine::ui
