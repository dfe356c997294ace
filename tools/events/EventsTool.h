#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools::events {

// The platform's data folder of the game, or nothing (the desktop's comes from SDL).
using DataFolderLookup = std::function<std::optional<std::filesystem::path>()>;
// An environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// zolvane-events: reads the outbox the game's analytics stand-ins write and prints the last
// events or the level funnel. `args` are the arguments after the program name. Returns the exit
// code: 0 on success (and after --help), 1 when the outbox cannot be read, 2 for a bad command line.
int RunEventsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const DataFolderLookup& platformFolder, const EnvironmentLookup& environment);

}  // namespace tools::events
