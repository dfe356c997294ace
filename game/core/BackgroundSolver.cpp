#include "game/core/BackgroundSolver.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace zolvane {

namespace {

#ifdef __EMSCRIPTEN__
// A page on a plain static host has no threads.
BackgroundSolver::Mode defaultMode = BackgroundSolver::Mode::FrameSlices;
#else
BackgroundSolver::Mode defaultMode = BackgroundSolver::Mode::Thread;
#endif

}  // namespace

BackgroundSolver::Mode BackgroundSolver::DefaultMode() {
    return defaultMode;
}

void BackgroundSolver::SetDefaultMode(Mode mode) {
    defaultMode = mode;
}

BackgroundSolver::BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options,
                                   Done done)
    : BackgroundSolver(world, level, std::move(options), std::move(done), DefaultMode()) {}

BackgroundSolver::BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options,
                                   Done done, Mode mode)
    : _shared(std::make_shared<Shared>()), _mode(mode) {
    _shared->OnDone = std::move(done);
    options.Cancel = &_shared->Cancel;
    if (mode == Mode::Thread) {
        StartThread(world, level, options);
        return;
    }
    _shared->Search = std::make_unique<SlicedSolver>(level, options);
    // A job posted from inside a posted job runs at the next frame, so each frame gets one slice.
    world.Post([&world, shared = _shared] { RunSlice(world, shared); });
    _started = true;
}

void BackgroundSolver::StartThread(engine::World& world, const LevelData& level,
                                   const LevelSolverOptions& options) {
    try {
        _thread = std::thread([&world, shared = _shared, level = level.Copy(), options] {
            LevelSolveResult result = LevelSolver(options).Solve(level);
            if (!shared->Cancel.load()) {
                // The main thread keeps its own reference to `shared` until this thread is joined,
                // so the last one, and with it `OnDone`, is always released there.
                world.Post([shared, result = std::move(result)] {
                    if (!shared->Dropped && shared->OnDone) {
                        shared->OnDone(result);
                    }
                });
            }
            shared->Finished.store(true);
        });
        _started = true;
    } catch (const std::system_error& error) {
        _shared->Finished.store(true);
        world.GetLogger().Error(std::string("No thread for a background level search: ") + error.what());
    }
}

void BackgroundSolver::RunSlice(engine::World& world, const std::shared_ptr<Shared>& shared) {
    if (shared->Dropped || !shared->Search) {
        return;
    }
    // Counted from now, not from when the search was asked for: a long frame may lie between.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(SliceSeconds));
    ++shared->Slices;
    const bool done = shared->Search->Work(SolveSlice{.Until = until});
    shared->Expansions = shared->Search->Expansions();
    if (!done) {
        world.Post([&world, shared] { RunSlice(world, shared); });
        return;
    }
    // `done` may end this solver, or ask for another search.
    const LevelSolveResult result = shared->Search->Result();
    shared->Search.reset();
    shared->Finished.store(true);
    if (shared->OnDone) {
        shared->OnDone(result);
    }
}

BackgroundSolver::~BackgroundSolver() {
    Cancel();
    if (_thread.joinable()) {
        _thread.join();
    }
}

void BackgroundSolver::Cancel() {
    _shared->Dropped = true;
    _shared->Cancel.store(true);
    if (_mode == Mode::FrameSlices) {
        _shared->Search.reset();
        _shared->Finished.store(true);
    }
}

bool BackgroundSolver::IsFinished() const {
    return _shared->Finished.load();
}

}  // namespace zolvane
