#include "game/core/BackgroundSolver.h"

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
    } catch (const std::system_error& error) {
        _shared->Finished.store(true);
        world.GetLogger().Error(std::string("No thread for a background level search: ") + error.what());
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
}

bool BackgroundSolver::IsFinished() const {
    return _shared->Finished.load();
}

}  // namespace zolvane
