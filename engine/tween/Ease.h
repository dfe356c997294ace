#pragma once

namespace engine {

// Easing curves by their usual names. The curves themselves come from tweeny.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease of every tween that does not name one (sequences excepted: their timeline runs linear
// unless told otherwise).
inline constexpr Ease DefaultEase = Ease::OutQuad;

// The eased fraction for a time fraction t in [0, 1]. Exactly 0 at t <= 0 and exactly 1 at t >= 1
// for every curve, so tweens land on their end values; back and elastic curves overshoot in between.
float EaseValue(Ease ease, float t);

// "OutQuad" and so on; "Unknown" for a value outside the enumeration.
const char* EaseName(Ease ease);

}  // namespace engine
