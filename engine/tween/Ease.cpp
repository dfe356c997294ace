/*
 * Turns a time fraction into an eased fraction by picking one of tweeny's curves, and gives the
 * eases printable names. EaseValue settles both ends itself and passes the fractions strictly
 * between them to Curve, which selects the tweeny object and has Run evaluate it from 0 to 1. No
 * state is kept, so the result depends on the arguments alone. A new ease needs a case in both
 * switches, Curve and EaseName.
 */
#include "engine/tween/Ease.h"

#include <tweeny/easing.h>

namespace engine {

namespace {

// A template because tweeny gives its curves separate types with no common base. The fixed range 0
// to 1 makes the result a plain fraction that a caller can scale to its own start and end.
template <typename Curve>
float Run(const Curve& curve, float t) {
    return curve.template run<float>(t, 0.0f, 1.0f);
}

float Curve(Ease ease, float t) {
    using E = tweeny::easing;
    // In curves start slowly, Out curves end slowly, and InOut curves do both: at t = 0.5 InQuad
    // gives 0.25 and OutQuad 0.75. There is no default case, so compilers that check enum switches
    // can point out an ease missing here.
    switch (ease) {
        case Ease::Linear:
            return Run(E::linear, t);
        case Ease::InSine:
            return Run(E::sinusoidalIn, t);
        case Ease::OutSine:
            return Run(E::sinusoidalOut, t);
        case Ease::InOutSine:
            return Run(E::sinusoidalInOut, t);
        case Ease::InQuad:
            return Run(E::quadraticIn, t);
        case Ease::OutQuad:
            return Run(E::quadraticOut, t);
        case Ease::InOutQuad:
            return Run(E::quadraticInOut, t);
        case Ease::InCubic:
            return Run(E::cubicIn, t);
        case Ease::OutCubic:
            return Run(E::cubicOut, t);
        case Ease::InOutCubic:
            return Run(E::cubicInOut, t);
        case Ease::InQuart:
            return Run(E::quarticIn, t);
        case Ease::OutQuart:
            return Run(E::quarticOut, t);
        case Ease::InOutQuart:
            return Run(E::quarticInOut, t);
        case Ease::InQuint:
            return Run(E::quinticIn, t);
        case Ease::OutQuint:
            return Run(E::quinticOut, t);
        case Ease::InOutQuint:
            return Run(E::quinticInOut, t);
        case Ease::InExpo:
            return Run(E::exponentialIn, t);
        case Ease::OutExpo:
            return Run(E::exponentialOut, t);
        case Ease::InOutExpo:
            return Run(E::exponentialInOut, t);
        case Ease::InCirc:
            return Run(E::circularIn, t);
        case Ease::OutCirc:
            return Run(E::circularOut, t);
        case Ease::InOutCirc:
            return Run(E::circularInOut, t);
        case Ease::InBack:
            return Run(E::backIn, t);
        case Ease::OutBack:
            return Run(E::backOut, t);
        case Ease::InOutBack:
            return Run(E::backInOut, t);
        case Ease::InElastic:
            return Run(E::elasticIn, t);
        case Ease::OutElastic:
            return Run(E::elasticOut, t);
        case Ease::InOutElastic:
            return Run(E::elasticInOut, t);
        case Ease::InBounce:
            return Run(E::bounceIn, t);
        case Ease::OutBounce:
            return Run(E::bounceOut, t);
        case Ease::InOutBounce:
            return Run(E::bounceInOut, t);
    }
    // Reached when the value matches no enumerator, such as a bad cast from an integer; the motion
    // is then linear.
    return t;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // The exponential curves miss their ends by 2^-10; pin both ends for every curve.
    if (t <= 0.0f) {
        // Fractions below 0 must stop here too: InQuad at -0.5 would square to 0.25 and show
        // movement before the start.
        return 0.0f;
    }
    if (t >= 1.0f) {
        // A frame rarely lands exactly on the end of a tween. At t = 1.2 InQuad would give 1.44
        // and carry the value past its target.
        return 1.0f;
    }
    return Curve(ease, t);
}

const char* EaseName(Ease ease) {
    // The results are string literals, valid for the whole run and not to be freed. Each name
    // repeats its enumerator's spelling, so renaming an ease means changing the text by hand.
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    // A value outside the enumeration still yields printable text, so callers need no null check.
    return "Unknown";
}

}  // namespace engine
