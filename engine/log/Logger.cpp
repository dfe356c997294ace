/*
 * Turns messages into lines and sends each one to stderr, an optional size-limited file, a capture
 * list and a short history. Log() hands out the installed logger or a lazily made default, and
 * Info, Warning and Error all end in Logger::Write, which works under the logger's mutex. The file
 * has a mutex of its own, taken inside the logger's, so several loggers can share it. New loggers
 * copy the default routing, which sits behind a third mutex.
 */
#include "engine/log/Logger.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// The release store in SetCurrentLogger pairs with the acquire load in Log(), so a thread that
// sees the pointer also sees the logger fully built. The pointer does not own it: whoever installs
// a logger keeps it alive while it is current.
std::atomic<Logger*> CurrentLogger{nullptr};

std::mutex& RoutingMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

LogRouting& DefaultRoutingValue() {
    static LogRouting* routing = new LogRouting;
    return *routing;
}

// Never destroyed, so that destructors of other statics may still log at exit.
Logger& DefaultLogger() {
    static Logger* logger = new Logger;
    return *logger;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "W: ";
        case LogLevel::Error:
            return "E: ";
        case LogLevel::Info:
            break;
    }
    return "";
}

// Basic colour names of rich text and their terminal colour codes.
const char* ColourCode(std::string_view name) {
    static constexpr std::pair<std::string_view, const char*> Names[] = {
        {"black", "30"}, {"red", "31"},     {"green", "32"},       {"yellow", "33"},
        {"blue", "34"},  {"magenta", "35"}, {"cyan", "36"},        {"white", "37"},
        {"grey", "90"},  {"gray", "90"},    {"orange", "38;5;208"}};
    for (const auto& [known, code] : Names) {
        if (known == name) {
            return code;
        }
    }
    return nullptr;
}

// The terminal sequence of a colour value, or empty for a value that is not one.
std::string ColourSequence(std::string_view value) {
    if (const char* code = ColourCode(value)) {
        return std::string("\x1b[") + code + "m";
    }
    // Takes "#RRGGBB" and the nine-character form with two more digits, which are neither parsed
    // nor used. "#FFAA00" gives 255, 170 and 0, so the sequence ends in "38;2;255;170;0m".
    if ((value.size() == 7 || value.size() == 9) && value[0] == '#') {
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const std::string_view hex = value.substr(1 + 2 * static_cast<std::size_t>(i), 2);
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb[i], 16);
            // from_chars succeeds after one good digit, so it is the end check that turns down a
            // pair such as "1G".
            if (ec != std::errc() || end != hex.data() + hex.size()) {
                return {};
            }
        }
        return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
               std::to_string(rgb[2]) + "m";
    }
    return {};
}

bool StderrIsTerminal() {
    static const bool terminal = isatty(fileno(stderr)) == 1;
    return terminal;
}

}  // namespace

std::string TerminalText(std::string_view line, bool colours) {
    std::string out;
    out.reserve(line.size());
    bool styled = false;
    std::size_t i = 0;
    while (i < line.size()) {
        // A '<' that opens no known tag is copied alone and the scan moves on one character, so a
        // real tag further on is still found. In "a < b <b>" the first '<' gives the unknown tag "
        // b <b"; the second then gives "b".
        const std::size_t close = line[i] == '<' ? line.find('>', i) : std::string_view::npos;
        if (close != std::string_view::npos) {
            const std::string_view tag = line.substr(i + 1, close - i - 1);
            std::string sequence;
            bool known = true;
            if (tag.starts_with("color=")) {
                sequence = ColourSequence(tag.substr(6));
                known = !sequence.empty();
            } else if (tag == "b") {
                sequence = "\x1b[1m";
            } else if (tag == "i") {
                sequence = "\x1b[3m";
            } else if (tag == "/color" || tag == "/b" || tag == "/i") {
                sequence = "\x1b[0m";
            } else {
                known = false;
            }
            if (known) {
                if (colours) {
                    out += sequence;
                    // Each closing tag resets all styles at once, so one flag is enough and
                    // nesting is not counted: in "<b><i>x</i>y</b>" the y is already plain.
                    styled = sequence != "\x1b[0m";
                }
                i = close + 1;
                continue;
            }
        }
        out.push_back(line[i]);
        ++i;
    }
    if (colours && styled) {
        // An unclosed tag must not colour the lines after it.
        const std::size_t newline = !out.empty() && out.back() == '\n' ? out.size() - 1 : out.size();
        out.insert(newline, "\x1b[0m");
    }
    return out;
}

std::shared_ptr<LogFile> LogFile::Open(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                       std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        error = "log file \"" + path.string() + "\" cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    std::error_code ec;
    // Counting starts from what earlier runs left in the file, so the limit holds across restarts.
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        size = 0;
    }
    // A limit of 0 becomes 1, so every non-empty line after the first moves the file aside.
    return std::shared_ptr<LogFile>(new LogFile(path, file, size, maxBytes > 0 ? maxBytes : 1));
}

LogFile::LogFile(std::filesystem::path path, std::FILE* file, std::uintmax_t size, std::uintmax_t maxBytes)
    : _path(std::move(path)), _file(file), _size(size), _maxBytes(maxBytes) {}

LogFile::~LogFile() {
    if (_file) {
        std::fclose(_file);
    }
}

std::filesystem::path LogFile::OldPath() const {
    std::filesystem::path old = _path;
    old += ".old";
    return old;
}

void LogFile::Write(std::string_view line) {
    std::lock_guard lock(_mutex);
    // With a limit of 100 and 90 bytes used, a 10-byte line still fits and an 11-byte line starts
    // a new file. The test for _size > 0 lets a line longer than the whole limit go into an empty
    // file instead of moving that empty file over the old copy.
    if (_size > 0 && _size + line.size() > _maxBytes) {
        if (_file) {
            std::fclose(_file);
        }
        std::error_code ec;
        std::filesystem::rename(_path, OldPath(), ec);
        // When the move fails the file starts over in place rather than growing without end.
        _file = std::fopen(_path.c_str(), "wb");
        _size = 0;
    }
    if (!_file) {
        return;
    }
    if (std::fwrite(line.data(), 1, line.size(), _file) == line.size()) {
        _size += line.size();
    }
    std::fflush(_file);
}

Logger::Logger() : _routing(DefaultLogRouting()) {}

void Logger::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}

void Logger::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}

void Logger::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

std::string EscapeControl(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // char may be signed; without the cast, bytes from 0x80 up would compare as less than 0x20
        // and be escaped as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += Hex[code >> 4];
            out += Hex[code & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Builds the line only when some output wants it; the history, and the capture when on, are filled
// either way and keep the text as given, with no prefix and no replaced bytes.
void Logger::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    // Relies on LogLevel being declared in rising order of severity.
    const bool echo = _echo && level >= _routing.EchoLevel;
    if (echo || _routing.File) {
        // One write per line so lines from several threads do not interleave.
        std::string line = Prefix(level);
        line.append(text);
        // The last guard for outside text that reached a message unescaped: no raw control byte
        // but the line breaks of a message written in several lines reaches the terminal.
        for (char& c : line) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) {
                c = '?';
            }
        }
        line.push_back('\n');
        if (echo) {
            // Runs after the control-byte guard because it adds escape bytes of its own, which the
            // guard would turn into '?'. The file below gets the line with its tags intact.
            const std::string shown = TerminalText(line, StderrIsTerminal());
            std::fwrite(shown.data(), 1, shown.size(), stderr);
        }
        if (_routing.File) {
            _routing.File->Write(line);
        }
    }
    if (_capture) {
        _captured.push_back(LogEntry{level, std::string(text)});
    }
    if (_recent.size() == RecentCapacity) {
        _recent.pop_front();
    }
    _recent.push_back(LogEntry{level, std::string(text)});
    ++_written;
}

void Logger::SetEcho(bool toStderr) {
    std::lock_guard lock(_mutex);
    _echo = toStderr;
}

void Logger::SetRouting(LogRouting routing) {
    std::lock_guard lock(_mutex);
    _routing = std::move(routing);
}

LogRouting Logger::Routing() const {
    std::lock_guard lock(_mutex);
    return _routing;
}

void Logger::SetCapture(bool on) {
    std::lock_guard lock(_mutex);
    _capture = on;
}

const std::vector<LogEntry>& Logger::Captured() const {
    return _captured;
}

void Logger::ClearCaptured() {
    std::lock_guard lock(_mutex);
    _captured.clear();
}

std::vector<LogEntry> Logger::Recent() const {
    std::lock_guard lock(_mutex);
    return {_recent.begin(), _recent.end()};
}

std::uint64_t Logger::LinesWritten() const {
    std::lock_guard lock(_mutex);
    return _written;
}

Logger& Log() {
    Logger* current = CurrentLogger.load(std::memory_order_acquire);
    return current != nullptr ? *current : DefaultLogger();
}

void SetCurrentLogger(Logger* logger) {
    CurrentLogger.store(logger, std::memory_order_release);
}

void SetDefaultLogRouting(LogRouting routing) {
    {
        // The lock must end with this block: the DefaultLogger() call below may build the logger,
        // whose constructor takes the same non-recursive mutex through DefaultLogRouting().
        std::lock_guard lock(RoutingMutex());
        DefaultRoutingValue() = routing;
    }
    DefaultLogger().SetRouting(std::move(routing));
}

// Returns a copy, but its File pointer is shared, so loggers made with it write to the same
// LogFile and share its size count.
LogRouting DefaultLogRouting() {
    std::lock_guard lock(RoutingMutex());
    return DefaultRoutingValue();
}

}  // namespace engine
