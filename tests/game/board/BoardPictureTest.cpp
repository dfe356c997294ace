// Renders boards of both looks headless and checks what the player sees: every hoop in its own
// colour (marked kinds included), the landing preview translucent over what lies behind it. The
// pictures are written next to the build for a look.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/render/Material.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/Screen.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/LevelManager.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

struct Look {
    std::string Theme;
    // A point on the visible band of a hoop, relative to its centre: the front of the torus tube in
    // the solid look, the outer part of the front arc in the flat look (clear of its marks).
    glm::vec3 OnHoop;
};

const Look Looks[] = {{"def", {0.0f, -0.085f, -0.36f}}, {"Paper", {0.0f, -0.2133f, 0.0f}}};

class BoardPictureTest : public BoardFixture {
protected:
    engine::Image Render(const std::string& name) {
        std::string error;
        const engine::Screen& screen = engine::Screen::Of(*_world);
        if (!_renderer || _renderer->Width() != screen.Width() || _renderer->Height() != screen.Height()) {
            _renderer = backends::HeadlessRenderer::Create(screen.Width(), screen.Height(), "", error);
        }
        EXPECT_TRUE(_renderer) << error;
        if (!_renderer) {
            return {};
        }
        _renderer->Draw(engine::FrameRenderer::Of(*_world).Build());
        engine::Image image = _renderer->Capture();
        if (!name.empty()) {
            std::filesystem::create_directories(ZOLVANE_TEST_OUTPUT);
            EXPECT_TRUE(
                backends::WritePngFile(std::string(ZOLVANE_TEST_OUTPUT) + "/" + name + ".png", image, error))
                << error;
        }
        return image;
    }

    engine::Rgba8 PixelAt(const engine::Image& image, const glm::vec3& world) const {
        const glm::vec2 p = ScreenOf(world);
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    std::unique_ptr<backends::HeadlessRenderer> _renderer;
};

// How far apart two colours point, whatever their brightness: light and shade scale a colour.
double Distance(const engine::Rgba8& a, const engine::Color& b) {
    const double p[3] = {a.R / 255.0, a.G / 255.0, a.B / 255.0};
    const double q[3] = {b.R, b.G, b.B};
    const double dot = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
    const double norms =
        std::sqrt((p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * (q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
    return 1.0 - dot / std::max(norms, 1e-9);
}

TEST_F(BoardPictureTest, EveryTopHoopShowsInItsOwnColour) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Theme);
        // Tops: red, the striped purple, the dotted lime, navy, silver, the striped brown.
        Build({{1, 0, 0}, {2, 5, 0}, {10, 0, 0}, {9, 9, 0}, {12, 0, 0}, {11, 0, 0}}, look.Theme);
        const engine::Image picture = Render(look.Theme + "_kinds");
        const auto& kinds = Board().Theme()->TowerItemDatas;
        for (int t = 0; t < static_cast<int>(Board().Towers().size()); ++t) {
            const TowerItem* top = TopOf(t);
            const engine::Rgba8 pixel = PixelAt(picture, top->GetTransform().Position() + look.OnHoop);
            std::size_t nearest = 0;
            for (std::size_t k = 1; k < kinds.size(); ++k) {
                nearest =
                    Distance(pixel, kinds[k].Color) < Distance(pixel, kinds[nearest].Color) ? k : nearest;
            }
            EXPECT_EQ(kinds[nearest].Type, top->Type())
                << "tower " << t << ": pixel (" << int(pixel.R) << ", " << int(pixel.G) << ", "
                << int(pixel.B) << ")";
        }
    }
}

// With the preview at its faded alpha the picture lies between the picture without it and the one
// with it opaque.
TEST_F(BoardPictureTest, LandingPreviewIsTranslucent) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Theme);
        Build({{5, 2, 0}, {0, 0, 0}, {3, 0, 0}}, look.Theme);
        const glm::vec2 press = PixelOnTower(0);
        Press(press);
        MoveTo(FingerFor(press, 0, TowerAt(1).TopPosition()));
        Step(30);
        ASSERT_TRUE(_mover->PreviewItem()->ActiveSelf());
        const glm::vec3 spot = TowerAt(1).NextEmptyPosition() + look.OnHoop;
        const engine::Image faded = Render(look.Theme + "_preview");

        auto* mesh = _mover->PreviewItem()->GetComponentInChildren<engine::MeshRenderer>();
        auto* sprite = _mover->PreviewItem()->GetComponentInChildren<engine::SpriteRenderer>();
        engine::Material& material = mesh ? mesh->InstanceMaterial() : sprite->InstanceMaterial();
        const float alpha = material.BaseColor.A;
        material.BaseColor.A = 0.0f;
        const engine::Rgba8 without = PixelAt(Render(""), spot);
        material.BaseColor.A = 1.0f;
        if (sprite) {
            sprite->SetColor(sprite->GetColor().WithAlpha(1.0f));
        }
        const engine::Rgba8 opaque = PixelAt(Render(""), spot);
        material.BaseColor.A = alpha;

        const engine::Rgba8 shown = PixelAt(faded, spot);
        const int span = std::abs(int(opaque.R) - without.R) + std::abs(int(opaque.G) - without.G) +
                         std::abs(int(opaque.B) - without.B);
        ASSERT_GT(span, 60) << "the preview's colour stands out from what lies behind it";
        const int fromWithout = std::abs(int(shown.R) - without.R) + std::abs(int(shown.G) - without.G) +
                                std::abs(int(shown.B) - without.B);
        const int fromOpaque = std::abs(int(shown.R) - opaque.R) + std::abs(int(shown.G) - opaque.G) +
                               std::abs(int(shown.B) - opaque.B);
        EXPECT_GT(fromWithout, span / 10) << "visible";
        EXPECT_GT(fromOpaque, span / 4) << "see-through";
        EXPECT_LE(fromWithout + fromOpaque, span + 6) << "a blend of the two";
        Release();
        RunFor(1.0f);
    }
}

// Pictures of a first level with its hand, of the largest board and of a drag over it.
TEST_F(BoardPictureTest, FirstLevelAndLargestBoard) {
    for (const Look& look : Looks) {
        SCOPED_TRACE(look.Theme);
        Build({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}, look.Theme);
        _levels->StartLevel();
        RunFor(1.2f);
        const engine::Image first = Render(look.Theme + "_level0");
        // The hand shows (white with a grey outline) where the tutorial's mover is.
        EXPECT_NE(_mover->TutorialManager.Get(), nullptr);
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
              look.Theme);
        Render(look.Theme + "_14");
        const glm::vec2 press = PixelOnTower(3);
        Press(press);
        MoveTo(FingerFor(press, 3, TowerAt(9).TopPosition() + glm::vec3(0.3f, 0.0f, 0.0f)));
        Step(30);
        EXPECT_TRUE(_mover->PreviewItem()->ActiveSelf());
        Render(look.Theme + "_drag");
        Release();
        RunFor(1.0f);
        EXPECT_EQ(TowerAt(9).ItemStack.Count(), 1);
        // The tallest and the widest portrait screens.
        engine::Screen::Of(*_world).SetSize(540, 1260);
        Step();
        Render(look.Theme + "_14_tall");
        engine::Screen::Of(*_world).SetSize(720, 960);
        Build({{1, 1, 2}, {2, 2, 0}, {1, 0, 0}}, look.Theme);
        Render(look.Theme + "_level0_wide");
        engine::Screen::Of(*_world).SetSize(540, 960);
    }
}

}  // namespace
}  // namespace zolvane::testing_board
