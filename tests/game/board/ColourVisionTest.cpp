// Every pair of hoop kinds of every shipped theme stays apart for players with normal vision and
// for players with the two common red-green deficiencies. Deficiencies are simulated with the
// matrices of Machado, Oliveira and Fernandes (2009) at full severity, on linear sRGB; distances are
// CIEDE2000. Where colour alone cannot keep two kinds apart, their hoops must carry different marks.

#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Color.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeData.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
// A colour in CIELAB, built by ToLab and compared by Ciede2000. L runs from 0 for black to 100 for
// white; a grey has A and B at zero.
struct Lab {
    double L;
    double A;
    double B;
};

constexpr double Pi = 3.14159265358979323846;
constexpr Matrix Normal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row gives one output channel from linear red, green and blue. A row's numbers add up to
// about 1 (0.152286 + 1.052583 - 0.204868 = 1.000001), so greys stay grey under the simulation.
constexpr Matrix Protanopia{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix Deuteranopia{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};

// Below these the eye has to search; the margins are wide enough to see at a glance.
constexpr double NormalMinimum = 20.0;
// Lower than the normal minimum, and asked only of pairs whose marks are equal.
constexpr double DeficiencyMinimum = 10.0;

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Lab ToLab(const engine::Color& colour, const Matrix& vision) {
    const double in[3] = {Linear(colour.R), Linear(colour.G), Linear(colour.B)};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        // Negative coefficients can leave the displayable range. Pure blue under Protanopia gives
        // red -0.204868 and blue 1.051998, which are cut to 0 and 1.
        rgb[i] = std::clamp(vision[i][0] * in[0] + vision[i][1] * in[1] + vision[i][2] * in[2], 0.0, 1.0);
    }
    // Linear sRGB to XYZ (D65), then to CIELAB.
    const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
    // This row already sums to 1, so y needs no divisor. The divisors of x and z are their own row
    // sums, which makes white come out as L 100 with A and B near 0.
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
    // Near black the cube root is replaced by a straight line that meets it at t = 216/24389. At t
    // = 0 the line gives 16/116, so L is exactly 0.
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

// Takes lightness, chroma and hue differences apart, scales each by a weight that depends on where
// the pair lies, and joins them again. The order of the arguments does not matter.
double Ciede2000(const Lab& p, const Lab& q) {
    const double c1 = std::hypot(p.A, p.B);
    const double c2 = std::hypot(q.A, q.B);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // Stretches the a axis for dull colours: g is 0.5 when both chromas are 0, about 0.146 at a
    // mean of 25, and nears 0 for vivid ones.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.A;
    const double a2 = (1.0 + g) * q.A;
    const double c1p = std::hypot(a1, p.B);
    const double c2p = std::hypot(a2, q.B);
    const auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) {
            return 0.0;
        }
        const double h = std::atan2(b, a) * 180.0 / Pi;
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(p.B, a1);
    const double h2 = hue(q.B, a2);
    const double dL = q.L - p.L;
    const double dC = c2p - c1p;
    double dh = 0.0;
    // A grey has no hue, so against a grey the hue difference stays 0.
    if (c1p * c2p != 0.0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from hue 350 to 10 the raw -340 becomes 20.
        if (dh > 180.0) {
            dh -= 360.0;
        } else if (dh < -180.0) {
            dh += 360.0;
        }
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2.0));
    const double lMean = (p.L + q.L) / 2.0;
    const double cMeanP = (c1p + c2p) / 2.0;
    // When one colour is grey its hue is 0, so the plain sum is already the other colour's hue and
    // must not be halved.
    double hMean = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::abs(h1 - h2) <= 180.0) {
            hMean = (h1 + h2) / 2.0;
        } else {
            // The mean must lie on the short arc: 350 and 10 give 0, 350 and 5 give 357.5, where a
            // plain average would land on the opposite side.
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
        }
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                     0.32 * std::cos(Radians(3.0 * hMean + 6.0)) -
                     0.20 * std::cos(Radians(4.0 * hMean - 63.0));
    // Peaks at 30 for hue 275, in the blues, and fades quickly to either side. Through rT it lets
    // chroma and hue differences offset or reinforce each other there.
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMeanP, 7.0);
    const double rC = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double sL =
        1.0 + 0.015 * std::pow(lMean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
    const double sC = 1.0 + 0.045 * cMeanP;
    const double sH = 1.0 + 0.015 * cMeanP * t;
    const double rT = -std::sin(Radians(2.0 * dTheta)) * rC;
    return std::sqrt(std::pow(dL / sL, 2.0) + std::pow(dC / sC, 2.0) + std::pow(dH / sH, 2.0) +
                     rT * (dC / sC) * (dH / sH));
}

// The distance itself against published reference pairs (Sharma, Wu and Dalal, 2005).
TEST(ColourDistanceTest, MatchesTheReferencePairs) {
    struct Case {
        Lab P;
        Lab Q;
        double Expected;
    };
    // The first pair lies in the blues, where the rotation term counts. The second has a grey. The
    // third has hues of 0 and about 332, so it takes the wrap-around branches, one way as written
    // and the other way when swapped.
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Ciede2000(c.P, c.Q), c.Expected, 1e-4);
        EXPECT_NEAR(Ciede2000(c.Q, c.P), c.Expected, 1e-4) << "symmetric";
    }
    // The simulation does what it is for: a red and a green of like lightness fall together.
    const engine::Color red = engine::Color::FromHex(0xD03030FFu);
    const engine::Color green = engine::Color::FromHex(0x6E8A00FFu);
    const double normal = Ciede2000(ToLab(red, Normal), ToLab(green, Normal));
    EXPECT_GT(normal, 30.0);
    EXPECT_LT(Ciede2000(ToLab(red, Deuteranopia), ToLab(green, Deuteranopia)), normal * 0.4);
    EXPECT_LT(Ciede2000(ToLab(red, Protanopia), ToLab(green, Protanopia)), normal * 0.4);
}

class ColourVisionTest : public BoardFixture {};

TEST_F(ColourVisionTest, EveryPairOfKindsStaysApartOrCarriesDifferentMarks) {
    struct Vision {
        const char* Name;
        const Matrix* M;
        double Minimum;
        bool MarksCount;
    };
    const Vision visions[] = {{"normal vision", &Normal, NormalMinimum, false},
                              {"deuteranopia", &Deuteranopia, DeficiencyMinimum, true},
                              {"protanopia", &Protanopia, DeficiencyMinimum, true}};
    const BoardContentResult content = LoadThemes(*_world);
    // The message is built only on failure, when there is a first error to read.
    ASSERT_TRUE(content.Errors.empty()) << content.Errors.front();
    // The two looks every skin builds on, and every skin's own theme.
    ASSERT_NE(ShippedTheme(*_world, "def"), nullptr);
    ASSERT_NE(ShippedTheme(*_world, "Paper"), nullptr);
    // Without a lower bound, a short or empty theme list would let the loops below pass having
    // checked little or nothing.
    ASSERT_GE(content.Themes.size(), 18u);
    for (const ThemeDataPtr& theme : content.Themes) {
        const std::string& name = theme->name;
        const auto& kinds = theme->TowerItemDatas;
        for (const Vision& vision : visions) {
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                // Starting after i visits each pair once: six kinds give 15 pairs.
                for (std::size_t j = i + 1; j < kinds.size(); ++j) {
                    const double d =
                        Ciede2000(ToLab(kinds[i].Color, *vision.M), ToLab(kinds[j].Color, *vision.M));
                    // Different marks excuse a pair only under the simulated deficiencies; with
                    // normal vision the colours must suffice alone.
                    if (vision.MarksCount && kinds[i].Mark != kinds[j].Mark) {
                        continue;
                    }
                    EXPECT_GE(d, vision.Minimum)
                        << name << ", " << vision.Name << ": kinds " << i + 1 << " and " << j + 1
                        << " (marks " << ToString(kinds[i].Mark) << ", " << ToString(kinds[j].Mark) << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace zolvane::testing_board
