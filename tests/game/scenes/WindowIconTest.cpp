// The window's icon, drawn by the headless renderer from the game's hoops.

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "game/scenes/WindowIcon.h"

namespace {

TEST(WindowIcon, ThreeHoopsOfTheFirstKindsOnAClearSquare) {
    std::string error;
    auto renderer = backends::HeadlessRenderer::Create(8, 8, "", error);
    ASSERT_TRUE(renderer) << error;
    engine::DrawList list;
    const auto picture = zolvane::DrawWindowIcon(list, 64);
    renderer->Draw(list);
    engine::Image icon;
    ASSERT_TRUE(renderer->Renderer().ReadBack(*picture, icon));
    ASSERT_EQ(icon.Width, 64);
    ASSERT_EQ(icon.Height, 64);
    // The corners stay see-through; the hoops fill the middle with their colours.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}}) {
        EXPECT_EQ(icon.At(x, y).A, 0) << x << "," << y;
    }
    int red = 0;
    int blue = 0;
    int yellow = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const engine::Rgba8 p = icon.At(x, y);
            if (p.A < 255) {
                continue;
            }
            red += p.R > 150 && p.G < 90 && p.B < 90;
            blue += p.B > 150 && p.R < 90;
            yellow += p.R > 150 && p.G > 120 && p.B < 90;
        }
    }
    EXPECT_GT(red, 40);
    EXPECT_GT(blue, 40);
    EXPECT_GT(yellow, 40);
}

}  // namespace
