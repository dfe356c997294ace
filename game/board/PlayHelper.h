#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/BackgroundSolver.h"
#include "game/core/PlayHelp.h"

namespace zolvane {

class Level;

// The solver searches that help the player on the board on screen, each on the background runner
// the stuck notice uses, so that the frame never waits for one: the level's fewest moves (once,
// when the board is built), a hint for the position on the board, and the rewind search for the
// last winnable position of the board's move history. Answers come at the start of a frame.
class PlayHelper : public engine::Behaviour {
public:
    // A hint is the first move of a shortest win; the largest shipped boards need well under this.
    SearchBudget HintBudget{.MaxStates = 2'000'000, .MaxSeconds = 3.0f};
    // Per position of the history: a winnable position is found in few states, and a lost one
    // that needs more proves nothing, so a small budget keeps the whole rewind short.
    SearchBudget RewindBudget{.MaxStates = 200'000, .MaxSeconds = 0.5f};
    // The whole rewind search: past it no further position is solved, and the search answers
    // with what it has proven.
    float RewindMaxSeconds = 4.0f;
    SearchBudget FewestMovesBudget{.MaxStates = 4'000'000, .MaxSeconds = 10.0f};

    // The level's proven fewest moves from the position the board was built in, once known.
    std::optional<int> FewestMoves() const { return _fewestMoves; }
    bool IsFindingFewestMoves() const { return _fewest != nullptr; }

    // The hint move (source, target) for the position on the board, nothing when the search found
    // no win in its budget or the board moved while it ran.
    using HintDone = std::function<void(std::optional<PlayMove>)>;
    // Starts the hint search; a running one is dropped. False, and `done` never comes, when no
    // search could start.
    bool FindHint(HintDone done);
    bool IsFindingHint() const { return _hint != nullptr; }
    void CancelHint();

    // The moves of the history to keep, nothing when no position was proven winnable.
    using RewindDone = std::function<void(std::optional<int>)>;
    // Starts the rewind search over the board's history as it stands, the newest position taken
    // as lost; a running one is dropped. False, and `done` never comes, when none could start; a
    // move or an undo while it runs drops it too.
    bool FindRewindPoint(RewindDone done);
    bool IsFindingRewindPoint() const { return _rewindSolve != nullptr; }
    void CancelRewind();

    // ---- the hint as the player buys it ----
    // Where a hint stands: its search runs, its video is asked for, or its marks show.
    enum class HintStage { None, Searching, AwaitingVideo, Shown };
    static constexpr const char* NoHintText = "No hint for this board.";
    static constexpr const char* NoVideoText = "No video ready. Try again in a moment.";

    // The hint button: searches the position, then asks the ad controller for a "Hint" video.
    // Ignored while a search runs or the marks show.
    void RequestHint();
    // The "Hint" video paid: the marks show, once per video asked for; a reward for no open
    // request does nothing.
    void OnHintPaid();
    HintStage Stage() const { return _stage; }
    // The move the marks show.
    std::optional<PlayMove> ShownHint() const { return _stage == HintStage::Shown ? _move : std::nullopt; }
    // The hand that shows the hint's move, while it shows.
    engine::GameObject* HintHand() const { return _hand.Get(); }

    // ---- the rewind as the stuck notice offers it ----
    // Searches the history and takes back the moves after the last winnable position at once
    // (back to the start when the search proves none winnable, as the level tool proves every
    // shipped start). Ignored while a rewind search runs.
    void RequestRewind();

    // Time from the start of the last hint or rewind search to its answer, in real seconds.
    float LastHintSeconds() const { return _lastHintSeconds; }
    float LastRewindSeconds() const { return _lastRewindSeconds; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    ~PlayHelper() override;

private:
    std::unique_ptr<BackgroundSolver> Run(const LevelData& position, const LevelSolverOptions& options,
                                          BackgroundSolver::Done done);
    void Retire(std::unique_ptr<BackgroundSolver>& solver);
    bool SolveNextRewindPosition();
    void StopAll();
    void ShowHint(const PlayMove& move);
    void ClearHint();

    engine::Handle<Level> _board;
    std::optional<int> _fewestMoves;
    std::unique_ptr<BackgroundSolver> _fewest;
    std::unique_ptr<BackgroundSolver> _hint;
    std::unique_ptr<BackgroundSolver> _rewindSolve;
    std::optional<RewindSearch> _rewind;
    RewindDone _rewindDone;
    float _lastHintSeconds = 0.0f;
    float _lastRewindSeconds = 0.0f;
    double _rewindStartedAt = 0.0;
    HintStage _stage = HintStage::None;
    std::optional<PlayMove> _move;
    // The position the hint's move was found for.
    LevelData _hintPosition;
    // The history when the marks went up: a move or an undo since takes them down.
    int _shownMovesMade = 0;
    int _shownHistorySize = 0;
    engine::Handle<engine::GameObject> _hand;
    // Searches on their way out; kept until their threads end, so nothing waits for one.
    std::vector<std::unique_ptr<BackgroundSolver>> _retired;
};

}  // namespace zolvane
