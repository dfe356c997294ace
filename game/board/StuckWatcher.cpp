/*
 * Watches the board during play and puts up a notice when it has no legal move or is proven to
 * have no win. Update compares the board's position with the last one each frame; once it has
 * stayed the same for SettleSeconds with no tower selected, Judge runs once for it. Judge tests
 * the cheap cases directly and otherwise starts a background proof, whose answer returns through
 * OnProofDone. Declare and Withdraw switch the notice, the retry pulse and the rewind offer
 * together. A proof that is no longer wanted moves to a retired list until its thread ends, so the
 * frame does not wait for it.
 */
#include "game/board/StuckWatcher.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/flow/GameManager.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

// Null when the manager, its UI or the screen is absent; callers then skip the screen.
GameScreen* TheGameScreen() {
    GameManager* manager = GameManager::Instance();
    UIManager* ui = manager ? manager->UIManager.Get() : nullptr;
    return ui ? ui->GameScreen.Get() : nullptr;
}

// Without a manager the check counts as on, so Judge still goes on to the proof.
bool TypeCheckIsOn() {
    const GameManager* manager = GameManager::Instance();
    return !manager || manager->IsSortingWithTypeCheck;
}

}  // namespace

const char* ToString(StuckReason reason) {
    switch (reason) {
        case StuckReason::None:
            return "None";
        case StuckReason::NoMoves:
            return "NoMoves";
        case StuckReason::NoWin:
            return "NoWin";
    }
    return "?";
}

// Renumbers item types by rank, keeping 0 for an empty slot: types 7, 3 and 7 give the list {3,
// 7}, so 3 is written as 1 and 7 as 2.
LevelData ReadBoardPosition(const Level& board) {
    std::vector<int> types;
    for (const auto& handle : board.Towers()) {
        if (const Tower* tower = handle.Get()) {
            for (const TowerItem* item : tower->ItemStack.ToArray()) {
                if (item) {
                    types.push_back(item->Type());
                }
            }
        }
    }
    // Sorting serves both steps that follow: unique drops only neighbouring duplicates, and
    // lower_bound needs an ordered list.
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());

    LevelData position;
    position.LevelNo = board.Data().LevelNo;
    for (const auto& handle : board.Towers()) {
        const Tower* tower = handle.Get();
        // A tower that is gone still adds an empty entry, so the indices match those of
        // board.Towers().
        std::vector<std::int32_t> slots(static_cast<std::size_t>(tower ? std::max(tower->Height, 0) : 0), 0);
        for (std::size_t s = 0; tower && s < slots.size(); ++s) {
            if (const TowerItem* item = tower->ItemStack.AtSlot(static_cast<int>(s))) {
                slots[s] = static_cast<std::int32_t>(
                               std::lower_bound(types.begin(), types.end(), item->Type()) - types.begin()) +
                           1;
            }
        }
        position.Towers.push_back(std::move(slots));
    }
    return position;
}

// Only the top item of an unlocked tower can move, and only to another unlocked tower that accepts
// it. Stops at the first such pair.
bool HasLegalMove(const Level& board) {
    const auto& towers = board.Towers();
    for (const auto& from : towers) {
        const TowerItem* top = from ? from->ItemStack.Peek() : nullptr;
        if (!top || from->IsLocked) {
            continue;
        }
        for (const auto& to : towers) {
            if (to && to.Get() != from.Get() && !to->IsLocked && to->IsItemPlacebleOn(*top)) {
                return true;
            }
        }
    }
    return false;
}

void StuckWatcher::Awake() {
    _board = GetComponent<Level>();
    if (_board) {
        _position = ReadBoardPosition(*_board);
    }
}

void StuckWatcher::Update() {
    // Runs before the early returns, so finished proofs are freed even while the game is not in
    // play.
    std::erase_if(_retired, [](const auto& proof) { return proof->IsFinished(); });
    Level* board = _board.Get();
    if (!board || GameManager::GameState() != State::Playing) {
        return;
    }
    LevelData position = ReadBoardPosition(*board);
    // While a notice is up, an unchanged position needs no more work; any change, such as a move
    // or an undo, takes the notice down and lets the new position be judged afresh.
    if (_reason != StuckReason::None) {
        if (position == _position) {
            return;
        }
        Withdraw();
    }
    if (position != _position) {
        _position = std::move(position);
        _changedAt = engine::Time::TimeSinceStart();
        _judged = false;
        if (_proof) {
            // Cancelled and set aside rather than reset, since destroying a proof waits for its
            // thread and would hold up this frame.
            _proof->Cancel();
            _retired.push_back(std::move(_proof));
            ++_droppedProofs;
        }
    }
    if (_reason != StuckReason::None) {
        return;
    }
    if (!_judged && !board->SelectedTower() && engine::Time::TimeSinceStart() - _changedAt >= SettleSeconds) {
        // Set before judging, so a position whose proof cannot start or settles nothing is not
        // tried again until the board changes.
        _judged = true;
        Judge();
    }
}

void StuckWatcher::Judge() {
    const Level& board = *_board;
    // Tested before the legal moves, because a solved board may have none and must not be called
    // stuck.
    if (board.IsSolved()) {
        return;
    }
    if (!HasLegalMove(board)) {
        Declare(StuckReason::NoMoves);
        return;
    }
    if (!TypeCheckIsOn()) {
        return;
    }
    LevelSolverOptions options;
    // No move limit: only a search that runs out of positions proves that no win exists.
    options.MoveLimit = std::numeric_limits<int>::max();
    options.MaxStates = MaxProofStates;
    // One worker: the frame on the main thread must not have to share the phone with more.
    options.Threads = 1;
    options.Deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<float>(std::max(0.0f, MaxProofSeconds)));
    // The callback keeps its own copy of the position, since _position moves on with the board
    // while the search runs.
    _proof = std::make_unique<BackgroundSolver>(
        engine::World::Current(), _position, options,
        [this, position = _position.Copy()](const LevelSolveResult& result) {
            OnProofDone(result, position);
        });
    if (!_proof->Started()) {
        _proof.reset();
    }
}

// Compares against the board itself, as _position is refreshed only in Update and may be a move
// behind. The proof is retired, not reset, because this call comes from that proof's own answer.
void StuckWatcher::OnProofDone(const LevelSolveResult& result, const LevelData& position) {
    // The answer arrives at the start of a frame, before this frame's moves are seen in Update.
    if (!_board || ReadBoardPosition(*_board) != position) {
        ++_droppedProofs;
        if (_proof) {
            _retired.push_back(std::move(_proof));
        }
        return;
    }
    if (_proof) {
        _retired.push_back(std::move(_proof));
    }
    _lastVerdict = result.Verdict;
    // Only a proven loss is declared; other verdicts are just kept in _lastVerdict, so a search
    // that ends undecided shows the player nothing.
    if (result.Verdict == SolveVerdict::NotWinnable && _reason == StuckReason::None &&
        GameManager::GameState() == State::Playing) {
        Declare(StuckReason::NoWin);
    }
}

void StuckWatcher::Declare(StuckReason reason) {
    _reason = reason;
    GameManager* manager = GameManager::Instance();
    if (UIManager* ui = manager ? manager->UIManager.Get() : nullptr) {
        ui->ShowNotice(reason == StuckReason::NoMoves ? NoMovesText : NoWinText);
    }
    if (GameScreen* screen = TheGameScreen()) {
        screen->SetRetryPulsing(true);
        // The way back to the last winnable position, when there are moves to take back.
        screen->SetRewindOffered(_board && !_board->History().IsEmpty());
    }
}

void StuckWatcher::Withdraw() {
    _reason = StuckReason::None;
    GameManager* manager = GameManager::Instance();
    if (UIManager* ui = manager ? manager->UIManager.Get() : nullptr) {
        ui->HideNotice();
    }
    if (GameScreen* screen = TheGameScreen()) {
        screen->SetRetryPulsing(false);
        screen->SetRewindOffered(false);
    }
}

void StuckWatcher::StopProofs() {
    // Each one cancels and waits for its thread, which stops at its next batch of states.
    _proof.reset();
    _retired.clear();
}

// Proofs stop first, as their callbacks hold `this` and could otherwise declare again after the
// notice is withdrawn.
void StuckWatcher::OnDestroy() {
    StopProofs();
    if (_reason != StuckReason::None) {
        Withdraw();
    }
}

// Stopping again costs nothing once OnDestroy has emptied both holders.
StuckWatcher::~StuckWatcher() {
    StopProofs();
}

}  // namespace zolvane
