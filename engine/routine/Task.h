#pragma once

// Tasks: awaitable results of asynchronous work such as the start-up steps.
//
//     engine::Task<void> FetchConfig() {
//         co_await engine::WaitForSecondsRealtime{0.2f};
//         if (...) throw std::runtime_error("no config");    // or: a TaskSource's SetError
//     }
//
// A task coroutine starts at once, inside the call, and runs until its first wait; it belongs to
// no component. Waits inside a task are those of routines (except nested routines). Everything
// resumes on the main thread: a task awaiting another that is not yet finished continues in the
// routine step of a frame after the other finishes. A failure - an exception leaving the task, or a
// TaskSource's SetError - is kept in the task and rethrown where it is awaited; `co_await
// Settle(task)` waits without rethrowing. A failure nobody ever looked at is written to the error log
// when the last copy of the task goes.
//
// Code that is not a coroutine starts a task by calling it, and can keep the Task to check
// IsCompleted()/IsFaulted(), register ContinueWith, or hand it to a routine that awaits it.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "engine/Compat.h"

#include "engine/routine/Routine.h"

namespace engine {

template <class T>
class Task;

// The error of a failed task that was not failed by an exception of its own.
class TaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Hands the wake-up to the scheduler of `world` (resumed in its routine step); without a world,
// resumes at once.
void ScheduleResume(World* world, const TokenRef& token);
void ScheduleCallback(World* world, std::function<void()> callback);
void ReportUnobservedFailure(World* world, const std::exception_ptr& error);
std::string DescribeError(const std::exception_ptr& error);
World* CurrentWorldOrNull();

class TaskStateBase {
public:
    explicit TaskStateBase(World* world) : _world(world) {}
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    bool IsDone() const { return _done; }
    bool IsFaulted() const {
        _observed = true;
        return _error != nullptr;
    }
    const std::exception_ptr& Error() const {
        _observed = true;
        return _error;
    }
    World* Owner() const { return _world; }

    void AddContinuation(const TokenRef& token) { _continuations.push_back(token); }
    // A waiting callback holds no reference to this state, so a task that never completes (its
    // frame freed with the world, its source dropped) is freed with its callbacks. A scheduled one
    // holds the state until it has run or been dropped.
    void AddCallback(std::function<void()> callback) {
        if (_done) {
            ScheduleHeld(std::move(callback));
        } else {
            _callbacks.push_back(std::move(callback));
        }
    }

    void Retain() { ++_refs; }
    void Release() {
        if (--_refs == 0) {
            delete this;
        }
    }

protected:
    virtual ~TaskStateBase() {
        if (_error && !_observed) {
            ReportUnobservedFailure(_world, _error);
        }
    }

    bool Finish(std::exception_ptr error) {
        if (_done) {
            return false;
        }
        _done = true;
        _error = std::move(error);
        for (auto& token : _continuations) {
            ScheduleResume(_world, token);
        }
        _continuations.clear();
        for (auto& callback : _callbacks) {
            ScheduleHeld(std::move(callback));
        }
        _callbacks.clear();
        return true;
    }

    void ScheduleHeld(std::function<void()> callback) {
        Retain();
        std::shared_ptr<TaskStateBase> hold(this, [](TaskStateBase* state) { state->Release(); });
        ScheduleCallback(_world, [hold = std::move(hold), callback = std::move(callback)] { callback(); });
    }

private:
    World* _world;
    std::uint32_t _refs = 0;
    bool _done = false;
    mutable bool _observed = false;
    std::exception_ptr _error;
    std::vector<TokenRef> _continuations;
    std::vector<std::function<void()>> _callbacks;
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;
    bool SetValue(T value) {
        if (IsDone()) {
            return false;
        }
        _value.emplace(std::move(value));
        return Finish(nullptr);
    }
    bool SetError(std::exception_ptr error) { return Finish(std::move(error)); }
    T& Value() { return *_value; }

private:
    std::optional<T> _value;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;
    bool SetValue() { return Finish(nullptr); }
    bool SetError(std::exception_ptr error) { return Finish(std::move(error)); }
};

template <class T>
class StateRef {
public:
    StateRef() = default;
    explicit StateRef(TaskState<T>* state) : _state(state) {
        if (_state) {
            _state->Retain();
        }
    }
    StateRef(const StateRef& other) : StateRef(other._state) {}
    StateRef(StateRef&& other) noexcept : _state(std::exchange(other._state, nullptr)) {}
    StateRef& operator=(StateRef other) noexcept {
        std::swap(_state, other._state);
        return *this;
    }
    ~StateRef() {
        if (_state) {
            _state->Release();
        }
    }
    TaskState<T>* operator->() const { return _state; }
    TaskState<T>* Get() const { return _state; }

private:
    TaskState<T>* _state = nullptr;
};

// Keeps track of task frames so that a World can free the ones still suspended when it goes.
class TaskFrame : public ResumeTarget {
public:
    TaskFrame();
    virtual ~TaskFrame();
    TaskFrame(const TaskFrame&) = delete;
    TaskFrame& operator=(const TaskFrame&) = delete;
    virtual void DestroyFrame() = 0;

    TaskFrame* PrevFrame = nullptr;
    TaskFrame* NextFrame = nullptr;
    World* FrameOwner = nullptr;
};

template <class T>
struct TaskPromiseBase : PromiseBase, TaskFrame {
    StateRef<T> State{new TaskState<T>(CurrentWorldOrNull())};

    TaskPromiseBase() {
        Owner = FrameOwner;
        WaitToken = TokenRef::Make(this);
    }
    ~TaskPromiseBase() override { WaitToken.Kill(); }

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { State->SetError(std::current_exception()); }
};

template <class T>
struct TaskPromise final : TaskPromiseBase<T> {
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& value) {
        this->State->SetValue(T(std::forward<U>(value)));
    }
    void Resume() override { std::coroutine_handle<TaskPromise>::from_promise(*this).resume(); }
    void DestroyFrame() override { std::coroutine_handle<TaskPromise>::from_promise(*this).destroy(); }
};

template <>
struct TaskPromise<void> final : TaskPromiseBase<void> {
    Task<void> get_return_object();
    void return_void() { State->SetValue(); }
    void Resume() override { std::coroutine_handle<TaskPromise>::from_promise(*this).resume(); }
    void DestroyFrame() override { std::coroutine_handle<TaskPromise>::from_promise(*this).destroy(); }
};

}  // namespace detail

template <class T = void>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;

    // An empty task: not valid, never completes.
    Task() = default;

    bool IsValid() const { return _state.Get() != nullptr; }
    bool IsCompleted() const { return _state.Get() && _state->IsDone(); }
    bool IsFaulted() const { return IsCompleted() && _state->IsFaulted(); }
    bool IsSucceeded() const { return IsCompleted() && !_state->IsFaulted(); }
    // The failure, null while running or after success.
    std::exception_ptr Exception() const { return IsCompleted() ? _state->Error() : nullptr; }
    // The failure's message; empty while running or after success.
    std::string ErrorMessage() const {
        auto error = Exception();
        return error ? detail::DescribeError(error) : std::string();
    }
    // The value of a finished task; rethrows its failure. Calling it before completion is a
    // programming error (std::logic_error).
    decltype(auto) Result() const {
        if (!IsCompleted()) {
            throw std::logic_error("Task result read before the task completed");
        }
        if (auto error = _state->Error()) {
            std::rethrow_exception(error);
        }
        if constexpr (!std::is_void_v<T>) {
            return static_cast<T&>(_state->Value());
        }
    }
    // Runs on the main thread (in a routine step) once the task has completed, at once if it has.
    void ContinueWith(std::function<void(const Task&)> callback) const {
        if (!_state.Get()) {
            return;
        }
        detail::TaskState<T>* state = _state.Get();
        _state->AddCallback([state, callback = std::move(callback)] { callback(Task(state)); });
    }

    static Task FromError(std::string message) {
        Task task(new detail::TaskState<T>(detail::CurrentWorldOrNull()));
        task._state->SetError(std::make_exception_ptr(TaskError(std::move(message))));
        return task;
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    static Task Completed() {
        Task task(new detail::TaskState<void>(detail::CurrentWorldOrNull()));
        task._state->SetValue();
        return task;
    }
    template <class U, class V = T, class = std::enable_if_t<!std::is_void_v<V>>>
    static Task FromResult(U&& value) {
        Task task(new detail::TaskState<T>(detail::CurrentWorldOrNull()));
        task._state->SetValue(T(std::forward<U>(value)));
        return task;
    }

    struct Awaiter {
        detail::StateRef<T> State;
        bool await_ready() const noexcept { return !State.Get() || State->IsDone(); }
        template <detail::EnginePromise P>
        void await_suspend(std::coroutine_handle<P> h) {
            State->AddContinuation(h.promise().WaitToken);
        }
        decltype(auto) await_resume() const {
            if (!State.Get()) {
                throw std::logic_error("Awaited an empty task");
            }
            if (auto error = State->Error()) {
                std::rethrow_exception(error);
            }
            if constexpr (!std::is_void_v<T>) {
                return static_cast<T&>(State->Value());
            }
        }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

    // Waits for completion without rethrowing the failure; see Settle().
    struct SettleAwaiter {
        detail::StateRef<T> State;
        bool await_ready() const noexcept { return !State.Get() || State->IsDone(); }
        template <detail::EnginePromise P>
        void await_suspend(std::coroutine_handle<P> h) {
            State->AddContinuation(h.promise().WaitToken);
        }
        void await_resume() const {
            if (State.Get()) {
                (void)State->IsFaulted();
            }
        }
    };
    SettleAwaiter Settled() const { return SettleAwaiter{_state}; }

private:
    template <class>
    friend class TaskSource;
    friend struct detail::TaskPromise<T>;

    explicit Task(detail::TaskState<T>* state) : _state(state) {}

    detail::StateRef<T> _state;
};

// `co_await Settle(task)`: waits for the task without rethrowing its failure.
template <class T>
typename Task<T>::SettleAwaiter Settle(const Task<T>& task) {
    return task.Settled();
}

// Completes a task from code that is not a coroutine (an SDK callback, a timer). Complete it on the
// main thread; other threads go through World::Post.
template <class T = void>
class TaskSource {
public:
    TaskSource() : _task(new detail::TaskState<T>(detail::CurrentWorldOrNull())) {}

    const Task<T>& GetTask() const { return _task; }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool SetResult() {
        return _task._state->SetValue();
    }
    template <class U, class V = T, class = std::enable_if_t<!std::is_void_v<V>>>
    bool SetResult(U&& value) {
        return _task._state->SetValue(T(std::forward<U>(value)));
    }
    bool SetError(std::string message) {
        return _task._state->SetError(std::make_exception_ptr(TaskError(std::move(message))));
    }
    bool SetException(std::exception_ptr error) { return _task._state->SetError(std::move(error)); }

private:
    Task<T> _task;
};

// Completes when every task has; fails with the first failure (in list order) when any failed,
// after all have finished.
Task<void> WhenAll(std::vector<Task<void>> tasks);

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(this->State.Get());
}

inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(State.Get());
}

}  // namespace detail

}  // namespace engine
