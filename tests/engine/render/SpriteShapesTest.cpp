/*
 * Checks generated sprite images by sampling their alpha, and the signed distance functions by
 * exact values. Each shape case names pixels deep inside and well outside the outline, so small
 * changes to the edge softness do not break it. A scan over the whole image then looks at the
 * partly covered rim.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/SpriteShapes.h"

namespace {

using namespace engine;

struct ShapeCase {
    const char* Name;
    // Stored as a function so that the image is made inside the loop, under the trace that names
    // the case.
    std::function<Image()> Make;
    int Width;
    int Height;
    std::vector<std::pair<int, int>> Solid;  // pixels that must be fully covered
    std::vector<std::pair<int, int>> Empty;  // pixels that must be clear
};

TEST(SpriteShapes, ShapesCoverTheirInsideAndLeaveTheOutsideClearWithSoftEdges) {
    const ShapeCase cases[] = {
        {"rounded rect",
         [] { return MakeRoundedRectImage(64, 32, 12.0f); },
         64,
         32,
         {{32, 16}, {2, 16}, {32, 1}},
         {{0, 0}, {63, 31}, {1, 30}}},
        {"circle",
         [] { return MakeCircleImage(40); },
         40,
         40,
         {{20, 20}, {2, 20}},
         {{0, 0}, {39, 39}, {4, 4}}},
        {"ring",
         [] { return MakeRingImage(40, 6.0f); },
         40,
         40,
         {{3, 20}, {20, 36}},
         {{20, 20}, {0, 0}, {12, 20}}},
        {"star", [] { return MakeStarImage(64); }, 64, 64, {{32, 34}, {32, 6}}, {{0, 0}, {32, 60}, {2, 40}}},
        {"hand",
         [] { return MakeHandImage(100); },
         100,
         100,
         {{42, 20}, {55, 66}},
         {{5, 5}, {95, 10}, {5, 95}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Image image = c.Make();
        // Size mismatches stop the test here, because the listed pixels are only meaningful for an
        // image of this size.
        ASSERT_EQ(image.Width, c.Width);
        ASSERT_EQ(image.Height, c.Height);
        for (const auto& [x, y] : c.Solid) {
            EXPECT_EQ(image.At(x, y).A, 255) << x << "," << y;
        }
        for (const auto& [x, y] : c.Empty) {
            EXPECT_EQ(image.At(x, y).A, 0) << x << "," << y;
        }
        // Anti-aliasing: the rim has partly covered pixels, and they stay light so filtering
        // never draws a dark fringe.
        int partial = 0;
        for (int y = 0; y < image.Height; ++y) {
            for (int x = 0; x < image.Width; ++x) {
                const Rgba8 p = image.At(x, y);
                if (p.A > 0 && p.A < 255) {
                    ++partial;
                    EXPECT_GE(p.R, 80);
                }
            }
        }
        // A hard-edged shape would leave the count at 0; a 40 pixel circle needs more than 20 soft
        // pixels.
        EXPECT_GT(partial, image.Width / 2);
    }
}

TEST(SpriteShapes, DistancesAreSignedInPixels) {
    // The arguments are the point, the half sizes and the corner radius. From the centre the
    // nearest edge is 5 away, the half height, and negative means inside.
    EXPECT_FLOAT_EQ(RoundedRectDistance(0.0f, 0.0f, 10.0f, 5.0f, 2.0f), -5.0f);
    EXPECT_FLOAT_EQ(RoundedRectDistance(13.0f, 0.0f, 10.0f, 5.0f, 2.0f), 3.0f);
    // The corner is rounded: the distance from the box corner exceeds the square one.
    EXPECT_NEAR(RoundedRectDistance(10.0f, 5.0f, 10.0f, 5.0f, 2.0f), std::sqrt(8.0f) - 2.0f, 1e-5f);
    // The segment runs from (0,0) to (0,10) with radius 2. A point on it is 2 inside; one at y 14
    // is 4 past the end, so 2 outside.
    EXPECT_FLOAT_EQ(CapsuleDistance(0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 10.0f, 2.0f), -2.0f);
    EXPECT_FLOAT_EQ(CapsuleDistance(0.0f, 14.0f, 0.0f, 0.0f, 0.0f, 10.0f, 2.0f), 2.0f);
}

}  // namespace
