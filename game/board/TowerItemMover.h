#pragma once

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/LayerMask.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/flow/GameTypes.h"

namespace engine {
struct Touch;
class Camera;
class GameObject;
class MeshRenderer;
class SpriteRenderer;
struct Material;
}  // namespace engine

namespace zolvane {

class Level;
class Tower;
class TowerItem;
class TutorialManager;

// Swipe: a press on a tower drags its top hoop and the release picks the target. Tap: the next tap
// on a tower completes the move. Hybrid is defined but never set; it handles no input.
enum class ControlType { Swipe = 0, Tap = 1, Hybrid = 2 };

// Turns the first touch into board moves while the game is playing, shows the translucent landing
// preview while dragging, lets go of a drag when the app is paused or loses focus, and ends the
// first-level tutorial at the first move to another tower. On the desktop the mouse is touch 0.
class TowerItemMover : public engine::Behaviour {
public:
    static constexpr float PreviewAlpha = 0.4f;
    static constexpr float PreviewFadeDuration = 0.2f;

    zolvane::ControlType ControlType = zolvane::ControlType::Swipe;
    engine::LayerMask TowerLayer = engine::LayerMask::FromLayer(GameConstants::TowerLayer);
    engine::LayerMask GroundLayer = engine::LayerMask::FromLayer(GameConstants::GroundLayer);
    bool IsTutorialActive = false;
    engine::Handle<zolvane::TutorialManager> TutorialManager;
    // The next frame with a touch is taken as a press even if the touch began earlier: the touch
    // that started the level on the start screen lifts the hoop of the tower it went down on.
    bool ForceStart = false;

    // Readies the controller for the board just built: camera, board, a new preview hoop, swipe
    // control.
    void Init();
    void Init(Level& level);

    // The first touch; the Started, Hold and Ended phases count only for a touch the interface did
    // not take, or the one a forced start took over from it.
    bool NoInputExists() const;
    glm::vec2 RawInputPosition() const;
    bool IsInputStarted() const;
    bool IsInputHold() const;
    bool IsInputEnded() const;

    // One frame of swipe control; forceUp lets go of the drag as if the finger had been lifted.
    void SwipeControl(bool forceUp = false);
    // One frame of tap control.
    void TapControl();

    Tower* GetClosestTowerInThreshold(const TowerItem* item) const;
    Tower* GetTowerBelowItem(const TowerItem* item) const;

    void DrawPreviewItemFor(const TowerItem* towerItem);
    void SetEnablePreviewItem(bool enable);
    void SetPreviewMaterialOfItem(const TowerItem& item);

    bool IsDragging() const { return _dragging; }
    engine::GameObject* PreviewItem() const { return _previewItem.Get(); }
    Tower* StartingTower() const { return _startingTower.Get(); }
    // The drop target found last, by how it was found.
    Tower* TowerBelowItem() const { return _target.Snapped ? nullptr : _target.Onto.Get(); }
    Tower* ClosestTowerInThreshold() const { return _target.Snapped ? _target.Onto.Get() : nullptr; }
    Level* CurrentLevel() const { return _level.Get(); }
    // The colour the preview is drawn with (its material or sprite tint), for the look and tests.
    engine::Color PreviewColor() const;

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

private:
    // Where a dragged hoop would go: the tower whose hover point it is within reach of (snapped),
    // else the tower under it; none over neither.
    struct DropTarget {
        engine::Handle<zolvane::Tower> Onto;
        bool Snapped = false;
    };
    DropTarget FindDropTarget(const TowerItem* item) const;

    // The stages of one frame of swipe control. `ground` is the ground under the finger, cast at
    // most once a frame.
    void Press(Level& level, glm::vec2 screenPoint, const std::optional<glm::vec3>& ground);
    void Drag(Level& level, const std::optional<glm::vec3>& ground);
    // The release: the hoop goes to the drop target, or, for a short press on its own tower, the
    // tower is selected and control switches to tapping.
    void Release(bool allowTapSwitch);
    // A press while the tutorial runs opens its drop target for the length of the press.
    void TutorialOnPress();
    // After a drop or a tap onto `target` (none for nothing): the tutorial's drop target closes
    // again, and a move onto a tower other than the pressed one ends the tutorial.
    void TutorialAfterMove(const Tower* target);
    std::optional<glm::vec3> GroundUnder(glm::vec2 screenPoint) const;
    // The material the preview fades; null without a preview.
    engine::Material* PreviewMaterial();
    engine::Behaviour* PreviewRenderer();
    Tower* TowerUnder(glm::vec2 screenPoint) const;
    Tower* TutorialTower() const;
    bool BoardsTouch(const engine::Touch* touch) const;

    engine::Handle<engine::Camera> _cam;
    engine::Handle<Level> _level;
    bool _dragging = false;
    engine::Handle<Tower> _startingTower;
    DropTarget _target;
    engine::Handle<engine::GameObject> _previewItem;
    // The preview's own material when it is a mesh (valid while its renderer lives); else its
    // sprite renderer's material is faded.
    engine::Material* _previewMaterial = nullptr;
    engine::Handle<engine::MeshRenderer> _previewMeshRenderer;
    engine::Handle<engine::SpriteRenderer> _previewSpriteRenderer;
    // A fade-out is on its way; the preview turns inactive when it ends.
    bool _previewFadingOut = false;
    bool _switchControl = false;
    float _startInput = 0.0f;
    // The finger of the touch a forced start took from the interface, until it lifts; -1 for none.
    int _adoptedFinger = -1;
};

}  // namespace zolvane
