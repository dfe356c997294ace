#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

enum class LineType { SingleLine, MultiLine };

// Editable text. A click focuses it; while focused, the characters typed in a frame are appended
// (up to CharacterLimit code points, 0 for no limit), backspace deletes the last code point, and
// Enter ends editing on a single line (a new line on multiple lines). A press elsewhere ends
// editing. The text shows in TextComponent, and Placeholder shows while the text is empty.
class InputField : public Selectable, public IPointerClickHandler {
public:
    UiEvent<const std::string&> OnValueChanged;
    UiEvent<const std::string&> OnEndEdit;

    const std::string& GetText() const { return _text; }
    // Cut to the limit; raises OnValueChanged when the text changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    int CharacterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);
    LineType GetLineType() const { return _lineType; }
    void SetLineType(LineType type) { _lineType = type; }

    Text* TextComponent() const { return _textComponent.Get(); }
    void SetTextComponent(Text* text);
    Graphic* Placeholder() const { return _placeholder.Get(); }
    void SetPlaceholder(Graphic* placeholder);

    bool IsFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    // One frame of keyboard input while focused: the text typed this frame ('\b' deletes, '\n' or
    // '\r' is Enter) and whether Backspace or Enter went down (for back ends that report them as keys
    // only).
    void ProcessTyping(std::string_view typed, bool backspaceDown, bool enterDown);

    void OnPointerClick(PointerEventData& data) override;
    void OnDisable() override;

private:
    void Show();
    void Backspace();
    void Append(std::string_view utf8);

    std::string _text;
    int _characterLimit = 0;
    LineType _lineType = LineType::SingleLine;
    Handle<Text> _textComponent;
    Handle<Graphic> _placeholder;
    bool _focused = false;
};

// Code points in a UTF-8 string (a broken sequence counts one per byte).
int CodePointCount(std::string_view utf8);

}  // namespace engine::ui
