#pragma once

#include "engine/render/Sprite.h"
#include "engine/scene/World.h"

namespace engine::ui {
class Canvas;
}

namespace zolvane {

class UIManager;

// Builds the game scene's interface: one canvas scaled from the 1080x1920 layout and adapted to
// the display, the six screens with their labels and buttons, and the information text; the
// manager comes back wired, with the rating prompt and the confetti as its templates. Only the
// start screen is active at first.
UIManager* BuildScreens(engine::World& world);

// The screens keep rows of controls at the top of the canvas (corner buttons, the level label) and
// at the bottom (the tap-to-start prompt with its hand, the skins button), in canvas units of the
// 1080x1920 layout measured from the canvas edges; the board is framed between them with a gap. On
// a screen wider than tall the label and the prompt move into the rows of the corner buttons, so
// that the board keeps a fair share of the little height there is.
namespace ScreenRows {
inline constexpr float Top = 356.0f;
inline constexpr float Bottom = 480.0f;
// On a wide screen the label sits between the corner buttons (whose lips reach 212 units down) and
// the prompt beside the skins button.
inline constexpr float WideTop = 212.0f;
inline constexpr float WideBottom = 306.0f;
inline constexpr float BoardGap = 28.0f;
inline bool IsWide(int width, int height) {
    return width > height;
}
}  // namespace ScreenRows

// The rows of a width x height pixel screen that the screens on `canvas` (the main canvas) leave
// to the board, in pixels from the top edge (y down), full width.
engine::RectF BoardRows(const engine::ui::Canvas& canvas, int width, int height);

}  // namespace zolvane
