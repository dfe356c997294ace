#include "engine/tween/Ease.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/tween/TweenManager.h"

namespace {

using engine::Ease;

struct EaseCase {
    Ease Curve;
    float T;
    float Expected;  // the textbook closed form at T
};

const float Pi = 3.14159265358979f;

// Closed forms of the standard curves, computed by hand, not through the library.
const EaseCase Cases[] = {
    {Ease::Linear, 0.25f, 0.25f},
    {Ease::InSine, 0.5f, 1.0f - std::cos(Pi / 4.0f)},
    {Ease::OutSine, 0.5f, std::sin(Pi / 4.0f)},
    {Ease::InOutSine, 0.25f, (1.0f - std::cos(Pi / 4.0f)) / 2.0f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.25f, 0.03125f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.25f, 0.015625f},
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
    {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
    {Ease::InOutCirc, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
    {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.25f, -0.0996818f},
    {Ease::InElastic, 0.5f, -0.015625f},
    {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::InOutElastic, 0.25f, 0.0119694f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::InOutBounce, 0.25f, 0.1171875f},
};

TEST(EaseTest, EveryCurveMatchesItsClosedFormAndPinsItsEnds) {
    for (const EaseCase& c : Cases) {
        SCOPED_TRACE(engine::EaseName(c.Curve));
        EXPECT_NEAR(engine::EaseValue(c.Curve, c.T), c.Expected, 2e-5f);
        EXPECT_EQ(engine::EaseValue(c.Curve, 0.0f), 0.0f);
        EXPECT_EQ(engine::EaseValue(c.Curve, 1.0f), 1.0f);
    }
}

// The curves the game names, driven through real tweens: the value at the start, half-way and at
// the duration.
TEST(EaseTest, TweensFollowTheirCurveAndLandExactlyOnTheEnd) {
    const Ease used[] = {Ease::Linear,  Ease::OutQuad, Ease::OutBounce, Ease::OutBack, Ease::InCirc,
                         Ease::OutCirc, Ease::InQuint, Ease::InBack,    Ease::OutQuart};
    for (Ease ease : used) {
        SCOPED_TRACE(engine::EaseName(ease));
        engine::TweenManager tweens;
        float value = 2.0f;
        auto tween = tweens.To([&] { return value; }, [&](float v) { value = v; }, 6.0f, 0.8f).SetEase(ease);
        tweens.Update(0.0f, 0.0f);
        EXPECT_EQ(value, 2.0f);
        tweens.Update(0.4f, 0.4f);
        EXPECT_NEAR(value, 2.0f + 4.0f * engine::EaseValue(ease, 0.5f), 1e-5f);
        tweens.Update(0.4f, 0.4f);
        EXPECT_EQ(value, 6.0f);
        EXPECT_FALSE(tween.IsActive());
    }
}

// The default curve, on a float tween given an int end: the getter decides the type, so nothing is
// rounded to whole numbers.
TEST(EaseTest, TheDefaultIsOutQuad) {
    engine::TweenManager tweens;
    float value = 0.0f;
    tweens.To([&] { return value; }, [&](float v) { value = v; }, 1, 1.0f);
    tweens.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(value, 0.75f);
}

}  // namespace
