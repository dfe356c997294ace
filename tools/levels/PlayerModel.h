#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "game/core/LevelData.h"

namespace zolvane {

// A simulated person playing a level: it sees only the board, never the solver. Each move it weighs
// what a player sees at a glance (a hoop onto its kind, a tower completed or emptied, a pointless
// shuffle, undoing the last move, coming back to a board already seen), looks one move further for
// its few best candidates, and picks with some noise. See tools/levels/README.md.

struct PlayerModelOptions {
    // Plays per level; each has its own seed, so the figures repeat.
    int Runs = 20;
    std::uint64_t Seed = 1;
    // Spread of the noise added to each move's value; 0 plays the same way every time.
    double Noise = 1.0;
    // The weight of the best next move in a move's value.
    double LookAhead = 0.5;
    // Candidates looked one move further.
    int Candidates = 4;
    // Boards (towers sorted) from which no win is left, as an onlooker knows them; the player never
    // sees them. A play that reaches one within its first TrapMoves moves counts as trapped.
    const std::set<std::vector<std::vector<std::int32_t>>>* Traps = nullptr;
    int TrapMoves = 0;
};

struct PlayerModelResult {
    int Runs = 0;
    int Wins = 0;
    // Median moves of the won plays, -1 when none was won.
    int MedianMoves = -1;
    // Plays that walked into one of PlayerModelOptions::Traps.
    int Trapped = 0;

    double WinRate() const { return Runs > 0 ? static_cast<double>(Wins) / Runs : 0.0; }
    double TrapRate() const { return Runs > 0 ? static_cast<double>(Trapped) / Runs : 0.0; }
};

namespace PlayerModel {

// The moves a play may take before it counts as lost: twice the fewest, and at least ten spare.
int Budget(int fewestMoves);

PlayerModelResult Play(const LevelData& level, int budget, const PlayerModelOptions& options = {});

}  // namespace PlayerModel

}  // namespace zolvane
