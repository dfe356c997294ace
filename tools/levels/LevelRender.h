#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "game/core/LevelData.h"
#include "game/core/LevelFile.h"

namespace backends {
class HeadlessRenderer;
}

namespace engine {
class World;
}

namespace zolvane {

class LevelManager;
class ThemeManager;

// Draws levels as the game shows them: a world with the game's themes, level catalogue, camera, light
// and ground, the board built by the game's own code and drawn by the headless GPU renderer.
class LevelPainter {
public:
    // The themes come from `assets` (its Themes folder). Null, with `error` set, when they cannot be
    // read or no GPU context can be made.
    static std::unique_ptr<LevelPainter> Create(const std::string& assets, std::string& error);
    ~LevelPainter();
    LevelPainter(const LevelPainter&) = delete;
    LevelPainter& operator=(const LevelPainter&) = delete;

    std::vector<std::string> ThemeNames() const;
    // What every theme can show: levels beyond it are refused.
    const LevelLimits& Limits() const { return _limits; }
    // The board of `level` in `theme` on a screen of width x height, as it stands once built.
    // Empty, with `error` set, for an unknown theme or a board the game could not build.
    engine::Image Paint(const LevelData& level, const std::string& theme, int width, int height,
                        std::string& error);

private:
    LevelPainter() = default;
    std::unique_ptr<engine::World> _world;
    zolvane::LevelManager* _levels = nullptr;
    zolvane::ThemeManager* _themes = nullptr;
    std::unique_ptr<backends::HeadlessRenderer> _renderer;
    LevelLimits _limits;
};

// Where the tiles of a contact sheet lie: a grid of Columns, filled row by row, with Gap pixels
// between tiles and around the edge.
struct SheetLayout {
    int Count = 0;
    int Columns = 1;
    int TileWidth = 0;
    int TileHeight = 0;
    int Gap = 6;

    int Rows() const { return Columns > 0 ? (Count + Columns - 1) / Columns : 0; }
    int Width() const { return Columns * TileWidth + (Columns + 1) * Gap; }
    int Height() const { return Rows() * TileHeight + (Rows() + 1) * Gap; }
    // Top left of tile `index` (0 for the first level of the sheet).
    int TileX(int index) const { return Gap + (index % Columns) * (TileWidth + Gap); }
    int TileY(int index) const { return Gap + (index / Columns) * (TileHeight + Gap); }
};

struct RenderRequest {
    std::string File;
    std::string Assets;
    std::string Theme = "def";
    std::string Out;
    // One level by its "no"...
    std::optional<int> Level;
    // ...or a sheet of "FIRST-LAST", both by "no".
    std::string Sheet;
    // The picture's size, or each tile's on a sheet; unset picks the default of the mode.
    std::optional<int> Width;
    std::optional<int> Height;
    int Columns = 5;

    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;
    static constexpr int DefaultTileWidth = 180;
    static constexpr int DefaultTileHeight = 320;
    // A sheet of more levels than this is refused, so that a typo cannot ask for hours of drawing.
    static constexpr int MaxSheetLevels = 2000;
    static constexpr int MaxSide = 4096;
    // Nor a sheet longer than this on a side, which picture viewers and memory struggle with.
    static constexpr int MaxSheetSide = 32768;
};

namespace LevelRender {

// "FIRST-LAST" with 1 <= FIRST <= LAST; nothing when the text is not of that form.
std::optional<std::pair<int, int>> ParseRange(const std::string& text);
// Draws the level's number in a dark box at the top left of `tile`.
void Number(engine::Image& tile, int levelNo);
// The render command: writes the picture and returns 0, or explains on `err` and returns 1.
int Run(const RenderRequest& request, std::ostream& out, std::ostream& err);

}  // namespace LevelRender

}  // namespace zolvane
