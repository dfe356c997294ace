/*
 * Keeps played moves as a list and rebuilds an earlier position by replaying them on a copy of the
 * start, so no intermediate positions are stored.
 */
#include "game/core/MoveHistory.h"

#include <algorithm>
#include <cassert>

namespace zolvane {

bool ApplyPlayedMove(LevelData& position, const PlayedMove& move) {
    const std::int32_t hoop = position.GetTopOfTower(move.Source);
    if (hoop == 0 || move.Source == move.Target || position.IsTowerFull(move.Target)) {
        return false;
    }
    position.RemoveTop(move.Source);
    return position.PutItemOnto(move.Target, hoop);
}

void MoveHistory::Record(const PlayedMove& move) {
    _moves.push_back(move);
    ++_movesMade;
}

std::optional<PlayedMove> MoveHistory::TakeBack() {
    if (_moves.empty()) {
        return std::nullopt;
    }
    const PlayedMove move = _moves.back();
    _moves.pop_back();
    return move;
}

LevelData MoveHistory::PositionAfter(int moves) const {
    LevelData position = _start.Copy();
    // With 3 moves recorded, 7 becomes 3 and -1 becomes 0, so the loop stays within the list.
    const int count = std::clamp(moves, 0, Size());
    for (int i = 0; i < count; ++i) {
        // The call stays outside the assert, which vanishes under NDEBUG and would take the replay
        // with it.
        [[maybe_unused]] const bool applied = ApplyPlayedMove(position, _moves[static_cast<std::size_t>(i)]);
        // The board records only moves it carried out, from this very start.
        assert(applied && "a recorded move that the replayed position refuses");
    }
    return position;
}

}  // namespace zolvane
