#pragma once

// The World's routine and task scheduler. Game code uses Behaviour::StartCoroutine and the waits of
// Routine.h; this header is for the frame loop and engine tests.

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>
#include "engine/Compat.h"

#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"

namespace engine::detail {

class Scheduler;

// Whether `world` still exists; tasks and handles may outlive the World that made them.
bool IsLiveWorld(const World* world);

// One started routine with the routines nested in it. The outermost frame is owned here; each
// nested frame is owned by the awaiter in its parent's frame, so destroying the outermost frame
// frees the whole chain.
class RoutineRecord final : public ResumeTarget {
public:
    RoutineRecord(Scheduler& scheduler, Behaviour* host, std::coroutine_handle<RoutinePromise> root);
    RoutineRecord(const RoutineRecord&) = delete;
    RoutineRecord& operator=(const RoutineRecord&) = delete;

    void Resume() override;
    // Ends the chain now, or right after its current step when it is running.
    void Stop();
    void Fail(std::exception_ptr error);
    bool Aborting() const { return _failed || _stopRequested; }

    void Push(std::coroutine_handle<RoutinePromise> frame) { _stack.push_back(frame); }
    void Pop() { _stack.pop_back(); }
    void AddEndWaiter(const TokenRef& waiter) { _endWaiters.push_back(waiter); }
    const TokenRef& Token() const { return _token; }
    Behaviour* Host() const { return _host; }
    void DetachHost() { _host = nullptr; }

    RoutineRecord* Prev = nullptr;
    RoutineRecord* Next = nullptr;

private:
    ~RoutineRecord() = default;
    void Dispose();

    Scheduler& _scheduler;
    Behaviour* _host;
    TokenRef _token;
    std::coroutine_handle<RoutinePromise> _root;
    std::vector<std::coroutine_handle<RoutinePromise>> _stack;
    std::vector<TokenRef> _endWaiters;
    std::exception_ptr _error;
    bool _running = false;
    bool _stopRequested = false;
    bool _failed = false;
    bool _disposed = false;
};

class Scheduler {
public:
    explicit Scheduler(World& world);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    World& GetWorld() const { return _world; }

    Coroutine Start(Behaviour& host, Routine routine);
    void StopAll(Behaviour& host);

    void AddWait(const TokenRef& token, WaitRequest request);
    // Resumed (or called) in the next routine step, in the order scheduled.
    void MakeReady(const TokenRef& token);
    void AddCallback(std::function<void()> callback);

    // Frame loop steps.
    void RunRoutineStep();
    void RunFixedStep();
    void RunEndOfFrameStep();

    // Stops every routine and frees every suspended task; nothing runs afterwards.
    void Shutdown();
    bool IsShutDown() const { return _shutDown; }

    std::size_t RoutineCount() const { return _routineCount; }
    std::size_t WaitingCount() const {
        return _frameWaits.size() + _fixedWaits.size() + _endOfFrameWaits.size();
    }

    void Link(RoutineRecord& record);
    void Unlink(RoutineRecord& record);
    void Link(TaskFrame& frame);
    void Unlink(TaskFrame& frame);

    void ReportError(const std::string& text);

private:
    struct Waiting {
        TokenRef Token;
        WaitRequest Request;
        std::int64_t Frame;
        double Start;
    };
    struct ReadyItem {
        TokenRef Token;
        std::function<void()> Callback;
    };

    bool IsDue(const Waiting& waiting);
    void DrainReady();

    World& _world;
    std::vector<Waiting> _frameWaits;
    std::vector<Waiting> _spareWaits;
    std::vector<Waiting> _keptWaits;
    std::vector<TokenRef> _fixedWaits;
    std::vector<TokenRef> _endOfFrameWaits;
    std::vector<ReadyItem> _ready;
    RoutineRecord* _records = nullptr;
    TaskFrame* _tasks = nullptr;
    std::size_t _routineCount = 0;
    bool _shutDown = false;
};

}  // namespace engine::detail
