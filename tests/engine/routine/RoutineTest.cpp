/*
 * Runs coroutines and tasks in a real World and checks in which frame, and at which point of it,
 * they go on. RoutineFixture ties the parts together: its host marks updates, a hook marks
 * drawing, routines add their own marks, and the resulting Trace is joined and compared with an
 * expected string. Frame 0 is the time before the first step. Two tables cover the kinds of wait
 * and the ways to stop a routine; the single tests after them cover errors, task results and what
 * is freed with the world.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Task.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"

namespace {

using engine::Behaviour;
using engine::Coroutine;
using engine::GameObject;
using engine::Routine;
using engine::Task;
using engine::TaskSource;
using engine::World;

// Everything that happens, tagged with the frame it happened in: "U2" is the Update of frame 2,
// "D2" its drawing, "F2" a fixed step in it, and anything a routine writes gets the frame appended.
struct Trace {
    std::vector<std::string> Entries;
    // The frame number is read at the moment of the call, so what is written before the first step
    // ends in 0, as in "S0".
    void Add(const std::string& what) {
        Entries.push_back(what + std::to_string(engine::Time::FrameCount()));
    }
    std::string Joined() const {
        std::string out;
        for (const auto& entry : Entries) {
            out += (out.empty() ? "" : " ") + entry;
        }
        return out;
    }
};

// Marks its updates in the trace and gives a test a place to act in the middle of a frame.
struct Host : Behaviour {
    // Not owned. Update uses it unchecked, so it has to be set before the host's first frame.
    Trace* Log = nullptr;
    // Off by default to keep "F" entries out of the other cases; only the fixed step case turns it
    // on.
    bool LogFixed = false;
    // Runs after the "U" mark and before waiting routines are resumed, so what it changes in frame
    // 2 can wake a routine in frame 2. If it refers to locals of a routine, the routine must clear
    // it before it ends.
    std::function<void()> OnUpdateDo;
    void Update() override {
        Log->Add("U");
        if (OnUpdateDo) {
            OnUpdateDo();
        }
    }
    void FixedUpdate() override {
        if (LogFixed) {
            Log->Add("F");
        }
    }
};

class RoutineFixture {
public:
    // Declared before the world so that it is destroyed after it: the host and the draw hook both
    // keep pointing at it.
    Trace trace;
    World world;
    // Owned by the world. The pointer dangles once the host has been destroyed and flushed.
    Host* host = nullptr;

    RoutineFixture() {
        // Log lines are kept for the tests to compare instead of being echoed.
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        World::BuildScope scope(world);
        host = GameObject::Create("host")->AddComponent<Host>();
        host->Log = &trace;
        // The hook captures this, so the fixture must stay at one address for as long as its world
        // runs.
        world.AddFrameHook(engine::FrameHook::Draw, [this] { trace.Add("D"); });
    }
};

// One row of the table: run the routine for Frames frames of Step seconds each and compare the
// whole trace.
struct WaitCase {
    const char* Name;
    float Step;
    int Frames;
    // Called with a finished fixture, so a case can set up its host or the time scale before it
    // waits.
    std::function<Routine(RoutineFixture&)> Make;
    const char* Expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.Name;
}

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, ResumesAtTheRightPointOfTheRightFrame) {
    RoutineFixture f;
    // Runs the routine up to its first wait at once, which is why the expected traces have entries
    // of frame 0.
    f.host->StartCoroutine(GetParam().Make(f));
    f.world.RunFrames(GetParam().Frames, GetParam().Step);
    EXPECT_EQ(f.trace.Joined(), GetParam().Expected);
    // An exception that ends a routine is logged, so an empty log shows that the routine did not
    // fail on the way.
    EXPECT_TRUE(f.world.GetLogger().Captured().empty());
}

// Makes a routine that writes "S", waits once and writes "R". The captures live in the lambda
// object and not in the coroutine's frame, so the lambda must outlive the routine; the test
// parameter holds it for the whole test.
template <class Wait>
std::function<Routine(RoutineFixture&)> After(Wait wait, std::function<void(RoutineFixture&)> setup = {}) {
    return [wait, setup](RoutineFixture& f) -> Routine {
        // Must come before the wait: a time scale set here already counts for the first frame.
        if (setup) {
            setup(f);
        }
        f.trace.Add("S");
        // The capture is const inside the lambda, so a fresh copy is awaited.
        co_await Wait(wait);
        f.trace.Add("R");
    };
}

Routine Inner(RoutineFixture& f) {
    f.trace.Add("i");
    // Half a second is two frames of 0.25, so "i0" is followed by "I2".
    co_await engine::WaitForSeconds{0.5f};
    f.trace.Add("I");
}

// Within a frame the expected order is fixed steps, Update, resumed routines, drawing, then
// end-of-frame waits. In GameSecondsFollowTimeScale a frame of 0.25 s at scale 0.5 adds 0.125 s of
// game time, so the half second takes four frames instead of two. The names become part of the
// test names and must be unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WaitTest,
    ::testing::Values(
        WaitCase{"NextFrame", 0.25f, 2, After(engine::WaitForNextFrame{}), "S0 U1 R1 D1 U2 D2"},
        WaitCase{"GameSeconds", 0.25f, 3, After(engine::WaitForSeconds{0.5f}), "S0 U1 D1 U2 R2 D2 U3 D3"},
        WaitCase{
            "GameSecondsFollowTimeScale", 0.25f, 4,
            After(engine::WaitForSeconds{0.5f}, [](RoutineFixture&) { engine::Time::SetTimeScale(0.5f); }),
            "S0 U1 D1 U2 D2 U3 D3 U4 R4 D4"},
        WaitCase{"RealSecondsIgnoreTimeScale", 0.25f, 3,
                 After(engine::WaitForSecondsRealtime{0.5f},
                       [](RoutineFixture&) { engine::Time::SetTimeScale(0.0f); }),
                 "S0 U1 D1 U2 R2 D2 U3 D3"},
        WaitCase{"EndOfFrameComesAfterDrawing", 0.25f, 2, After(engine::WaitForEndOfFrame{}),
                 "S0 U1 D1 R1 U2 D2"},
        WaitCase{"FixedStepComesBeforeUpdate", 0.01f, 2,
                 After(engine::WaitForFixedUpdate{}, [](RoutineFixture& f) { f.host->LogFixed = true; }),
                 "S0 U1 D1 F2 R2 U2 D2"},
        WaitCase{"AsyncOperation", 0.25f, 3,
                 [](RoutineFixture& f) -> Routine {
                     auto op = std::make_shared<engine::AsyncOperation>();
                     // The hook holds its own share of the operation, because it stays on the host
                     // after the routine has ended.
                     f.host->OnUpdateDo = [op] {
                         // Completing in the Update of frame 2 resumes the routine later in that
                         // same frame, before drawing: "U2 R2 D2".
                         if (engine::Time::FrameCount() == 2) {
                             op->Complete();
                         }
                     };
                     f.trace.Add("S");
                     co_await op;
                     f.trace.Add("R");
                 },
                 "S0 U1 D1 U2 R2 D2 U3 D3"},
        WaitCase{"FinishedAsyncOperationDoesNotWait", 0.25f, 1,
                 [](RoutineFixture& f) -> Routine {
                     auto op = std::make_shared<engine::AsyncOperation>();
                     // Already complete when awaited, so the routine does not suspend and reaches
                     // "R" inside StartCoroutine, in frame 0.
                     op->Complete();
                     f.trace.Add("S");
                     co_await op;
                     f.trace.Add("R");
                 },
                 "S0 R0 U1 D1"},
        WaitCase{"NestedRoutineRunsToItsEnd", 0.25f, 2,
                 [](RoutineFixture& f) -> Routine {
                     f.trace.Add("S");
                     // The inner routine begins at once, giving "i0" right after "S0", and the
                     // outer one goes on in the frame the inner one ends in: "I2 R2".
                     co_await Inner(f);
                     f.trace.Add("R");
                 },
                 "S0 i0 U1 D1 U2 I2 R2 D2"},
        WaitCase{"OtherRoutineByHandle", 0.25f, 2,
                 [](RoutineFixture& f) -> Routine {
                     // Inner's first step runs inside this call, so "i0" comes before "S0" here,
                     // the reverse of the nested case.
                     Coroutine other = f.host->StartCoroutine(Inner(f));
                     f.trace.Add("S");
                     co_await other;
                     f.trace.Add("R");
                 },
                 "i0 S0 U1 D1 U2 I2 R2 D2"},
        WaitCase{"WaitUntil", 0.25f, 3,
                 [](RoutineFixture& f) -> Routine {
                     // Lives in the coroutine's frame; both the hook and the condition refer to it
                     // there.
                     bool flag = false;
                     f.host->OnUpdateDo = [&flag] { flag = engine::Time::FrameCount() >= 2; };
                     f.trace.Add("S");
                     co_await engine::WaitUntil{[&flag] { return flag; }};
                     f.trace.Add("R");
                     // The flag goes away with this routine while the host still updates in frame
                     // 3, so the hook that writes to it has to go first.
                     f.host->OnUpdateDo = nullptr;
                 },
                 "S0 U1 D1 U2 R2 D2 U3 D3"},
        WaitCase{"TaskCompletedDuringUpdate", 0.25f, 3,
                 [](RoutineFixture& f) -> Routine {
                     TaskSource<int> source;
                     f.host->OnUpdateDo = [&source] {
                         if (engine::Time::FrameCount() == 2) {
                             // Sets the value from outside the routine; the co_await below then
                             // returns 7 in the same frame.
                             source.SetResult(7);
                         }
                     };
                     f.trace.Add("S");
                     int value = co_await source.GetTask();
                     // Add appends the frame after the "@", which gives "R7@2".
                     f.trace.Add("R" + std::to_string(value) + "@");
                     // The hook refers to the source in this frame, so it is cleared before the
                     // routine ends.
                     f.host->OnUpdateDo = nullptr;
                 },
                 "S0 U1 D1 U2 R7@2 D2 U3 D3"}),
    [](const ::testing::TestParamInfo<WaitCase>& param) { return param.param.Name; });

// Writes "T" every frame, forever.
Routine Ticker(RoutineFixture& f) {
    // Has no end of its own, so in the stop tests a missing "T" can only come from the stop.
    while (true) {
        co_await engine::WaitForNextFrame{};
        f.trace.Add("T");
    }
}

// The handle belongs to this outer routine while the ticks come from the inner one, so stopping
// the handle must silence both.
Routine Nesting(RoutineFixture& f) {
    co_await Ticker(f);
}

struct StopCase {
    const char* Name;
    std::function<Routine(RoutineFixture&)> Make;
    // Called after one frame, when the routine is suspended in a wait.
    std::function<void(RoutineFixture&, Coroutine&)> Stop;
    bool KeepsRunning;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.Name;
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, RoutineStopsWithItsHost) {
    RoutineFixture f;
    Coroutine handle = f.host->StartCoroutine(GetParam().Make(f));
    // Takes the routine past its first wait. The assertion below matters because a routine that
    // had already ended would pass the stopping cases without being stopped.
    f.world.Step();
    ASSERT_TRUE(handle.IsRunning());
    GetParam().Stop(f, handle);
    // Drops the ticks written before or during the stop, so that only the two frames below count.
    f.trace.Entries.clear();
    f.world.RunFrames(2);
    const std::string joined = f.trace.Joined();
    // No other entry written here contains a capital T, so one letter is enough to tell.
    const bool ticked = joined.find('T') != std::string::npos;
    EXPECT_EQ(ticked, GetParam().KeepsRunning) << joined;
    EXPECT_EQ(handle.IsRunning(), GetParam().KeepsRunning);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopTest,
    ::testing::Values(StopCase{"ByHandle", Ticker,
                               [](RoutineFixture& f, Coroutine& h) { f.host->StopCoroutine(h); }, false},
                      StopCase{"StopAll", Ticker,
                               [](RoutineFixture& f, Coroutine&) { f.host->StopAllCoroutines(); }, false},
                      StopCase{"HostDestroyed", Ticker,
                               [](RoutineFixture& f, Coroutine&) {
                                   // Destroy takes effect at the frame's flush, after that frame's routines.
                                   engine::Object::Destroy(f.host);
                                   // The routine may tick once more in this frame; the test clears
                                   // the trace afterwards.
                                   f.world.Step();
                               },
                               false},
                      StopCase{"ObjectDeactivatedAndReactivated", Ticker,
                               [](RoutineFixture& f, Coroutine&) {
                                   // Deactivating ends the routine for good, and activating again
                                   // does not bring it back.
                                   f.host->GetGameObject().SetActive(false);
                                   f.host->GetGameObject().SetActive(true);
                               },
                               false},
                      StopCase{"ParentDeactivated", Ticker,
                               [](RoutineFixture& f, Coroutine&) {
                                   GameObject* parent = GameObject::Create("parent");
                                   // The host's object keeps its own active flag and becomes
                                   // inactive only through its parent.
                                   f.host->GetTransform().SetParent(&parent->GetTransform());
                                   parent->SetActive(false);
                               },
                               false},
                      StopCase{"NestedChildGoesWithItsParent", Nesting,
                               [](RoutineFixture& f, Coroutine& h) { f.host->StopCoroutine(h); }, false},
                      StopCase{"DisablingTheBehaviourKeepsItRunning", Ticker,
                               [](RoutineFixture& f, Coroutine&) { f.host->SetEnabled(false); }, true},
                      StopCase{"AnotherHostCannotStopIt", Ticker,
                               [](RoutineFixture& f, Coroutine& h) {
                                   auto* other = GameObject::Create("other")->AddComponent<Host>();
                                   // The second host updates in the following frames too and needs
                                   // a trace to write to.
                                   other->Log = &f.trace;
                                   other->StopCoroutine(h);
                               },
                               true}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return param.param.Name; });

TEST(RoutineTest, FirstStepRunsInsideStartCoroutine) {
    RoutineFixture f;
    bool ran = false;
    auto once = [&ran]() -> Routine {
        ran = true;
        co_return;
    };
    Coroutine handle = f.host->StartCoroutine(once());
    EXPECT_TRUE(ran);
    // The routine ended within the call, so the handle is finished from the start.
    EXPECT_FALSE(handle.IsRunning());
}

TEST(RoutineTest, StoppingItselfEndsAfterTheCurrentStep) {
    RoutineFixture f;
    Coroutine self;
    auto routine = [&]() -> Routine {
        // Needed before self is used: without it the body would run inside StartCoroutine, before
        // self is assigned.
        co_await engine::WaitForNextFrame{};
        // The step goes on to its next co_await and ends there, so "after-stop" is written and
        // "never" is not.
        f.host->StopCoroutine(self);
        f.trace.Add("after-stop");
        co_await engine::WaitForNextFrame{};
        f.trace.Add("never");
    };
    self = f.host->StartCoroutine(routine());
    f.world.RunFrames(3);
    EXPECT_EQ(f.trace.Joined(), "U1 after-stop1 D1 U2 D2 U3 D3");
    EXPECT_FALSE(self.IsRunning());
}

TEST(RoutineTest, InactiveHostRefusesAndExceptionsEndTheChain) {
    RoutineFixture f;
    auto thrower = [&]() -> Routine {
        co_await engine::WaitForNextFrame{};
        throw std::runtime_error("bad step");
    };
    auto outer = [&]() -> Routine {
        // The exception comes out of this co_await and, as nothing catches it here, ends the outer
        // routine as well.
        co_await thrower();
        f.trace.Add("outer-continued");
    };
    Coroutine handle = f.host->StartCoroutine(outer());
    f.world.Step();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(f.trace.Joined(), "U1 D1");
    // The chain of two routines gives one log line, not one for each.
    ASSERT_EQ(f.world.GetLogger().Captured().size(), 1u);
    EXPECT_EQ(f.world.GetLogger().Captured()[0].Text, "Unhandled exception in a routine on 'host': bad step");

    f.host->GetGameObject().SetActive(false);
    // A refused start logs a line and returns a handle that is not running.
    EXPECT_FALSE(f.host->StartCoroutine(Ticker(f)).IsRunning());
    EXPECT_EQ(f.world.GetLogger().Captured().size(), 2u);
}

// ---- tasks --------------------------------------------------------------------------------------

Task<int> Delayed(float seconds, int value) {
    co_await engine::WaitForSecondsRealtime{seconds};
    co_return value;
}

// The message is taken by value so that the coroutine's frame keeps it across the wait.
Task<void> Failing(float seconds, std::string message) {
    co_await engine::WaitForSecondsRealtime{seconds};
    throw std::runtime_error(message);
}

TEST(TaskTest, ValuesAndFailuresSurfaceWhereAwaited) {
    RoutineFixture f;
    std::string seen;
    auto routine = [&]() -> Routine {
        int a = co_await Delayed(0.25f, 3);
        seen += "a=" + std::to_string(a) + "@" + std::to_string(engine::Time::FrameCount());
        try {
            // Starts in frame 1 and fails one frame of 0.25 s later, so the error is caught in
            // frame 2.
            co_await Failing(0.25f, "no network");
            seen += " not reached";
        } catch (const std::exception& error) {
            seen += std::string(" caught ") + error.what() + "@" + std::to_string(engine::Time::FrameCount());
        }
        Task<void> quiet = Failing(0.0f, "ignored");
        // Waits for the end without throwing, so the failure can be read from the task itself.
        co_await engine::Settle(quiet);
        seen += quiet.IsFaulted() ? " settled:" + quiet.ErrorMessage() : " settled ok";
    };
    f.host->StartCoroutine(routine());
    f.world.RunFrames(4, 0.25f);
    EXPECT_EQ(seen, "a=3@1 caught no network@2 settled:ignored");
    // Failures that were caught or looked at do not count as unobserved.
    EXPECT_TRUE(f.world.GetLogger().Captured().empty());
}

TEST(TaskTest, WhenAllWaitsForTheSlowestAndFailsWithTheFirstFailure) {
    RoutineFixture f;
    TaskSource<> first;
    TaskSource<> second;
    // The reported error goes by place in this list and not by time: the third task's half second
    // is up after two steps, before the second gets its error, yet "step one broke" wins.
    Task<void> all = engine::WhenAll({first.GetTask(), second.GetTask(), Failing(0.5f, "step two broke")});
    int completedAt = -1;
    // Runs in frame 3 although the last task fails between frames 2 and 3, so not inside SetError.
    all.ContinueWith([&](const Task<void>&) { completedAt = engine::Time::FrameCount(); });

    f.world.Step(0.25f);
    first.SetResult();
    f.world.Step(0.25f);
    // One task is still open, and a failure elsewhere does not cut the wait short.
    EXPECT_FALSE(all.IsCompleted());
    second.SetError("step one broke");
    f.world.RunFrames(2, 0.25f);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ(completedAt, 3);
    EXPECT_EQ(all.ErrorMessage(), "step one broke");
    // A source can be settled once; later attempts return false and change nothing checked here.
    EXPECT_FALSE(second.SetResult());

    // An empty list has nothing to wait for and has succeeded at once.
    Task<void> none = engine::WhenAll({});
    EXPECT_TRUE(none.IsSucceeded());
}

TEST(TaskTest, AnUnobservedFailureIsLogged) {
    RoutineFixture f;
    { Task<void>::FromError("lost"); }
    { Task<void>::FromError("seen").IsFaulted(); }
    // Only "lost" is logged: asking the other task whether it is faulted counts as observing it.
    ASSERT_EQ(f.world.GetLogger().Captured().size(), 1u);
    EXPECT_EQ(f.world.GetLogger().Captured()[0].Text, "A task failed and nothing awaited it: lost");
}

TEST(TaskTest, SuspendedTasksAndRoutinesAreFreedWithTheWorld) {
    // Run under the leak checker: nothing here may outlive the world.
    Task<int> pending;
    TaskSource<int> never;
    {
        RoutineFixture f;
        pending = Delayed(100.0f, 1);
        auto waiter = [&]() -> Routine { co_await never.GetTask(); };
        f.host->StartCoroutine(waiter());
        f.host->StartCoroutine(Ticker(f));
        f.world.Step();
        // Counts the two routines on the host; the delayed task, suspended as well, is not among
        // them.
        EXPECT_EQ(f.world.Routines().RoutineCount(), 2u);
    }
    // Freeing the suspended coroutine does not complete its task.
    EXPECT_FALSE(pending.IsCompleted());
    // The source still accepts its first result after the routine that waited on it is gone.
    EXPECT_TRUE(never.SetResult(1));
}

// A continuation registered on a task that never completes (the boot's steps when the game quits
// during a fetch that never answers) goes with the task, instead of keeping it alive for good.
TEST(TaskTest, AContinuationOfATaskThatNeverCompletesIsFreedWithIt) {
    // Each weak pointer watches a token that, after its block, only the continuation could still
    // hold; expired therefore means the continuation was freed.
    std::weak_ptr<int> ofSource;
    std::weak_ptr<int> ofFrame;
    {
        RoutineFixture f;
        {
            auto token = std::make_shared<int>(0);
            ofSource = token;
            TaskSource<void> never;
            never.GetTask().ContinueWith([token](const Task<void>&) { ++*token; });
        }
        EXPECT_TRUE(ofSource.expired()) << "a source dropped unfinished keeps its continuation";
        TaskSource<void> never;
        {
            auto token = std::make_shared<int>(0);
            ofFrame = token;
            auto waiting = [&]() -> Task<void> { co_await never.GetTask(); }();
            waiting.ContinueWith([token](const Task<void>&) { ++*token; });
            f.world.Step();
        }
    }
    EXPECT_TRUE(ofFrame.expired()) << "a frame freed with the world keeps its continuation";

    // A continuation that does run still sees its finished task.
    RoutineFixture f;
    TaskSource<int> later;
    int seen = 0;
    later.GetTask().ContinueWith([&seen](const Task<int>& task) { seen = task.Result(); });
    // The continuation reads the result through the task passed to it, and has run by the end of
    // the next step.
    later.SetResult(7);
    f.world.Step();
    EXPECT_EQ(seen, 7);
}

}  // namespace
