/*
 * Runs a World for a set number of equal frames and checks the scaled and real clocks, the frame
 * count and the number of fixed steps. The static Time calls act on the world's clock, so each
 * test creates its World first, then objects and time scale, then runs frames.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/time/Time.h"

namespace {

using engine::Behaviour;
using engine::GameObject;
using engine::World;

struct FixedCounter : Behaviour {
    int Steps = 0;
    float StepDelta = 0.0f;
    void FixedUpdate() override {
        ++Steps;
        // During a fixed step DeltaTime gives the fixed step length, not the frame's.
        StepDelta = engine::Time::DeltaTime();
    }
};

struct ClockCase {
    const char* Name;
    float Step;
    float TimeScale;
    int Frames;
    double GameTime;
    double RealTime;
    // Scaled time divided by 0.02: at half speed, 10 frames of 0.1 s give 0.5 s, so 25 steps.
    int FixedSteps;
};

// GoogleTest finds this by overload and prints the case name instead of raw bytes.
void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.Name;
}

class ClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, BothClocksAndFixedStepsAdvance) {
    const ClockCase& c = GetParam();
    World world;
    auto* counter = GameObject::Create("c")->AddComponent<FixedCounter>();
    engine::Time::SetTimeScale(c.TimeScale);
    world.RunFrames(c.Frames, c.Step);
    const engine::Clock& clock = world.GetClock();
    EXPECT_NEAR(clock.GameTime(), c.GameTime, 1e-6);
    EXPECT_NEAR(clock.RealTime(), c.RealTime, 1e-6);
    // The long frame is not shortened here: its delta stays 2.0 although its fixed steps are
    // capped.
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), c.Step * c.TimeScale);
    EXPECT_FLOAT_EQ(engine::Time::UnscaledDeltaTime(), c.Step);
    EXPECT_EQ(engine::Time::FrameCount(), c.Frames);
    EXPECT_EQ(counter->Steps, c.FixedSteps);
    if (counter->Steps > 0) {
        EXPECT_FLOAT_EQ(counter->StepDelta, 0.02f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClockTest,
    ::testing::Values(ClockCase{"Sixtieths", 1.0f / 60.0f, 1.0f, 60, 1.0, 1.0, 50},
                      ClockCase{"HalfSpeed", 0.1f, 0.5f, 10, 0.5, 1.0, 25},
                      ClockCase{"Stopped", 0.1f, 0.0f, 10, 0.0, 1.0, 0},
                      // A long frame catches up at most a third of a second of fixed steps.
                      ClockCase{"LongFrame", 2.0f, 1.0f, 1, 2.0, 2.0, 16}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return param.param.Name; });

TEST(RunUntilTest, StopsWhenDoneOrOutOfTime) {
    World world;
    EXPECT_TRUE(world.RunUntil([] { return engine::Time::TimeSinceStart() >= 0.5f; }, 10.0f, 0.125f));
    // Four frames of 0.125 s reach 0.5 s exactly. The second run never finishes and adds 1.0 /
    // 0.25 = 4 more.
    EXPECT_EQ(engine::Time::FrameCount(), 4);
    EXPECT_FALSE(world.RunUntil([] { return false; }, 1.0f, 0.25f));
    EXPECT_EQ(engine::Time::FrameCount(), 8);
    engine::Time::SetTargetFrameRate(60);
    EXPECT_EQ(world.GetClock().TargetFrameRate(), 60);
}

}  // namespace
