/*
 * Checks when the KestroCoroutine helpers call their function and when their handles stop running,
 * by stepping a simulated world and comparing clock readings. A Scenario owns the world, a host
 * and the list of call times; each row of the timing table starts one helper on it, and a shared
 * test body advances the frames and compares the results. Two separate tests cover a host that is
 * disabled or destroyed and arguments that are refused. The last suite combines several helpers
 * around a held scene load, where a start-up sequence and a time-out compete to release it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/routine/Task.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/framework/KestroCoroutine.h"

namespace {

using engine::Coroutine;
using engine::Routine;
using engine::World;
using Kestro::KestroCoroutine;

struct Host : engine::Behaviour {};

struct Scenario {
    World world;
    Host* host = nullptr;
    // Real seconds since start at each call (equal to game seconds at time scale 1).
    std::vector<double> calls;

    // Capture keeps log entries where the tests can count them, with echo turned off.
    // GameObject::Create is given no world, so it is called in the constructor body, when the
    // world member already exists.
    Scenario() {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        host = engine::GameObject::Create("host")->AddComponent<Host>();
    }
    void Call() { calls.push_back(world.GetClock().RealTime()); }
    // The returned function holds this pointer, so the Scenario must stay in place and outlive
    // every helper that was given a recorder.
    std::function<void()> Recorder() {
        return [this] { Call(); };
    }
};

// One row of the timing table. Step, Seconds, Calls and EndedAt are real seconds even when
// TimeScale slows game time: at scale 0.25 a game-time delay of 0.5 is expected to fire at 2.0.
struct HelperCase {
    // Becomes part of the generated test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* Name;
    float TimeScale;
    float Step;
    float Seconds;
    // Starts the helper under test and returns its handle, before any frame has run.
    std::function<Coroutine(Scenario&)> Start;
    std::vector<double> Calls;
    // Real time at the end of the first frame in which the handle read as ended; -1: still running.
    double EndedAt;
};

// GoogleTest finds this overload by argument type and prints the name for a failing row instead of
// the raw bytes of the struct.
void PrintTo(const HelperCase& c, std::ostream* out) {
    *out << c.Name;
}

class KestroCoroutineTest : public ::testing::TestWithParam<HelperCase> {};

TEST_P(KestroCoroutineTest, CallsComeAtTheRightTimes) {
    const HelperCase& c = GetParam();
    Scenario run;
    // Set after the Scenario has built its world and before Start, so the helper runs under this
    // scale from its first wait.
    engine::Time::SetTimeScale(c.TimeScale);
    Coroutine handle = c.Start(run);
    // A helper that finishes inside Start counts as ended at 0.0. Otherwise -1.0 stays until a
    // frame finds the handle ended, which is also the value expected of endless repeats.
    double endedAt = handle.IsRunning() ? -1.0 : 0.0;
    // The margin absorbs tiny rounding errors in the summed steps, which could otherwise cause one
    // frame too many.
    while (run.world.GetClock().RealTime() + 1e-9 < c.Seconds) {
        run.world.Step(c.Step);
        if (endedAt < 0.0 && !handle.IsRunning()) {
            endedAt = run.world.GetClock().RealTime();
        }
    }
    // This has to abort the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(run.calls.size(), c.Calls.size());
    for (std::size_t i = 0; i < c.Calls.size(); ++i) {
        EXPECT_NEAR(run.calls[i], c.Calls[i], 1e-6) << "call " << i;
    }
    EXPECT_NEAR(endedAt, c.EndedAt, 1e-6);
    // Correct use of a helper must leave the log empty; refused arguments, tested further down,
    // leave one entry per call.
    EXPECT_TRUE(run.world.GetLogger().Captured().empty());
}

// A nested routine that takes `seconds` of game time and records its start.
std::function<Routine()> TakesSeconds(Scenario& run, float seconds) {
    // The routine body reads run and seconds through this closure, not from copies in its own
    // frame, so the closure must still exist while the body uses them.
    return [&run, seconds]() -> Routine {
        run.Call();
        co_await engine::WaitForSeconds{seconds};
    };
}

// An interval also follows the last pass: three calls from 0.0 at interval 2.0 come at 0, 2 and 4,
// and the handle ends at 6. With zero repeats only the start delay of 1.0 is waited. An endless
// repeat with no interval still yields once per frame, so it cannot block the loop. A nested wait
// of zero seconds costs a frame too: the EndOfFrame row calls at 0.25 and ends at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, KestroCoroutineTest,
    ::testing::Values(
        HelperCase{"DelayedZeroCallsInsideTheCall",
                   1.0f,
                   0.25f,
                   1.0f,
                   [](Scenario& r) {
                       Coroutine h = KestroCoroutine::RunDelayed(r.host, 0.0f, r.Recorder());
                       // Checked before any frame is stepped, which proves that a zero delay calls
                       // straight from RunDelayed and not in the first frame.
                       EXPECT_EQ(r.calls.size(), 1u);
                       return h;
                   },
                   {0.0},
                   0.0},
        HelperCase{"DelayedNegativeCallsInsideTheCall",
                   1.0f,
                   0.25f,
                   1.0f,
                   [](Scenario& r) { return KestroCoroutine::RunDelayed(r.host, -1.0f, r.Recorder()); },
                   {0.0},
                   0.0},
        HelperCase{"DelayedHalfSecond",
                   1.0f,
                   0.125f,
                   1.0f,
                   [](Scenario& r) { return KestroCoroutine::RunDelayed(r.host, 0.5f, r.Recorder()); },
                   {0.5},
                   0.5},
        HelperCase{
            "RepeatedEndless",
            1.0f,
            0.5f,
            22.0f,
            [](Scenario& r) { return KestroCoroutine::RunRepeated(r.host, 1.0f, 10.0f, r.Recorder()); },
            {1.0, 11.0, 21.0},
            -1.0},
        HelperCase{
            "RepeatedThreeTimesEndsAfterTheLastInterval",
            1.0f,
            0.5f,
            8.0f,
            [](Scenario& r) { return KestroCoroutine::RunRepeated(r.host, 0.0f, 2.0f, r.Recorder(), 3); },
            {0.0, 2.0, 4.0},
            6.0},
        HelperCase{
            "RepeatedZeroTimesOnlyWaitsTheStartDelay",
            1.0f,
            0.5f,
            3.0f,
            [](Scenario& r) { return KestroCoroutine::RunRepeated(r.host, 1.0f, 2.0f, r.Recorder(), 0); },
            {},
            1.0},
        HelperCase{"EndlessRepeatWithoutIntervalRunsOncePerFrame",
                   1.0f,
                   0.5f,
                   1.5f,
                   [](Scenario& r) { return KestroCoroutine::RunRepeated(r.host, 0.0f, 0.0f, r.Recorder()); },
                   {0.0, 0.5, 1.0, 1.5},
                   -1.0},
        HelperCase{"RepeatedCoroutineWaitsForEachPass",
                   1.0f,
                   0.25f,
                   4.0f,
                   [](Scenario& r) {
                       // The interval starts when a pass ends, not when it begins. Pass one runs
                       // from 0.0 to 1.0, the interval lasts until 1.5, pass two ends at 2.5 and
                       // the final interval at 3.0.
                       return KestroCoroutine::RunRepeatedCoroutine(r.host, 0.0f, 0.5f, TakesSeconds(r, 1.0f),
                                                                    2);
                   },
                   {0.0, 1.5},
                   3.0},
        HelperCase{"DelayedCoroutineStartsItsRoutineInsideTheCall",
                   1.0f,
                   0.25f,
                   2.0f,
                   [](Scenario& r) {
                       return KestroCoroutine::RunDelayedCoroutine(r.host, 0.0f, TakesSeconds(r, 1.0f));
                   },
                   {0.0},
                   1.0},
        HelperCase{"StoppedBeforeTheFirstWaitNeverCalls",
                   1.0f,
                   0.25f,
                   3.0f,
                   [](Scenario& r) {
                       Coroutine h = KestroCoroutine::RunRepeated(r.host, 1.0f, 1.0f, r.Recorder());
                       // Without this stop the first call would come at 1.0, well within the 3
                       // seconds run. The handle already reads as ended on return, hence an end
                       // time of 0.0.
                       r.host->StopCoroutine(h);
                       return h;
                   },
                   {},
                   0.0},
        HelperCase{
            "RealtimeDelayIgnoresTheTimeScale",
            0.25f,
            0.25f,
            1.0f,
            [](Scenario& r) { return KestroCoroutine::RunDelayedRealtime(r.host, 0.5f, r.Recorder()); },
            {0.5},
            0.5},
        HelperCase{"GameTimeDelayFollowsTheTimeScale",
                   0.25f,
                   0.25f,
                   3.0f,
                   [](Scenario& r) { return KestroCoroutine::RunDelayed(r.host, 0.5f, r.Recorder()); },
                   {2.0},
                   2.0},
        HelperCase{"RealtimeRepeatIgnoresTheTimeScale",
                   0.5f,
                   0.25f,
                   2.0f,
                   [](Scenario& r) {
                       // At scale 0.5 these waits would take twice as long in game time; the
                       // expected calls at 0.5, 1.0 and 1.5 show that both delay and interval use
                       // real time.
                       return KestroCoroutine::RunRepeatedRealtime(r.host, 0.5f, 0.5f, r.Recorder(), 3);
                   },
                   {0.5, 1.0, 1.5},
                   2.0},
        HelperCase{"RealtimeRepeatedCoroutine",
                   0.5f,
                   0.25f,
                   4.0f,
                   [](Scenario& r) {
                       // The nested pass itself waits game time: 0.5 game seconds take 1 real second.
                       return KestroCoroutine::RunRepeatedCoroutineRealtime(r.host, 0.0f, 1.0f,
                                                                            TakesSeconds(r, 0.5f), 2);
                   },
                   {0.0, 2.0},
                   4.0},
        HelperCase{"RealtimeDelayedCoroutine",
                   0.0f,
                   0.25f,
                   1.0f,
                   [](Scenario& r) {
                       // This row runs at time scale 0, where game time stands still, so only a
                       // real-time wait can reach the call at 0.5.
                       return KestroCoroutine::RunDelayedCoroutineRealtime(r.host, 0.5f, [&r]() -> Routine {
                           r.Call();
                           // Makes the lambda a coroutine; without a co_ keyword it would be a
                           // plain function that returns no Routine.
                           co_return;
                       });
                   },
                   {0.5},
                   0.5},
        HelperCase{"NextFrameAction",
                   1.0f,
                   0.25f,
                   1.0f,
                   [](Scenario& r) { return KestroCoroutine::RunNextFrame(r.host, r.Recorder()); },
                   {0.25},
                   0.25},
        HelperCase{"NextFrameRoutine",
                   1.0f,
                   0.25f,
                   1.0f,
                   [](Scenario& r) { return KestroCoroutine::RunNextFrame(r.host, TakesSeconds(r, 0.5f)); },
                   {0.25},
                   0.75},
        HelperCase{"NextFixedFrame",
                   1.0f,
                   0.01f,
                   0.1f,
                   [](Scenario& r) { return KestroCoroutine::RunNextFixedFrame(r.host, r.Recorder()); },
                   {0.02},
                   0.02},
        HelperCase{
            "EndOfFrame",
            1.0f,
            0.25f,
            1.0f,
            [](Scenario& r) { return KestroCoroutine::RunAtTheEndOfTheFrame(r.host, TakesSeconds(r, 0.0f)); },
            {0.25},
            0.5},
        HelperCase{"AfterAsyncOperation",
                   1.0f,
                   0.25f,
                   2.0f,
                   [](Scenario& r) {
                       auto op = std::make_shared<engine::AsyncOperation>();
                       // The hook owns a share of the operation and completes it in the frame that
                       // reaches 1.0. It calls Complete again in the frames up to 2.0, yet a
                       // single call is expected, in the same frame as the first completion.
                       r.world.AddFrameHook(engine::FrameHook::Input, [op, &r] {
                           if (r.world.GetClock().RealTime() >= 1.0) {
                               op->Complete();
                           }
                       });
                       return KestroCoroutine::AfterAsyncOperation(r.host, op, r.Recorder());
                   },
                   {1.0},
                   1.0}),
    [](const ::testing::TestParamInfo<HelperCase>& param) { return param.param.Name; });

// The repeat calls at 0.0, 1.0 and 2.0 during four frames of 0.5. Deactivating the host ends it at
// once, and reactivating does not resume it. The delayed call, due at 3.0, is lost with the
// destroyed host, so the count is still three at 4.0.
TEST(KestroCoroutineHostTest, RoutinesEndWithTheirHost) {
    Scenario run;
    Coroutine repeat = KestroCoroutine::RunRepeated(run.host, 0.0f, 1.0f, run.Recorder());
    run.world.RunFrames(4, 0.5f);
    ASSERT_EQ(run.calls.size(), 3u);
    run.host->GetGameObject().SetActive(false);
    EXPECT_FALSE(repeat.IsRunning());
    run.host->GetGameObject().SetActive(true);
    Coroutine delayed = KestroCoroutine::RunDelayed(run.host, 1.0f, run.Recorder());
    engine::Object::Destroy(&run.host->GetGameObject());
    run.world.RunFrames(4, 0.5f);
    EXPECT_EQ(run.calls.size(), 3u);
    EXPECT_FALSE(delayed.IsRunning());
}

// Each refused call returns a handle that is not running and logs one entry, which makes three.
// The zero delay matters in the first call: with a valid host it would have run the recorder
// immediately.
TEST(KestroCoroutineHostTest, MissingHostOrFunctionIsRefused) {
    Scenario run;
    EXPECT_FALSE(KestroCoroutine::RunDelayed(nullptr, 0.0f, run.Recorder()).IsRunning());
    EXPECT_FALSE(KestroCoroutine::RunRepeated(run.host, 0.0f, 1.0f, Kestro::Action()).IsRunning());
    EXPECT_FALSE(KestroCoroutine::AfterAsyncOperation(run.host, nullptr, run.Recorder()).IsRunning());
    EXPECT_TRUE(run.calls.empty());
    EXPECT_EQ(run.world.GetLogger().Captured().size(), 3u);
}

// The boot sequence the engine has to support: a scene load held back until the start-up steps are
// done (plus an extra real-time delay) or a time-out fires, whichever comes first.
struct HeldLoadCase {
    const char* Name;
    std::vector<float> StepSeconds;
    float ExtraDelay;
    double AllowedAt;
    // True if the time-out was still pending when the sequence came to stop it.
    bool TimeOutStopped;
};

void PrintTo(const HeldLoadCase& c, std::ostream* out) {
    *out << c.Name;
}

// A step of zero or less finishes without waiting.
engine::Task<void> StartupStep(float seconds) {
    if (seconds > 0.0f) {
        co_await engine::WaitForSecondsRealtime{seconds};
    }
}

class HeldLoadTest : public ::testing::TestWithParam<HeldLoadCase> {};

TEST_P(HeldLoadTest, ActivationComesAtTheEarlierOfStepsDoneAndTimeOut) {
    const HeldLoadCase& c = GetParam();
    Scenario run;
    run.world.Scenes().Register(1, "Game", [](engine::Scene&) { engine::GameObject::Create("GameRoot"); });
    engine::AsyncOperationPtr load = run.world.Scenes().LoadSceneAsync(1);
    // Held back before the first frame runs, so no frame can activate the scene early.
    load->SetAllowSceneActivation(false);
    double allowedAt = -1.0;
    double handedOverAt = -1.0;
    auto allow = [&] {
        // Both the time-out and the sequence call this, and only the first call sets the time.
        // With an 8 second step, the time-out records 5.0 and the later call leaves it alone.
        if (allowedAt < 0.0) {
            allowedAt = run.world.GetClock().RealTime();
        }
        load->SetAllowSceneActivation(true);
    };
    KestroCoroutine::AfterAsyncOperation(run.host, load,
                                         [&] { handedOverAt = run.world.GetClock().RealTime(); });
    Coroutine timeOut = KestroCoroutine::RunDelayed(run.host, 5.0f, allow);
    bool stoppedTimeOut = false;
    // The routine uses its captures through this closure, so it is kept in a named local that
    // outlives the frames run below.
    auto sequence = [&]() -> Routine {
        std::vector<engine::Task<void>> steps;
        for (float seconds : c.StepSeconds) {
            steps.push_back(StartupStep(seconds));
        }
        // The steps run side by side, so the longest one counts: 1.0 and 2.0 finish at 2.0, and
        // the extra 0.5 gives 2.5. An empty list finishes at once.
        co_await engine::WhenAll(steps);
        if (c.ExtraDelay > 0.0f) {
            co_await engine::WaitForSecondsRealtime{c.ExtraDelay};
        }
        // Must be read before the stop, after which the handle no longer reads as running.
        stoppedTimeOut = timeOut.IsRunning();
        run.host->StopCoroutine(timeOut);
        allow();
    };
    // With no steps and no extra delay the sequence reaches allow() inside this call, at time 0.0.
    run.host->StartCoroutine(sequence());
    // Ten seconds in total, enough for the 8 second step to finish after the time-out.
    run.world.RunFrames(40, 0.25f);

    EXPECT_NEAR(allowedAt, c.AllowedAt, 1e-6);
    EXPECT_EQ(stoppedTimeOut, c.TimeOutStopped);
    // The scene activates at the next frame's scene step and the hand-over follows in that frame.
    EXPECT_NEAR(handedOverAt, c.AllowedAt + 0.25, 1e-6);
    EXPECT_EQ(run.world.Scenes().SceneCount(), 2);
    EXPECT_FALSE(timeOut.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Boot, HeldLoadTest,
                         ::testing::Values(HeldLoadCase{"StepsFirst", {1.0f, 2.0f}, 0.5f, 2.5, true},
                                           HeldLoadCase{"TimeOutFirst", {8.0f}, 0.0f, 5.0, false},
                                           HeldLoadCase{"NoSteps", {}, 0.0f, 0.0, true}),
                         [](const ::testing::TestParamInfo<HeldLoadCase>& param) {
                             return param.param.Name;
                         });

}  // namespace
