#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

enum class SelectionState { Normal, Pressed, Disabled };

// State tints multiplied onto the target graphic's own colour.
struct ColorBlock {
    engine::Color NormalColor = engine::Color::White();
    engine::Color PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    engine::Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of the widgets a player presses: a target graphic tinted by state, and a slight
// scale-down of the whole widget while it is held (drawn only; the transform is left alone, so
// tweens on it keep working). Not interactable itself, or under a CanvasGroup that is not, it
// shows the disabled tint and ignores presses; it still takes the pointer's events, so a
// disabled button is not clicked through.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    Selectable();
    ~Selectable() override;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    // Interactable and allowed by every CanvasGroup above.
    bool IsInteractable() const;

    Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    const ColorBlock& Colors() const { return _colors; }
    void SetColors(const ColorBlock& colors) { _colors = colors; }
    // Draw scale while held; 1 turns the feedback off.
    float PressedScale() const { return _pressedScale; }
    void SetPressedScale(float scale) { _pressedScale = scale; }

    SelectionState CurrentState() const;
    // The scale the widget is drawn at now.
    float DrawScale() const;
    // Applies the state tint to the target graphic (done every layout pass).
    void RefreshState();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;

    void Awake() override;
    void OnDisable() override;

protected:
    bool IsPressed() const { return _pointerDown && _pointerInside; }

private:
    Handle<Graphic> _targetGraphic;
    ColorBlock _colors;
    float _pressedScale = 0.95f;
    bool _interactable = true;
    bool _pointerDown = false;
    bool _pointerInside = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> OnClick;

    void OnPointerClick(PointerEventData& data) override;
};

// A switch. The graphic (a check mark) is shown while on; a click flips it.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    UiEvent<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    // Raises OnValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* CheckGraphic() const { return _graphic.Get(); }
    void SetCheckGraphic(Graphic* graphic);

    void OnPointerClick(PointerEventData& data) override;

private:
    void ShowCheck();

    bool _isOn = false;
    Handle<Graphic> _graphic;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between MinValue and MaxValue, shown by stretching FillRect across its parent; the
// player sets it by pressing or dragging when interactable.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    UiEvent<float> OnValueChanged;

    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);
    float Value() const { return _value; }
    // Clamped (and rounded with WholeNumbers); raises OnValueChanged when it changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float value);
    SliderDirection Direction() const { return _direction; }
    void SetDirection(SliderDirection direction);

    RectTransform* FillRect() const { return _fill.Get(); }
    void SetFillRect(RectTransform* fill);
    RectTransform* HandleRect() const { return _handle.Get(); }
    void SetHandleRect(RectTransform* handle);

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    void SetFromPointer(const PointerEventData& data);

    float _min = 0.0f;
    float _max = 1.0f;
    float _value = 0.0f;
    bool _wholeNumbers = false;
    SliderDirection _direction = SliderDirection::LeftToRight;
    Handle<RectTransform> _fill;
    Handle<RectTransform> _handle;
};

}  // namespace engine::ui
