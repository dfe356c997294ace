#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/BackgroundSolver.h"
#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace zolvane {

class Level;

// Why the player cannot win the board any more.
enum class StuckReason { None, NoMoves, NoWin };

const char* ToString(StuckReason reason);

// The live board in the solver's terms: per tower its hoops' types bottom first, padded with 0 to
// the tower height, the types renumbered 1.. in ascending order. Placement and the win compare
// types only, so this is all a proof needs.
LevelData ReadBoardPosition(const Level& board);
// A hoop that the player can still pick up has a tower that takes it. Locked towers neither give
// nor take; the placement rule (and whether it checks types) is the towers' own.
bool HasLegalMove(const Level& board);

// Tells the player, honestly, when the board can no longer be won: at once when no move is left,
// or when a search from the position on the board proves that no win is reachable. Then the
// information text says so and the retry button pulses until the board goes.
//
// Every position the board settles in is judged once. The search runs on a worker with a budget of
// states and of time; a search that runs out of either says nothing, so the notice never comes
// where a win is still possible. A move while a search runs makes its answer stale: it is dropped
// and the new position is judged in turn. A stuck board that undo or a rewind takes back has its
// notice withdrawn and is judged afresh. Searching assumes the type check; without it only the
// no-move test applies. The position the board was built in is taken as winnable (the level tool
// proves every level of the file).
class StuckWatcher : public engine::Behaviour {
public:
    // Game seconds a position must stay unchanged, with no hoop lifted, before it is judged: a
    // landing is over by then, and quick moves in a row are not searched one by one.
    static constexpr float SettleSeconds = 0.6f;
    // Our own notice: it stays until the player moves, retries or skips, one phrase a line.
    static constexpr const char* NoMovesText = "No moves left.\nTap retry to try again.";
    static constexpr const char* NoWinText = "This board can't be won any more.\nTap retry to try again.";

    // The search budget. A state costs about 8 bytes plus 2 a tower (up to height 4).
    std::uint64_t MaxProofStates = 1'000'000;
    float MaxProofSeconds = 2.0f;

    StuckReason Reason() const { return _reason; }
    // A search for the position on the board is under way.
    bool IsProving() const { return _proof != nullptr; }
    // The search has ended on its worker; its answer reaches the watcher at the next frame.
    bool IsAnswerOnItsWay() const { return _proof && _proof->IsFinished(); }
    // The verdict of the last search whose answer was taken.
    std::optional<SolveVerdict> LastVerdict() const { return _lastVerdict; }
    // Searches whose answer was dropped because the board had moved on.
    int DroppedProofs() const { return _droppedProofs; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    ~StuckWatcher() override;

private:
    void Judge();
    void OnProofDone(const LevelSolveResult& result, const LevelData& position);
    void Declare(StuckReason reason);
    // The player moved on a board declared stuck: the notice goes and the new position is judged.
    void Withdraw();
    void StopProofs();

    engine::Handle<Level> _board;
    LevelData _position;
    float _changedAt = 0.0f;
    bool _judged = true;
    StuckReason _reason = StuckReason::None;
    std::optional<SolveVerdict> _lastVerdict;
    int _droppedProofs = 0;
    std::unique_ptr<BackgroundSolver> _proof;
    // Stale searches on their way out; kept until their threads end, so no move waits for one.
    std::vector<std::unique_ptr<BackgroundSolver>> _retired;
};

}  // namespace zolvane
