/*
 * Builds time-stamped debug lines and holds their settings. D stops at once while debug logging is
 * off; otherwise it takes the time from Now, turns it into text with FormatTime and hands the
 * finished line to the engine logger. The switch, the format and the clock sit in one Settings
 * object, which Current looks up on every call, so a setting made in one world is not seen in
 * another.
 */
#include "game/framework/Log.h"

#include <chrono>
#include <ctime>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace Kestro {

namespace {

struct Settings {
    bool IsDebug = false;
    std::string TimestampFormat{Log::DefaultTimestampFormat};
    Log::ClockSource Clock;
};

Settings& Current() {
    if (engine::World* world = engine::World::TryCurrent()) {
        return world->Statics<Settings>();
    }
    // Without a world (tools) the settings live for the process.
    static Settings processSettings;
    return processSettings;
}

// Pads with zeros but never cuts: 7 at width 2 gives 07, while 123 stays 123.
void AppendPadded(std::string& out, int value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
        out.append(width - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

bool Log::IsDebug() {
    return Current().IsDebug;
}

void Log::SetIsDebug(bool isDebug) {
    Current().IsDebug = isDebug;
}

// The reference points into the current settings, so a later SetTimestampFormat changes what it
// reads.
const std::string& Log::TimestampFormat() {
    return Current().TimestampFormat;
}

void Log::SetTimestampFormat(std::string format) {
    Current().TimestampFormat = std::move(format);
}

void Log::SetClock(ClockSource clock) {
    Current().Clock = std::move(clock);
}

LocalTime Log::Now() {
    const Settings& settings = Current();
    if (settings.Clock) {
        return settings.Clock();
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    // One tick is 100 ns: a quarter of a second is 250,000,000 ns, or 2,500,000 ticks.
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceSecond).count() / 100;
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<std::int32_t>(ticks)};
}

std::string Log::FormatTime(std::string_view format, const LocalTime& time) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // The length of a run of equal characters selects the padding: at five past nine, H:mm
        // gives 9:05 and HH:mm gives 09:05.
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        switch (c) {
            case 'H':
                AppendPadded(out, time.Hour, run >= 2 ? 2 : 1);
                break;
            case 'm':
                AppendPadded(out, time.Minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                AppendPadded(out, time.Second, run >= 2 ? 2 : 1);
                break;
            case 'f': {
                const std::size_t digits = run > 7 ? 7 : run;
                std::string all;
                // Padded to seven digits before the cut, or leading zeros would be lost: 500,000
                // ticks (0.05 s) become 0500000, and ff gives 05.
                AppendPadded(all, time.Ticks, 7);
                out += all.substr(0, digits);
                break;
            }
            case '\'':
            case '"': {
                // Quoted text ignores run and moves i itself. Without a closing quote the rest of
                // the format is taken literally.
                const std::size_t close = format.find(c, i + 1);
                const std::size_t end = close == std::string_view::npos ? format.size() : close;
                out += format.substr(i + 1, end - i - 1);
                i = end == format.size() ? end : end + 1;
                continue;
            }
            case '\\':
                if (i + 1 < format.size()) {
                    out += format[i + 1];
                }
                // After a trailing backslash this passes the end of the format, which also stops
                // the loop.
                i += 2;
                continue;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

void Log::D(std::string_view tag, std::string_view msg) {
    if (!IsDebug()) {
        return;
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
    std::string line;
    line += '[';
    line += FormatTime(TimestampFormat(), Now());
    line += "] [";
    line += tag;
    line += "] ";
    line += msg;
    engine::Log().Info(line);
}

}  // namespace Kestro
