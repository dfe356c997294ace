#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/ThemeData.h"
#include "game/core/LevelFile.h"

namespace engine {
class Resources;
class World;
}  // namespace engine

namespace zolvane {

class ThemeManager;

// The board's content records, read through the engine's resources:
//   Themes/<name>.json   one theme each (both looks), read in name order;
//   TutorialManager.json the first-level hint.
// Each theme registers its templates in the World ("Theme/<name>/Tower", ".../Hoop <k>",
// ".../Preview"); the tutorial registers "TutorialManager". A record with a problem is left out,
// and the problem is returned as "<file>: <place>: <problem>".
struct BoardContentResult {
    std::vector<ThemeDataPtr> Themes;
    std::vector<std::string> Errors;
    bool Ok() const { return Errors.empty(); }
};

inline constexpr std::string_view ThemesFolder = "Themes";
inline constexpr std::string_view TutorialResource = "TutorialManager";
inline constexpr std::string_view SceneSettings3DTemplate = "SceneSettings3D";
inline constexpr std::string_view SceneSettings2DTemplate = "SceneSettings2D";

// A theme record that passed every check the full read makes, with the figures a level is held
// to. Building its meshes, pictures and templates (most of the cost of a theme) waits for
// BuildTheme, so a start builds only the theme it shows.
struct ThemeRecord {
    std::string Name;
    std::string File;
    ThemeSize Size;
    std::string Text;
};

struct ThemeRecordsResult {
    std::vector<ThemeRecord> Records;
    std::vector<std::string> Errors;
};

// One theme record, checked; nullopt (and the problems in `errors`) when it cannot be used.
std::optional<ThemeRecord> CheckThemeRecord(std::string text, std::string_view file,
                                            std::vector<std::string>& errors);
// The theme of a checked record, its templates registered in `world`.
ThemeDataPtr BuildTheme(engine::World& world, const ThemeRecord& record, std::vector<std::string>& errors);
// Every record of the folder checked, in name order; a record with a problem, or with the name of
// an earlier one, is left out.
ThemeRecordsResult ReadThemeRecords(const engine::Resources& resources,
                                    std::string_view folder = ThemesFolder);
// ReadThemeRecords with every theme built.
BoardContentResult LoadThemes(engine::World& world, std::string_view folder = ThemesFolder);
// One theme record, checked and built; null (and the problems in `errors`) when it cannot be used.
// `file` names it.
ThemeDataPtr ParseTheme(engine::World& world, std::string_view text, std::string_view file,
                        std::vector<std::string>& errors);
// Registers the template "TutorialManager" from its record; false (with the problems) when the
// record cannot be used.
bool RegisterTutorialTemplate(engine::World& world, std::vector<std::string>& errors,
                              std::string_view resource = TutorialResource);
bool ParseTutorialTemplate(engine::World& world, std::string_view text, std::string_view file,
                           std::vector<std::string>& errors);
// The two scene-settings templates: a camera on child 0 and a background sprite on child 3.
void RegisterSceneSettingsTemplates(engine::World& world);

// What a level must fit to be played in every one of `themes`: their shortest tower and fewest
// kinds, a legal first move and a tutorial that can be played on the first level.
LevelLimits LevelLimitsFor(const std::vector<ThemeSize>& themes);
LevelLimits LevelLimitsFor(const std::vector<ThemeDataPtr>& themes);
// The same for the theme records under the assets folder `assets` (Themes/*.json), checked but not
// built; problems with the records are added to `errors`, and a record with a problem does not count.
LevelLimits ReadLevelLimits(const std::filesystem::path& assets, std::vector<std::string>& errors);

// Everything the game scene needs from this content, in one call: checks every theme record and
// hands the sound ones to the manager (each built on first use; the default is "def", else the
// first theme), its scene-settings templates and the tutorial template. Problems are written to
// the log as errors; false when no theme could be read.
bool InstallBoardContent(ThemeManager& manager);

}  // namespace zolvane
