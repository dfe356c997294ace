#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace engine {
class World;
}

namespace zolvane {

// One LevelSolver search run beside the game, its result handed back on the world's main thread.
// Game code stays single-threaded: the search works on its own copy of the level, and `done` runs
// at the start of a frame of `world` (World::Post).
//
// Two ways to run it (Mode): on a thread of its own, or on the main thread, one slice of search
// at the start of each frame, for a page without threads. Either way Cancel drops the answer at
// once, and the overall Deadline of the options counts wall time.
//
// The destructor cancels; a thread is then waited for, at most one batch of states away, so an
// owner may go while a search runs. An object of this class must not outlive its world.
class BackgroundSolver {
public:
    using Done = std::function<void(const LevelSolveResult&)>;

    enum class Mode {
        // A thread of its own; the answer is posted to the next frame.
        Thread,
        // A slice of SliceSeconds at the start of each frame, counted from when the slice starts,
        // until the search ends; the answer comes in the frame of the last slice.
        FrameSlices,
    };

    // What a frame of 60 Hz can spare for the search besides the game's own work.
    static constexpr double SliceSeconds = 0.010;

    // The mode of searches asked for without one: FrameSlices in the browser, which has no
    // threads, Thread elsewhere. Settable, so that the frame-sliced way runs headless too. Main
    // thread only.
    static Mode DefaultMode();
    static void SetDefaultMode(Mode mode);

    // `options.Cancel` is replaced by the solver's own flag.
    BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options, Done done);
    BackgroundSolver(engine::World& world, const LevelData& level, LevelSolverOptions options, Done done,
                     Mode mode);
    ~BackgroundSolver();
    BackgroundSolver(const BackgroundSolver&) = delete;
    BackgroundSolver& operator=(const BackgroundSolver&) = delete;

    // Main thread only: `done` will not run for this search. A frame-sliced search ends here and
    // lets its tables go.
    void Cancel();
    // The search has ended (a thread's answer may still be on its way to the main thread).
    bool IsFinished() const;
    // False when the system refused the thread; nothing runs then and `done` never comes.
    bool Started() const { return _started; }
    Mode GetMode() const { return _mode; }
    // Frame-sliced only, main thread: the slices run so far, and the states they expanded.
    int Slices() const { return _shared->Slices; }
    std::uint64_t Expansions() const { return _shared->Expansions; }

private:
    struct Shared {
        std::atomic<bool> Cancel = false;
        std::atomic<bool> Finished = false;
        // Main thread only.
        bool Dropped = false;
        Done OnDone;
        // Frame-sliced only, main thread: the search between slices.
        std::unique_ptr<SlicedSolver> Search;
        int Slices = 0;
        std::uint64_t Expansions = 0;
    };

    void StartThread(engine::World& world, const LevelData& level, const LevelSolverOptions& options);
    static void RunSlice(engine::World& world, const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> _shared;
    std::thread _thread;
    Mode _mode;
    bool _started = false;
};

}  // namespace zolvane
