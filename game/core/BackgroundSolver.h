#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace engine {
class World;
}

namespace zolvane {

// One LevelSolver search on a thread of its own, its result handed back on the world's main thread.
// Game code stays single-threaded: the search works on its own copy of the level, and `done` runs
// at the start of a frame of `world` (World::Post), never on the worker.
//
// Cancel drops the answer at once; the search itself stops at its next batch of states. The
// destructor cancels and waits for the thread, which is then at most one batch away: an owner may
// go while a search runs. An object of this class must not outlive its world.
class BackgroundSolver {
public:
    using Done = std::function<void(const LevelSolveResult&)>;

    // `options.Cancel` is replaced by the solver's own flag.
    BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options, Done done);
    ~BackgroundSolver();
    BackgroundSolver(const BackgroundSolver&) = delete;
    BackgroundSolver& operator=(const BackgroundSolver&) = delete;

    // Main thread only: `done` will not run for this search.
    void Cancel();
    // The worker has finished (its answer may still be on its way to the main thread).
    bool IsFinished() const;
    // False when the system refused the thread; nothing runs then and `done` never comes.
    bool Started() const { return _started; }

private:
    struct Shared {
        std::atomic<bool> Cancel = false;
        std::atomic<bool> Finished = false;
        // Main thread only.
        bool Dropped = false;
        Done OnDone;
    };

    // The browser's search slice: what a frame of 60 Hz can spare besides the game's own work.
    static constexpr double BrowserSliceSeconds = 0.010;

    std::shared_ptr<Shared> _shared;
    std::thread _thread;
    bool _started = false;
};

}  // namespace zolvane
