#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Sprite.h"
#include "game/board/TowerItemData.h"

namespace engine {
class Template;
}

namespace zolvane {

// A theme: the complete look of the board. Every hoop skin is a theme of the same name. Content,
// read-only once loaded; templates belong to the World's registry.
struct ThemeData {
    // Lower-case by design: the theme records and the skins know a theme by this name.
    std::string name;
    // Solid look (perspective, towers in depth rows) or flat look (orthographic, rows stacked).
    bool Is3D = true;
    bool IsTowerPiecesColorDistinct = false;
    // Base sprite for flat-look towers of odd height, when the flag above is set.
    std::shared_ptr<const engine::Sprite> DistinctColorBaseSprite;
    const engine::Template* Tower = nullptr;
    // Slots of the tower template: the tallest tower this theme can show.
    int SlotCount = 0;
    // Level kind k is entry k - 1.
    std::vector<TowerItemData> TowerItemDatas;
    engine::Color BackgroundColor = engine::Color::White();
    std::shared_ptr<const engine::Sprite> BackgroundSprite;
    // The translucent landing preview of a dragged hoop.
    const engine::Template* PreviewObject = nullptr;
    // Extra height of every tower's hover point.
    float TopPositionOffset = 0.0f;
    // The floor the board stands on in the solid look.
    engine::Color GroundColor = engine::Color::White();
};

using ThemeDataPtr = std::shared_ptr<const ThemeData>;

// What a level must fit in a theme, known from its record before the theme is built.
struct ThemeSize {
    int KindCount = 0;
    int SlotCount = 0;
};

inline ThemeSize SizeOf(const ThemeData& theme) {
    return {.KindCount = static_cast<int>(theme.TowerItemDatas.size()), .SlotCount = theme.SlotCount};
}

}  // namespace zolvane
