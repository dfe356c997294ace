/*
 * Runs the events tool on the real process: standard streams, the desktop data folder and getenv,
 * whose null for an unset variable becomes an empty optional.
 */
#include <cstdlib>
#include <iostream>

#include "backends/desktop/DesktopDataFolder.h"
#include "tools/events/EventsTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tools::events::RunEventsTool(
        args, std::cout, std::cerr, [] { return desktop::DesktopDataFolder(); },
        [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        });
}
