#include "game/core/BackgroundSolver.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace zolvane {

BackgroundSolver::BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options,
                                   Done done)
    : _shared(std::make_shared<Shared>()) {
    _shared->OnDone = std::move(done);
    options.Cancel = &_shared->Cancel;
#ifdef __EMSCRIPTEN__
    // A page on a plain static host has no threads. The search runs on the main thread at the start
    // of the next frame, held to a slice of that frame; one that needs longer stops there and says
    // nothing, as a search that runs out of its budget does on the desktop.
    world.Post([shared = _shared, level = level.Copy(), options]() mutable {
        if (!shared->Dropped) {
            // The slice counts from when the search starts, not from when it was asked for: a frame
            // or more lies between the two.
            const auto sliceEnd = std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(BrowserSliceSeconds));
            options.Deadline = options.Deadline ? std::min(*options.Deadline, sliceEnd) : sliceEnd;
            const LevelSolveResult result = LevelSolver(options).Solve(level);
            if (!shared->Dropped && shared->OnDone) {
                shared->OnDone(result);
            }
        }
        shared->Finished.store(true);
    });
    _started = true;
#else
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
#endif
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
}

bool BackgroundSolver::IsFinished() const {
    return _shared->Finished.load();
}

}  // namespace zolvane
