#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Kestro {

// A wall-clock time of day, as the debug log stamps it.
struct LocalTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    // Hundreds of nanoseconds into the second, 0..9'999'999.
    std::int32_t Ticks = 0;
};

// Tagged, time-stamped debug lines, written only while debug logging is on. The two settings are
// class-level state kept per World, so every new world starts with debug logging off and the default
// format.
class Log {
public:
    static constexpr std::string_view DefaultTimestampFormat = "HH:mm:ss:mm.ffff";
    using ClockSource = std::function<LocalTime()>;

    Log() = delete;

    static bool IsDebug();
    static void SetIsDebug(bool isDebug);
    static const std::string& TimestampFormat();
    static void SetTimestampFormat(std::string format);
    // The local time source; tests fix it. An empty function restores the system clock.
    static void SetClock(ClockSource clock);

    // Writes "[" time "] [" tag "] " msg to the engine log while IsDebug is on; nothing otherwise.
    static void D(std::string_view tag, std::string_view msg);

    // A time in a custom format: H/HH hours (24-hour), m/mm minutes, s/ss seconds, f to fffffff
    // fractions of a second (truncated), 'quoted' or \escaped text literally; every other character
    // stands for itself.
    static std::string FormatTime(std::string_view format, const LocalTime& time);
    static LocalTime Now();
};

}  // namespace Kestro
