#pragma once

#include <optional>
#include <vector>

#include "game/core/LevelData.h"

namespace zolvane {

// One move as the board carried it out, with what taking it back needs.
struct PlayedMove {
    int Source = 0;
    int Target = 0;
    // The move filled the target with one colour and locked it; taking it back unlocks it.
    bool LockedTarget = false;

    bool operator==(const PlayedMove& other) const = default;
};

// Carries the top hoop of the source onto the target as the board does: whatever the target shows,
// since the board's own placement rule (with or without the type check) already accepted it. False,
// and nothing changed, when the source has no hoop or the target no room.
bool ApplyPlayedMove(LevelData& position, const PlayedMove& move);

// The moves of one level as played, oldest first, from the position the board was built in. A move
// taken back leaves the list but still counts among the moves made.
class MoveHistory {
public:
    MoveHistory() = default;
    explicit MoveHistory(LevelData start) : _start(std::move(start)) {}

    void Record(const PlayedMove& move);
    // Removes and returns the newest move; nothing when there is none.
    std::optional<PlayedMove> TakeBack();

    const std::vector<PlayedMove>& Moves() const { return _moves; }
    int Size() const { return static_cast<int>(_moves.size()); }
    bool IsEmpty() const { return _moves.empty(); }
    // Every move recorded, the ones taken back included.
    int MovesMade() const { return _movesMade; }
    const LevelData& Start() const { return _start; }

    // The position after the first `moves` moves (clamped to 0..Size()), replayed from the start.
    LevelData PositionAfter(int moves) const;
    LevelData Current() const { return PositionAfter(Size()); }

private:
    LevelData _start;
    std::vector<PlayedMove> _moves;
    int _movesMade = 0;
};

}  // namespace zolvane
