#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "game/scenes/GameSession.h"

namespace zolvane {

struct AppOptions {
    std::optional<std::string> DataDir;
    bool Headless = false;
    // Levels the bot plays (headless); 0 for none.
    int Autoplay = 0;
    // Frames of random input the monkey sends (headless), after any autoplay; 0 for none.
    int Monkey = 0;
    std::string Screenshot;
    // Frames to run headless before the screenshot (or at all).
    int Frames = 120;
    std::string Theme;
    // The level number to store before the game starts, counted from 1 as the player does.
    std::optional<int> Level;
    bool Demo = false;
    int Width = 540;
    int Height = 960;
    std::optional<unsigned> Seed;
    // `--set key=value` build settings.
    std::vector<std::string> Settings;
    // Every log line on stderr; a player build otherwise shows only warnings and errors there.
    bool Verbose = false;
    // Runs as a developer or a player build whatever this one was built as (tests).
    std::optional<bool> DeveloperBuild;
};

// The widest and the tallest screens on which the board is laid out touchably. Taller than 1:8 the
// level's start screen no longer starts at a tap; wider, a tower cannot be touched (6:1 already fails on
// the shortest screen allowed, 120 px, though taller ones manage 8:1). A size outside is refused.
inline constexpr int MaxWidthPerHeight = 4;
inline constexpr int MaxHeightPerWidth = 8;

// The name of the log file a player build keeps in its data folder (and NAME.old before it).
inline constexpr const char* LogFileName = "zolvane.log";

// The session a desktop run of these options plays: the desktop's Java bridge (without rumble:
// a window run adds it), the theme, size and seed.
SessionOptions DesktopSessionOptions(const AppOptions& options);

// The zolvane executable: parses the command line and runs the game in a window or headless.
// Returns the process exit code: 0 on success, 1 when the game could not run, 2 for a bad
// command line.
int RunApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
int RunApp(const AppOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zolvane
