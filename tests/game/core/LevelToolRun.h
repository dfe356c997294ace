#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/levels/LevelTool.h"

namespace zolvane {

// What one run of the level tool did.
struct LevelToolRun {
    int ExitCode;
    std::string Out;
    std::string Err;
};

// Runs the level tool as its command line would, with `args` after the program's name.
inline LevelToolRun RunLevelTool(std::vector<std::string> args) {
    args.insert(args.begin(), "zolvane-levels");
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    const int code = LevelTool::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

// The same, with what it printed in `out` and `err`.
inline int RunLevelTool(std::vector<std::string> args, std::string& out, std::string& err) {
    LevelToolRun run = RunLevelTool(std::move(args));
    out = std::move(run.Out);
    err = std::move(run.Err);
    return run.ExitCode;
}

}  // namespace zolvane
