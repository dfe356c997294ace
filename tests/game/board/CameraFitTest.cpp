// The camera frames the whole board, as large as the free part of the screen allows, for every
// tower count on the portrait screens the game ships to, in both looks.

#include <algorithm>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/board/BoardCameraFit.h"
#include "tests/game/board/BoardFixture.h"

namespace zolvane::testing_board {
namespace {

struct ScreenSize {
    const char* Name;
    int Width;
    int Height;
};

class CameraFitTest : public BoardFixture {
protected:
    // Every board point inside the free area; returns how much of the free width or height the
    // board takes (the larger of the two).
    float CheckFrame(const std::string& what) {
        const engine::Camera& camera = *engine::Camera::Main();
        const BoardCameraFit& fit = *_stage.Fit;
        const float w = static_cast<float>(camera.PixelWidth());
        float minX = std::numeric_limits<float>::max();
        float maxX = std::numeric_limits<float>::lowest();
        float minY = minX;
        float maxY = maxX;
        for (const glm::vec3& p : BoardCameraFit::BoardPoints(Board())) {
            const glm::vec3 s = camera.WorldToScreenPoint(p);
            EXPECT_GT(s.z, camera.NearClipPlane()) << what;
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
        }
        const engine::RectF area = fit.FrameArea(camera.PixelWidth(), camera.PixelHeight());
        EXPECT_NEAR(area.X, fit.SideMargin * w, 0.01f) << what;
        EXPECT_NEAR(area.Width, (1.0f - 2.0f * fit.SideMargin) * w, 0.01f) << what;
        const float slack = 0.5f;
        EXPECT_GE(minX, area.X - slack) << what;
        EXPECT_LE(maxX, area.X + area.Width + slack) << what;
        EXPECT_GE(minY, area.Y - slack) << what;
        EXPECT_LE(maxY, area.Y + area.Height + slack) << what;
        return std::max((maxX - minX) / area.Width, (maxY - minY) / area.Height);
    }
};

TEST_F(CameraFitTest, WholeBoardShowsAsLargeAsItCanForEveryTowerCount) {
    const ScreenSize screens[] = {
        {"9:16", 540, 960}, {"9:19.5", 540, 1170}, {"9:21", 540, 1260}, {"3:4", 720, 960}};
    for (const std::string theme : {"def", "Paper"}) {
        for (const ScreenSize& screen : screens) {
            engine::Screen::Of(*_world).SetSize(screen.Width, screen.Height);
            for (int towers = 1; towers <= 14; ++towers) {
                const std::string what = theme + " " + screen.Name + " " + std::to_string(towers) + " towers";
                // The tallest towers, the first one full.
                Towers level(static_cast<std::size_t>(towers), std::vector<int>(6, 0));
                level[0] = {1, 2, 3, 4, 5, 6};
                Build(level, theme);
                EXPECT_EQ(engine::Camera::Main()->Orthographic(), theme == "Paper") << what;
                EXPECT_GT(CheckFrame(what), 0.99f) << what << ": the board could be larger";
            }
        }
    }
}

// The interface may leave the board a band off the middle of the screen: high, low, in between.
TEST_F(CameraFitTest, TheBoardFillsTheBandTheInterfaceLeavesFree) {
    struct Band {
        float Top;
        float Bottom;
    };
    const Band bands[] = {{0.05f, 0.45f}, {0.4f, 0.95f}, {0.25f, 0.7f}};
    for (const std::string theme : {"def", "Paper"}) {
        for (const Band& band : bands) {
            _stage.Fit->FreeArea = [band](int width, int height) {
                const float h = static_cast<float>(height);
                return engine::RectF{0.0f, band.Top * h, static_cast<float>(width),
                                     (band.Bottom - band.Top) * h};
            };
            for (const int towers : {3, 5, 14}) {
                const std::string what = theme + " band " + std::to_string(band.Top) + ".." +
                                         std::to_string(band.Bottom) + " " + std::to_string(towers) +
                                         " towers";
                Towers level(static_cast<std::size_t>(towers), std::vector<int>(4, 0));
                level[0] = {1, 2, 3, 4};
                Build(level, theme);
                EXPECT_NEAR(_stage.Fit->FrameArea(540, 960).Y, band.Top * 960.0f, 0.01f) << what;
                EXPECT_GT(CheckFrame(what), 0.99f) << what << ": the board could be larger";
            }
        }
    }
}

// However little room the interface leaves, the board keeps the smallest band.
TEST_F(CameraFitTest, AFreeAreaTooThinIsWidenedAboutItsMiddle) {
    _stage.Fit->FreeArea = [](int width, int height) {
        return engine::RectF{0.0f, 0.5f * static_cast<float>(height), static_cast<float>(width), 10.0f};
    };
    const engine::RectF area = _stage.Fit->FrameArea(540, 960);
    EXPECT_NEAR(area.Height, _stage.Fit->MinimumFrameHeight * 960.0f, 0.01f);
    EXPECT_NEAR(area.Y + area.Height * 0.5f, 485.0f, 0.01f);
    Build({{1, 2, 0}, {2, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    CheckFrame("thin band");
}

TEST_F(CameraFitTest, ARotatedScreenIsFramedAgainOnTheNextFrame) {
    Build({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    CheckFrame("portrait");
    engine::Screen::Of(*_world).SetSize(960, 540);
    Step();
    EXPECT_GT(CheckFrame("landscape"), 0.99f);
}

// A band that changes during play, as when a banner comes, is glided to over a short while rather
// than jumped to; once there the board fills the new band as a fresh fit would.
TEST_F(CameraFitTest, ABandThatChangesDuringPlayIsGlidedTo) {
    const auto band = [this](float top, float bottom) {
        _stage.Fit->FreeArea = [top, bottom](int width, int height) {
            const float h = static_cast<float>(height);
            return engine::RectF{0.0f, top * h, static_cast<float>(width), (bottom - top) * h};
        };
    };
    const auto middle = [this] {
        const engine::Camera& camera = *engine::Camera::Main();
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();
        for (const glm::vec3& p : BoardCameraFit::BoardPoints(Board())) {
            const float y = camera.WorldToScreenPoint(p).y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        return (low + high) * 0.5f;
    };
    for (const std::string theme : {"def", "Paper"}) {
        band(0.2f, 0.8f);
        Build({{1, 2, 0}, {2, 1, 0}, {0, 0, 0}}, theme);
        CheckFrame(theme + " before");
        const float before = middle();

        band(0.2f, 0.7f);
        Step();
        const float partway = middle();
        EXPECT_LT(partway, before - 1.0f) << theme << ": the board starts to move at once";

        const int frames = static_cast<int>(_stage.Fit->AreaChangeSeconds * 60.0f) + 2;
        Step(frames);
        const float after = middle();
        EXPECT_LT(after, partway - 1.0f) << theme << ": it did not jump there in one frame";
        EXPECT_GT(CheckFrame(theme + " after"), 0.99f) << theme;
        Step(10);
        EXPECT_NEAR(middle(), after, 0.01f) << theme << ": the glide has ended";
    }
}

}  // namespace
}  // namespace zolvane::testing_board
