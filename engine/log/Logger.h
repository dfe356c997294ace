#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel Level;
    std::string Text;
};

// A log file kept to a bounded size: when a line would take it past the limit, the file is moved
// to the same name with ".old" added (replacing the one before) and a fresh file starts, so the
// two together never hold much more than twice the limit. Lines are flushed as they come, so a
// crash keeps everything up to it. Several loggers may share one.
class LogFile {
public:
    static constexpr std::uintmax_t DefaultMaxBytes = 1024 * 1024;

    // nullptr, and the reason naming the file in `error`, when it cannot be opened for appending.
    static std::shared_ptr<LogFile> Open(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                         std::string& error);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path OldPath() const;
    // One whole line, its newline included.
    void Write(std::string_view line);

private:
    LogFile(std::filesystem::path path, std::FILE* file, std::uintmax_t size, std::uintmax_t maxBytes);

    std::mutex _mutex;
    std::filesystem::path _path;
    std::FILE* _file;
    std::uintmax_t _size;
    std::uintmax_t _maxBytes;
};

// Where a logger's lines go besides its capture and its recent lines.
struct LogRouting {
    // The lowest level shown on stderr.
    LogLevel EchoLevel = LogLevel::Info;
    // When set, every line goes here as well, whatever its level.
    std::shared_ptr<LogFile> File;
};

// Writes engine and game messages to stderr (and a log file when routed to one), and keeps the
// most recent lines for an in-game log view; tests turn on capture to assert exact lines.
class Logger {
public:
    static constexpr std::size_t RecentCapacity = 256;

    // Starts with the process's default routing (see SetDefaultLogRouting).
    Logger();

    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);
    // Writes "text" to stderr (warnings prefixed "W: ", errors "E: ") unless echo is off or the
    // level is below the echo level, and to the log file when there is one.
    void Write(LogLevel level, std::string_view text);
    void SetEcho(bool toStderr);
    void SetRouting(LogRouting routing);
    LogRouting Routing() const;
    void SetCapture(bool on);
    // The entries kept since capture was turned on (or last cleared); the text has no prefix.
    const std::vector<LogEntry>& Captured() const;
    void ClearCaptured();
    // The last RecentCapacity lines, oldest first, whatever the echo and capture settings.
    std::vector<LogEntry> Recent() const;
    // Counts every line written, so a reader of Recent can tell whether anything is new.
    std::uint64_t LinesWritten() const;

private:
    mutable std::mutex _mutex;
    bool _echo = true;
    LogRouting _routing;
    bool _capture = false;
    std::vector<LogEntry> _captured;
    std::deque<LogEntry> _recent;
    std::uint64_t _written = 0;
};

// `text` with every control character (C0, DEL, and C1 in UTF-8) and the backslash written as an
// escape ("\n", "\x1b", "\\"), for outside text on its way into a log line or onto a terminal:
// such text can then neither end a line nor send the terminal a command.
std::string EscapeControl(std::string_view text);

// The current logger: the one set by the running World, else a process default.
Logger& Log();
// nullptr restores the process default.
void SetCurrentLogger(Logger* logger);

// The routing that loggers made from now on start with, and the process default logger takes at
// once: the app sets it before the game starts. Initially everything goes to stderr, no file.
// A log line as a terminal shows it: the rich-text tags some lines carry (<color=yellow>,
// <color=#FFAA00>, </color>, <b>, <i> and their ends) become terminal colours and styles with
// `colours`, and are dropped without. Anything else that looks like a tag stays as it is. The log
// file keeps the exact line.
std::string TerminalText(std::string_view line, bool colours);

void SetDefaultLogRouting(LogRouting routing);
LogRouting DefaultLogRouting();

}  // namespace engine
