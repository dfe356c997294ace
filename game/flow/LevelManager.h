#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/LevelData.h"
#include "game/core/LevelFile.h"

namespace zolvane {

class Level;
class TowerItemMover;

// The level catalogue: every level of the level file, the player's progress, and the one board on
// screen.
class LevelManager : public engine::Behaviour {
public:
    static constexpr const char* LevelKey = "LevelKey";
    // The text resource of the level file.
    static constexpr const char* LevelsResource = "Levels";
    // Past the last level the player goes on from this index, then round the whole file.
    static constexpr int ReplayStartIndex = 40;

    // A fixed level to build whatever the player's progress; -1 uses the stored level number.
    int LevelNo = -1;
    // The input controller of the scene, found each time a level is built.
    engine::Handle<zolvane::TowerItemMover> TowerItemMover;

    // Reads the level file. A malformed level is logged and left out; false, with LoadError() set,
    // when nothing playable remains (no file, not JSON, not an array, no valid level).
    bool Init();
    // Reads levels from a text instead of the resource; `fileName` names it in the messages. A level
    // that breaks `limits` is left out too (Init holds levels to the themes and the tutorial).
    bool InitFromText(std::string_view text, std::string_view fileName, const LevelLimits& limits = {});
    // The reason Init failed, naming the file and the problem; empty after a good Init.
    const std::string& LoadError() const { return _loadError; }

    // The player's level number, 0-based: the levels won so far.
    int CurrentLevelNo() const;
    // The stored level number, readable before the catalogue exists (the boot steps ask for it).
    static int StoredLevelNo();
    void SetCurrentLevelNo(int levelNo);

    // Which catalogue index a player level number plays.
    static int LevelIndexFor(int userLevel, int levelCount);
    // The catalogue's own level for a player level number; null while the catalogue is empty.
    const LevelData* GetLevelData(int userLevel) const;

    // Builds the board of the current level (or of LevelNo) and readies the input controller.
    void CreateLevel();
    // Builds the board of a player level number, replacing the board on screen.
    void CreateLevel(int levelNo);
    // Arms the tutorial on the very first level and lets input take the touch in progress.
    void StartLevel();
    // Every completed tower of the board bounces again.
    void AnimateTowers();

    zolvane::Level* CurrentLevel() const { return _currentLevel.Get(); }
    const std::vector<LevelData>& Levels() const { return _levels; }

private:
    std::vector<LevelData> _levels;
    engine::Handle<zolvane::Level> _currentLevel;
    std::string _loadError;
};

}  // namespace zolvane
