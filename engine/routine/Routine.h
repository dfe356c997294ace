#pragma once

// Routines: C++20 coroutines hosted by a Behaviour and advanced by the frame loop.
//
//     engine::Routine Blink(float period) {
//         while (true) {
//             co_await engine::WaitForSeconds{period};
//             ...
//         }
//     }
//     engine::Coroutine handle = StartCoroutine(Blink(0.5f));
//
// Each `co_await` ends one step. What can be awaited:
//   WaitForSeconds{s}          game (scaled) seconds; resumes on the first frame, after Update, at
//                              which s seconds have passed since the wait began (never the same frame)
//   WaitForSecondsRealtime{s}  the same on the unscaled clock
//   WaitForNextFrame{}         the next frame, after Update
//   WaitForEndOfFrame{}        the end of the current frame, after drawing (from outside a frame: the
//                              end of the next one)
//   WaitForFixedUpdate{}       after the FixedUpdate calls of the next fixed step
//   WaitUntil{pred}, WaitWhile{pred}   checked every frame after Update, from the next frame on
//   an AsyncOperationPtr       until it is done (no wait when it already is)
//   a Routine                  runs it nested, to its end, as part of this routine
//   a Coroutine handle         until that routine has ended, however it ended
//   a Task<T>                  its result; a failure is rethrown here (see Task.h)
// An exception that leaves a routine ends it (and any routine it is nested in) and is written to the
// error log.

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "engine/Compat.h"

#include "engine/scene/AsyncOperation.h"

namespace engine {

class World;
class Behaviour;

namespace detail {

// Something the scheduler can resume: a routine chain or a task.
class ResumeTarget {
public:
    virtual void Resume() = 0;

protected:
    ~ResumeTarget() = default;
};

// Shared between a resumable and everything that may resume it later; the resumable clears Target
// when it goes away, so stale wake-ups are dropped.
struct ResumeToken {
    ResumeTarget* Target = nullptr;
    std::uint32_t Refs = 1;
};

class TokenRef {
public:
    TokenRef() = default;
    // Adopts a fresh token (Refs == 1).
    static TokenRef Make(ResumeTarget* target) {
        TokenRef ref;
        ref._token = new ResumeToken{target, 1};
        return ref;
    }
    TokenRef(const TokenRef& other) : _token(other._token) {
        if (_token) {
            ++_token->Refs;
        }
    }
    TokenRef(TokenRef&& other) noexcept : _token(std::exchange(other._token, nullptr)) {}
    TokenRef& operator=(TokenRef other) noexcept {
        std::swap(_token, other._token);
        return *this;
    }
    ~TokenRef() {
        if (_token && --_token->Refs == 0) {
            delete _token;
        }
    }
    ResumeTarget* Target() const { return _token ? _token->Target : nullptr; }
    void Kill() {
        if (_token) {
            _token->Target = nullptr;
        }
    }
    ResumeToken* Raw() const { return _token; }
    friend bool operator==(const TokenRef& a, const TokenRef& b) { return a._token == b._token; }

private:
    ResumeToken* _token = nullptr;
};

// What every engine coroutine promise offers the waits.
struct PromiseBase {
    World* Owner = nullptr;
    // Woken when a wait of this frame is over: the routine chain or the task.
    TokenRef WaitToken;
};

template <class P>
concept EnginePromise = std::derived_from<P, PromiseBase>;

enum class WaitKind { NextFrame, GameSeconds, RealSeconds, EndOfFrame, FixedStep, Until, While, Operation };

struct WaitRequest {
    WaitKind Kind = WaitKind::NextFrame;
    double Seconds = 0.0;
    std::function<bool()> Predicate;
    AsyncOperationPtr Operation;
};

// Implemented by the scheduler of `world`.
void AddWait(World* world, const TokenRef& token, WaitRequest request);

class RoutineRecord;
class Scheduler;
struct RoutinePromise;

}  // namespace detail

// The return type of a routine function. Owns the suspended routine until it is started with
// Behaviour::StartCoroutine or awaited from another routine; move-only.
class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(std::coroutine_handle<detail::RoutinePromise> handle) : _handle(handle) {}
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(_handle); }
    std::coroutine_handle<detail::RoutinePromise> Release() { return std::exchange(_handle, nullptr); }

    // `co_await routine` inside a routine: runs it nested, to its end.
    struct NestedAwaiter {
        std::coroutine_handle<detail::RoutinePromise> Child;
        NestedAwaiter(std::coroutine_handle<detail::RoutinePromise> child) : Child(child) {}
        NestedAwaiter(NestedAwaiter&& other) noexcept : Child(std::exchange(other.Child, nullptr)) {}
        ~NestedAwaiter();
        bool await_ready() const noexcept { return !Child; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<detail::RoutinePromise> parent);
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter(Release()); }

private:
    void Reset();

    std::coroutine_handle<detail::RoutinePromise> _handle;
};

// The handle of a started routine: cheap, comparable, and reads empty once the routine has ended or
// been stopped.
class Coroutine {
public:
    Coroutine() = default;
    bool IsRunning() const { return _token.Target() != nullptr; }
    explicit operator bool() const { return IsRunning(); }
    friend bool operator==(const Coroutine& a, const Coroutine& b) {
        return a._token == b._token || (!a.IsRunning() && !b.IsRunning());
    }

    // `co_await handle` inside a routine or task: waits until the routine has ended.
    struct EndAwaiter {
        detail::TokenRef Token;
        bool await_ready() const noexcept { return Token.Target() == nullptr; }
        template <detail::EnginePromise P>
        void await_suspend(std::coroutine_handle<P> waiting) {
            Subscribe(waiting.promise().WaitToken);
        }
        void await_resume() const noexcept {}
        void Subscribe(const detail::TokenRef& waiter);
    };
    EndAwaiter operator co_await() const { return EndAwaiter{_token}; }

private:
    friend class detail::RoutineRecord;
    friend class detail::Scheduler;
    friend class Behaviour;
    explicit Coroutine(detail::TokenRef token) : _token(std::move(token)) {}

    detail::TokenRef _token;
};

namespace detail {

template <class Derived>
struct BasicWait {
    bool await_ready() const noexcept { return false; }
    template <EnginePromise P>
    void await_suspend(std::coroutine_handle<P> h) const {
        AddWait(h.promise().Owner, h.promise().WaitToken, static_cast<const Derived*>(this)->Request());
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

struct WaitForSeconds : detail::BasicWait<WaitForSeconds> {
    float Seconds = 0.0f;
    explicit WaitForSeconds(float seconds) : Seconds(seconds) {}
    detail::WaitRequest Request() const { return {detail::WaitKind::GameSeconds, Seconds, {}, {}}; }
};

struct WaitForSecondsRealtime : detail::BasicWait<WaitForSecondsRealtime> {
    float Seconds = 0.0f;
    explicit WaitForSecondsRealtime(float seconds) : Seconds(seconds) {}
    detail::WaitRequest Request() const { return {detail::WaitKind::RealSeconds, Seconds, {}, {}}; }
};

struct WaitForNextFrame : detail::BasicWait<WaitForNextFrame> {
    detail::WaitRequest Request() const { return {detail::WaitKind::NextFrame, 0.0, {}, {}}; }
};

struct WaitForEndOfFrame : detail::BasicWait<WaitForEndOfFrame> {
    detail::WaitRequest Request() const { return {detail::WaitKind::EndOfFrame, 0.0, {}, {}}; }
};

struct WaitForFixedUpdate : detail::BasicWait<WaitForFixedUpdate> {
    detail::WaitRequest Request() const { return {detail::WaitKind::FixedStep, 0.0, {}, {}}; }
};

struct WaitUntil : detail::BasicWait<WaitUntil> {
    std::function<bool()> Predicate;
    explicit WaitUntil(std::function<bool()> predicate) : Predicate(std::move(predicate)) {}
    detail::WaitRequest Request() const { return {detail::WaitKind::Until, 0.0, Predicate, {}}; }
};

struct WaitWhile : detail::BasicWait<WaitWhile> {
    std::function<bool()> Predicate;
    explicit WaitWhile(std::function<bool()> predicate) : Predicate(std::move(predicate)) {}
    detail::WaitRequest Request() const { return {detail::WaitKind::While, 0.0, Predicate, {}}; }
};

struct WaitForAsyncOperation {
    AsyncOperationPtr Operation;
    bool await_ready() const noexcept { return !Operation || Operation->IsDone(); }
    template <detail::EnginePromise P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::AddWait(h.promise().Owner, h.promise().WaitToken,
                        {detail::WaitKind::Operation, 0.0, {}, Operation});
    }
    void await_resume() const noexcept {}
};

inline WaitForAsyncOperation operator co_await(AsyncOperationPtr operation) {
    return WaitForAsyncOperation{std::move(operation)};
}

namespace detail {

struct RoutinePromise : PromiseBase {
    RoutineRecord* Record = nullptr;
    std::coroutine_handle<RoutinePromise> Parent;

    Routine get_return_object() {
        return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> done) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
};

}  // namespace detail

}  // namespace engine
