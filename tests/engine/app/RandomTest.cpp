/*
 * Checks the seeded random generator in two ways: exact outputs for fixed seeds, and the bounds
 * and spread of its integer, float and disc draws. The statistical tests use fixed seeds too, so a
 * given implementation passes or fails the same way on each run. Changing how many raw numbers a
 * draw consumes, or in what order, shifts the draws that follow it and can move those results.
 */
#include "engine/app/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <set>

namespace {

// The documented algorithm's first outputs, computed by a separate reference implementation of
// SplitMix64 seeding and xoshiro128**: a seeded run must give these on every machine.
TEST(RandomTest, SeedGivesTheDocumentedSequence) {
    struct Case {
        std::uint32_t Seed;
        std::array<std::uint32_t, 4> First;
    };
    const Case cases[] = {
        {0, {3737715805u, 2584255861u, 2876756834u, 3286328325u}},
        {1, {1695105466u, 1423115009u, 634581793u, 1068227753u}},
        {20190915, {334751845u, 2314568824u, 3198614192u, 1758300461u}},
    };
    for (const Case& c : cases) {
        engine::Random random(c.Seed);
        for (std::uint32_t expected : c.First) {
            EXPECT_EQ(random.NextUInt(), expected) << "seed " << c.Seed;
        }
    }
}

TEST(RandomTest, ReseedingRepeatsEveryKindOfDraw) {
    engine::Random a;
    engine::Random b;
    a.Seed(77);
    b.Seed(77);
    // The kinds of draw are interleaved so that both generators must also stay in step from one
    // kind to the next. The integer and float calls to Range are separate overloads, chosen by the
    // argument types.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
        EXPECT_EQ(a.Range(-2.0f, 2.0f), b.Range(-2.0f, 2.0f));
        EXPECT_EQ(a.Value(), b.Value());
        EXPECT_EQ(a.InsideUnitCircle(), b.InsideUnitCircle());
    }
    engine::Random c(78);
    a.Seed(77);
    int same = 0;
    for (int i = 0; i < 100; ++i) {
        same += a.Range(0, 1000) == c.Range(0, 1000) ? 1 : 0;
    }
    // Two unrelated streams over 1000 values agree about 0.1 times in 100 draws, so ten matches
    // would mean the seeds hardly matter.
    EXPECT_LT(same, 10);
}

TEST(RandomTest, IntRangeExcludesUpperBoundAndReachesEveryValue) {
    struct Case {
        int Min;
        int Max;
    };
    // The upper bound is excluded, so {-3, 3} must yield the six values -3 to 2 and {0, 1} only 0.
    // The last two rows sit at the ends of int, where arithmetic one step too far would overflow.
    const Case cases[] = {{0, 1}, {0, 4}, {-3, 3}, {10, 17}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    engine::Random random(5);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.Range(c.Min, c.Max);
            ASSERT_GE(v, c.Min) << c.Min << ".." << c.Max;
            ASSERT_LT(v, c.Max) << c.Min << ".." << c.Max;
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), static_cast<std::int64_t>(c.Max) - c.Min)
            << c.Min << ".." << c.Max;
    }
}

TEST(RandomTest, IntRangeWithMinNotBelowMaxReturnsMin) {
    engine::Random random(9);
    const std::pair<int, int> cases[] = {{5, 5}, {7, 3}, {0, INT_MIN}, {INT_MAX, INT_MAX}};
    for (auto [min, max] : cases) {
        EXPECT_EQ(random.Range(min, max), min) << min << ", " << max;
    }
}

TEST(RandomTest, FullIntRangeSpansBothHalves) {
    engine::Random random(11);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        // The width of this range is 4294967295, which does not fit in an int, so it has to be
        // computed in a wider or unsigned type.
        const int v = random.Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, FloatDrawsStayInsideTheirClosedRanges) {
    struct Case {
        float Min;
        float Max;
    };
    // Reversed bounds are allowed for floats, unlike the integer form, which returns its first
    // argument. Near 1e6 neighbouring floats are 0.0625 apart, so the 0.01 margin below rounds
    // away and both end values must really be drawn.
    const Case cases[] = {{0.0f, 1.0f}, {0.1f, 0.3f},  {-5.0f, 5.0f},
                          {2.0f, 2.0f}, {3.0f, -1.0f}, {1e6f, 1e6f + 1.0f}};
    engine::Random random(3);
    for (const Case& c : cases) {
        const float lo = std::min(c.Min, c.Max);
        const float hi = std::max(c.Min, c.Max);
        // Started at the opposite ends, so that the first draw replaces them or equals them.
        float smallest = hi;
        float largest = lo;
        for (int i = 0; i < 20000; ++i) {
            const float v = random.Range(c.Min, c.Max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        // The draws cover the range, not a corner of it.
        EXPECT_LE(smallest, lo + (hi - lo) * 0.01f) << c.Min << ".." << c.Max;
        EXPECT_GE(largest, hi - (hi - lo) * 0.01f) << c.Min << ".." << c.Max;
    }
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
}

TEST(RandomTest, InsideUnitCircleFillsTheDisc) {
    engine::Random random(21);
    int outerRing = 0;
    int quadrants[4] = {};
    for (int i = 0; i < 20000; ++i) {
        const glm::vec2 p = random.InsideUnitCircle();
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        ASSERT_LE(length, 1.0f);
        outerRing += length > 0.9f ? 1 : 0;
        // The sign of x gives bit 0 and the sign of y bit 1: a point with both negative is counted
        // in quadrant 3.
        ++quadrants[(p.x < 0 ? 1 : 0) + (p.y < 0 ? 2 : 0)];
    }
    // Uniform over the area: the ring beyond 0.9 holds 19 % of the points.
    EXPECT_NEAR(outerRing / 20000.0, 0.19, 0.02);
    for (int count : quadrants) {
        EXPECT_NEAR(count / 20000.0, 0.25, 0.02);
    }
}

}  // namespace
