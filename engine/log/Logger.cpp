#include "engine/log/Logger.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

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

}  // namespace

std::shared_ptr<LogFile> LogFile::Open(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                       std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        error = "log file \"" + path.string() + "\" cannot be opened: " + std::strerror(errno);
        return nullptr;
    }
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        size = 0;
    }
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

void Logger::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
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
            std::fwrite(line.data(), 1, line.size(), stderr);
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
        std::lock_guard lock(RoutingMutex());
        DefaultRoutingValue() = routing;
    }
    DefaultLogger().SetRouting(std::move(routing));
}

LogRouting DefaultLogRouting() {
    std::lock_guard lock(RoutingMutex());
    return DefaultRoutingValue();
}

}  // namespace engine
