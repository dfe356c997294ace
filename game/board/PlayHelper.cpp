/*
 * Runs the level solver in the background to find the fewest moves, a hint or a point to rewind
 * to, and acts on the answers. A hint is searched for first, then offered for a rewarded video,
 * and shown along its move once paid. A rewind search solves one position at a time, each result
 * starting the next. The board can change during a search, so the hint and rewind callbacks
 * compare it with what they started from. Solvers done with are cancelled and parked until their
 * threads finish, and teardown waits for those still running.
 */
#include "game/board/PlayHelper.h"

#include <chrono>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ads/Analytics.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/board/BoardContent.h"
#include "game/board/Level.h"
#include "game/board/StuckWatcher.h"
#include "game/board/Tower.h"
#include "game/board/TutorialManager.h"
#include "game/flow/GameManager.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

// Silently does nothing when there is no game manager or no UI.
void Tell(const char* text) {
    GameManager* manager = GameManager::Instance();
    if (UIManager* ui = manager ? manager->UIManager.Get() : nullptr) {
        ui->ShowInfoText(text);
    }
}

// A steady clock, so just the difference between two readings has meaning, and a change of the
// system time cannot disturb the time limit.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Needs a board that is already built: before Level::Init the history has no start position, and
// no search is begun.
void PlayHelper::Awake() {
    _board = GetComponent<Level>();
    if (!_board || _board->History().Start().Towers.empty()) {
        return;
    }
    _fewest = Run(_board->History().Start(), FewestMovesBudget.Options(false),
                  [this](const LevelSolveResult& result) {
                      // Runs inside the solver's own callback, so the solver is moved aside rather
                      // than destroyed here.
                      Retire(_fewest);
                      if (result.IsWinnable()) {
                          _fewestMoves = result.FewestMoves;
                      }
                  });
}

void PlayHelper::Update() {
    // Dropping a solver waits for its thread, so it happens only after the solver has finished and
    // the frame is not held up.
    std::erase_if(_retired, [](const auto& solver) { return solver->IsFinished(); });
    // The marks stay until the player moves (or takes a move back).
    if (_stage == HintStage::Shown && (!_board || _board->History().MovesMade() != _shownMovesMade ||
                                       _board->History().Size() != _shownHistorySize)) {
        ClearHint();
    }
}

// Searching and Shown turn a new request away, but AwaitingVideo does not, so a video that ended
// without its reward leaves later hints possible.
void PlayHelper::RequestHint() {
    if (!_board || _stage == HintStage::Searching || _stage == HintStage::Shown ||
        GameManager::GameState() != State::Playing || _board->IsSolved()) {
        return;
    }
    _stage = HintStage::Searching;
    // The search precedes the video, so nobody watches one for a board that has no hint to give.
    const bool started = FindHint([this](std::optional<PlayMove> move) {
        if (!move) {
            _stage = HintStage::None;
            Tell(NoHintText);
            return;
        }
        _move = move;
        _hintPosition = ReadBoardPosition(*_board);
        // Set before the video is shown, because OnHintPaid ignores a reward that arrives in any
        // other stage.
        _stage = HintStage::AwaitingVideo;
        GameManager* manager = GameManager::Instance();
        if (!manager || !manager->Ads || !manager->Ads->ShowRewarded(RewardType::Hint)) {
            _stage = HintStage::None;
            Tell(NoVideoText);
            if (manager) {
                manager->RefreshRewardedAdButtons();
            }
        }
    });
    if (!started) {
        _stage = HintStage::None;
        Tell(NoHintText);
    }
}

void PlayHelper::OnHintPaid() {
    if (_stage != HintStage::AwaitingVideo || !_board || !_move) {
        return;
    }
    Analytics::OnHintPurchased();
    if (ReadBoardPosition(*_board) == _hintPosition) {
        ShowHint(*_move);
        return;
    }
    // The board changed under the video (a late reward): the paid hint is for the board as it is.
    _stage = HintStage::Searching;
    const bool started = FindHint([this](std::optional<PlayMove> move) {
        if (move) {
            ShowHint(*move);
        } else {
            _stage = HintStage::None;
            Tell(NoHintText);
        }
    });
    if (!started) {
        _stage = HintStage::None;
    }
}

void PlayHelper::ShowHint(const PlayMove& move) {
    // OnHintPaid passes a reference into _move itself. ClearHint empties _move only in the Shown
    // stage, so callers must come here in another stage for the reference to stay valid.
    ClearHint();
    _move = move;
    _stage = HintStage::Shown;
    _shownMovesMade = _board->History().MovesMade();
    _shownHistorySize = _board->History().Size();
    Analytics::OnHintShown(move.first, move.second);
    // The first level's hand, along this move: the template's tower 0 stands for the source and
    // tower 1 for the target, its slots for the hoop's slot on the source and its landing slot.
    engine::GameObject* hand =
        engine::Object::Instantiate(std::string(TutorialResource), &_board->GetTransform());
    TutorialManager* tutorial = hand ? hand->GetComponent<TutorialManager>() : nullptr;
    // The hint still counts as shown without the hand, and Update clears it after the next move.
    if (!tutorial) {
        return;
    }
    _hand = hand;
    const auto& towers = _board->Towers();
    const Tower& source = *towers[static_cast<std::size_t>(move.first)];
    const Tower& target = *towers[static_cast<std::size_t>(move.second)];
    for (const auto& point : tutorial->tutorialHandPathPoints) {
        auto* anchor = point ? point->GetGameObject().GetComponent<TutorialPathPoint>() : nullptr;
        if (!anchor) {
            continue;
        }
        // Read before the next line overwrites the field: until then it holds the template's
        // number, afterwards an index on this board.
        const bool onSource = anchor->Tower == 0;
        anchor->Tower = onSource ? move.first : move.second;
        if (anchor->Slot >= 0) {
            // A source with 3 hoops gives slot 2, its top one. A target of height 4 holding 2
            // gives slot 2, the first free one, and the cap keeps a full target at 3. Negative
            // slots are left as they are.
            anchor->Slot = onSource ? std::max(source.ItemStack.Count() - 1, 0)
                                    : std::min(target.ItemStack.Count(), std::max(target.Height - 1, 0));
        }
    }
    // Comes last, once the path points name this board's towers and slots.
    tutorial->Init();
}

void PlayHelper::ClearHint() {
    if (engine::GameObject* hand = _hand.Get()) {
        if (auto* tutorial = hand->GetComponent<TutorialManager>()) {
            tutorial->Disable();
        }
        engine::Object::Destroy(hand);
    }
    _hand.Reset();
    // A hint still being searched for or waiting on its video keeps its stage and move; just a
    // shown one ends here.
    if (_stage == HintStage::Shown) {
        _stage = HintStage::None;
        _move.reset();
    }
}

void PlayHelper::RequestRewind() {
    if (!_board || IsFindingRewindPoint() || _board->History().IsEmpty() ||
        GameManager::GameState() != State::Playing) {
        return;
    }
    FindRewindPoint([this](std::optional<int> keep) {
        if (!_board) {
            return;
        }
        // A hoop lifted meanwhile goes back onto its tower first, as a tap on it would put it.
        if (Tower* lifted = _board->SelectedTower()) {
            // RewindTo refuses while a hoop is lifted, so the tap has to clear the selection
            // first.
            _board->TowerClicked(lifted);
        }
        const int size = _board->History().Size();
        // No rewind point found means back to the start. From 7 moves, a found point of 4 reports
        // 3 moves taken back.
        const int kept = keep.value_or(0);
        if (_board->RewindTo(kept)) {
            Analytics::OnRewind(size - kept);
        }
    });
}

std::unique_ptr<BackgroundSolver> PlayHelper::Run(const LevelData& position,
                                                  const LevelSolverOptions& options,
                                                  BackgroundSolver::Done done) {
    auto solver =
        std::make_unique<BackgroundSolver>(engine::World::Current(), position, options, std::move(done));
    if (!solver->Started()) {
        return nullptr;
    }
    return solver;
}

// Leaves the caller's pointer empty, so a new search can be stored in it at once. An empty pointer
// is ignored.
void PlayHelper::Retire(std::unique_ptr<BackgroundSolver>& solver) {
    if (solver) {
        solver->Cancel();
        _retired.push_back(std::move(solver));
    }
}

bool PlayHelper::FindHint(HintDone done) {
    CancelHint();
    if (!_board) {
        return false;
    }
    const double startedAt = Now();
    LevelData position = ReadBoardPosition(*_board);
    // The callback gets its own copy because the same call also passes position to Run, and the
    // order in which arguments are evaluated is not fixed.
    _hint = Run(position, HintBudget.Options(true),
                [this, done = std::move(done), position = position.Copy(),
                 startedAt](const LevelSolveResult& result) {
                    Retire(_hint);
                    _lastHintSeconds = static_cast<float>(Now() - startedAt);
                    // A move made while the search ran makes its answer stale.
                    const bool current = _board && ReadBoardPosition(*_board) == position;
                    // A stale answer is passed on as no move, so callers have one failure case to
                    // handle.
                    done(current ? HintMoveOf(result) : std::nullopt);
                });
    return _hint != nullptr;
}

void PlayHelper::CancelHint() {
    Retire(_hint);
}

bool PlayHelper::FindRewindPoint(RewindDone done) {
    CancelRewind();
    if (!_board) {
        return false;
    }
    _rewind.emplace(_board->History());
    _rewindDone = std::move(done);
    _rewindStartedAt = Now();
    return SolveNextRewindPosition();
}

// Either ends the search or starts one solve whose callback calls this again. The time limit is
// tested between solves, so a running one is bounded by its own budget alone.
bool PlayHelper::SolveNextRewindPosition() {
    if (!_rewind->IsDone() && Now() - _rewindStartedAt >= RewindMaxSeconds) {
        _rewind->GiveUp();
    }
    if (_rewind->IsDone()) {
        _lastRewindSeconds = static_cast<float>(Now() - _rewindStartedAt);
        const std::optional<int> found = _rewind->Found();
        // The callback is moved out and the search cleared before the call, so the callback can
        // begin another rewind search without this one wiping it.
        RewindDone done = std::move(_rewindDone);
        _rewind.reset();
        if (done) {
            done(found);
        }
        return true;
    }
    // Every move counts among the moves made and every undo shortens the history, so the two
    // together tell any other history apart, an undo followed by another move included.
    const int size = _board->History().Size();
    const int made = _board->History().MovesMade();
    _rewindSolve = Run(_rewind->NextPosition(), RewindBudget.Options(false),
                       [this, size, made](const LevelSolveResult& result) {
                           Retire(_rewindSolve);
                           // A move or an undo meanwhile leaves the search answering another history.
                           if (!_rewind || !_board || _board->History().Size() != size ||
                               _board->History().MovesMade() != made) {
                               // The waiting callback is dropped without being called, so a rewind
                               // overtaken by a move leaves the board alone.
                               CancelRewind();
                               return;
                           }
                           _rewind->Take(result);
                           SolveNextRewindPosition();
                       });
    if (!_rewindSolve) {
        _rewind.reset();
        _rewindDone = nullptr;
        return false;
    }
    return true;
}

void PlayHelper::CancelRewind() {
    Retire(_rewindSolve);
    _rewind.reset();
    _rewindDone = nullptr;
}

void PlayHelper::StopAll() {
    // Each one cancels and waits for its thread, which stops at its next batch of states.
    _fewest.reset();
    _hint.reset();
    _rewindSolve.reset();
    _retired.clear();
    _rewind.reset();
    _rewindDone = nullptr;
}

void PlayHelper::OnDestroy() {
    ClearHint();
    StopAll();
}

// Covers a helper destroyed without OnDestroy; after OnDestroy the second StopAll finds nothing
// left to stop.
PlayHelper::~PlayHelper() {
    StopAll();
}

}  // namespace zolvane
