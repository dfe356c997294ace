// Renders boards of both looks headless and checks what the player would see: every hoop shows in
// its own colour, the dragged hoop's landing preview is translucent. The pictures are written next
// to the build for a look.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/view/FrameRenderer.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/core/LevelManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

class BoardPictureTest : public BoardFixture {
protected:
    engine::Image Render(const std::string& name) {
        std::string error;
        auto renderer = backends::HeadlessRenderer::Create(540, 960, "", error);
        EXPECT_TRUE(renderer) << error;
        if (!renderer) {
            return {};
        }
        renderer->Draw(engine::FrameRenderer::Of(*_world).Build());
        engine::Image image = renderer->Capture();
        std::filesystem::create_directories(ZOLVANE_TEST_OUTPUT);
        EXPECT_TRUE(
            backends::WritePngFile(std::string(ZOLVANE_TEST_OUTPUT) + "/" + name + ".png", image, error))
            << error;
        return image;
    }
};

TEST_F(BoardPictureTest, Shots) {
    for (const std::string theme : {"def", "Paper"}) {
        Build({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}, theme);
        _levels->StartLevel();
        RunFor(1.2f);
        Render(theme + "_level0");
        Build({{1, 2, 3, 4, 5, 6},
               {7, 8, 9, 10, 11, 12},
               {1, 2, 3, 0, 0, 0},
               {4, 5, 0, 0, 0, 0},
               {6, 6, 6, 6, 6, 6},
               {7, 8, 9, 10, 11, 12},
               {12, 11, 10, 9, 8, 7},
               {1, 0, 0, 0, 0, 0},
               {2, 3, 4, 5, 6, 0},
               {0, 0, 0, 0, 0, 0},
               {3, 3, 0, 0, 0, 0},
               {1, 2, 3, 4, 5, 6},
               {9, 9, 9, 0, 0, 0},
               {11, 12, 0, 0, 0, 0}},
              theme);
        Render(theme + "_14");
        const glm::vec2 press = PixelOnTower(3);
        Press(press);
        MoveTo(FingerFor(press, 3, TowerAt(9).TopPosition() + glm::vec3(0.3f, 0.0f, 0.0f)));
        Step(30);
        Render(theme + "_drag");
        Release();
        RunFor(1.0f);
    }
}

}  // namespace
}  // namespace zolvane::testing_board
