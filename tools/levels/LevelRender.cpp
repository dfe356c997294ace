/*
 * Turns levels into PNG pictures by running the game's own board code in a private world and
 * capturing the frame. LevelPainter::Create sets up the world, managers and themes once, and Paint
 * then loads one level at a time into it, so consecutive pictures share that world and, at the
 * same size, the renderer. Run checks the request, creates the painter, reads the level file with
 * the painter's limits, and draws a single board or pastes numbered tiles onto a Canvas. Failures
 * travel as text in an error string, which must be empty for drawing to go on and for the file to
 * be written.
 */
#include "tools/levels/LevelRender.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/settings/ParseWhole.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"
#include "game/board/BoardCameraFit.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "tools/levels/Canvas.h"

namespace zolvane {

namespace {

// Long enough for the board to settle after it is built, as the player first sees it.
constexpr int SettleFrames = 30;

// Empties the capture after reading it, so each call returns only what was logged since the last
// one and an old error is not blamed on the next board.
std::vector<std::string> TakeErrors(engine::Logger& logger) {
    std::vector<std::string> errors;
    for (const auto& entry : logger.Captured()) {
        if (entry.Level == engine::LogLevel::Error) {
            errors.push_back(entry.Text);
        }
    }
    logger.ClearCaptured();
    return errors;
}

}  // namespace

// No renderer is made here. Paint makes it on the first draw, when the size is known, so a
// renderer that cannot be created shows up there.
std::unique_ptr<LevelPainter> LevelPainter::Create(const std::string& assets, std::string& error) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<LevelPainter> painter(new LevelPainter());
    painter->_world = std::make_unique<engine::World>();
    engine::World& world = *painter->_world;
    world.GetLogger().SetEcho(false);
    // TakeErrors depends on this capture. Without it, errors logged while themes load or a board
    // is built would go unnoticed.
    world.GetLogger().SetCapture(true);
    world.GetResources().SetRoot(assets);
    engine::Input::Of(world);

    auto* game = engine::GameObject::Create("GameManager")->AddComponent<zolvane::GameManager>();
    painter->_levels = engine::GameObject::Create("LevelManager")->AddComponent<zolvane::LevelManager>();
    engine::GameObject::Create("TowerItemMover")->AddComponent<zolvane::TowerItemMover>();
    painter->_themes = engine::GameObject::Create("ThemeManager")->AddComponent<zolvane::ThemeManager>();
    const bool installed = zolvane::InstallBoardContent(*painter->_themes);
    const std::vector<std::string> problems = TakeErrors(world.GetLogger());
    // A logged error counts as failure even when the install reports success, so a partly read set
    // of themes is refused.
    if (!installed || !problems.empty()) {
        error = "the themes under " + assets + "/Themes cannot be read";
        for (const auto& problem : problems) {
            error += "\n  " + problem;
        }
        return nullptr;
    }
    zolvane::CreateBoardStage();
    game->LevelManager = painter->_levels;
    game->ThemeManager = painter->_themes;
    painter->_themes->Init();
    zolvane::GameManager::SetGameState(zolvane::State::Playing);

    // Only two limits are copied, and the others keep the defaults of LevelLimits. Run reads the
    // level file with the same limits, so the file and the board are held to one measure.
    const LevelLimits limits = zolvane::LevelLimitsFor(painter->_themes->ThemeSizes());
    // Only what the board must hold: a won start or a hard tutorial still has a picture.
    painter->_limits.MaxHeight = limits.MaxHeight;
    painter->_limits.KindCount = limits.KindCount;
    return painter;
}

LevelPainter::~LevelPainter() {
    // The renderer's GPU objects go before the world whose meshes they mirror.
    _renderer.reset();
    _world.reset();
}

std::vector<std::string> LevelPainter::ThemeNames() const {
    return _themes->ThemeNames();
}

// Returns an empty image and sets error on failure, and adds no text of its own on success.
// Callers that reuse one string over several calls must therefore pass it in empty.
engine::Image LevelPainter::Paint(const LevelData& level, const std::string& theme, int width, int height,
                                  std::string& error) {
    const std::vector<std::string> names = ThemeNames();
    if (std::find(names.begin(), names.end(), theme) == names.end()) {
        error = "unknown theme '" + theme + "'; the themes are";
        for (const auto& name : names) {
            error += " " + name;
        }
        return {};
    }
    _world->MakeCurrent();
    // The size is set before the board is built and the frames run, so those steps already work
    // with the shape of the final picture.
    engine::Screen::Of(*_world).SetSize(width, height);
    // The board is built as the only level of a catalogue, the way the game builds any level.
    const nlohmann::json file = nlohmann::json::array({{{"no", level.LevelNo}, {"data", level.Towers}}});
    if (!_levels->InitFromText(file.dump(), "level", _limits)) {
        error = _levels->LoadError();
        return {};
    }
    _themes->SetTheme(theme);
    // The catalogue made above has a single entry, so 0 selects it whatever its "no" is.
    _levels->LevelNo = 0;
    _levels->CreateLevel();
    // Runs a fixed number of frames with a fixed step rather than waiting on a clock. Errors
    // logged during these frames are caught by the check below, along with those from building the
    // board.
    _world->RunFrames(SettleFrames, engine::World::DefaultStep);
    if (const std::vector<std::string> problems = TakeErrors(_world->GetLogger()); !problems.empty()) {
        error = "the board could not be built: " + problems.front();
        return {};
    }
    // The renderer is kept between calls and replaced only when the size changes, so the tiles of
    // a sheet share one. The old one is released before its successor is created, and if that
    // fails the pointer stays null and the next call tries again.
    if (!_renderer || _renderer->Width() != width || _renderer->Height() != height) {
        _renderer.reset();
        _renderer = backends::HeadlessRenderer::Create(width, height, "", error);
        if (!_renderer) {
            return {};
        }
    }
    _renderer->Draw(engine::FrameRenderer::Of(*_world).Build());
    return _renderer->Capture();
}

namespace LevelRender {

namespace {

// Gives back a pointer into file.Levels, valid only while the file result lives and its list is
// unchanged. When a number occurs twice, the first level with it is taken.
const LevelData* FindLevel(const LevelFileResult& file, int levelNo) {
    for (const auto& level : file.Levels) {
        if (level.LevelNo == levelNo) {
            return &level;
        }
    }
    return nullptr;
}

}  // namespace

// Splits at the first dash, so "41-60" gives 41 and 60 while "60-41" is refused. The test for a
// missing dash must come first, because npos + 1 wraps to 0 and the second part would then be the
// whole text.
std::optional<std::pair<int, int>> ParseRange(const std::string& text) {
    const auto dash = text.find('-');
    int first = 0;
    int last = 0;
    if (dash == std::string::npos || !engine::ParseWhole(std::string_view(text).substr(0, dash), first) ||
        !engine::ParseWhole(std::string_view(text).substr(dash + 1), last) || first < 1 || last < first) {
        return std::nullopt;
    }
    return std::make_pair(first, last);
}

// Canvas draws only on its own picture, so the tile is copied in, marked and copied back. The
// scale follows the width: 2 for a tile of 180 pixels, 6 for one of 540.
void Number(engine::Image& tile, int levelNo) {
    const int scale = std::max(2, tile.Width / 90);
    const std::string label = std::to_string(levelNo);
    Canvas canvas(tile.Width, tile.Height);
    canvas.Paste(0, 0, tile);
    const int pad = scale * 2;
    // Fill includes both corners, hence the - 1. At scale 2 the text is 14 high and the padding 4
    // on each side, so the box covers rows 0 to 21, 22 in all.
    canvas.Fill(0, 0, Canvas::TextWidth(label, scale) + 2 * pad - scale - 1,
                Canvas::TextHeight(scale) + 2 * pad - 1, {20, 24, 36, 255});
    canvas.Text(pad, pad, label, {255, 255, 255, 255}, scale);
    tile = canvas.Image();
}

int Run(const RenderRequest& request, std::ostream& out, std::ostream& err) {
    const bool sheet = !request.Sheet.empty();
    // The two flags are equal when both modes are asked for or neither is, and both cases are
    // refused.
    if (sheet == request.Level.has_value()) {
        err << "zolvane-levels render: give either --level N or --sheet FIRST-LAST\n";
        return 1;
    }
    std::optional<std::pair<int, int>> range;
    if (sheet) {
        range = ParseRange(request.Sheet);
        if (!range) {
            err << "zolvane-levels render: --sheet '" << request.Sheet
                << "' is not FIRST-LAST with 1 <= FIRST <= LAST\n";
            return 1;
        }
        // ParseRange guarantees 1 <= first <= last, so this count is at least 1 and cannot
        // overflow. "1-2000" passes and "1-2001" does not.
        if (range->second - range->first + 1 > RenderRequest::MaxSheetLevels) {
            err << "zolvane-levels render: --sheet " << request.Sheet << " holds more than "
                << RenderRequest::MaxSheetLevels << " levels\n";
            return 1;
        }
    }
    const int width =
        request.Width.value_or(sheet ? RenderRequest::DefaultTileWidth : RenderRequest::DefaultWidth);
    const int height =
        request.Height.value_or(sheet ? RenderRequest::DefaultTileHeight : RenderRequest::DefaultHeight);
    // Checked before the world is created, so a bad size fails at once. Together with the cap on
    // levels these bounds keep the layout sums small: 2000 rows of the tallest tiles come to about
    // 8.2 million pixels, well within an int.
    if (width < 16 || height < 16 || width > RenderRequest::MaxSide || height > RenderRequest::MaxSide ||
        request.Columns < 1 || request.Columns > 64) {
        err << "zolvane-levels render: the size " << width << "x" << height << " and " << request.Columns
            << " columns must lie within 16-" << RenderRequest::MaxSide << " pixels and 1-64 columns\n";
        return 1;
    }

    std::string error;
    std::unique_ptr<LevelPainter> painter = LevelPainter::Create(request.Assets, error);
    if (!painter) {
        err << "zolvane-levels render: " << error << '\n';
        return 1;
    }
    const LevelFileResult file = LevelFile::ReadPath(request.File, painter->Limits());
    // Format errors are printed but do not end the run. Only a requested level that is absent
    // does, so a fault elsewhere in the file need not prevent a picture.
    for (const auto& line : file.FormatErrors()) {
        err << line << '\n';
    }
    const int first = sheet ? range->first : *request.Level;
    const int last = sheet ? range->second : *request.Level;
    std::vector<const LevelData*> levels;
    // Looks up the whole range before drawing starts, so a gap in the numbering is reported
    // without waiting for the tiles before it. A single level is a range of one.
    for (int no = first; no <= last; ++no) {
        const LevelData* level = FindLevel(file, no);
        if (!level) {
            err << request.File << ": level " << no << ": no such level to draw"
                << (file.Fatal ? " (the file holds no usable level)" : "") << '\n';
            return 1;
        }
        levels.push_back(level);
    }

    engine::Image picture;
    if (!sheet) {
        picture = painter->Paint(*levels.front(), request.Theme, width, height, error);
    } else {
        SheetLayout layout;
        layout.Count = static_cast<int>(levels.size());
        // Keeps a short sheet from having empty columns: three levels at the default five columns
        // give a sheet three tiles wide, 3 * 180 + 4 * 6 = 564 pixels.
        layout.Columns = std::min(request.Columns, layout.Count);
        layout.TileWidth = width;
        layout.TileHeight = height;
        // At the default tile size 100 rows come to 32606 pixels and fit, while 101 rows come to
        // 32932 and are refused.
        if (layout.Width() > RenderRequest::MaxSheetSide || layout.Height() > RenderRequest::MaxSheetSide) {
            err << "zolvane-levels render: the sheet would be " << layout.Width() << "x" << layout.Height()
                << " pixels, more than " << RenderRequest::MaxSheetSide
                << " on a side: draw fewer levels, smaller tiles or more columns\n";
            return 1;
        }
        Canvas canvas(layout.Width(), layout.Height(), {48, 52, 64, 255});
        // Stops at the first tile that fails. The partly filled canvas is still copied to picture,
        // but the check on error below returns before it is written.
        for (int i = 0; i < layout.Count && error.empty(); ++i) {
            engine::Image tile =
                painter->Paint(*levels[static_cast<size_t>(i)], request.Theme, width, height, error);
            if (!tile.Empty()) {
                Number(tile, levels[static_cast<size_t>(i)]->LevelNo);
                canvas.Paste(layout.TileX(i), layout.TileY(i), tile);
            }
        }
        picture = canvas.Image();
    }
    if (!error.empty()) {
        err << "zolvane-levels render: " << error << '\n';
        return 1;
    }
    if (!backends::WritePngFile(request.Out, picture, error)) {
        err << "zolvane-levels render: " << error << '\n';
        return 1;
    }
    out << request.Out << ": " << picture.Width << "x" << picture.Height << ", "
        << (sheet ? "levels " + request.Sheet : "level " + std::to_string(first)) << " in " << request.Theme
        << '\n';
    return 0;
}

}  // namespace LevelRender

}  // namespace zolvane
