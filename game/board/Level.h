#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/board/ThemeData.h"
#include "game/core/LevelData.h"
#include "game/core/MoveHistory.h"

namespace zolvane {

class Tower;
class TowerItem;

// The board of the level on screen: lays out and builds the towers, carries out the player's moves
// (tap a tower then a target, or drag the top hoop across) with their animations and haptic ticks,
// and reports the win. The towers' stacks are the live puzzle state.
class Level : public engine::Behaviour {
public:
    // World units between neighbouring towers of a row, and between the two rows.
    static constexpr float TowerWidth = 1.2f;
    static constexpr float TowerRowDistance = 4.0f;
    // Depth at which a dragged hoop floats in front of the towers in the flat look.
    static constexpr float FlatDragDepth = -0.1f;
    // A drop's haptic tick comes this long before the drop ends.
    static constexpr float HapticLead = 0.15f;
    static constexpr float TapSelectRiseDuration = 0.3f;
    // The rewind's one glide of every hoop that changes place.
    static constexpr float RewindSeconds = 0.35f;

    // Smoothing time of the dragged hoop; the rest are durations in seconds.
    float ItemRiseSpeed = 0.03f;
    float TapFailFallingSpeed = 0.3f;
    float TapSuccessAlligningSpeed = 0.2f;
    float TapSuccessFallingSpeed = 0.3f;
    float DragEmptyFailAllignmentSpeed = 0.15f;
    float DragEmptyFailFallingSpeed = 0.3f;
    float DragSuccessAllignmentSpeed = 0.15f;
    float DragSuccessFallingSpeed = 0.3f;
    float DragOtherTowerFailAllignmentSpeed = 0.15f;
    float DragOtherTowerFailFallingSpeed = 0.3f;

    // Builds the board with the current theme.
    void Init(const LevelData& levelData);
    // Builds the board with the given theme (previews, tools).
    void Init(const LevelData& levelData, ThemeDataPtr theme);

    // In level order: index i is tower i of the level data.
    const std::vector<engine::Handle<Tower>>& Towers() const { return _towers; }
    // Local position of tower `index` of `towerAmount`: one row up to 4, two rows from 5.
    glm::vec3 CalculatePosition(int towerAmount, int index) const;

    // One tap of the tap flow; `tower` may be null only while a tower is selected.
    void TowerClicked(Tower* tower, bool fromSwipeControl = false);
    // Starts dragging the tower's top hoop; false for an empty tower.
    bool OnDragStart(Tower* tower, const glm::vec3& firstGroundHit);
    // Moves the dragged hoop one frame towards the finger's ground point; null with no drag.
    TowerItem* OnDrag(const glm::vec3& hitPoint);
    // Finishes the drag over `endedOn` (null: over no tower).
    void OnDragEnded(Tower* endedOn, bool canceled = false);
    // Reports the win to the game manager when every tower is empty or full of one type.
    void CheckIfLevelCompleted();
    // The board is solved (the test CheckIfLevelCompleted makes).
    bool IsSolved() const;

    // The moves carried out on this board, from the position it was built in (in the solver's
    // terms, as ReadBoardPosition gives it).
    const MoveHistory& History() const { return _history; }
    // A hoop is on its way somewhere, or a tower bounces.
    bool IsAnimating() const;
    // Undo is possible now: a move to take back, nothing moving, nothing lifted, no win.
    bool CanUndo() const;
    // Takes back the newest move: its hoop flies back along the move's path, reversed, onto the
    // source, and a tower that the move locked unlocks. False, changing nothing, unless CanUndo.
    bool UndoLastMove();
    // Takes back every move after the first `keep` at once, with one quick flight of each hoop
    // that ends elsewhere; false, changing nothing, when `keep` is not below the history's size or
    // a hoop is lifted.
    bool RewindTo(int keep);

    bool IsLevel3D() const { return _isLevel3D; }
    const LevelData& Data() const { return _data; }
    const ThemeDataPtr& Theme() const { return _theme; }
    Tower* SelectedTower() const { return _selectedTower.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    // A failed move back to the selected tower's own slot via its hover point (drag flow).
    void ReturnToSource(TowerItem& hoop, Tower& source, float alignDuration, float fallDuration,
                        const char* alignLog, const char* fallLog, bool checkRightAway);
    // The landing on a tower that accepted the hoop, then its bounce and the win check.
    void LandOn(TowerItem& hoop, Tower& target, float alignDuration, float fallDuration, const char* alignLog,
                const char* fallLog);
    // The drop's haptic tick and landing knock, just before the drop ends.
    void ScheduleDropHaptic(float fallDuration);
    // A tower turned the hoop away: it shakes, with a soft sound and a light haptic.
    void ShowRefusal(Tower& target);
    // The accepted move's bookkeeping, the same for a tap and a drag: the stacks, the lock and the
    // history.
    void CarryOver(TowerItem& hoop, Tower& source, Tower& target);
    // Stacks and locks of a move taken back; the hoop it carried, or null.
    TowerItem* TakeBackOnStacks(const PlayedMove& move);

    std::vector<engine::Handle<Tower>> _towers;
    engine::Handle<Tower> _selectedTower;
    LevelData _data;
    int _towerHeight = 0;
    glm::vec3 _firstHitDelta{0.0f};
    glm::vec3 _vel{0.0f};
    bool _isLevel3D = true;
    ThemeDataPtr _theme;
    MoveHistory _history;
};

}  // namespace zolvane
