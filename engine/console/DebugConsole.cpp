/*
 * Bridges Dear ImGui to the engine's input and frame drawing. Start builds a private ImGui context
 * and hooks two callbacks: Filter, which sees platform events before the game does, and Draw,
 * which adds the window to a frame. Filter doesn't touch ImGui; it queues changes in _pending, and
 * ApplyPending feeds them to ImGui at the next drawn frame, spread over several frames where
 * needed. EmitDrawData then turns ImGui's triangles into engine overlays. In the other direction,
 * drawing leaves _windowRect and _wantsText behind, and Filter uses these to decide which later
 * input belongs to the console.
 */
#include "engine/console/DebugConsole.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"

namespace engine {

namespace {

// Over every interface canvas the game draws.
constexpr int ConsoleSortOrder = 1 << 30;
// Counts the terminating zero, so a command holds at most 255 bytes.
constexpr std::size_t CommandLineSize = 256;
constexpr std::size_t MaxPending = 256;

// Start's KeyMap and ApplyPending's writes to KeysDown both index through here; they must agree or
// ImGui would look for a key in the wrong slot.
int KeyIndex(Key key) {
    return static_cast<int>(key);
}

// The slot the console keeps in each world.
struct ConsoleStatics {
    // Held by pointer so the console's address stays fixed: the callbacks made in Start capture
    // it.
    std::unique_ptr<DebugConsole> Console;
};

// Encodes one character in one to four bytes: U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
// 0xA9. Values from 0x110000 up give an empty string.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool Contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Info leaves the switch and shares the final grey, which also covers a value outside the enum.
ImVec4 LevelColour(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return {1.0f, 0.85f, 0.3f, 1.0f};
        case LogLevel::Error:
            return {1.0f, 0.4f, 0.4f, 1.0f};
        case LogLevel::Info:
            break;
    }
    return {0.9f, 0.9f, 0.9f, 1.0f};
}

}  // namespace

// The world is set here and not in the constructor. A console constructed directly has none: its
// Start returns at once, and its commands and report use the global log.
DebugConsole& DebugConsole::Of(World& world) {
    ConsoleStatics& statics = world.Statics<ConsoleStatics>();
    if (!statics.Console) {
        statics.Console = std::make_unique<DebugConsole>();
        statics.Console->_world = &world;
    }
    return *statics.Console;
}

DebugConsole::DebugConsole() = default;

// The context exists only after Start. It goes in the destructor's body, before the members are
// destroyed, so the atlas is gone by the time _fontData frees the bytes it reads.
DebugConsole::~DebugConsole() {
    if (_context) {
        ImGui::DestroyContext(_context);
    }
}

// A shorter side of 720 gives 720 / 30 = 24 pixels; 300 would give 10 and is raised to 14. Draw
// divides the result by FontRasterPixels, so 24 becomes a scale of 0.75.
float DebugConsole::TextPixels(float shortSide) {
    return std::clamp(shortSide / 30.0f, 14.0f, 48.0f);
}

// Must run before the atlas is built in Start. Each early return leaves _fontData empty, which
// Start and Draw read as "the built-in font is in use".
void DebugConsole::LoadFont(ImGuiIO& io) {
    if (_fontFile.empty()) {
        return;
    }
    std::ifstream file(_fontFile, std::ios::binary);
    std::vector<unsigned char> data;
    if (file) {
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // A TrueType or OpenType file starts with one of these tags; anything else is not handed to
    // the rasteriser, which trusts its input.
    const auto tagged = [&data](const char* tag) {
        // Compares four raw bytes, since the first tag contains zeros that would end a string
        // comparison. The size test comes first, so a short or unread file never has its tag read.
        return data.size() > 12 && std::equal(tag, tag + 4, data.begin());
    };
    const bool font = tagged("\x00\x01\x00\x00") || tagged("true") || tagged("OTTO");
    if (!font || data.size() > MaxFontBytes) {
        Log().Warning("console: font file \"" + _fontFile +
                      "\" cannot be used; drawing with the built-in font");
        return;
    }
    ImFontConfig config;
    // The bytes stay ours: the atlas reads them while it lives and must not free them.
    config.FontDataOwnedByAtlas = false;
    // Moved into the member first, so that the pointer handed to the atlas refers to storage that
    // lives as long as the console.
    _fontData = std::move(data);
    io.Fonts->AddFontFromMemoryTTF(_fontData.data(), static_cast<int>(_fontData.size()), FontRasterPixels,
                                   &config);
}

void DebugConsole::Start() {
    if (_started || !_world) {
        return;
    }
    _started = true;
    // ImGui's current context is global, so it is put back at the end, here and in Draw, to leave
    // other users of ImGui undisturbed.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written beside the game's own files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.KeyMap[ImGuiKey_Tab] = KeyIndex(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = KeyIndex(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = KeyIndex(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = KeyIndex(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = KeyIndex(Key::Down);
    io.KeyMap[ImGuiKey_Backspace] = KeyIndex(Key::Backspace);
    io.KeyMap[ImGuiKey_Enter] = KeyIndex(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = KeyIndex(Key::Escape);
    LoadFont(io);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // This call builds the atlas, adding the built-in font when LoadFont added none. A font added
    // later would be missing from the texture made below.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Image atlas(width, height);
    // Four bytes per pixel. They are copied because the atlas keeps ownership of its own.
    std::copy(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
              atlas.Pixels.begin());
    // A TrueType font is drawn at less than its raster size, which wants smooth sampling; the
    // built-in bitmap font is drawn at whole multiples and stays sharp.
    _font = std::make_shared<Texture>(std::move(atlas),
                                      _fontData.empty() ? TextureFilter::Nearest : TextureFilter::Linear);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_font->Id())));
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(previous);

    // Hooked last, when the context and the font texture are ready for Draw. Both callbacks hold a
    // bare `this`, so the console must stay alive and in place while the world can call them.
    Input::Of(*_world).SetEventFilter([this](PlatformEvents& events) { Filter(events); });
    FrameRenderer::Of(*_world).AddContributor(ConsoleSortOrder,
                                              [this](DrawList& list, const Screen&) { Draw(list); });
}

void DebugConsole::SetOpen(bool open) {
    // Compared before _open is overwritten: only the change from closed to open asks for the
    // keyboard.
    _focusCommandLine = open && !_open;
    _open = open;
}

// The console keeps no copy of the value. It calls `get` on each drawn frame in which the panel is
// unfolded, and `set` only when the box is clicked.
void DebugConsole::AddOption(std::string label, std::function<bool()> get, std::function<void(bool)> set) {
    _options.push_back({std::move(label), std::move(get), std::move(set)});
}

// Words are not checked for duplicates; RunCommandLine takes the first match, so the earlier
// registration wins.
void DebugConsole::AddCommand(std::string word, std::string usage, Command run) {
    _commands.push_back({std::move(word), std::move(usage), std::move(run)});
}

// Runs of spaces and tabs count as one separator: "  set  x 3 " gives "set", "x", "3". There is no
// quoting.
std::vector<std::string> DebugConsole::SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        // After trailing blanks both indices stand at the end of the line, and no empty word is
        // added.
        if (end > i) {
            words.emplace_back(line.substr(i, end - i));
        }
        i = end;
    }
    return words;
}

// A blank line returns false without a trace in the log. True means that the word was found, not
// that the command succeeded.
bool DebugConsole::RunCommandLine(std::string_view line) {
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) {
        return false;
    }
    Logger& log = _world ? _world->GetLogger() : Log();
    // Echoed before the command runs, so whatever it logs appears below its own line.
    log.Info("> " + std::string(line));
    for (const CommandEntry& command : _commands) {
        if (command.Word == words[0]) {
            command.Run(words);
            return true;
        }
    }
    log.Warning("console: there is no command \"" + words[0] + "\"");
    return false;
}

// Warnings are prefixed "W: " and errors "E: "; information lines stay bare. Without a header
// function the report starts at the log lines.
std::string DebugConsole::LogReport() const {
    std::string report;
    if (_reportHeader) {
        for (const std::string& line : _reportHeader()) {
            report += line;
            report += '\n';
        }
    }
    const Logger& log = _world ? _world->GetLogger() : Log();
    for (const LogEntry& entry : log.Recent()) {
        report += entry.Level == LogLevel::Warning ? "W: " : entry.Level == LogLevel::Error ? "E: " : "";
        report += entry.Text;
        report += '\n';
    }
    return report;
}

// Runs on every platform frame, open or closed, and only looks at the events. Each completed
// gesture flips `toggle`, so two in one frame cancel out.
void DebugConsole::WatchGestures(const PlatformEvents& events) {
    bool toggle = false;
    for (const PointerEvent& p : events.Pointers) {
        if (p.Phase == PointerPhase::Began) {
            if (!Contains(_down, p.Id)) {
                _down.push_back(p.Id);
            }
            // Fires once, then stays disarmed until every finger has lifted: a fourth finger, or
            // one that lifts and taps again while others stay down, does not toggle again.
            if (_down.size() >= 3 && _threeFingerArmed) {
                _threeFingerArmed = false;
                toggle = !toggle;
            }
            // Only a lone finger starts the corner hold, and each such press starts the time from
            // zero.
            if (_down.size() == 1 && p.Position.x < CornerSize && p.Position.y < CornerSize) {
                _cornerPointer = p.Id;
                _cornerHeld = 0.0;
            }
        } else if (p.Phase == PointerPhase::Ended || p.Phase == PointerPhase::Canceled) {
            std::erase(_down, p.Id);
            if (_cornerPointer == p.Id) {
                _cornerPointer.reset();
            }
        } else if (_cornerPointer == p.Id && (p.Position.x >= CornerSize || p.Position.y >= CornerSize)) {
            // Leaving the corner ends the hold for good; sliding back in does not resume it, a new
            // press is needed.
            _cornerPointer.reset();
        }
    }
    if (_down.size() > 1) {
        _cornerPointer.reset();
    }
    if (_down.empty()) {
        _threeFingerArmed = true;
    }
    if (_cornerPointer) {
        // The frame of the press counts too: with frames of 0.25 s the hold completes in the
        // fourth. A negative delta adds nothing.
        _cornerHeld += std::max(events.DeltaSeconds, 0.0);
        if (_cornerHeld >= CornerHoldSeconds) {
            // Forgotten once it fires, so a finger that stays down does not toggle the console
            // every second.
            _cornerPointer.reset();
            toggle = !toggle;
        }
    }
    if (toggle) {
        SetOpen(!_open);
    }
}

void DebugConsole::Filter(PlatformEvents& events) {
    // Taken before the gestures and the toggle key, either of which may close the console, so that
    // the cleanup below sees the change.
    const bool wasOpen = _open;
    WatchGestures(events);
    // The toggle key is the console's, and so is the text it types.
    bool toggled = false;
    // Presses, repeats and releases of the toggle key are all removed, even while the console is
    // closed, but only a fresh press toggles.
    std::erase_if(events.Keys, [&](const KeyEvent& k) {
        if (k.Code != Key::Character || k.Character != ToggleCharacter) {
            return false;
        }
        if (k.Down && !k.Repeat) {
            toggled = !toggled;
        }
        return true;
    });
    if (toggled) {
        SetOpen(!_open);
        // Each TextBefore is an offset into Text, so it shrinks by the toggle characters ahead of
        // it. With "a`b" and an Enter at 3, the offset becomes 2 and the text "ab". This has to
        // precede the erase, because it counts in the old text.
        for (KeyEvent& k : events.Keys) {
            const auto before =
                events.Text.begin() + static_cast<std::ptrdiff_t>(std::min(k.TextBefore, events.Text.size()));
            k.TextBefore -= static_cast<std::size_t>(
                std::count(events.Text.begin(), before, static_cast<char>(ToggleCharacter)));
        }
        std::erase(events.Text, static_cast<char>(ToggleCharacter));
    }
    if (!_open) {
        // On closing, queued input is dropped and pointers are disowned, so later events of a
        // finger still down go to the game.
        if (wasOpen) {
            _ownedPointers.clear();
            _pending.clear();
            _heldAfterEnter = -1;
        }
        return;
    }
    std::vector<PointerEvent> forGame;
    for (const PointerEvent& p : events.Pointers) {
        // Ownership is decided once, at the press, against the rectangle of the last drawn window,
        // and then holds wherever the finger moves.
        bool owned = Contains(_ownedPointers, p.Id);
        if (p.Phase == PointerPhase::Began && _windowRect && _windowRect->Contains(p.Position)) {
            owned = true;
            _ownedPointers.push_back(p.Id);
        }
        // The console follows one pointer: the first that is down, else the mouse.
        Pending change;
        change.What = Pending::Kind::Pointer;
        change.Position = p.Position;
        if (p.Phase == PointerPhase::Began) {
            change.HasButton = true;
            change.Down = true;
        } else if (p.Phase == PointerPhase::Ended || p.Phase == PointerPhase::Canceled) {
            change.HasButton = true;
            change.Down = false;
        }
        // While the console owns no pointer, presses outside its window are queued here as well as
        // passed to the game, so ImGui also learns of clicks elsewhere.
        if (owned || p.Id == PointerEvent::MouseId || _ownedPointers.empty()) {
            _pending.push_back(change);
        }
        if (owned) {
            if (p.Phase == PointerPhase::Ended || p.Phase == PointerPhase::Canceled) {
                // Disowned only after the release was queued above, so ImGui sees the button come
                // up.
                std::erase(_ownedPointers, p.Id);
            }
        } else {
            forGame.push_back(p);
        }
    }
    events.Pointers = std::move(forGame);
    // The wait after an Enter counts as well: the command line is briefly inactive then, and keys
    // typed meanwhile would otherwise reach the game.
    if (_wantsText || _heldAfterEnter >= 0) {
        // The text typed before each key goes ahead of it: "say hi" and its Enter in one frame run
        // "say hi".
        std::size_t textUsed = 0;
        // Queues the text between the last position sent and `end`. "hix" with an Enter at 2
        // becomes "hi", Enter, "x". An offset at or before textUsed sends nothing, so no text goes
        // twice.
        const auto textUpTo = [&](std::size_t end) {
            end = std::min(end, events.Text.size());
            if (events.DeliversText && end > textUsed) {
                _pending.push_back({Pending::Kind::Text,
                                    {},
                                    false,
                                    false,
                                    Key::Unknown,
                                    events.Text.substr(textUsed, end - textUsed)});
                textUsed = end;
            }
        };
        for (const KeyEvent& k : events.Keys) {
            // Character keys become text only when the platform delivers none itself; otherwise
            // the same letter would be typed twice.
            if (k.Code == Key::Character) {
                if (!events.DeliversText && k.Down) {
                    _pending.push_back(
                        {Pending::Kind::Text, {}, false, false, Key::Unknown, Utf8(k.Character)});
                }
                continue;
            }
            textUpTo(k.TextBefore);
            if (!k.Repeat) {
                _pending.push_back({Pending::Kind::Key, {}, k.Down, true, k.Code, {}});
            } else {
                // A held key repeats in the console's own rhythm; a repeat from the platform adds a press.
                _pending.push_back({Pending::Kind::Key, {}, false, true, k.Code, {}});
                _pending.push_back({Pending::Kind::Key, {}, true, true, k.Code, {}});
            }
        }
        // Whatever was typed after the last key.
        textUpTo(events.Text.size());
        events.Keys.clear();
        events.Text.clear();
    }
    // Frames that are never drawn never take their input; keep only the latest.
    if (_pending.size() > MaxPending) {
        _pending.erase(_pending.begin(), _pending.end() - static_cast<std::ptrdiff_t>(MaxPending));
    }
}

// Must run before NewFrame, which reads the io state set here, and before Draw clears _wantsText,
// which still tells whether the command line was active in the previous console frame.
void DebugConsole::ApplyPending() {
    ImGuiIO& io = ImGui::GetIO();
    // Counting from the Enter's frame as 0, frame 1 always waits. Frame 2 goes on if the command
    // line is active again; if it never is, frames 2 and 3 wait too and frame 4 delivers the input
    // anyway.
    if (_heldAfterEnter >= 0) {
        ++_heldAfterEnter;
        // The command line takes characters again two frames after its Enter at the soonest.
        if (_heldAfterEnter < 2 || (!_wantsText && _heldAfterEnter <= MaxHeldFrames)) {
            io.MousePos = ImVec2(_mouse.x, _mouse.y);
            io.MouseDown[0] = _mouseDown;
            return;
        }
        _heldAfterEnter = -1;
    }
    // One change of each button or key per frame, so a press and release that came together are
    // seen as a click rather than lost.
    bool mouseChanged = false;
    std::vector<Key> keysChanged;
    std::size_t used = 0;
    for (; used < _pending.size(); ++used) {
        const Pending& p = _pending[used];
        if (p.What == Pending::Kind::Pointer) {
            // Stops at the first change that has to wait instead of skipping it, so the queue
            // keeps its order. Moves without a button change merge, the last position winning.
            if (p.HasButton && mouseChanged) {
                break;
            }
            _mouse = p.Position;
            if (p.HasButton) {
                _mouseDown = p.Down;
                mouseChanged = true;
            }
        } else if (p.What == Pending::Kind::Key) {
            if (std::find(keysChanged.begin(), keysChanged.end(), p.Code) != keysChanged.end()) {
                break;
            }
            keysChanged.push_back(p.Code);
            const int index = KeyIndex(p.Code);
            if (index >= 0 && index < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) {
                io.KeysDown[index] = p.Down;
            }
            // Enter is consumed, and all that follows it stays queued for the wait above.
            if (p.Code == Key::Enter && p.Down && _wantsText) {
                _heldAfterEnter = 0;
                ++used;
                break;
            }
        } else {
            io.AddInputCharactersUTF8(p.Text.c_str());
        }
    }
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(used));
    io.MousePos = ImVec2(_mouse.x, _mouse.y);
    io.MouseDown[0] = _mouseDown;
}

void DebugConsole::Draw(DrawList& list) {
    if (!_open || !_context || list.ScreenWidth() <= 0 || list.ScreenHeight() <= 0) {
        // A closed console forgets its rectangle and keyboard claim. When only the screen has no
        // size, both are kept, since the console is still open.
        if (!_open) {
            _windowRect.reset();
            _wantsText = false;
        }
        return;
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    const auto width = static_cast<float>(list.ScreenWidth());
    const auto height = static_cast<float>(list.ScreenHeight());
    io.DisplaySize = ImVec2(width, height);
    const float delta = _world ? _world->GetClock().UnscaledDeltaTime() : 0.0f;
    // ImGui needs a positive time step, so a frame without one counts as a sixtieth of a second.
    io.DeltaTime = delta > 0.0f ? delta : 1.0f / 60.0f;
    // The built-in font is small on a phone's screen.
    io.FontGlobalScale = _fontData.empty() ? std::clamp(std::min(width, height) / 400.0f, 1.0f, 4.0f)
                                           : TextPixels(std::min(width, height)) / FontRasterPixels;
    ApplyPending();
    ImGui::NewFrame();
    // Cleared here because DrawWindow sets it only when the window's contents are drawn.
    _wantsText = false;
    DrawWindow(width, height);
    ImGui::Render();
    _wantsText = _wantsText || io.WantTextInput;
    EmitDrawData(list);
    ImGui::SetCurrentContext(previous);
}

void DebugConsole::DrawWindow(float width, float height) {
    // Pinned to the top half, so a finger cannot drag it away and it follows the screen's turns.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, std::floor(height * 0.5f)), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.9f);
    if (ImGui::Begin("Console", nullptr,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        if (ImGui::CollapsingHeader("Options", ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const Option& option : _options) {
                bool value = option.Get();
                if (ImGui::Checkbox(option.Label.c_str(), &value)) {
                    option.Set(value);
                }
            }
        }
        if (ImGui::Button("Copy log report")) {
            ImGui::SetClipboardText(LogReport().c_str());
        }
        // Room for two rows below the log, the command line and the usage text; a negative child
        // height means "all but this much".
        const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f;
        ImGui::BeginChild("Log", ImVec2(0.0f, -footer), true, ImGuiWindowFlags_HorizontalScrollbar);
        const Logger& log = _world ? _world->GetLogger() : Log();
        const std::uint64_t written = log.LinesWritten();
        for (const LogEntry& entry : log.Recent()) {
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(entry.Level));
            ImGui::TextUnformatted(entry.Text.c_str(), entry.Text.c_str() + entry.Text.size());
            ImGui::PopStyleColor();
        }
        // Follows new lines only if the view was already within a pixel of the bottom, so someone
        // reading older lines is not pulled away.
        if (written != _linesSeen && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) {
            _scrollToEnd = true;
        }
        if (_scrollToEnd) {
            ImGui::SetScrollHereY(1.0f);
            _scrollToEnd = false;
        }
        _linesSeen = written;
        ImGui::EndChild();
        char buffer[CommandLineSize] = {};
        // std::string::copy writes no terminator; the zeroed buffer and the byte held back supply
        // it.
        _commandLine.copy(buffer, CommandLineSize - 1);
        ImGui::SetNextItemWidth(-1.0f);
        if (_focusCommandLine) {
            ImGui::SetKeyboardFocusHere();
            _focusCommandLine = false;
        }
        if (ImGui::InputText("##command", buffer, CommandLineSize, ImGuiInputTextFlags_EnterReturnsTrue)) {
            // Runs in the middle of the ImGui frame: a command that closes the console still has
            // this frame drawn to its end.
            RunCommandLine(buffer);
            buffer[0] = '\0';
            _scrollToEnd = true;
            // Enter deactivates the field; -1 means the widget just submitted, so the field
            // regains the keyboard for the next command.
            ImGui::SetKeyboardFocusHere(-1);
        }
        // Known at once, where the io flag would tell only from the next frame on.
        _wantsText = ImGui::IsItemActive();
        // Kept between frames, so a half-typed command is still there after closing and reopening.
        _commandLine = buffer;
        std::string usage;
        for (const CommandEntry& command : _commands) {
            if (!usage.empty()) {
                usage += "   ";
            }
            usage += command.Usage;
        }
        // Passed as an argument, so a percent sign in a usage text is not read as a format.
        ImGui::TextDisabled("%s", usage.c_str());
    }
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // Filter tests presses against this until the next drawn frame replaces it.
    _windowRect = Rect{{pos.x, pos.y}, {pos.x + size.x, pos.y + size.y}};
    ImGui::End();
}

void DebugConsole::EmitDrawData(DrawList& list) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) {
        return;
    }
    // Used for every command; solid shapes work too, as ImGui points them at a white pixel in the
    // atlas.
    const TextureId font = list.Use(_font);
    const int screenW = list.ScreenWidth();
    const int screenH = list.ScreenHeight();
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* commands = data->CmdLists[n];
        for (const ImDrawCmd& cmd : commands->CmdBuffer) {
            // An empty command must be skipped: the minimum and maximum below need at least one
            // index.
            if (cmd.UserCallback || cmd.ElemCount == 0) {
                continue;
            }
            // Rounded outwards so no partly covered pixel is cut: 10.4 to 20.2 becomes 10 to 21, a
            // width of 11.
            const int x0 = std::clamp(static_cast<int>(std::floor(cmd.ClipRect.x)), 0, screenW);
            const int y0 = std::clamp(static_cast<int>(std::floor(cmd.ClipRect.y)), 0, screenH);
            const int x1 = std::clamp(static_cast<int>(std::ceil(cmd.ClipRect.z)), 0, screenW);
            const int y1 = std::clamp(static_cast<int>(std::ceil(cmd.ClipRect.w)), 0, screenH);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            // Only the corners this command uses, renumbered from 0.
            const ImDrawIdx* first = commands->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawIdx* last = first + cmd.ElemCount;
            // With a vertex offset of 100 and indices 4 to 7, vertices 104 to 107 are copied, and
            // index 4 becomes 100 + 4 - 104 = 0.
            const unsigned low = cmd.VtxOffset + *std::min_element(first, last);
            const unsigned high = cmd.VtxOffset + *std::max_element(first, last);
            if (high >= static_cast<unsigned>(commands->VtxBuffer.Size)) {
                continue;
            }
            OverlayTriangles overlay;
            overlay.Texture = font;
            overlay.Clip = {x0, y0, x1 - x0, y1 - y0};
            overlay.Vertices.reserve(high - low + 1);
            for (unsigned i = low; i <= high; ++i) {
                const ImDrawVert& v = commands->VtxBuffer.Data[i];
                // Unpacked with ImGui's own shifts, so the channels come out right whichever byte
                // order it was built with.
                const ImU32 c = v.col;
                overlay.Vertices.push_back(Vertex{{v.pos.x, v.pos.y},
                                                  {static_cast<std::uint8_t>((c >> IM_COL32_R_SHIFT) & 0xFF),
                                                   static_cast<std::uint8_t>((c >> IM_COL32_G_SHIFT) & 0xFF),
                                                   static_cast<std::uint8_t>((c >> IM_COL32_B_SHIFT) & 0xFF),
                                                   static_cast<std::uint8_t>((c >> IM_COL32_A_SHIFT) & 0xFF)},
                                                  {v.uv.x, v.uv.y}});
            }
            overlay.Indices.reserve(cmd.ElemCount);
            for (const ImDrawIdx* i = first; i != last; ++i) {
                // Subtracting `low` makes the index fit 16 bits whatever the vertex offset, given
                // ImGui's default 16-bit indices.
                overlay.Indices.push_back(static_cast<std::uint16_t>(cmd.VtxOffset + *i - low));
            }
            // Added in ImGui's own order, which runs from back to front.
            list.AddOverlay(std::move(overlay));
        }
    }
}

}  // namespace engine
