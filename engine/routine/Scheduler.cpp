/*
 * Drives routines as chains of coroutine frames and decides when a suspended one continues. Start
 * wraps a routine in a RoutineRecord and runs its first step; each wait then files the record's
 * token in a queue, and the frame loop's step functions resume the targets of tokens that are due.
 * Ending or stopping a chain clears the token's target, so entries still queued are skipped later
 * instead of being searched for. Records and task frames also sit in linked lists, which Shutdown
 * walks to free whatever is still suspended.
 */
#include "engine/routine/Scheduler.h"

#include <cassert>
#include <string>
#include <utility>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

// ---- Routine ------------------------------------------------------------------------------------

void Routine::Reset() {
    if (_handle) {
        _handle.destroy();
        _handle = nullptr;
    }
}

// The awaiter lives in the parent's frame, so the child frame goes when the await expression ends
// or when the parent frame is destroyed. A moved-from awaiter holds no child.
Routine::NestedAwaiter::~NestedAwaiter() {
    if (Child) {
        Child.destroy();
    }
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(
    std::coroutine_handle<detail::RoutinePromise> parent) {
    detail::RoutinePromise& parentPromise = parent.promise();
    detail::RoutinePromise& child = Child.promise();
    // The child shares the parent's record and token, so a wait inside it wakes the whole chain,
    // and the record then resumes the innermost frame.
    child.Record = parentPromise.Record;
    child.Owner = parentPromise.Owner;
    child.WaitToken = parentPromise.WaitToken;
    child.Parent = parent;
    // Must come before the child runs: the record resumes the top of its stack, and the child pops
    // itself when it finishes.
    child.Record->Push(Child);
    // Returning the handle starts the child within the current step, without waiting for a frame.
    return Child;
}

void Coroutine::EndAwaiter::Subscribe(const detail::TokenRef& waiter) {
    // The cast relies on Coroutine handles carrying a record's token, as Start makes them. An
    // ended routine has no target, and await_ready has already let that case through.
    if (auto* record = static_cast<detail::RoutineRecord*>(Token.Target())) {
        record->AddEndWaiter(waiter);
    }
}

namespace detail {

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(
    std::coroutine_handle<RoutinePromise> done) noexcept {
    RoutinePromise& promise = done.promise();
    RoutineRecord* record = promise.Record;
    if (!record) {
        return std::noop_coroutine();
    }
    // The finished frame stays suspended at its end, so a later done() on the root reads true and
    // its owner can destroy it.
    record->Pop();
    // When aborting, the parent is not resumed: control returns to RoutineRecord::Resume, which
    // disposes of the chain. A parent therefore cannot catch an exception thrown by a nested
    // routine.
    if (promise.Parent && !record->Aborting()) {
        return promise.Parent;
    }
    return std::noop_coroutine();
}

void RoutinePromise::unhandled_exception() noexcept {
    if (Record) {
        Record->Fail(std::current_exception());
    }
}

void AddWait(World* world, const TokenRef& token, WaitRequest request) {
    if (!world) {
        // Thrown while suspending, so it surfaces in the coroutine at its co_await.
        throw std::logic_error("A wait needs a World to run in");
    }
    world->Routines().AddWait(token, std::move(request));
}

// ---- RoutineRecord ------------------------------------------------------------------------------

RoutineRecord::RoutineRecord(Scheduler& scheduler, Behaviour* host,
                             std::coroutine_handle<RoutinePromise> root)
    : _scheduler(scheduler), _host(host), _token(TokenRef::Make(this)), _root(root) {
    _stack.push_back(root);
}

void RoutineRecord::Resume() {
    if (_running || _disposed || _stack.empty()) {
        return;
    }
    // While this is set, Stop only leaves a request, because a frame must not be destroyed while
    // it is executing.
    _running = true;
    _stack.back().resume();
    _running = false;
    // Reported before Dispose, which clears the host whose name the message uses.
    if (_failed) {
        std::string where = _host ? " on '" + _host->Name() + "'" : std::string();
        _scheduler.ReportError("Unhandled exception in a routine" + where + ": " + DescribeError(_error));
    }
    // Dispose deletes this record, so no member may be touched after it.
    if (_failed || _stopRequested || _root.done()) {
        Dispose();
    }
}

void RoutineRecord::Stop() {
    if (_disposed) {
        return;
    }
    // Killed even when disposal has to wait, so handles read as ended at once and waits begun in
    // the rest of the step are dropped.
    _token.Kill();
    if (_running) {
        _stopRequested = true;
        return;
    }
    Dispose();
}

void RoutineRecord::Fail(std::exception_ptr error) {
    // Only the first error is kept and reported.
    if (!_failed) {
        _failed = true;
        _error = std::move(error);
    }
}

void RoutineRecord::Dispose() {
    _disposed = true;
    _token.Kill();
    // StopAll detaches the host beforehand, so this search is skipped there and its list is not
    // edited twice.
    if (_host) {
        auto& list = _host->_routines;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == this) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        _host = nullptr;
    }
    // Waiters are queued rather than resumed here, so no other routine runs in the middle of this
    // teardown.
    for (auto& waiter : _endWaiters) {
        _scheduler.MakeReady(waiter);
    }
    _endWaiters.clear();
    _scheduler.Unlink(*this);
    // Emptied before the destroy, since destructors of the routine's locals can run arbitrary code
    // while the record still exists.
    auto root = std::exchange(_root, nullptr);
    _stack.clear();
    // Destroying the outermost frame destroys the nested ones through their awaiters.
    if (root) {
        root.destroy();
    }
    delete this;
}

// ---- Scheduler ----------------------------------------------------------------------------------

Scheduler::Scheduler(World& world) : _world(world) {}

Scheduler::~Scheduler() {
    Shutdown();
}

Coroutine Scheduler::Start(Behaviour& host, Routine routine) {
    if (!routine.IsValid()) {
        // The refused routine is still owned by the parameter, whose destructor frees the frame.
        return {};
    }
    if (_shutDown) {
        return {};
    }
    if (!host.GetGameObject().ActiveInHierarchy() || host.GetGameObject().IsDestroyPending()) {
        ReportError("Cannot start a routine on '" + host.Name() + "': its game object is inactive");
        return {};
    }
    auto handle = routine.Release();
    auto* record = new RoutineRecord(*this, &host, handle);
    Link(*record);
    host._routines.push_back(record);
    // These fields must be set before the first Resume, because the first wait reads its world and
    // token from the promise.
    RoutinePromise& promise = handle.promise();
    promise.Record = record;
    promise.Owner = &_world;
    promise.WaitToken = record->Token();
    // Taken before Resume: a routine that ends without waiting deletes its record there, and this
    // handle then reads as not running.
    Coroutine result(record->Token());
    record->Resume();
    return result;
}

void Scheduler::StopAll(Behaviour& host) {
    // Works on a copy with the host's list already emptied, because disposing of a record would
    // otherwise erase from the list being walked.
    auto records = host._routines;
    host._routines.clear();
    for (RoutineRecord* record : records) {
        record->DetachHost();
        record->Stop();
    }
}

void Scheduler::AddWait(const TokenRef& token, WaitRequest request) {
    if (_shutDown) {
        return;
    }
    // These two kinds need no time or condition, so a bare token in their own queue is enough.
    switch (request.Kind) {
        case WaitKind::FixedStep:
            _fixedWaits.push_back(token);
            return;
        case WaitKind::EndOfFrame:
            _endOfFrameWaits.push_back(token);
            return;
        default:
            break;
    }
    const Clock& clock = _world.GetClock();
    double start = request.Kind == WaitKind::RealSeconds ? clock.RealTime() : clock.GameTime();
    // The frame number keeps a wait from ending in the frame it began, even one of zero seconds.
    _frameWaits.push_back(Waiting{token, std::move(request), clock.FrameCount(), start});
}

void Scheduler::MakeReady(const TokenRef& token) {
    // The token may die before the queue is drained; DrainReady checks its target then.
    if (!_shutDown) {
        _ready.push_back(ReadyItem{token, {}});
    }
}

void Scheduler::AddCallback(std::function<void()> callback) {
    if (!_shutDown) {
        _ready.push_back(ReadyItem{{}, std::move(callback)});
    }
}

bool Scheduler::IsDue(const Waiting& waiting) {
    const Clock& clock = _world.GetClock();
    if (clock.FrameCount() <= waiting.Frame) {
        // Never in the frame the wait began, except for an operation that is already done.
        return waiting.Request.Kind == WaitKind::Operation && waiting.Request.Operation->IsDone();
    }
    const WaitRequest& request = waiting.Request;
    switch (request.Kind) {
        case WaitKind::NextFrame:
            return true;
        case WaitKind::GameSeconds:
            // A 0.5 second wait begun at game time 10.0 is kept at 10.25 (0.25 passed) and resumes
            // at 10.5.
            return clock.GameTime() - waiting.Start >= request.Seconds;
        case WaitKind::RealSeconds:
            return clock.RealTime() - waiting.Start >= request.Seconds;
        case WaitKind::Until:
        case WaitKind::While: {
            bool value = false;
            try {
                // An empty predicate counts as false: WaitWhile then ends at its first check,
                // while WaitUntil goes on waiting.
                value = request.Predicate && request.Predicate();
            } catch (const std::exception& error) {
                ReportError(std::string("Exception in a WaitUntil/WaitWhile condition: ") + error.what());
                // Ending the wait keeps a throwing condition from being logged again each frame.
                return true;
            }
            return request.Kind == WaitKind::Until ? value : !value;
        }
        case WaitKind::Operation:
            return !request.Operation || request.Operation->IsDone();
        // AddWait sends these kinds to their own queues; the cases keep the switch complete.
        case WaitKind::FixedStep:
        case WaitKind::EndOfFrame:
            return true;
    }
    return true;
}

void Scheduler::DrainReady() {
    // Bounded so that two tasks that keep waking each other cannot hang the frame.
    for (int round = 0; round < 1000 && !_ready.empty(); ++round) {
        // Items queued by this batch land in the emptied member and run in the next round, so the
        // vector being walked never grows. Whatever is left after the last round stays for the
        // next drain.
        auto ready = std::move(_ready);
        _ready.clear();
        for (auto& item : ready) {
            if (item.Callback) {
                try {
                    item.Callback();
                } catch (const std::exception& error) {
                    ReportError(std::string("Exception in a task continuation: ") + error.what());
                }
            } else if (ResumeTarget* target = item.Token.Target()) {
                target->Resume();
            }
        }
    }
}

void Scheduler::RunRoutineStep() {
    DrainReady();
    // Three buffers take turns (the waits, the ones begun during the step, the ones kept), so a
    // frame of waits allocates nothing once they have grown.
    std::vector<Waiting> waits = std::move(_frameWaits);
    // In place before the loop, because resumed routines add new waits while the old ones are
    // walked.
    _frameWaits = std::move(_spareWaits);
    _frameWaits.clear();
    std::vector<Waiting> kept = std::move(_keptWaits);
    kept.clear();
    for (auto& waiting : waits) {
        // Waits of stopped or ended routines are discarded here; until then WaitingCount still
        // includes them.
        if (!waiting.Token.Target()) {
            continue;
        }
        if (IsDue(waiting)) {
            // Re-read: an earlier resume may have stopped this one.
            if (ResumeTarget* target = waiting.Token.Target()) {
                target->Resume();
            }
        } else {
            kept.push_back(std::move(waiting));
        }
    }
    // Waits begun during this step go after the older ones, keeping the order of registration.
    std::vector<Waiting> begun = std::move(_frameWaits);
    // With A, B and C waiting, if only B is due and begins D, the next frame sees A, C, D.
    for (auto& waiting : begun) {
        kept.push_back(std::move(waiting));
    }
    _frameWaits = std::move(kept);
    waits.clear();
    begun.clear();
    _spareWaits = std::move(begun);
    _keptWaits = std::move(waits);
    // Lets routines waiting for one that ended in this step continue in the same frame.
    DrainReady();
}

void Scheduler::RunFixedStep() {
    // Taken out first, so a routine that loops on WaitForFixedUpdate queues for the next fixed
    // step instead of running again in this one.
    auto waits = std::move(_fixedWaits);
    _fixedWaits.clear();
    for (auto& token : waits) {
        if (ResumeTarget* target = token.Target()) {
            target->Resume();
        }
    }
}

void Scheduler::RunEndOfFrameStep() {
    auto waits = std::move(_endOfFrameWaits);
    _endOfFrameWaits.clear();
    for (auto& token : waits) {
        if (ResumeTarget* target = token.Target()) {
            target->Resume();
        }
    }
}

void Scheduler::Shutdown() {
    if (_shutDown) {
        return;
    }
    // Set before anything is destroyed, so destructors that run below can no longer start routines
    // or queue waits and callbacks.
    _shutDown = true;
    while (_records) {
        RoutineRecord* record = _records;
        if (Behaviour* host = record->Host()) {
            StopAll(*host);
        } else {
            record->Stop();
        }
        if (_records == record) {
            // Running (cannot happen once frames have stopped); unlink so the loop ends.
            Unlink(*record);
        }
    }
    // The head is read afresh each turn, since destroying a frame changes the list.
    while (_tasks) {
        TaskFrame* frame = _tasks;
        frame->DestroyFrame();
        if (_tasks == frame) {
            Unlink(*frame);
        }
    }
    _frameWaits.clear();
    _spareWaits.clear();
    _keptWaits.clear();
    _fixedWaits.clear();
    _endOfFrameWaits.clear();
    _ready.clear();
}

void Scheduler::Link(RoutineRecord& record) {
    record.Next = _records;
    record.Prev = nullptr;
    if (_records) {
        _records->Prev = &record;
    }
    _records = &record;
    ++_routineCount;
}

void Scheduler::Unlink(RoutineRecord& record) {
    // A record with no predecessor that is not the head counts as already unlinked, so a repeated
    // call leaves the list and the count alone.
    if (record.Prev) {
        record.Prev->Next = record.Next;
    } else if (_records == &record) {
        _records = record.Next;
    } else {
        return;
    }
    if (record.Next) {
        record.Next->Prev = record.Prev;
    }
    record.Prev = record.Next = nullptr;
    --_routineCount;
}

void Scheduler::Link(TaskFrame& frame) {
    frame.NextFrame = _tasks;
    frame.PrevFrame = nullptr;
    if (_tasks) {
        _tasks->PrevFrame = &frame;
    }
    _tasks = &frame;
}

void Scheduler::Unlink(TaskFrame& frame) {
    if (frame.PrevFrame) {
        frame.PrevFrame->NextFrame = frame.NextFrame;
    } else if (_tasks == &frame) {
        _tasks = frame.NextFrame;
    } else {
        return;
    }
    if (frame.NextFrame) {
        frame.NextFrame->PrevFrame = frame.PrevFrame;
    }
    frame.PrevFrame = frame.NextFrame = nullptr;
}

void Scheduler::ReportError(const std::string& text) {
    _world.GetLogger().Error(text);
}

}  // namespace detail

// ---- Behaviour routines -------------------------------------------------------------------------

Coroutine Behaviour::StartCoroutine(Routine routine) {
    return GetWorld().Routines().Start(*this, std::move(routine));
}

void Behaviour::StopCoroutine(const Coroutine& coroutine) {
    auto* record = static_cast<detail::RoutineRecord*>(coroutine._token.Target());
    // A handle to another behaviour's routine is ignored, as is one whose routine has ended.
    if (record && record->Host() == this) {
        record->Stop();
    }
}

void Behaviour::StopAllCoroutines() {
    GetWorld().Routines().StopAll(*this);
}

}  // namespace engine
