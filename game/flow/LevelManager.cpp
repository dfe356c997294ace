/*
 * Turns the level file into a catalogue and keeps at most one board built from it. Init has to
 * succeed first, since CreateLevel takes its data from the catalogue. The player's number lives in
 * the preferences store and may grow past the end of the catalogue; LevelIndexFor folds it back to
 * an entry. CreateLevel also finds the input controller, so it must run before StartLevel, which
 * works on both the board and that controller.
 */
#include "game/flow/LevelManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/board/BoardContent.h"
#include "game/board/Level.h"
#include "game/board/PlayHelper.h"
#include "game/board/StuckWatcher.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItemMover.h"
#include "game/board/TutorialManager.h"
#include "game/core/LevelFile.h"
#include "game/flow/GameManager.h"

namespace zolvane {

namespace {

engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

// What the levels must fit: the themes the player can switch between, and the tutorial.
LevelLimits GameLevelLimits() {
    // With no manager or no theme manager the limits are worked out from an empty list of theme
    // sizes.
    GameManager* manager = GameManager::Instance();
    const ThemeManager* themes = manager ? manager->ThemeManager.Get() : nullptr;
    return LevelLimitsFor(themes ? themes->ThemeSizes() : std::vector<ThemeSize>{});
}

}  // namespace

bool LevelManager::Init() {
    const engine::Resources& resources = engine::World::Current().GetResources();
    // Serves only to name the file in messages; the text itself is loaded by its resource name.
    const std::string fileName = (resources.Root() / "Levels.json").string();
    engine::TextResource text = resources.LoadText(LevelsResource, LevelFile::MaxFileBytes);
    if (!text.Ok()) {
        // A failed load also drops an earlier catalogue, so no old levels stay playable behind the
        // error.
        _levels.clear();
        _loadError = text.Error;
        engine::Log().Error(_loadError);
        return false;
    }
    return InitFromText(text.Text, fileName, GameLevelLimits());
}

bool LevelManager::InitFromText(std::string_view text, std::string_view fileName, const LevelLimits& limits) {
    LevelFileResult result = LevelFile::Parse(text, fileName, limits);
    for (const std::string& line : result.FormatWarnings()) {
        engine::Log().Warning(line);
    }
    if (result.Fatal) {
        _levels.clear();
        _loadError.clear();
        for (const std::string& line : result.FormatErrors()) {
            // Joins the errors with line breaks between them and none in front of the first.
            _loadError += _loadError.empty() ? line : "\n" + line;
        }
        engine::Log().Error(_loadError);
        return false;
    }
    // A malformed level is left out; the player plays the others in file order.
    for (const std::string& line : result.FormatErrors()) {
        engine::Log().Warning(line + " (level skipped)");
    }
    _levels = std::move(result.Levels);
    _loadError.clear();
    return true;
}

int LevelManager::StoredLevelNo() {
    return Prefs().GetIntInRange(LevelKey, 0, 0, std::numeric_limits<int>::max());
}

int LevelManager::CurrentLevelNo() const {
    return StoredLevelNo();
}

void LevelManager::SetCurrentLevelNo(int levelNo) {
    Prefs().SetInt(LevelKey, levelNo);
}

int LevelManager::LevelIndexFor(int userLevel, int levelCount) {
    if (levelCount <= 0) {
        return -1;
    }
    // CurrentLevelNo never gives a number below 0; a caller's negative number plays the first level.
    if (userLevel < 0) {
        return 0;
    }
    // With 100 levels, numbers 0 to 99 play their own entry. Number 100 gives (100 + 40) % 100 =
    // 40, 159 gives 99 and 160 gives 0, after which the whole file repeats. In a file shorter than
    // the start index the sum simply wraps: with 30 levels, number 30 gives 70 % 30 = 10.
    if (userLevel < levelCount) {
        return userLevel;
    }
    // 64-bit so that a number near the int limit cannot overflow on the way.
    return static_cast<int>((static_cast<std::int64_t>(userLevel) + ReplayStartIndex) % levelCount);
}

// The pointer leads into _levels, so it is valid only until the next Init or InitFromText replaces
// or clears the catalogue.
const LevelData* LevelManager::GetLevelData(int userLevel) const {
    const int index = LevelIndexFor(userLevel, static_cast<int>(_levels.size()));
    return index < 0 ? nullptr : &_levels[static_cast<std::size_t>(index)];
}

void LevelManager::CreateLevel() {
    CreateLevel(LevelNo == -1 ? CurrentLevelNo() : LevelNo);
    TowerItemMover = engine::Object::FindObjectOfType<zolvane::TowerItemMover>();
    if (TowerItemMover) {
        TowerItemMover->Init();
    }
}

void LevelManager::CreateLevel(int levelNo) {
    if (_currentLevel) {
        // Destroying the game object takes the board's StuckWatcher and PlayHelper along. The
        // handle is reset as well, so that CurrentLevel gives null if no data is found below.
        engine::Object::Destroy(&_currentLevel->GetGameObject());
        _currentLevel.Reset();
    }
    const LevelData* levelData = GetLevelData(levelNo);
    if (!levelData) {
        engine::Log().Error("No level to build for level number " + std::to_string(levelNo) +
                            ": the level catalogue is empty");
        return;
    }
    engine::GameObject* board = engine::GameObject::Create("Level #" + std::to_string(levelNo));
    _currentLevel = board->AddComponent<Level>();
    // The level is filled in before the two helpers join its object; keep this order if they come
    // to read the board as they are added.
    _currentLevel->Init(*levelData);
    board->AddComponent<StuckWatcher>();
    board->AddComponent<PlayHelper>();
}

void LevelManager::StartLevel() {
    Level* level = CurrentLevel();
    // The test reads the stored number, not LevelNo, so a fixed level gets the tutorial too while
    // no win has been stored.
    if (CurrentLevelNo() == 0 && level) {
        engine::GameObject* instance = engine::Object::Instantiate("TutorialManager", &level->GetTransform());
        TutorialManager* tutorial = instance ? instance->GetComponent<TutorialManager>() : nullptr;
        if (TowerItemMover) {
            TowerItemMover->TutorialManager = tutorial;
            TowerItemMover->IsTutorialActive = true;
        }
        if (tutorial) {
            tutorial->Init();
        }
        const auto& towers = level->Towers();
        // The size test keeps a board with a single tower from being read past its end.
        if (towers.size() > 1 && towers[1]) {
            towers[1]->SetColliderEnabled(false);
        }
    }
    // Outside the tutorial branch, because this applies to every level.
    if (TowerItemMover) {
        TowerItemMover->ForceStart = true;
    }
}

void LevelManager::AnimateTowers() {
    Level* level = CurrentLevel();
    if (!level) {
        return;
    }
    for (const auto& tower : level->Towers()) {
        // A tower still animating, as the one just completed may be, is left to finish. Whether
        // the others are complete is decided inside the call.
        if (tower && !tower->IsAnimating) {
            tower->AnimateTowerIfCompleted(tower->Height);
        }
    }
}

}  // namespace zolvane
