/*
 * Drives punches, shakes, rotations and path walks through a TweenManager in small manual updates
 * and samples the value that the setter writes. The tests check the shape of the motion on the way
 * and, for punch, shake and path, an exact landing at the end. Each run has its own manager, so no
 * tween or random state carries over. Path geometry and the conversion between Euler angles and
 * quaternions are also tested directly, without tweens.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Euler.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenPath.h"

namespace {

using engine::Ease;
using engine::RotateMode;
using engine::Tween;
using engine::TweenManager;

struct PunchCase {
    float Elasticity;
    // With elasticity 1 the value swings past rest to the other side; with 0 it only falls back to
    // rest.
    bool SwingsBelowStart;
};

TEST(PunchTest, SwingsAndComesBackExactlyToRest) {
    for (const PunchCase& c : {PunchCase{1.0f, true}, PunchCase{0.0f, false}}) {
        SCOPED_TRACE(c.Elasticity);
        TweenManager tweens;
        glm::vec3 scale(0.7f);
        tweens.Punch([&] { return scale; }, [&](glm::vec3 s) { scale = s; }, glm::vec3(0.1f), 0.3f, 10,
                     c.Elasticity);
        float highest = 0.7f;
        float lowest = 0.7f;
        int crossings = 0;
        float previous = 0.7f;
        // 40 updates of 0.01 s run past the 0.3 s duration, so the tween has ended when the loop
        // does.
        for (int i = 0; i < 40; ++i) {
            tweens.Update(0.01f, 0.01f);
            highest = std::max(highest, scale.x);
            lowest = std::min(lowest, scale.x);
            // The product is negative only when two samples lie on opposite sides of 0.7. A sample
            // exactly at rest gives zero and is not counted, so the check below asks for a
            // minimum.
            if ((previous - 0.7f) * (scale.x - 0.7f) < 0.0f) {
                ++crossings;
            }
            previous = scale.x;
            EXPECT_FLOAT_EQ(scale.x, scale.y);
        }
        EXPECT_NEAR(highest, 0.8f, 0.01f);
        // The peak may not exceed start plus punch, 0.7 + 0.1, beyond rounding.
        EXPECT_LE(highest, 0.8f + 1e-6f);
        if (c.SwingsBelowStart) {
            EXPECT_LT(lowest, 0.65f);
            // 10 vibrations a second for 0.3 s: it passes its rest point several times.
            EXPECT_GE(crossings, 4);
        } else {
            EXPECT_GE(lowest, 0.7f - 1e-6f);
        }
        // Compared exactly: a small leftover would add up over repeated punches.
        EXPECT_EQ(scale, glm::vec3(0.7f));
        EXPECT_EQ(tweens.ActiveCount(), 0);
    }
}

// The angle of the turn between two rotations. The absolute value is needed because q and -q are
// the same rotation, and the cap at 1 keeps rounding from making acos return NaN. Two rotations 20
// degrees apart have a dot product of cos 10, which is doubled back to 20.
float AngleDegrees(const glm::quat& a, const glm::quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

std::vector<glm::quat> ShakeRun(std::uint32_t seed) {
    TweenManager tweens;
    // The seed is set before the shake is created, so whatever it draws, at creation or later,
    // repeats.
    tweens.SeedRandom(seed);
    glm::quat rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    tweens.ShakeRotation([&] { return rotation; }, [&](glm::quat q) { rotation = q; }, 0.3f,
                         glm::vec3(0, 0, 20), 20, 20.0f, true);
    std::vector<glm::quat> seen;
    // 35 updates cover 0.35 s of a 0.3 s shake, so the last samples are taken at rest.
    for (int i = 0; i < 35; ++i) {
        tweens.Update(0.01f, 0.01f);
        seen.push_back(rotation);
    }
    return seen;
}

TEST(ShakeTest, StaysWithinItsStrengthRepeatsForASeedAndRestsAtTheEnd) {
    const glm::quat start = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    const std::vector<glm::quat> run = ShakeRun(7);
    float widest = 0.0f;
    for (const glm::quat& q : run) {
        widest = std::max(widest, AngleDegrees(q, start));
        // Strength along z with 20 degrees of randomness: the shake stays a turn about the own z axis.
        const glm::vec3 localAxisZ = q * glm::vec3(0, 0, 1);
        // A pure turn about the own z axis would leave that axis where it was; the random part may
        // tilt it by less than 8 degrees.
        EXPECT_GT(glm::dot(localAxisZ, start * glm::vec3(0, 0, 1)), std::cos(glm::radians(8.0f)));
    }
    // Without a lower bound, a shake that never moved would pass the other limits.
    EXPECT_GT(widest, 10.0f);
    EXPECT_LE(widest, 20.0f + 1e-3f);
    EXPECT_EQ(run.back(), start);
    // Every sample must match exactly for the same seed, and another seed must give a different
    // run.
    EXPECT_EQ(ShakeRun(7), run);
    EXPECT_NE(ShakeRun(8), run);
}

struct RotateCase {
    const char* Name;
    RotateMode Mode;
    glm::vec3 End;
    bool Relative;
    float QuarterZ;  // angle about z at a quarter of the time
    float EndZ;
};

// Reads the angle from where the x axis ends up. atan2 gives -180 to 180, so negatives gain 360:
// -22.5 becomes 337.5. The small margin keeps a rounded zero from turning into nearly 360.
float AboutZ(const glm::quat& q) {
    const glm::vec3 x = q * glm::vec3(1, 0, 0);
    float degrees = glm::degrees(std::atan2(x.y, x.x));
    return degrees < -1e-3f ? degrees + 360.0f : degrees;
}

TEST(RotateTest, ModesChooseTheWayRound) {
    // From 0 to 270, Fast turns back by 90, so a quarter of the way is -22.5, read as 337.5, while
    // FastBeyond360 turns the full 270 and is at 67.5. Adding 360 from 10 passes 100 and ends at
    // 370, read as 10. Adding -90 from 10 passes -12.5, read as 347.5, and ends at 280.
    const RotateCase cases[] = {
        {"fast takes the short way", RotateMode::Fast, {0, 0, 270}, false, 337.5f, 270.0f},
        {"beyond 360 spins a full turn", RotateMode::FastBeyond360, {0, 0, 360}, true, 100.0f, 10.0f},
        {"beyond 360 to an angle", RotateMode::FastBeyond360, {0, 0, 270}, false, 67.5f, 270.0f},
        {"world axis add", RotateMode::WorldAxisAdd, {0, 0, 360}, false, 100.0f, 10.0f},
        {"local axis add", RotateMode::LocalAxisAdd, {0, 0, -90}, false, 347.5f, 280.0f},
    };
    for (const RotateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TweenManager tweens;
        // Starts at 10 degrees about z, except the absolute ones, which start at 0.
        const float startZ =
            c.Relative || c.Mode == RotateMode::WorldAxisAdd || c.Mode == RotateMode::LocalAxisAdd ? 10.0f
                                                                                                   : 0.0f;
        glm::quat rotation = engine::EulerToQuat({0, 0, startZ});
        tweens.Rotate([&] { return rotation; }, [&](glm::quat q) { rotation = q; }, c.End, 2.0f, c.Mode)
            .SetEase(Ease::Linear)
            .SetRelative(c.Relative);
        // With linear easing, 0.5 s of 2 s is a quarter of the turn.
        tweens.Update(0.5f, 0.5f);
        EXPECT_NEAR(AboutZ(rotation), c.QuarterZ, 1e-2f);
        tweens.Update(1.5f, 1.5f);
        EXPECT_NEAR(AboutZ(rotation), c.EndZ, 1e-2f);
    }
}

TEST(RotateTest, EulerAnglesReadBackOnTheAxisTheyWereSetOn) {
    const glm::vec3 cases[] = {{0, 200, 0}, {0, 0, 300}, {45, 0, 0}, {350, 10, 20}, {30, 120, 250}};
    for (const glm::vec3& e : cases) {
        const glm::vec3 back = engine::QuatToEuler(engine::EulerToQuat(e));
        EXPECT_LT(AngleDegrees(engine::EulerToQuat(back), engine::EulerToQuat(e)), 1e-2f);
        // Several Euler triples can describe one rotation, so the numbers themselves are compared
        // too. The comparison does not wrap: 350 read back as -10 would fail.
        EXPECT_NEAR(glm::distance(back, e), 0.0f, 1e-2f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(PathTest, LinearPathIsWalkedByDistance) {
    const engine::TweenPath path({{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 4, 0}}, engine::PathType::Linear, 10);
    // The repeated point is dropped, so no segment has zero length.
    EXPECT_EQ(path.Points().size(), 3u);
    EXPECT_FLOAT_EQ(path.Length(), 7.0f);
    EXPECT_NEAR(glm::distance(path.PointAt(3.0f / 7.0f), glm::vec3(3, 0, 0)), 0.0f, 1e-5f);
    // Five of the seven units: three along the first segment and two up the second, giving (3, 2,
    // 0).
    EXPECT_NEAR(glm::distance(path.PointAt(5.0f / 7.0f), glm::vec3(3, 2, 0)), 0.0f, 1e-5f);
    // A fraction above 1 is held at the last point.
    EXPECT_EQ(path.PointAt(2.0f), glm::vec3(3, 4, 0));
}

TEST(PathTest, CatmullRomPassesEveryPointAtAnEvenSpeed) {
    const std::vector<glm::vec3> points{{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 3, 1}};
    const engine::TweenPath path(points, engine::PathType::CatmullRom, 10);
    // Longer than the straight lines between the points: 2 + 2 sqrt(5).
    EXPECT_GT(path.Length(), 2.0f + 2.0f * std::sqrt(5.0f));
    // Sample finely: every point is visited, and equal steps cover nearly equal distances.
    const int samples = 2000;
    std::vector<float> nearest(points.size(), 1e9f);
    float shortest = 1e9f;
    float longest = 0.0f;
    glm::vec3 previous = path.PointAt(0.0f);
    for (int i = 1; i <= samples; ++i) {
        const glm::vec3 p = path.PointAt(static_cast<float>(i) / samples);
        for (size_t k = 0; k < points.size(); ++k) {
            nearest[k] = std::min(nearest[k], glm::distance(p, points[k]));
        }
        const float step = glm::distance(p, previous);
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
        previous = p;
    }
    for (float d : nearest) {
        EXPECT_LT(d, 0.01f);
    }
    // Plain spline parameters would move faster on long segments; the ratio of longest to shortest
    // step limits that.
    EXPECT_LT(longest / shortest, 1.3f);
}

TEST(PathTest, TweenGoesFromTheCurrentPositionThroughEveryPoint) {
    TweenManager tweens;
    // As the tutorial hand does: placed on the first point, then sent along all of them.
    const std::vector<glm::vec3> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    glm::vec3 position = points[0];
    bool visitedCorner = false;
    Tween walk = tweens
                     .Path([&] { return position; }, [&](glm::vec3 p) { position = p; }, points, 2.5f,
                           engine::PathType::CatmullRom, 10)
                     .SetEase(Ease::Linear);
    int frames = 0;
    // The frame cap ends the loop if the tween never finishes, and the count check then fails.
    while (walk.IsActive() && frames < 1000) {
        tweens.Update(0.01f, 0.01f);
        ++frames;
        visitedCorner = visitedCorner || glm::distance(position, glm::vec3(1, 1, 0)) < 0.02f;
    }
    EXPECT_TRUE(visitedCorner);
    // 2.5 s in steps of 0.01 s is 250 frames, give or take one for rounding in the summed time.
    EXPECT_NEAR(frames, 250, 1);
    EXPECT_EQ(position, glm::vec3(0, 1, 0));
}

}  // namespace
