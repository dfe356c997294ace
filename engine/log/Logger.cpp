#include "engine/log/Logger.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {

std::atomic<Logger*> CurrentLogger{nullptr};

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

void Logger::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}

void Logger::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}

void Logger::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Logger::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    if (_echo) {
        // One fwrite per line so lines from several threads do not interleave.
        std::string line = Prefix(level);
        line.append(text);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (_capture) {
        _captured.push_back(LogEntry{level, std::string(text)});
    }
}

void Logger::SetEcho(bool toStderr) {
    std::lock_guard lock(_mutex);
    _echo = toStderr;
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

Logger& Log() {
    Logger* current = CurrentLogger.load(std::memory_order_acquire);
    return current != nullptr ? *current : DefaultLogger();
}

void SetCurrentLogger(Logger* logger) {
    CurrentLogger.store(logger, std::memory_order_release);
}

}  // namespace engine
