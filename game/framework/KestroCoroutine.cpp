/*
 * Turns a plain callback or a routine factory into a coroutine that a host behaviour runs. Each
 * public call first checks its arguments through Accepts, then moves the callable into one of the
 * small routines in the unnamed namespace and starts that routine on the host. The timed calls
 * share Delayed, DelayedRoutine and Repeated and differ only in the Clock value that reaches Wait.
 * No state is kept here: what a running call needs lives in its routine's parameters, and the
 * returned handle is the caller's means to stop it.
 */
#include "game/framework/KestroCoroutine.h"

#include <string>

#include "engine/log/Logger.h"
#include "engine/time/Time.h"

namespace Kestro {

namespace {

using engine::Routine;

// Selects the engine wait used by Wait. The public calls ending in Realtime pass Real, the other
// timed ones pass Game.
enum class Clock { Game, Real };

// The waits are made here rather than inside the routines so that each routine reads as its steps.
Routine Wait(Clock clock, float seconds) {
    if (clock == Clock::Real) {
        co_await engine::WaitForSecondsRealtime{seconds};
    } else {
        co_await engine::WaitForSeconds{seconds};
    }
}

// Parameters are taken by value: the routine keeps its own copies for as long as it runs.
Routine Delayed(Clock clock, float delaySeconds, Action func) {
    if (delaySeconds > 0.0f) {
        co_await Wait(clock, delaySeconds);
    }
    func();
}

// func stays in this routine's own parameters until the routine it made has ended. That matters
// when func is a lambda that is itself a coroutine: its captures live in the closure, which must
// outlive every step of the inner routine.
Routine DelayedRoutine(Clock clock, float delaySeconds, RoutineFactory func) {
    if (delaySeconds > 0.0f) {
        co_await Wait(clock, delaySeconds);
    }
    co_await func();
}

// The callers fill exactly one of func and nested, and nested decides which is run. With
// startDelay 1, interval 2 and repeatCount 3, passes that take no time start at about 1, 3 and 5
// seconds, and the routine ends at about 7 because the interval is waited after the last pass too.
Routine Repeated(Clock clock, float startDelay, float interval, Action func, RoutineFactory nested,
                 int repeatCount) {
    if (startDelay > 0.0f) {
        co_await Wait(clock, startDelay);
    }
    // A negative repeatCount keeps the first test true, so only stopping the routine ends the
    // loop; 0 skips it and nothing is called.
    for (int pass = 0; repeatCount < 0 || pass < repeatCount; ++pass) {
        // Read before the pass, so that a nested routine which already let a frame go by is not
        // made to wait for another one below.
        const int frameBefore = engine::Time::FrameCount();
        if (nested) {
            co_await nested();
        } else {
            func();
        }
        if (interval > 0.0f) {
            co_await Wait(clock, interval);
        } else if (repeatCount < 0 && engine::Time::FrameCount() == frameBefore) {
            // Without this an endless repeat would never suspend and the frame could not finish. A
            // finite one needs no such guard and may run all its passes within one frame.
            co_await engine::WaitForNextFrame{};
        }
    }
}

Routine AtEndOfFrame(RoutineFactory func) {
    co_await engine::WaitForEndOfFrame{};
    co_await func();
}

Routine NextFrameRoutine(RoutineFactory func) {
    co_await engine::WaitForNextFrame{};
    co_await func();
}

Routine NextFrameAction(Action func) {
    co_await engine::WaitForNextFrame{};
    func();
}

Routine NextFixedFrame(Action func) {
    co_await engine::WaitForFixedUpdate{};
    func();
}

Routine AfterOperation(engine::AsyncOperationPtr op, Action func) {
    co_await op;
    func();
}

// A template so that Action and RoutineFactory share one check; either tests false when empty.
// host is tested first because the second message reads its name.
template <class Func>
bool Accepts(engine::Behaviour* host, const Func& func, const char* operation) {
    if (!host) {
        engine::Log().Error(std::string("KestroCoroutine.") + operation + " needs a host");
        return false;
    }
    if (!func) {
        engine::Log().Error(std::string("KestroCoroutine.") + operation + " on '" + host->Name() +
                            "' was given nothing to run");
        return false;
    }
    return true;
}

}  // namespace

engine::Coroutine KestroCoroutine::RunDelayed(engine::Behaviour* host, float delaySeconds, Action func) {
    if (!Accepts(host, func, "RunDelayed")) {
        return {};
    }
    return host->StartCoroutine(Delayed(Clock::Game, delaySeconds, std::move(func)));
}

engine::Coroutine KestroCoroutine::RunDelayedCoroutine(engine::Behaviour* host, float delaySeconds,
                                                       RoutineFactory func) {
    if (!Accepts(host, func, "RunDelayedCoroutine")) {
        return {};
    }
    return host->StartCoroutine(DelayedRoutine(Clock::Game, delaySeconds, std::move(func)));
}

engine::Coroutine KestroCoroutine::RunRepeated(engine::Behaviour* host, float startDelay, float interval,
                                               Action func, int repeatCount) {
    if (!Accepts(host, func, "RunRepeated")) {
        return {};
    }
    // The empty braces leave nested empty, so Repeated calls func on each pass.
    return host->StartCoroutine(
        Repeated(Clock::Game, startDelay, interval, std::move(func), {}, repeatCount));
}

engine::Coroutine KestroCoroutine::RunRepeatedCoroutine(engine::Behaviour* host, float startDelay,
                                                        float interval, RoutineFactory func,
                                                        int repeatCount) {
    if (!Accepts(host, func, "RunRepeatedCoroutine")) {
        return {};
    }
    // Here func is the empty one, and each pass awaits a fresh routine from the factory.
    return host->StartCoroutine(
        Repeated(Clock::Game, startDelay, interval, {}, std::move(func), repeatCount));
}

engine::Coroutine KestroCoroutine::RunAtTheEndOfTheFrame(engine::Behaviour* host, RoutineFactory func) {
    if (!Accepts(host, func, "RunAtTheEndOfTheFrame")) {
        return {};
    }
    return host->StartCoroutine(AtEndOfFrame(std::move(func)));
}

// The public RunNextFrame templates end up here or in RunNextFrameAction, so both log the name
// that callers use.
engine::Coroutine KestroCoroutine::RunNextFrameRoutine(engine::Behaviour* host, RoutineFactory func) {
    if (!Accepts(host, func, "RunNextFrame")) {
        return {};
    }
    return host->StartCoroutine(NextFrameRoutine(std::move(func)));
}

engine::Coroutine KestroCoroutine::RunNextFrameAction(engine::Behaviour* host, Action func) {
    if (!Accepts(host, func, "RunNextFrame")) {
        return {};
    }
    return host->StartCoroutine(NextFrameAction(std::move(func)));
}

engine::Coroutine KestroCoroutine::RunNextFixedFrame(engine::Behaviour* host, Action func) {
    if (!Accepts(host, func, "RunNextFixedFrame")) {
        return {};
    }
    return host->StartCoroutine(NextFixedFrame(std::move(func)));
}

engine::Coroutine KestroCoroutine::AfterAsyncOperation(engine::Behaviour* host, engine::AsyncOperationPtr op,
                                                       Action func) {
    if (!Accepts(host, func, "AfterAsyncOperation")) {
        return {};
    }
    // Tested after Accepts, which has made sure by then that host can be asked for its name.
    if (!op) {
        engine::Log().Error("KestroCoroutine.AfterAsyncOperation on '" + host->Name() +
                            "' was given no operation");
        return {};
    }
    return host->StartCoroutine(AfterOperation(std::move(op), std::move(func)));
}

engine::Coroutine KestroCoroutine::RunDelayedRealtime(engine::Behaviour* host, float delaySeconds,
                                                      Action func) {
    if (!Accepts(host, func, "RunDelayedRealtime")) {
        return {};
    }
    return host->StartCoroutine(Delayed(Clock::Real, delaySeconds, std::move(func)));
}

engine::Coroutine KestroCoroutine::RunDelayedCoroutineRealtime(engine::Behaviour* host, float delaySeconds,
                                                               RoutineFactory func) {
    if (!Accepts(host, func, "RunDelayedCoroutineRealtime")) {
        return {};
    }
    return host->StartCoroutine(DelayedRoutine(Clock::Real, delaySeconds, std::move(func)));
}

engine::Coroutine KestroCoroutine::RunRepeatedRealtime(engine::Behaviour* host, float startDelay,
                                                       float interval, Action func, int repeatCount) {
    if (!Accepts(host, func, "RunRepeatedRealtime")) {
        return {};
    }
    return host->StartCoroutine(
        Repeated(Clock::Real, startDelay, interval, std::move(func), {}, repeatCount));
}

engine::Coroutine KestroCoroutine::RunRepeatedCoroutineRealtime(engine::Behaviour* host, float startDelay,
                                                                float interval, RoutineFactory func,
                                                                int repeatCount) {
    if (!Accepts(host, func, "RunRepeatedCoroutineRealtime")) {
        return {};
    }
    return host->StartCoroutine(
        Repeated(Clock::Real, startDelay, interval, {}, std::move(func), repeatCount));
}

}  // namespace Kestro
