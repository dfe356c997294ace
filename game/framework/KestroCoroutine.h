#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/routine/Routine.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"

namespace Kestro {

using Action = std::function<void()>;
// Makes a new routine each time it is called.
using RoutineFactory = std::function<engine::Routine()>;

template <class F>
concept ActionLike = std::invocable<F&> && std::is_void_v<std::invoke_result_t<F&>>;
template <class F>
concept RoutineFactoryLike = std::invocable<F&> && std::same_as<std::invoke_result_t<F&>, engine::Routine>;

// Delays, repeats and frame-boundary calls as routines on a host behaviour. Every operation starts
// its routine on `host` and returns the handle: the routine ends with the host (destroyed or its
// object deactivated), or early through host->StopCoroutine(handle). The first step runs inside the
// call, so with no first wait `func` runs (or its routine starts) before the call returns. A delay
// or interval of 0 or less means no wait. Game-time waits follow the scaled clock, the *Realtime
// ones the unscaled clock. A null host or an empty `func` is refused with an error in the log and an
// empty handle.
class KestroCoroutine {
public:
    KestroCoroutine() = delete;

    static engine::Coroutine RunDelayed(engine::Behaviour* host, float delaySeconds, Action func);
    static engine::Coroutine RunDelayedCoroutine(engine::Behaviour* host, float delaySeconds,
                                                 RoutineFactory func);
    // After startDelay: call func, then wait interval, repeatCount times (endless when negative).
    // A finite repeat lasts startDelay + repeatCount * interval; count 0 only waits the start delay.
    // An endless repeat whose pass took no time and whose interval is 0 or less waits one frame
    // before the next pass, so it cannot hang the frame.
    static engine::Coroutine RunRepeated(engine::Behaviour* host, float startDelay, float interval,
                                         Action func, int repeatCount = -1);
    // As RunRepeated; each pass runs the routine from func to its end before the interval.
    static engine::Coroutine RunRepeatedCoroutine(engine::Behaviour* host, float startDelay, float interval,
                                                  RoutineFactory func, int repeatCount = -1);
    // Runs the routine from func after the current frame has been drawn.
    static engine::Coroutine RunAtTheEndOfTheFrame(engine::Behaviour* host, RoutineFactory func);
    // Runs the routine from func, or calls func, one frame later.
    template <RoutineFactoryLike F>
    static engine::Coroutine RunNextFrame(engine::Behaviour* host, F func) {
        return RunNextFrameRoutine(host, RoutineFactory(std::move(func)));
    }
    template <ActionLike F>
    static engine::Coroutine RunNextFrame(engine::Behaviour* host, F func) {
        return RunNextFrameAction(host, Action(std::move(func)));
    }
    static engine::Coroutine RunNextFixedFrame(engine::Behaviour* host, Action func);
    // Calls func once op has completed (at once when it already has).
    static engine::Coroutine AfterAsyncOperation(engine::Behaviour* host, engine::AsyncOperationPtr op,
                                                 Action func);

    static engine::Coroutine RunDelayedRealtime(engine::Behaviour* host, float delaySeconds, Action func);
    static engine::Coroutine RunDelayedCoroutineRealtime(engine::Behaviour* host, float delaySeconds,
                                                         RoutineFactory func);
    static engine::Coroutine RunRepeatedRealtime(engine::Behaviour* host, float startDelay, float interval,
                                                 Action func, int repeatCount = -1);
    static engine::Coroutine RunRepeatedCoroutineRealtime(engine::Behaviour* host, float startDelay,
                                                          float interval, RoutineFactory func,
                                                          int repeatCount = -1);

private:
    static engine::Coroutine RunNextFrameRoutine(engine::Behaviour* host, RoutineFactory func);
    static engine::Coroutine RunNextFrameAction(engine::Behaviour* host, Action func);
};

}  // namespace Kestro
