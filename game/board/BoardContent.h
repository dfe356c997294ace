#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/ThemeData.h"
#include "game/core/LevelFile.h"

namespace engine {
class World;
}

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

BoardContentResult LoadThemes(engine::World& world, std::string_view folder = ThemesFolder);
// One theme record; null (and the problems in `errors`) when it cannot be used. `file` names it.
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
LevelLimits LevelLimitsFor(const std::vector<ThemeDataPtr>& themes);
// The same for the theme records under the assets folder `assets` (Themes/*.json); problems with
// the records are added to `errors`, and a record with a problem does not count.
LevelLimits ReadLevelLimits(const std::filesystem::path& assets, std::vector<std::string>& errors);

// Everything the game scene needs from this content, in one call: loads the themes into the
// manager (DefaultTheme is "def", else the first theme), its scene-settings templates and the
// tutorial template. Problems are written to the log as errors; false when no theme could be read.
bool InstallBoardContent(ThemeManager& manager);

}  // namespace zolvane
