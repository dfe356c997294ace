/*
 * Turns pointer events into a normal, pressed or disabled look and into the actions of buttons,
 * toggles and sliders. Selectable keeps two flags, pointer down and pointer inside, and
 * RefreshState derives the tint from them and from the interactable checks. Button and Toggle act
 * on the click, whereas Slider follows the pointer from press through drag. Slider values all pass
 * through Set, which limits and stores the value, redraws, and only then notifies.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

// ---- selectable ---------------------------------------------------------------------------------

Selectable::Selectable() = default;
Selectable::~Selectable() = default;

void Selectable::Awake() {
    // A graphic assigned beforehand wins; otherwise one on the same object is used, and having
    // none just means no tint.
    if (!_targetGraphic) {
        _targetGraphic = GetComponent<Graphic>();
    }
    RefreshState();
}

// Both flags are dropped so that a widget disabled in the middle of a press does not come back
// pressed.
void Selectable::OnDisable() {
    _pointerDown = false;
    _pointerInside = false;
    RefreshState();
}

void Selectable::SetInteractable(bool interactable) {
    _interactable = interactable;
    if (!interactable) {
        // _pointerInside is kept, as the pointer may still be over the widget. Pressed needs both
        // flags, so switching back on shows Normal until a new press.
        _pointerDown = false;
    }
    RefreshState();
}

// Asked afresh on each call, so a change in a group above counts at once, though the tint follows
// only at the next RefreshState.
bool Selectable::IsInteractable() const {
    return _interactable && GroupsAllowInteraction(GetGameObject());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // The graphic being let go would otherwise keep the last state tint.
    if (Graphic* old = _targetGraphic.Get(); old && old != graphic) {
        old->SetStateColor(engine::Color::White());
    }
    _targetGraphic = graphic;
    RefreshState();
}

// Disabled wins over a held press. The flags survive a group's block, so a press still held shows
// again once the group allows it.
SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    return IsPressed() ? SelectionState::Pressed : SelectionState::Normal;
}

float Selectable::DrawScale() const {
    return CurrentState() == SelectionState::Pressed ? _pressedScale : 1.0f;
}

void Selectable::RefreshState() {
    Graphic* graphic = _targetGraphic.Get();
    if (!graphic) {
        return;
    }
    switch (CurrentState()) {
        case SelectionState::Normal:
            graphic->SetStateColor(_colors.NormalColor);
            break;
        case SelectionState::Pressed:
            graphic->SetStateColor(_colors.PressedColor);
            break;
        case SelectionState::Disabled:
            graphic->SetStateColor(_colors.DisabledColor);
            break;
    }
}

void Selectable::OnPointerDown(PointerEventData& data) {
    (void)data;
    if (IsInteractable()) {
        _pointerDown = true;
        // Set here too, so the pressed look does not depend on an enter event having come first.
        _pointerInside = true;
    }
    RefreshState();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    (void)data;
    // Cleared whether interactable or not, so a release during a block still ends the press.
    _pointerDown = false;
    RefreshState();
}

void Selectable::OnPointerEnter(PointerEventData& data) {
    (void)data;
    _pointerInside = true;
    RefreshState();
}

void Selectable::OnPointerExit(PointerEventData& data) {
    (void)data;
    // The press itself is remembered: sliding back in while still holding shows Pressed again.
    _pointerInside = false;
    RefreshState();
}

// ---- button -------------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData& data) {
    (void)data;
    // Checked again here, because pointer events also reach widgets that are not interactable.
    if (IsActiveAndEnabled() && IsInteractable()) {
        OnClick.Invoke();
    }
}

// ---- toggle -------------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) {
        return;
    }
    // State and check mark change before the event, so listeners that read IsOn get the new value.
    _isOn = on;
    ShowCheck();
    OnValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    ShowCheck();
}

void Toggle::SetCheckGraphic(Graphic* graphic) {
    _graphic = graphic;
    ShowCheck();
}

// Hides the mark through alpha alone; its object stays active.
void Toggle::ShowCheck() {
    if (Graphic* graphic = _graphic.Get()) {
        graphic->SetStateColor(engine::Color::White().WithAlpha(_isOn ? 1.0f : 0.0f));
    }
}

void Toggle::OnPointerClick(PointerEventData& data) {
    (void)data;
    if (IsActiveAndEnabled() && IsInteractable()) {
        SetIsOn(!_isOn);
    }
}

// ---- slider -------------------------------------------------------------------------------------

void Slider::SetRange(float min, float max) {
    _min = min;
    _max = max;
    // Fits the current value to the new limits and may notify: 8 in a range cut to 0..5 becomes 5
    // and raises the event.
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

void Slider::SetValue(float value) {
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

// A range with equal ends would divide by zero and reads as 0. Reversed ranges work: 2.5 between
// 10 and 0 gives -7.5 / -10 = 0.75.
float Slider::NormalizedValue() const {
    if (_max == _min) {
        return 0.0f;
    }
    return std::clamp((_value - _min) / (_max - _min), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value) {
    Set(_min + (_max - _min) * std::clamp(value, 0.0f, 1.0f), true);
}

void Slider::SetDirection(SliderDirection direction) {
    _direction = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* fill) {
    _fill = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    _handle = handle;
    UpdateVisuals();
}

void Slider::Set(float value, bool notify) {
    // std::clamp needs its bounds in order, and _min may be the larger one. NaN and both
    // infinities become the lower bound.
    const float lo = std::min(_min, _max);
    const float hi = std::max(_min, _max);
    float v = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    if (_wholeNumbers) {
        v = std::round(v);
    }
    const bool changed = v != _value;
    _value = v;
    // Runs even for an unchanged value, since a new range alters the normalized position.
    UpdateVisuals();
    if (changed && notify) {
        OnValueChanged.Invoke(v);
    }
}

// Works by anchors only, as fractions of the parent. At 0.3 a RightToLeft fill spans 0.7 to 1 on
// x, and the handle's two x anchors both sit at 0.7; the other axis spans the whole parent.
void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const bool reverse =
        _direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom;
    const int axis =
        (_direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft) ? 0 : 1;
    if (RectTransform* fill = _fill.Get()) {
        glm::vec2 lo(0.0f);
        glm::vec2 hi(1.0f);
        if (reverse) {
            lo[axis] = 1.0f - n;
        } else {
            hi[axis] = n;
        }
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = _handle.Get()) {
        glm::vec2 lo(0.0f);
        glm::vec2 hi(1.0f);
        lo[axis] = hi[axis] = reverse ? 1.0f - n : n;
        handle->SetAnchors(lo, hi);
    }
}

void Slider::SetFromPointer(const PointerEventData& data) {
    RectTransform* area = nullptr;
    if (RectTransform* fill = _fill.Get()) {
        // The fill's anchors are fractions of its parent, so measuring the pointer against that
        // same rectangle makes the fill end under the pointer.
        area = dynamic_cast<RectTransform*>(fill->Parent());
    }
    if (!area) {
        area = RectOf(GetGameObject());
    }
    Canvas* canvas = area ? area->RootCanvas() : nullptr;
    if (!canvas) {
        return;
    }
    const glm::vec3 local = area->InverseTransformPoint(canvas->ScreenToWorld(data.Position));
    const UiRect r = area->Rect();
    const int axis =
        (_direction == SliderDirection::LeftToRight || _direction == SliderDirection::RightToLeft) ? 0 : 1;
    if (r.Size[axis] <= 0.0f) {
        return;
    }
    // In a 200 wide area with Min -100, a local x of 50 gives 150 / 200 = 0.75, or 0.25 for
    // RightToLeft. Values past either end are clamped by SetNormalizedValue.
    float t = (local[axis] - r.Min[axis]) / r.Size[axis];
    if (_direction == SliderDirection::RightToLeft || _direction == SliderDirection::TopToBottom) {
        t = 1.0f - t;
    }
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) {
        SetFromPointer(data);
    }
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) {
    (void)data;
}

void Slider::OnDrag(PointerEventData& data) {
    // Does not ask whether the pointer is still inside, so a drag goes on beyond the slider's
    // edges.
    if (IsInteractable()) {
        SetFromPointer(data);
    }
}

}  // namespace engine::ui
