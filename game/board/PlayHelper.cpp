#include "game/board/PlayHelper.h"

#include <chrono>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/board/Level.h"
#include "game/board/StuckWatcher.h"

namespace zolvane {

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void PlayHelper::Awake() {
    _board = GetComponent<Level>();
    if (!_board || _board->History().Start().Towers.empty()) {
        return;
    }
    _fewest = Run(_board->History().Start(), FewestMovesBudget.Options(false),
                  [this](const LevelSolveResult& result) {
                      Retire(_fewest);
                      if (result.IsWinnable()) {
                          _fewestMoves = result.FewestMoves;
                      }
                  });
}

void PlayHelper::Update() {
    std::erase_if(_retired, [](const auto& solver) { return solver->IsFinished(); });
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
    _hint = Run(position, HintBudget.Options(true),
                [this, done = std::move(done), position = position.Copy(),
                 startedAt](const LevelSolveResult& result) {
                    Retire(_hint);
                    _lastHintSeconds = static_cast<float>(Now() - startedAt);
                    // A move made while the search ran makes its answer stale.
                    const bool current = _board && ReadBoardPosition(*_board) == position;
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

bool PlayHelper::SolveNextRewindPosition() {
    if (!_rewind->IsDone() && Now() - _rewindStartedAt >= RewindMaxSeconds) {
        _rewind->GiveUp();
    }
    if (_rewind->IsDone()) {
        _lastRewindSeconds = static_cast<float>(Now() - _rewindStartedAt);
        const std::optional<int> found = _rewind->Found();
        RewindDone done = std::move(_rewindDone);
        _rewind.reset();
        if (done) {
            done(found);
        }
        return true;
    }
    const int history = _board->History().Size();
    _rewindSolve = Run(_rewind->NextPosition(), RewindBudget.Options(false),
                       [this, history](const LevelSolveResult& result) {
                           Retire(_rewindSolve);
                           // A move or an undo meanwhile leaves the search answering another history.
                           if (!_rewind || !_board || _board->History().Size() != history) {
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
    StopAll();
}

PlayHelper::~PlayHelper() {
    StopAll();
}

}  // namespace zolvane
