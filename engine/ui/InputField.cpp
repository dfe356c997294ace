/*
 * Keeps an editable UTF-8 string and mirrors it into a label, a caret and a placeholder. New text
 * goes through Append, which drops broken bytes and unwanted control characters and stops at the
 * character limit, so setting text and typing obey the same rules. Focus gates ProcessTyping and
 * is tied to the event system's selection. Show pushes the current state to the visuals after a
 * change and before the change events are raised.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {

// Length of the UTF-8 sequence starting with `lead`, 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only begin overlong encodings; F5 and above,
    // further down, would pass the last Unicode code point.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

int CodePointCount(std::string_view utf8) {
    int count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const int n = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // The length test comes first, so the loop never reads past the end. The bytes C3 A9 count
        // as one, while C3 41 counts as two: the C3 alone, then the letter.
        bool whole = n > 0 && i + static_cast<std::size_t>(n) <= utf8.size();
        for (int k = 1; whole && k < n; ++k) {
            whole = IsContinuation(static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]));
        }
        i += whole ? static_cast<std::size_t>(n) : 1;
        ++count;
    }
    return count;
}

void InputField::SetText(std::string text) {
    const std::string old = _text;
    SetTextWithoutNotify(std::move(text));
    if (_text != old) {
        OnValueChanged.Invoke(_text);
    }
}

// The parameter is a copy, which matters when the caller passes _text itself, as SetCharacterLimit
// does: the member is cleared before Append reads the argument.
void InputField::SetTextWithoutNotify(std::string text) {
    _text.clear();
    Append(text);
    Show();
}

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = std::max(limit, 0);
    // Running the present text through SetText again applies the new limit at once: with a limit
    // of 3, "hello" becomes "hel" and OnValueChanged is raised.
    SetText(_text);
}

void InputField::SetTextComponent(Text* text) {
    if (Text* old = _textComponent.Get(); old && old != text) {
        // Show only reaches the new label, so the caret on the old one has to be hidden here.
        old->SetCaretVisible(false);
    }
    _textComponent = text;
    Show();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    _placeholder = placeholder;
    Show();
}

void InputField::Show() {
    if (Text* label = _textComponent.Get()) {
        label->SetText(_text);
        label->SetCaretVisible(_focused);
    }
    if (Graphic* placeholder = _placeholder.Get()) {
        placeholder->SetEnabled(_text.empty());
    }
}

void InputField::ActivateInputField() {
    if (_focused || !IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    _focused = true;
    UiSystem::Of(GetWorld()).Events().SetSelected(&GetGameObject());
    Show();
}

void InputField::DeactivateInputField() {
    if (!_focused) {
        return;
    }
    // Cleared before any outside call, so a nested call returns at the guard above and OnEndEdit
    // is raised once per focus.
    _focused = false;
    EventSystem& events = UiSystem::Of(GetWorld()).Events();
    if (events.Selected() == &GetGameObject()) {
        events.SetSelected(nullptr);
    }
    Show();
    OnEndEdit.Invoke(_text);
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnPointerClick(PointerEventData& data) {
    (void)data;
    if (IsActiveAndEnabled() && IsInteractable()) {
        ActivateInputField();
    }
}

// Steps back over continuation bytes to the lead byte and cuts there. For 61 C3 A9, end moves from
// 2 to 1, the lead C3 gives length 2, 1 + 2 matches the size, and "a" remains.
void InputField::Backspace() {
    if (_text.empty()) {
        return;
    }
    std::size_t end = _text.size() - 1;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(_text[end]))) {
        --end;
    }
    // A lone continuation byte run left by a broken sequence goes one byte at a time.
    const int n = SequenceLength(static_cast<unsigned char>(_text[end]));
    if (n == 0 || end + static_cast<std::size_t>(n) != _text.size()) {
        end = _text.size() - 1;
    }
    _text.erase(end);
}

void InputField::Append(std::string_view utf8) {
    int count = CodePointCount(_text);
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int n = SequenceLength(lead);
        bool whole = n > 0 && i + static_cast<std::size_t>(n) <= utf8.size();
        for (int k = 1; whole && k < n; ++k) {
            whole = IsContinuation(static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]));
        }
        if (!whole) {
            ++i;  // not text: dropped
            continue;
        }
        const bool newline = lead == '\n';
        const bool control =
            n == 1 && (lead < 0x20 || lead == 0x7F) && !(newline && _lineType == LineType::MultiLine);
        if (!control) {
            // The limit counts code points, not bytes. Once it is reached the rest of the input is
            // discarded; text already held is untouched.
            if (_characterLimit > 0 && count >= _characterLimit) {
                break;
            }
            _text.append(utf8.substr(i, static_cast<std::size_t>(n)));
            ++count;
        }
        i += static_cast<std::size_t>(n);
    }
}

void InputField::ProcessTyping(std::string_view typed, bool backspaceDown, bool enterDown) {
    if (!_focused) {
        return;
    }
    const std::string old = _text;
    bool sawBackspace = false;
    bool sawEnter = false;
    bool end = false;
    std::size_t runStart = 0;
    // Appends the ordinary characters gathered since runStart. It must run before each edit key is
    // handled, so that keys act in typed order: "ab\bc" yields "ac".
    auto flush = [&](std::size_t upTo) {
        if (upTo > runStart) {
            Append(typed.substr(runStart, upTo - runStart));
        }
    };
    for (std::size_t i = 0; i < typed.size() && !end; ++i) {
        const char c = typed[i];
        if (c == '\b' || c == 0x7F) {
            flush(i);
            Backspace();
            sawBackspace = true;
            // The CR already counted as Enter, so the LF of a CR LF pair is skipped.
            runStart = i + 1;
        } else if (c == '\n' && i > 0 && typed[i - 1] == '\r') {
            flush(i);
            runStart = i + 1;
        } else if (c == '\n' || c == '\r') {
            flush(i);
            sawEnter = true;
            runStart = i + 1;
            if (_lineType == LineType::SingleLine) {
                end = true;
            } else {
                Append("\n");
            }
        }
    }
    // Characters typed after the Enter that ended a single-line edit are dropped.
    if (!end) {
        flush(typed.size());
    }
    // A back end may report one key press both as a character and as a key, so the flag counts
    // only if the character was absent.
    if (backspaceDown && !sawBackspace) {
        Backspace();
    }
    if (enterDown && !sawEnter) {
        if (_lineType == LineType::SingleLine) {
            end = true;
        } else {
            Append("\n");
        }
    }
    Show();
    if (_text != old) {
        OnValueChanged.Invoke(_text);
    }
    // Ending comes last, so listeners get OnValueChanged with the final text before OnEndEdit.
    if (end) {
        DeactivateInputField();
    }
}

}  // namespace engine::ui
