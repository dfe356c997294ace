/*
 * Drives TweenManager directly, without a scene. Tweens are built from getter and setter lambdas
 * over local variables, advanced by explicit Update calls, and checked through those variables,
 * the callbacks and the returned handles. Most numbers rely on linear easing, where progress is
 * simply elapsed time over duration. Some tests make their own manager, to isolate table cases or
 * to outlive it with a handle. The lambdas capture by reference, so a captured variable has to
 * exist whenever its tween is stepped or completed.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/TweenManager.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Tween;
using engine::TweenManager;

class TweenTest : public ::testing::Test {
protected:
    // Feeds the same delta to the scaled and unscaled clocks, so tests that need them to differ
    // call Update themselves.
    void Step(float dt) { tweens.Update(dt, dt); }
    void Run(float seconds, float dt) {
        // The small margin keeps rounding in the running sum from adding an extra step: Run(2.5f,
        // 0.25f) makes ten.
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt) {
            Step(dt);
        }
    }
    // The tween keeps a reference to value, not a copy, so outside writes to it are seen when the
    // getter runs.
    Tween FloatTo(float& value, float end, float duration) {
        return tweens.To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear);
    }

    TweenManager tweens;
};

TEST_F(TweenTest, KillLeavesTheValueWhereItIsUnlessAskedToComplete) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "plain");
        float value = 0.0f;
        int completed = 0;
        int killed = 0;
        Tween tween = FloatTo(value, 10.0f, 1.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
        Step(0.5f);
        ASSERT_FLOAT_EQ(value, 5.0f);
        tween.Kill(complete);
        EXPECT_FLOAT_EQ(value, complete ? 10.0f : 5.0f);
        // Only a completing kill reports completion, while OnKill runs once in both cases.
        EXPECT_EQ(completed, complete ? 1 : 0);
        EXPECT_EQ(killed, 1);
        EXPECT_FALSE(tween.IsActive());
        // Goes past the original end time to show that a dead tween writes nothing more.
        Run(1.0f, 0.25f);
        EXPECT_FLOAT_EQ(value, complete ? 10.0f : 5.0f);
        tween.Kill(true);  // a second kill of a dead handle does nothing
        EXPECT_EQ(completed, complete ? 1 : 0);
        EXPECT_EQ(killed, 1);
        EXPECT_EQ(tweens.ActiveCount(), 0);
    }
}

TEST_F(TweenTest, KillOrCompleteBeforeTheFirstStepStillTakesTheStartValue) {
    float value = 4.0f;
    // The kill comes before the 5 s delay has run. Completing must still read the start value, so
    // the relative end is 4 + 3 = 7, not 3.
    FloatTo(value, 3.0f, 1.0f).SetRelative().SetDelay(5.0f).Kill(true);
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItEnds) {
    float value = 5.0f;
    std::vector<float> startSeen;
    Tween tween =
        FloatTo(value, 3.0f, 1.0f).SetRelative().SetDelay(1.0f).OnStart([&] { startSeen.push_back(value); });
    Step(0.5f);
    EXPECT_FALSE(tween.IsStarted());
    value = 10.0f;  // changed by someone else during the delay: the tween starts from here
    // The delay ends exactly here, so the tween starts with no time elapsed and the value stays at
    // 10.
    Step(0.5f);
    EXPECT_TRUE(tween.IsStarted());
    EXPECT_EQ(startSeen, std::vector<float>{10.0f});
    EXPECT_FLOAT_EQ(value, 10.0f);
    Step(0.5f);
    // Half of the relative 3 is added to the 10 read at the end of the delay. Had the start been
    // taken at creation, it would be 6.5.
    EXPECT_FLOAT_EQ(value, 11.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 13.0f);
    EXPECT_FALSE(tween.IsActive());
}

struct LoopCase {
    const char* Name;
    LoopType Type;
    int Loops;
    // Wraps the tween in a sequence and puts the loops on the sequence instead of on the tween.
    bool InSequence;
    // A quarter into the second loop: restart gives 0.5, yoyo runs back to 2 - 0.5 = 1.5, and
    // incremental carries on to 2 + 0.5 = 2.5.
    float At1_25;
    // A yoyo ends at 2 after an odd number of loops and at 0 after an even one; three incremental
    // loops add up to 6.
    float AtEnd;
};

// 0 -> 2 over 1 s, linear.
const LoopCase LoopCases[] = {
    {"restart", LoopType::Restart, 3, false, 0.5f, 2.0f},
    {"yoyo odd", LoopType::Yoyo, 3, false, 1.5f, 2.0f},
    {"yoyo even", LoopType::Yoyo, 2, false, 1.5f, 0.0f},
    {"incremental", LoopType::Incremental, 3, false, 2.5f, 6.0f},
    {"sequence restart", LoopType::Restart, 3, true, 0.5f, 2.0f},
    {"sequence yoyo", LoopType::Yoyo, 2, true, 1.5f, 0.0f},
};

TEST_F(TweenTest, LoopsRestartGoBackAndForthOrCarryOn) {
    for (const LoopCase& c : LoopCases) {
        SCOPED_TRACE(c.Name);
        TweenManager local;
        float value = 0.0f;
        int steps = 0;
        int completes = 0;
        Tween inner =
            local.To([&] { return value; }, [&](float v) { value = v; }, 2.0f, 1.0f).SetEase(Ease::Linear);
        // Copying a handle copies no tween: settings made through looping act on the tween that
        // inner made.
        Tween looping = inner;
        if (c.InSequence) {
            looping = local.NewSequence().Append(inner);
        }
        looping.SetLoops(c.Loops, c.Type).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
        // One large step crosses a loop boundary, so the 0.25 s left over must carry into the
        // second loop.
        local.Update(1.25f, 1.25f);
        EXPECT_FLOAT_EQ(value, c.At1_25);
        // Another 5 s, well beyond the longest case of three 1 s loops.
        for (int i = 0; i < 20; ++i) {
            local.Update(0.25f, 0.25f);
        }
        EXPECT_FLOAT_EQ(value, c.AtEnd);
        // The last loop counts as a step too, in addition to the single completion.
        EXPECT_EQ(steps, c.Loops);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(looping.IsActive());
    }
}

TEST_F(TweenTest, EndlessIncrementalTurnKeepsGoingAndCannotBeCompleted) {
    glm::quat rotation(1, 0, 0, 0);
    Tween turn = tweens
                     .Rotate([&] { return rotation; }, [&](glm::quat q) { rotation = q; },
                             glm::vec3(0, 90, 0), 1.0f, engine::RotateMode::Fast)
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Incremental);
    Run(2.5f, 0.25f);
    // 2.5 loops of 90 degrees about y: 225 degrees.
    const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    // Compares a rotated vector because q and -q are the same rotation but differ component by
    // component.
    const glm::vec3 expected = glm::angleAxis(glm::radians(225.0f), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::distance(forward, expected), 0.0f, 1e-4f);
    // An endless tween reports -1 as its duration, and with no end to jump to, Complete leaves it
    // running.
    EXPECT_FLOAT_EQ(turn.Duration(), -1.0f);
    turn.Complete();
    EXPECT_TRUE(turn.IsActive());
    Run(100.0f, 0.5f);
    // 2.5 s plus 100 s is 102.5 loops, of which 102 are whole.
    EXPECT_EQ(turn.CompletedLoops(), 102);
}

struct SpeedCase {
    float Start;
    float End;
    // Passed where a duration normally goes; SetSpeedBased turns it into units per second.
    float Speed;
    float Duration;
};

TEST_F(TweenTest, SpeedBasedDurationIsDistanceOverSpeed) {
    // The second case moves downwards, so distance must be taken without its sign: 0.3 / 1 = 0.3
    // s. The third has no distance and therefore no duration.
    const SpeedCase cases[] = {{0.0f, 3.0f, 1.5f, 2.0f}, {5.0f, 4.7f, 1.0f, 0.3f}, {2.0f, 2.0f, 1.0f, 0.0f}};
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.End);
        TweenManager local;
        float value = c.Start;
        bool done = false;
        Tween tween = local.To([&] { return value; }, [&](float v) { value = v; }, c.End, c.Speed)
                          .SetEase(Ease::Linear)
                          .SetSpeedBased()
                          .OnComplete([&] { done = true; });
        // A zero-length step starts the tween without moving it, so its duration can be read: 3 /
        // 1.5 = 2 s in the first case. The zero-distance case already completes here.
        local.Update(0.0f, 0.0f);
        EXPECT_NEAR(tween.Duration(), c.Duration, 1e-6f);
        EXPECT_EQ(done, c.Duration == 0.0f);
        const float half = tween.Duration() * 0.5f;
        local.Update(half, half);
        EXPECT_NEAR(value, (c.Start + c.End) * 0.5f, 1e-5f);
        local.Update(half, half);
        EXPECT_FLOAT_EQ(value, c.End);
        EXPECT_TRUE(done);
    }
    // Vectors go by length: (0,0,0) -> (3,4,0) at 2 units a second takes 2.5 s.
    glm::vec3 p(0.0f);
    Tween move =
        tweens.To([&] { return p; }, [&](glm::vec3 v) { p = v; }, glm::vec3(3, 4, 0), 2.0f).SetSpeedBased();
    Step(0.0f);
    EXPECT_FLOAT_EQ(move.Duration(), 2.5f);
}

TEST_F(TweenTest, UnscaledTweensFollowTheRealClock) {
    float scaled = 0.0f;
    float unscaled = 0.0f;
    FloatTo(scaled, 1.0f, 1.0f);
    FloatTo(unscaled, 1.0f, 1.0f).SetUpdate(true);
    // No scaled time passes while the real clock moves 0.5 s, as in a paused game.
    tweens.Update(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, CallbacksComeInOrderAndTweensMadeInACallbackStartNextFrame) {
    std::vector<std::string> events;
    // Merges repeats in a row, so the number of updates within a loop does not affect the expected
    // list.
    auto note = [&](const char* what) {
        if (events.empty() || events.back() != what) {
            events.emplace_back(what);
        }
    };
    float value = 0.0f;
    float chained = 0.0f;
    FloatTo(value, 1.0f, 1.0f)
        .SetDelay(0.5f)
        .SetLoops(2)
        .OnStart([&] { note("start"); })
        .OnUpdate([&] { note("update"); })
        .OnStepComplete([&] { note("step"); })
        .OnComplete([&] {
            note("complete");
            // Created inside the fifth and last step of the run, it must not be advanced by that
            // same step. The next 0.25 s then bring it exactly half-way.
            FloatTo(chained, 1.0f, 0.5f);
        })
        .OnKill([&] { note("kill"); });
    Run(2.5f, 0.5f);
    // Start comes once despite two loops, the last step precedes completion, and a natural end
    // reports a kill as well.
    const std::vector<std::string> expected{"start", "update", "step", "update", "step", "complete", "kill"};
    EXPECT_EQ(events, expected);
    EXPECT_FLOAT_EQ(chained, 0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(chained, 0.5f);
}

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweensNestedOnesIncluded) {
    int a = 0;
    int b = 0;
    // Sized once and never resized, because the tweens hold references to its elements.
    std::vector<float> values(100, 0.0f);
    for (int i = 0; i < 100; ++i) {
        // The ints serve only as addresses: even tweens belong to a, odd ones to b.
        FloatTo(values[static_cast<size_t>(i)], 1.0f, 1.0f).SetTarget(i % 2 == 0 ? &a : &b);
    }
    float nested = 0.0f;
    bool sequenceFinished = false;
    auto sequence =
        tweens.NewSequence().Append(FloatTo(nested, 1.0f, 1.0f).SetTarget(&a)).AppendCallback([&] {
            sequenceFinished = true;
        });
    Step(0.5f);
    // Fifty even tweens plus the one nested in the sequence.
    EXPECT_EQ(tweens.TweensOf(&a), 51);
    EXPECT_EQ(tweens.Kill(&a), 51);
    EXPECT_EQ(tweens.TweensOf(&a), 0);
    EXPECT_EQ(tweens.TweensOf(&b), 50);
    Step(0.5f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(values[static_cast<size_t>(i)], i % 2 == 0 ? 0.5f : 1.0f) << i;
    }
    // The sequence plays on without its killed part.
    EXPECT_FLOAT_EQ(nested, 0.5f);
    EXPECT_TRUE(sequenceFinished);
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenWhoseTargetDiedIsDroppedWithoutTouchingIt) {
    struct Box {
        float Value = 0.0f;
    };
    auto box = std::make_unique<Box>();
    auto nestedBox = std::make_unique<Box>();
    // The link is how the manager learns of the death, since the lambdas hold plain pointers that
    // cannot tell.
    bool alive = true;
    int callbacks = 0;
    Box* raw = box.get();
    Box* nestedRaw = nestedBox.get();
    Tween tween = tweens.To([raw] { return raw->Value; }, [raw](float v) { raw->Value = v; }, 1.0f, 1.0f)
                      .SetLink([&alive] { return alive; })
                      .OnUpdate([&] { ++callbacks; })
                      .OnComplete([&] { ++callbacks; })
                      .OnKill([&] { ++callbacks; });
    bool sequenceDone = false;
    tweens.NewSequence()
        .Append(tweens
                    .To([nestedRaw] { return nestedRaw->Value; },
                        [nestedRaw](float v) { nestedRaw->Value = v; }, 1.0f, 1.0f)
                    .SetLink([&alive] { return alive; }))
        .OnComplete([&] { sequenceDone = true; });
    Step(0.5f);
    ASSERT_EQ(callbacks, 1);
    // No step may run between freeing the boxes and clearing the flag, or the lambdas would read
    // freed memory.
    box.reset();
    nestedBox.reset();
    alive = false;
    // The link has to be checked before the getter or setter is called, both of which now point at
    // freed memory.
    Step(0.25f);
    EXPECT_FALSE(tween.IsActive());
    tween.Kill(true);
    Run(1.0f, 0.25f);
    // Still the one update from before the death: dropping a tween runs neither OnComplete nor
    // OnKill.
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(sequenceDone);
    EXPECT_EQ(tweens.KillAll(true), 0);
}

TEST_F(TweenTest, HandlesStaySafeAfterTheManagerIsGone) {
    Tween tween;
    engine::Sequence sequence;
    {
        TweenManager local;
        float value = 0.0f;
        tween = local.To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
        sequence = local.NewSequence();
        EXPECT_TRUE(tween.IsActive());
    }
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(sequence.IsActive());
    // Calls on a dead handle do nothing, and chaining still works. A completing kill that ran here
    // would write to a variable that no longer exists.
    tween.SetDelay(1.0f).Kill(true);
    sequence.AppendInterval(1.0f).Complete();
    EXPECT_EQ(tween.Duration(), 0.0f);
}

TEST_F(TweenTest, KillAllFromACallbackDuringUpdateIsSafe) {
    float a = 0.0f;
    float b = 0.0f;
    int killed = 0;
    FloatTo(a, 1.0f, 1.0f).OnUpdate([&] { killed = tweens.KillAll(); });
    FloatTo(b, 1.0f, 1.0f);
    Step(0.5f);
    // The count includes the tween whose callback is running. That one has already written 0.5,
    // while b had not been stepped and must not be afterwards.
    EXPECT_EQ(killed, 2);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// The frame loop reports a throwing callback and goes on; the manager must keep stepping afterwards.
TEST_F(TweenTest, AThrowingCallbackDoesNotStopLaterFrames) {
    float thrower = 0.0f;
    float other = 0.0f;
    FloatTo(thrower, 1.0f, 0.25f).OnComplete([] { throw std::runtime_error("boom"); });
    FloatTo(other, 1.0f, 1.0f);
    // The exception passes out of Update and cuts the step short before the second tween, which
    // thus misses this 0.5 s and reads 0.25 after the next step.
    EXPECT_THROW(Step(0.5f), std::runtime_error);
    Step(0.25f);
    EXPECT_FLOAT_EQ(other, 0.25f);
    Step(0.75f);
    EXPECT_FLOAT_EQ(other, 1.0f);
    // The tween that threw must be gone as well, not left to complete again.
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

}  // namespace
