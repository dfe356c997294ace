#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/board/ThemeData.h"
#include "game/collection/SkinData.h"

namespace zolvane {

// Pixels on a side of a skin's thumbnail.
inline constexpr int SkinThumbnailSize = 160;

// A stick with three hoops in the theme's first kinds, on the theme's background; solid themes
// get shaded hoops, flat ones flat colour. Drawn by the game from the theme record itself, so a
// thumbnail can never disagree with the hoops the skin puts on the board.
engine::Image PaintSkinThumbnail(const ThemeData& theme, int size = SkinThumbnailSize);
std::shared_ptr<const engine::Sprite> MakeSkinThumbnail(const ThemeData& theme);

}  // namespace zolvane
