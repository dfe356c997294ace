/*
 * Turns samples of a single pointer into enter, exit, down, up, click and drag calls on interface
 * objects. Process is the entry point and leads a press through Press, Move and Release, with
 * _down telling whether one is running and _data carrying its targets between calls. Targets are
 * kept as handles and fetched again after handlers have run, since a handler may destroy objects.
 * Hover is tracked only during a press, because Release clears it.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/ui/InputField.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace detail {

// A behaviour must itself be enabled; other components have no such switch, so their object's
// active state decides.
bool TakesEvents(const Component& component) {
    if (const auto* behaviour = dynamic_cast<const Behaviour*>(&component)) {
        return behaviour->IsActiveAndEnabled();
    }
    return component.GetGameObject().ActiveInHierarchy();
}

}  // namespace detail

// A threshold of 0 or less selects the automatic one: 320 dpi gives 32 pixels, while 96 dpi gives
// 9.6 and is raised to 10.
float EventSystem::EffectiveDragThreshold() const {
    if (_dragThreshold > 0.0f) {
        return _dragThreshold;
    }
    // A tenth of an inch: small enough to feel immediate, large enough that a tap's wobble on a
    // dense phone screen does not turn into a drag.
    return std::max(10.0f, 0.1f * _ui->ScreenDpi());
}

void EventSystem::SetSelected(GameObject* object) {
    GameObject* old = _selected.Get();
    if (old == object) {
        return;
    }
    // Stored before the old field is deactivated, so code run by that call already sees the new
    // selection.
    _selected = object;
    if (old) {
        if (auto* field = old->GetComponent<InputField>(); field && field->IsFocused()) {
            field->DeactivateInputField();
        }
    }
}

void EventSystem::IgnorePressesUpTo(std::uint64_t inputFrame) {
    // Taking the maximum means a later call with a smaller frame cannot let ignored presses
    // through again.
    _ignorePressesUpTo = std::max(_ignorePressesUpTo, inputFrame);
}

// Returns true for a press that hit an element or was ignored; moves and releases return false. A
// missing sample during a press ends it as cancelled.
bool EventSystem::Process(const std::optional<PointerSample>& sample) {
    if (!sample) {
        if (_down) {
            Release(true);
        }
        return false;
    }
    using Phase = PointerSample::Phase;
    switch (sample->State) {
        case Phase::Began:
            // A new press while one is running means its end was not delivered, so the old one is
            // closed without a click.
            if (_down) {
                Release(true);
            }
            // _down stays false, so the moves and the end of this press have no effect either.
            // With a limit of 120, frame 120 is swallowed and 121 goes through.
            if (sample->PressFrame <= _ignorePressesUpTo) {
                return true;
            }
            return Press(*sample);
        case Phase::Moved:
        case Phase::Stationary:
            if (_down) {
                Move(*sample);
            }
            break;
        case Phase::Ended:
            if (_down) {
                // The last sample may have a new position, so hover, raycast and drag are brought
                // up to date before Release decides on a click.
                Move(*sample);
                Release(false);
            }
            break;
        case Phase::Canceled:
            if (_down) {
                Release(true);
            }
            break;
    }
    return false;
}

bool EventSystem::Press(const PointerSample& sample) {
    _data = PointerEventData{};
    _data.PointerId = sample.PointerId;
    _data.Position = sample.Position;
    _data.PressPosition = sample.Position;
    _data.PressFrame = sample.PressFrame;
    _down = true;

    GameObject* hit = _ui->Raycast(sample.Position);
    // Handlers may hide or destroy what was hit; whether the press went down on the interface
    // is decided here.
    const bool onElement = hit != nullptr;
    _data.PointerCurrentRaycast = hit;
    // Enter handlers run before the down handler.
    UpdateHover(hit);

    // A press outside the element being edited ends the editing.
    if (GameObject* selected = _selected.Get()) {
        bool inside = false;
        // The selected object counts as hit when it is the hit object or one of its ancestors. A
        // press on empty space leaves inside false and clears the selection.
        for (Transform* t = hit ? &hit->GetTransform() : nullptr; t && !inside; t = t->Parent()) {
            inside = &t->GetGameObject() == selected;
        }
        if (!inside) {
            SetSelected(nullptr);
        }
    }

    GameObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(hit, _data, &IPointerDownHandler::OnPointerDown);
    // An element that handles clicks but not presses still becomes the press target, or Release
    // could not click it.
    if (!pressed) {
        pressed = FindHandler<IPointerClickHandler>(hit);
    }
    _data.PointerPress = pressed;
    _data.RawPointerPress = hit;
    _data.EligibleForClick = true;
    // The drag target is only noted here; OnBeginDrag waits until Move sees the threshold crossed.
    _data.PointerDrag = FindHandler<IDragHandler>(hit);
    if (GameObject* drag = _data.PointerDrag.Get()) {
        Execute<IInitializePotentialDragHandler>(drag, _data,
                                                 &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    return onElement;
}

void EventSystem::Move(const PointerSample& sample) {
    _data.Delta = sample.Position - _data.Position;
    _data.Position = sample.Position;
    GameObject* hit = _ui->Raycast(sample.Position);
    _data.PointerCurrentRaycast = hit;
    UpdateHover(hit);

    GameObject* drag = _data.PointerDrag.Get();
    if (!drag) {
        return;
    }
    // Measured in a straight line from the press position, not summed over moves: from (100, 100)
    // to (106, 108) is 10. When one object takes both press and drag, it keeps the press and can
    // still be clicked on release.
    if (!_data.Dragging && glm::length(_data.Position - _data.PressPosition) >= EffectiveDragThreshold()) {
        Execute<IBeginDragHandler>(drag, _data, &IBeginDragHandler::OnBeginDrag);
        _data.Dragging = true;
        // The drag takes the pointer over: the pressed element lets go without a click.
        if (GameObject* pressed = _data.PointerPress.Get(); pressed && pressed != drag) {
            Execute<IPointerUpHandler>(pressed, _data, &IPointerUpHandler::OnPointerUp);
            _data.EligibleForClick = false;
            _data.PointerPress = nullptr;
            _data.RawPointerPress = nullptr;
        }
    }
    if (_data.Dragging && _data.Delta != glm::vec2(0.0f)) {
        if (GameObject* target = _data.PointerDrag.Get()) {
            Execute<IDragHandler>(target, _data, &IDragHandler::OnDrag);
        }
    }
}

// Sends up, then click, then end of drag. A cancelled press skips just the click, so handlers can
// still undo their pressed or dragging state.
void EventSystem::Release(bool cancelled) {
    GameObject* pressed = _data.PointerPress.Get();
    if (pressed) {
        Execute<IPointerUpHandler>(pressed, _data, &IPointerUpHandler::OnPointerUp);
    }
    if (!cancelled && pressed && _data.EligibleForClick) {
        // The click target is looked up again from what lies under the pointer now. Pressing a
        // button's label and releasing on its icon clicks the button, as both lead to the same
        // handler.
        GameObject* clickTarget = FindHandler<IPointerClickHandler>(_data.PointerCurrentRaycast.Get());
        if (clickTarget == pressed) {
            Execute<IPointerClickHandler>(pressed, _data, &IPointerClickHandler::OnPointerClick);
        }
    }
    if (_data.Dragging) {
        if (GameObject* drag = _data.PointerDrag.Get()) {
            Execute<IEndDragHandler>(drag, _data, &IEndDragHandler::OnEndDrag);
        }
    }
    // Cleared after the handlers, which receive _data and may read these fields.
    _data.PointerPress = nullptr;
    _data.RawPointerPress = nullptr;
    _data.PointerDrag = nullptr;
    _data.Dragging = false;
    _data.EligibleForClick = false;
    _down = false;
    ClearHover();
}

// Compares the old and new chains from hit object to root and notifies just the difference. Going
// from root/A/x to root/B/y sends exit to x and A, then enter to B and y, and nothing to root.
void EventSystem::UpdateHover(GameObject* hit) {
    std::vector<Handle<GameObject>> now;
    for (Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent()) {
        now.emplace_back(&t->GetGameObject());
    }
    const auto contains = [](const std::vector<Handle<GameObject>>& list, const Handle<GameObject>& h) {
        return std::find(list.begin(), list.end(), h) != list.end();
    };
    const std::vector<Handle<GameObject>> before = _hovered;
    // Updated before any handler runs, so a nested call compares against the new chain.
    _hovered = now;
    for (const auto& old : before) {
        if (old && !contains(now, old)) {
            Execute<IPointerExitHandler>(old.Get(), _data, &IPointerExitHandler::OnPointerExit);
        }
    }
    // Outermost first, the way the pointer comes in.
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        if (*it && !contains(before, *it)) {
            Execute<IPointerEnterHandler>(it->Get(), _data, &IPointerEnterHandler::OnPointerEnter);
        }
    }
}

void EventSystem::ClearHover() {
    UpdateHover(nullptr);
}

}  // namespace engine::ui
