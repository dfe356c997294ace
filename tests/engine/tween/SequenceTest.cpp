/*
 * Tests how a Sequence places tweens, pauses and callbacks on one timeline and plays them from a
 * single manager. Each test builds the whole sequence before the first Step, because a started
 * sequence accepts no more elements. Progress is then read from local variables that the tween
 * setters write, and from callbacks that record order or time. The later tests cover early
 * completion and the refusal of tweens that cannot be added.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec3.hpp>

#include "engine/log/Logger.h"
#include "engine/tween/TweenManager.h"

namespace {

using engine::Ease;
using engine::Sequence;
using engine::Tween;
using engine::TweenManager;

class SequenceTest : public ::testing::Test {
protected:
    // Passes the same time for both of Update's deltas, so scaled and unscaled time agree in these
    // tests.
    void Step(float dt) { tweens.Update(dt, dt); }
    // The tween keeps a reference to value, so the variable must outlive every later Step that
    // plays it. Linear easing makes the expected value simply elapsed time over duration.
    Tween FloatTo(float& value, float end, float duration) {
        return tweens.To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear);
    }

    TweenManager tweens;
};

// a: 0..1 s, b joins a: 0..0.5, c appended: 1..2, a pause 2..2.5 that d joins: 2..2.25, e inserted
// at 0.25: 0.25..0.75, then a callback at 2.5.
TEST_F(SequenceTest, JoinedElementsStartWithThePreviousOne) {
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    std::vector<float> calledAt;
    float clock = 0.0f;
    Sequence sequence = tweens.NewSequence()
                            .Append(FloatTo(a, 1.0f, 1.0f))
                            .Join(FloatTo(b, 1.0f, 0.5f))
                            .Append(FloatTo(c, 1.0f, 1.0f))
                            .AppendInterval(0.5f)
                            .Join(FloatTo(d, 1.0f, 0.25f))
                            .Insert(0.25f, FloatTo(e, 1.0f, 0.5f))
                            .AppendCallback([&] { calledAt.push_back(clock); });
    // Only appended parts lengthen the total: 1 + 1 + 0.5. The joined and inserted tweens end
    // inside that span and add nothing.
    EXPECT_FLOAT_EQ(sequence.Duration(), 2.5f);

    struct Expect {
        float Time, A, B, C, D, E;
    };
    // At 0.5 s, e has run 0.25 of its 0.5 s and is half done. At 2.125 s, d is 0.125 s into its
    // 0.25 s.
    const Expect frames[] = {
        {0.25f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f},
        {1.5f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},   {2.125f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f},
        {2.375f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Expect& f : frames) {
        // Frames hold absolute times but Step takes a difference, so the previous time is
        // subtracted.
        Step(f.Time - clock);
        clock = f.Time;
        SCOPED_TRACE(clock);
        EXPECT_FLOAT_EQ(a, f.A);
        EXPECT_FLOAT_EQ(b, f.B);
        EXPECT_FLOAT_EQ(c, f.C);
        EXPECT_FLOAT_EQ(d, f.D);
        EXPECT_FLOAT_EQ(e, f.E);
    }
    EXPECT_TRUE(calledAt.empty());
    EXPECT_TRUE(sequence.IsActive());
    // Set before the step, because the callback reads clock while Step runs.
    clock = 2.5f;
    Step(0.125f);
    EXPECT_EQ(calledAt, std::vector<float>{2.5f});
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, PrependMovesEverythingLater) {
    float a = 0, b = 0;
    Sequence sequence = tweens.NewSequence()
                            .Append(FloatTo(a, 1.0f, 1.0f))
                            .Prepend(FloatTo(b, 1.0f, 0.5f))
                            .PrependInterval(0.5f);
    // Each prepend goes to the very front: the pause fills 0 to 0.5, b runs 0.5 to 1 and a runs 1
    // to 2.
    EXPECT_FLOAT_EQ(sequence.Duration(), 2.0f);
    Step(0.75f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(a, 0.0f);
    Step(0.75f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);
}

// The skin screen's random pick: a punch per cell, each followed by a slightly longer pause.
TEST_F(SequenceTest, PunchesAndGrowingPausesRunOneAfterAnother) {
    // Sized once and never grown, so the pointers held by the tweens stay valid.
    std::vector<glm::vec3> scales(5, glm::vec3(1.0f));
    bool finished = false;
    float firstPunchDoneAt = -1.0f;
    float clock = 0.0f;
    Sequence sequence = tweens.NewSequence();
    for (int k = 0; k < 5; ++k) {
        glm::vec3* scale = &scales[static_cast<size_t>(k)];
        Tween punch = tweens.Punch([scale] { return *scale; }, [scale](glm::vec3 s) { *scale = s; },
                                   glm::vec3(0.1f), 0.25f, 10, 1.0f);
        if (k == 0) {
            // Completion of a nested tween is reported at its own place on the timeline, not at
            // the end of the sequence.
            punch.OnComplete([&] { firstPunchDoneAt = clock; });
        }
        sequence.Append(punch).AppendInterval(0.05f + 0.01f * static_cast<float>(k));
    }
    sequence.SetEase(Ease::Linear).OnComplete([&] { finished = true; });
    // Five punches take 1.25 s and the pauses, 0.05 up to 0.09, take 0.35 s.
    EXPECT_NEAR(sequence.Duration(), 1.6f, 1e-5f);

    bool cellMovedBeforeItsTurn = false;
    while (!finished && clock < 3.0f) {
        Step(0.01f);
        // Advanced after Step, so callbacks see the time before the current frame; the 0.015
        // tolerances below allow for that.
        clock += 0.01f;
        // Cell 4 starts at 4 x 0.25 + 0.05 + 0.06 + 0.07 + 0.08 = 1.26 s.
        if (clock < 1.255f && scales[4] != glm::vec3(1.0f)) {
            cellMovedBeforeItsTurn = true;
        }
    }
    EXPECT_FALSE(cellMovedBeforeItsTurn);
    EXPECT_NEAR(clock, 1.6f, 0.015f);
    EXPECT_NEAR(firstPunchDoneAt, 0.25f, 0.015f);
    for (const glm::vec3& s : scales) {
        EXPECT_EQ(s, glm::vec3(1.0f));
    }
}

TEST_F(SequenceTest, NestedCallbacksFireOnTheTimelineBeforeTheSequenceEnds) {
    std::vector<std::string> events;
    float a = 0, b = 0;
    tweens.NewSequence()
        .Append(FloatTo(a, 1.0f, 0.5f).OnStart([&] { events.push_back("a start"); }).OnComplete([&] {
            events.push_back("a complete");
        }))
        .AppendCallback([&] { events.push_back("callback"); })
        .Append(FloatTo(b, 1.0f, 0.5f).OnStart([&] { events.push_back("b start"); }))
        .OnStart([&] { events.push_back("sequence start"); })
        .OnComplete([&] { events.push_back("sequence complete"); })
        .OnKill([&] { events.push_back("sequence kill"); });
    Step(0.25f);
    // Crossed in one update, the callbacks must still fire in timeline order, and the sequence's
    // own completion comes after all nested ones and before its kill.
    Step(1.0f);  // one long frame crosses everything that is left
    const std::vector<std::string> expected{"sequence start", "a start",           "a complete",   "callback",
                                            "b start",        "sequence complete", "sequence kill"};
    EXPECT_EQ(events, expected);
}

TEST_F(SequenceTest, CompletingJumpsNestedTweensToTheirEnd) {
    for (bool withCallbacks : {false, true}) {
        SCOPED_TRACE(withCallbacks);
        float a = 0, b = 0;
        int inner = 0;
        int own = 0;
        Sequence sequence = tweens.NewSequence()
                                .Append(FloatTo(a, 1.0f, 1.0f))
                                .AppendCallback([&] { ++inner; })
                                .Append(FloatTo(b, 2.0f, 1.0f))
                                .OnComplete([&] { ++own; });
        // Stops with a half done, the callback at 1 s not reached and b not started, so Complete
        // has all three kinds to deal with.
        Step(0.5f);
        sequence.Complete(withCallbacks);
        EXPECT_FLOAT_EQ(a, 1.0f);
        EXPECT_FLOAT_EQ(b, 2.0f);
        // The flag decides only whether the skipped callback inside runs; the sequence's own
        // completion fires once either way.
        EXPECT_EQ(inner, withCallbacks ? 1 : 0);
        EXPECT_EQ(own, 1);
        EXPECT_FALSE(sequence.IsActive());
    }
}

TEST_F(SequenceTest, ATweenThatAlreadyPlaysOrSitsElsewhereIsRefused) {
    engine::Logger log;
    log.SetEcho(false);
    log.SetCapture(true);
    // A separate logger collects the refusals. It is local to the test, so it must be unset again
    // before it goes out of scope.
    engine::SetCurrentLogger(&log);
    float a = 0, b = 0;
    Tween playing = FloatTo(a, 1.0f, 1.0f);
    // Makes playing start on its own, which is what rules it out for a sequence.
    Step(0.25f);
    Tween nested = FloatTo(b, 1.0f, 1.0f);
    Sequence first = tweens.NewSequence().Append(nested);
    Sequence second = tweens.NewSequence().AppendInterval(1.0f);
    // Three refusals: one tween is already playing, one belongs to the first sequence, and a
    // sequence cannot contain itself. The chain goes on after each.
    second.Append(playing).Append(nested).Append(second);
    Step(0.25f);
    second.AppendInterval(1.0f);  // started: locked
    engine::SetCurrentLogger(nullptr);

    // Still just the first pause: none of the refused elements added any time.
    EXPECT_FLOAT_EQ(second.Duration(), 1.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);   // still on its own
    EXPECT_FLOAT_EQ(b, 0.25f);  // in the first sequence
    // One entry for each refusal: three from the chain and one from the late AppendInterval.
    EXPECT_EQ(log.Captured().size(), 4u);
}

}  // namespace
