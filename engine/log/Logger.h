#pragma once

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

// Writes engine and game messages to stderr; tests turn on capture to assert exact lines.
class Logger {
public:
    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);
    // Writes "text" to stderr (warnings prefixed "W: ", errors "E: ") unless echo is off.
    void Write(LogLevel level, std::string_view text);
    void SetEcho(bool toStderr);
    void SetCapture(bool on);
    // The entries kept since capture was turned on (or last cleared); the text has no prefix.
    const std::vector<LogEntry>& Captured() const;
    void ClearCaptured();

private:
    mutable std::mutex _mutex;
    bool _echo = true;
    bool _capture = false;
    std::vector<LogEntry> _captured;
};

// The current logger: the one set by the running World, else a process default.
Logger& Log();
// nullptr restores the process default.
void SetCurrentLogger(Logger* logger);

}  // namespace engine
