#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"

struct ImGuiContext;
struct ImGuiIO;

namespace engine {

class World;
class Texture;

// The in-game debug console of a world, drawn with Dear ImGui over everything else: the recent
// lines of the world's log, an options panel of switches, and a command line. It does nothing
// until Start; started, it is closed until opened:
//   - on a desktop by the backquote key (`), which also closes it;
//   - on a phone by a tap of three fingers at once, or by holding one finger for a second within
//     CornerSize pixels of the top-left corner.
// While it is open, a press that lands on the console window, with everything that finger does
// until it lifts, is the console's and never reaches the game; so are keys and text while its
// command line has the keyboard. Presses elsewhere go to the game as usual.
class DebugConsole {
public:
    // The words of a command line, the command's own word first.
    using Command = std::function<void(const std::vector<std::string>& words)>;

    static constexpr float CornerSize = 64.0f;
    static constexpr double CornerHoldSeconds = 1.0;
    static constexpr char32_t ToggleCharacter = U'`';

    // The console of a world, made on first use (not started).
    static DebugConsole& Of(World& world);

    DebugConsole();
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    // A TrueType font to draw with instead of the small built-in one; before Start. A file that
    // cannot be read leaves the built-in font, with a warning.
    void SetFontFile(std::string path) { _fontFile = std::move(path); }
    // The size the font is drawn at on a screen whose shorter side is `shortSide` pixels.
    static float TextPixels(float shortSide);

    // Takes the world's input and draws over its frames from now on. Starting twice is harmless.
    void Start();
    bool IsStarted() const { return _started; }
    bool IsOpen() const { return _open; }
    // Opening gives the command line the keyboard.
    void SetOpen(bool open);

    // A switch in the options panel.
    void AddOption(std::string label, std::function<bool()> get, std::function<void(bool)> set);
    // A command of the command line; `usage` is shown under it ("pref-int KEY VALUE").
    void AddCommand(std::string word, std::string usage, Command run);
    // Header lines of the log report that "Copy log report" puts on the clipboard.
    void SetReportHeader(std::function<std::vector<std::string>()> header) {
        _reportHeader = std::move(header);
    }

    // Runs a line as the command line does: split at spaces; an unknown word says so in the log.
    // Returns whether a command was found.
    bool RunCommandLine(std::string_view line);
    static std::vector<std::string> SplitWords(std::string_view line);
    // The header lines, then the recent log lines.
    std::string LogReport() const;

    // Where the console window was drawn last; empty before it has been drawn open.
    struct Rect {
        glm::vec2 Min{0.0f};
        glm::vec2 Max{0.0f};
        bool Contains(glm::vec2 p) const {
            return p.x >= Min.x && p.y >= Min.y && p.x < Max.x && p.y < Max.y;
        }
    };
    const std::optional<Rect>& WindowRect() const { return _windowRect; }

private:
    // The font is rasterised once at this size and scaled to the screen's.
    static constexpr float FontRasterPixels = 32.0f;
    static constexpr std::size_t MaxFontBytes = 32u << 20;

    void LoadFont(ImGuiIO& io);
    struct Option {
        std::string Label;
        std::function<bool()> Get;
        std::function<void(bool)> Set;
    };
    struct CommandEntry {
        std::string Word;
        std::string Usage;
        Command Run;
    };
    // An input change waiting for the next console frame.
    struct Pending {
        enum class Kind { Pointer, Key, Text } What = Kind::Pointer;
        glm::vec2 Position{0.0f};
        bool Down = false;
        bool HasButton = false;
        Key Code = Key::Unknown;
        std::string Text;
    };

    void Filter(PlatformEvents& events);
    void WatchGestures(const PlatformEvents& events);
    void Draw(DrawList& list);
    void ApplyPending();
    void DrawWindow(float width, float height);
    void EmitDrawData(DrawList& list);

    World* _world = nullptr;
    bool _started = false;
    bool _open = false;
    ImGuiContext* _context = nullptr;
    std::shared_ptr<Texture> _font;
    std::string _fontFile;
    // The font file's bytes, which the atlas reads from while it lives; empty with the built-in font.
    std::vector<unsigned char> _fontData;
    std::vector<Option> _options;
    std::vector<CommandEntry> _commands;
    std::function<std::vector<std::string>()> _reportHeader;
    std::optional<Rect> _windowRect;
    bool _wantsText = false;
    std::vector<std::int64_t> _ownedPointers;
    std::vector<Pending> _pending;
    // Frames the pending input has waited after an Enter (-1: none): the command line drops what
    // reaches it in the frame after its Enter, so the rest waits until it takes the keyboard again.
    int _heldAfterEnter = -1;
    static constexpr int MaxHeldFrames = 3;
    glm::vec2 _mouse{-1.0f, -1.0f};
    bool _mouseDown = false;
    std::vector<std::int64_t> _down;  // pointers down now, for the gestures
    bool _threeFingerArmed = true;
    std::optional<std::int64_t> _cornerPointer;
    double _cornerHeld = 0.0;
    std::string _commandLine;
    std::uint64_t _linesSeen = 0;
    bool _scrollToEnd = true;
    bool _focusCommandLine = false;
};

}  // namespace engine
