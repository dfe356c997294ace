/*
 * Reads touch 0 each frame and turns it into board moves, in one of two modes. In swipe mode a
 * press starts a drag, hold frames refresh the drop target and the preview, and the release passes
 * that target to the board. A short press released on its own tower selects it and switches to tap
 * mode, where the next press on a tower finishes the move and brings swipe back. The stages share
 * the drag flag, the starting tower and the drop target, so Init must run for a board before input
 * has an effect.
 */
#include "game/board/TowerItemMover.h"

#include <glm/geometric.hpp>

#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TutorialManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"

namespace zolvane {

namespace {

// Later fingers are ignored, and each caller asks again instead of keeping the pointer from an
// earlier frame. Null means that no finger is down, so callers test it first.
const engine::Touch* FirstTouch() {
    const engine::Input& input = engine::Input::Current();
    return input.TouchCount() > 0 ? &input.GetTouch(0) : nullptr;
}

// The interface is asked about the finger this controller reads, which on a phone need not be
// finger 0 once an earlier finger has lifted.
bool OverUI(const engine::Touch& touch) {
    return engine::Input::Current().IsPointerOverUI(touch.FingerId);
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The board just built: the level catalogue's, else the newest board not on its way out.
Level* NewestBoard() {
    // Either the manager or its level catalogue may be absent or have no current level; each case
    // falls through to the search of the scene.
    if (GameManager* manager = GameManager::Instance()) {
        if (manager->LevelManager && manager->LevelManager->CurrentLevel()) {
            return manager->LevelManager->CurrentLevel();
        }
    }
    Level* newest = nullptr;
    for (Level* level : engine::Object::FindObjectsOfType<Level>(true)) {
        // A replaced board can still be found while its destruction is pending, and control must
        // not attach to it.
        if (!level->GetGameObject().IsDestroyPending()) {
            newest = level;
        }
    }
    return newest;
}

}  // namespace

void TowerItemMover::Init() {
    if (Level* level = NewestBoard()) {
        Init(*level);
        return;
    }
    engine::Log().Warning("TowerItemMover.Init: there is no board to control");
    // With no board held, Update returns before either control mode runs, so touches do nothing
    // until a later Init succeeds.
    _level.Reset();
    ControlType = zolvane::ControlType::Swipe;
}

// Can be called again for each new board: it drops the old preview and gesture before setting up
// the new ones. ForceStart is not reset here, so a request raised before this call still counts.
void TowerItemMover::Init(Level& level) {
    _cam = engine::Camera::Main();
    _level = &level;

    if (_previewItem) {
        engine::Object::Destroy(_previewItem.Get());
    }
    _previewItem.Reset();
    // This raw pointer belongs to the old preview's renderer, so it is cleared together with the
    // handles and not left pointing at a destroyed material.
    _previewMaterial = nullptr;
    _previewMeshRenderer.Reset();
    _previewSpriteRenderer.Reset();
    _previewFadingOut = false;
    // A theme without a preview object is allowed: the handles stay empty and the preview methods
    // then do nothing.
    const ThemeDataPtr& theme = level.Theme();
    if (theme && theme->PreviewObject) {
        engine::GameObject* preview = engine::Object::Instantiate(*theme->PreviewObject);
        if (preview) {
            // The preview starts inactive, which SetEnablePreviewItem reads as hidden, so the
            // first accepting tower makes it fade in from zero alpha.
            preview->SetActive(false);
            _previewItem = preview;
            if (auto* mesh = preview->GetComponentInChildren<engine::MeshRenderer>(true)) {
                _previewMeshRenderer = mesh;
                _previewMaterial = &mesh->InstanceMaterial();
            } else {
                _previewSpriteRenderer = preview->GetComponentInChildren<engine::SpriteRenderer>(true);
            }
        }
    }

    ControlType = zolvane::ControlType::Swipe;
    // Nothing of the previous board's gesture carries over.
    _dragging = false;
    _adoptedFinger = -1;
    _switchControl = false;
    _startingTower.Reset();
    _target = {};
}

bool TowerItemMover::NoInputExists() const {
    return FirstTouch() == nullptr;
}

// Returns (0, 0) without a touch, which is also a valid screen point. SwipeControl can read it
// that way during a forced release, but uses it only when pressing or holding, and both need a
// touch.
glm::vec2 TowerItemMover::RawInputPosition() const {
    const engine::Touch* touch = FirstTouch();
    return touch ? touch->Position : glm::vec2(0.0f);
}

bool TowerItemMover::IsInputStarted() const {
    const engine::Touch* touch = FirstTouch();
    // BoardsTouch comes first because it also rejects a null touch; the dereferences after it rely
    // on that.
    return BoardsTouch(touch) && touch->Phase == engine::TouchPhase::Began && !OverUI(*touch);
}

bool TowerItemMover::IsInputHold() const {
    const engine::Touch* touch = FirstTouch();
    return BoardsTouch(touch) &&
           (touch->Phase == engine::TouchPhase::Moved || touch->Phase == engine::TouchPhase::Stationary) &&
           !OverUI(*touch);
}

bool TowerItemMover::IsInputEnded() const {
    const engine::Touch* touch = FirstTouch();
    return BoardsTouch(touch) && touch->Phase == engine::TouchPhase::Ended && !OverUI(*touch);
}

void TowerItemMover::Update() {
    const engine::Touch* touch = FirstTouch();
    // The adoption ends as soon as touch 0 is gone or is another finger. This comes before the
    // state check, so it also happens while the game is not playing.
    if (!touch || touch->FingerId != _adoptedFinger) {
        _adoptedFinger = -1;
    }
    if (!touch || GameManager::GameState() != State::Playing || !_level) {
        return;
    }
    if (ControlType == zolvane::ControlType::Swipe) {
        SwipeControl(false);
    }
    // Tested afresh, not as an else: a release in SwipeControl may just have switched to Tap.
    // TapControl then runs in the same frame but ignores the touch, whose phase is Ended and not
    // Began.
    if (ControlType == zolvane::ControlType::Tap) {
        TapControl();
    }
    // Cleared only after the controls have run, because IsInputEnded needs the adoption to accept
    // the release of a touch that the interface had used.
    if (touch->Phase == engine::TouchPhase::Ended || touch->Phase == engine::TouchPhase::Canceled) {
        _adoptedFinger = -1;
    }
}

// A touch the interface took (a press on a screen that has gone since) is not the board's for as
// long as it stays down, unless a forced start took it over.
bool TowerItemMover::BoardsTouch(const engine::Touch* touch) const {
    return touch && (!touch->Used || touch->FingerId == _adoptedFinger);
}

// The ray meets only the tower layer. The collider may sit on a child object, so the tower is
// looked up through its parents; the result is null when nothing is hit.
Tower* TowerItemMover::TowerUnder(glm::vec2 screenPoint) const {
    const engine::Camera* camera = _cam.Get();
    if (!camera) {
        return nullptr;
    }
    const auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint),
                                              engine::Physics::Infinity, TowerLayer);
    if (!hit || !hit->HitCollider) {
        return nullptr;
    }
    return hit->HitCollider->GetGameObject().GetComponentInParent<Tower>();
}

Tower* TowerItemMover::TutorialTower() const {
    const Level* level = _level.Get();
    // The tutorial's target is the second tower, index 1, so a board with fewer than two towers
    // has none.
    if (!level || level->Towers().size() < 2) {
        return nullptr;
    }
    return level->Towers()[1].Get();
}

std::optional<glm::vec3> TowerItemMover::GroundUnder(glm::vec2 screenPoint) const {
    const engine::Camera* camera = _cam.Get();
    if (!camera) {
        return std::nullopt;
    }
    const auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint),
                                              engine::Physics::Infinity, GroundLayer);
    if (!hit) {
        return std::nullopt;
    }
    return hit->Point;
}

// Snapping wins over the ray: a hoop near one tower's top goes there even when another tower lies
// behind it on the screen. Onto may be null when neither search finds a tower.
TowerItemMover::DropTarget TowerItemMover::FindDropTarget(const TowerItem* item) const {
    if (Tower* snapped = GetClosestTowerInThreshold(item)) {
        return {snapped, true};
    }
    return {GetTowerBelowItem(item), false};
}

void TowerItemMover::SwipeControl(bool forceUp) {
    Level* level = _level.Get();
    if (!level) {
        return;
    }
    const glm::vec2 p = RawInputPosition();

    // Release: the finger lifted, or the app let go for it.
    if (forceUp || IsInputEnded()) {
        // Without an open drag a release has nothing to drop. This also makes a second forced
        // release harmless, as when pause and focus loss both arrive.
        if (!_dragging) {
            return;
        }
        Release(true);
        // A forced release only lets go; the touch of this frame starts nothing new.
        if (forceUp || ControlType == zolvane::ControlType::Tap) {
            return;
        }
    }

    // A forced start takes a touch that began earlier, even the one the start screen's button
    // took: that touch is the board's from here on.
    const engine::Touch* touch = FirstTouch();
    // A touch that is already ending cannot be forced into a press, since no release would follow
    // to close the drag.
    const bool forced = ForceStart && touch && touch->Phase != engine::TouchPhase::Ended &&
                        touch->Phase != engine::TouchPhase::Canceled;
    // The request is spent on the first touch seen here, whether or not it led to a press, so it
    // cannot turn a later touch into a forced one. With no touch it keeps waiting.
    if (touch) {
        ForceStart = false;
    }
    // Adoption must come before IsInputHold is asked: BoardsTouch would otherwise refuse a touch
    // the interface has used, and the drag would not follow the finger.
    if (forced) {
        _adoptedFinger = touch->FingerId;
    }
    // A forced touch in the Moved or Stationary phase can be pressing and holding at once. Press
    // and Drag then both run in this frame and share the single ground cast.
    const bool pressing = IsInputStarted() || forced;
    const bool holding = IsInputHold();
    const std::optional<glm::vec3> ground = pressing || holding ? GroundUnder(p) : std::nullopt;

    if (pressing) {
        Press(*level, p, ground);
    }
    if (holding && _dragging) {
        Drag(*level, ground);
    }
}

void TowerItemMover::Press(Level& level, glm::vec2 screenPoint, const std::optional<glm::vec3>& ground) {
    // A drag whose release fell on the interface stays open until this press; it ends first.
    if (_dragging) {
        Release(false);
    }
    // A new gesture: a target remembered from a short press that turned into a tap is stale.
    _target = {};
    Tower* tower = TowerUnder(screenPoint);
    if (!tower) {
        return;
    }
    // Release measures the length of the press from this time to tell a tap from a drag.
    _startInput = engine::Time::TimeSinceStart();
    _startingTower = tower;
    // The board decides whether a drag begins. If it refuses, the hold frames and the release of
    // this touch are skipped. A press with no ground under it passes the origin.
    _dragging = level.OnDragStart(tower, ground.value_or(glm::vec3(0.0f)));
    if (const TowerItem* top = tower->ItemStack.Peek()) {
        SetPreviewMaterialOfItem(*top);
    }
    TutorialOnPress();
}

void TowerItemMover::Drag(Level& level, const std::optional<glm::vec3>& ground) {
    // Off the ground there is no new position, so the hoop, the target and the preview stay as the
    // last frame left them.
    if (!ground) {
        return;
    }
    TowerItem* item = level.OnDrag(*ground);
    if (!item) {
        // With no hoop returned the drag closes here, so the later release finds nothing to drop.
        _dragging = false;
        return;
    }
    _target = FindDropTarget(item);
    DrawPreviewItemFor(item);
}

void TowerItemMover::Release(bool allowTapSwitch) {
    Level* level = _level.Get();
    // Cleared before the board is checked, so a drag does not stay open after its board is gone.
    _dragging = false;
    if (!level) {
        return;
    }
    // A press released before any drag frame (down and up in consecutive frames) has not searched
    // for a target yet; the hoop still sits where the press found it.
    if (!_target.Onto) {
        if (Tower* selected = level->SelectedTower()) {
            if (const TowerItem* hoop = selected->ItemStack.Peek()) {
                _target = FindDropTarget(hoop);
            }
        }
    }
    Tower* target = _target.Onto.Get();

    // Only a press shorter than the limit counts as a tap; one lasting exactly the limit is
    // dropped as a drag. Callers pass false to rule the switch out when a new press closes an old
    // drag.
    if (allowTapSwitch && target && target == _startingTower.Get() &&
        engine::Time::TimeSinceStart() - _startInput < GameConstants::ControlSwitchDuration) {
        _switchControl = true;
        level->TowerClicked(target, true);
        ControlType = zolvane::ControlType::Tap;
        // _startingTower is kept on purpose: the tap that follows compares its tower with it to
        // decide whether the tutorial is over.
        return;
    }

    // Must run before _startingTower is reset, as it compares the target with it. The target may
    // be null when the hoop is over no tower.
    TutorialAfterMove(target);
    level->OnDragEnded(target, false);
    _target = {};
    _startingTower.Reset();
    SetEnablePreviewItem(false);
}

// Acts on the press, not the lift. A press that misses every tower changes nothing, so the
// selection waits for the next one.
void TowerItemMover::TapControl() {
    Level* level = _level.Get();
    if (!level || !IsInputStarted()) {
        return;
    }
    Tower* tower = TowerUnder(RawInputPosition());
    if (!tower) {
        return;
    }
    // Only a Tap mode entered through a short press returns to Swipe after one tap; a Tap mode set
    // from outside stays. The rest of this touch drags nothing, because no drag was opened.
    if (_switchControl) {
        _switchControl = false;
        ControlType = zolvane::ControlType::Swipe;
    }
    level->TowerClicked(tower, false);
    TutorialAfterMove(tower);
}

void TowerItemMover::TutorialOnPress() {
    if (!TutorialManager) {
        IsTutorialActive = false;
    } else if (IsTutorialActive) {
        // While pressed, the tutorial's target tower can take the hoop; a locked tower stays shut.
        Tower* tutorialTower = TutorialTower();
        if (tutorialTower && !tutorialTower->IsLocked) {
            tutorialTower->SetColliderEnabled(true);
        }
    }
}

void TowerItemMover::TutorialAfterMove(const Tower* target) {
    // The collider is closed while the flag still says the tutorial runs; the code below may clear
    // that flag.
    if (IsTutorialActive) {
        if (Tower* tutorialTower = TutorialTower()) {
            tutorialTower->SetColliderEnabled(false);
        }
    }
    if (!TutorialManager) {
        IsTutorialActive = false;
    } else if (target && target != _startingTower.Get()) {
        IsTutorialActive = false;
        TutorialManager->Disable();
    }
}

Tower* TowerItemMover::GetClosestTowerInThreshold(const TowerItem* item) const {
    const Level* level = _level.Get();
    if (!item || !level) {
        return nullptr;
    }
    // The limit shrinks to each nearer distance found. If it began at 1.0, tops at 0.8, 0.5 and
    // 0.6 would give the second tower. The comparison is strict, so a tie keeps the earlier tower
    // and one exactly at the threshold is out of reach.
    float limit = GameConstants::MinTowerDistanceThreshold;
    Tower* best = nullptr;
    const glm::vec3 position = item->GetTransform().Position();
    for (const auto& handle : level->Towers()) {
        Tower* tower = handle.Get();
        if (!tower) {
            continue;
        }
        const float d = glm::distance(tower->TopPosition(), position);
        if (d < limit) {
            best = tower;
            limit = d;
        }
    }
    return best;
}

// Here "below" means behind the hoop as the camera sees it: the ray starts at the camera and runs
// through the hoop to the tower layer.
Tower* TowerItemMover::GetTowerBelowItem(const TowerItem* item) const {
    const engine::Camera* camera = _cam.Get();
    if (!item || !camera) {
        return nullptr;
    }
    const glm::vec3 origin = camera->GetTransform().Position();
    const auto hit = engine::Physics::Raycast(origin, item->GetTransform().Position() - origin,
                                              engine::Physics::Infinity, TowerLayer);
    if (!hit || !hit->HitCollider) {
        return nullptr;
    }
    return hit->HitCollider->GetGameObject().GetComponentInParent<Tower>();
}

void TowerItemMover::DrawPreviewItemFor(const TowerItem* towerItem) {
    Tower* candidate = _target.Onto.Get();
    // Returning a hoop to its own tower is no move, so no landing place is shown there.
    if (candidate && candidate == _startingTower.Get()) {
        candidate = nullptr;
    }
    if (!candidate || !towerItem) {
        SetEnablePreviewItem(false);
        return;
    }
    const bool ok = candidate->IsItemPlacebleOn(*towerItem);
    SetEnablePreviewItem(ok);
    if (ok && _previewItem) {
        _previewItem->GetTransform().SetPosition(candidate->NextEmptyPosition());
    }
}

engine::Material* TowerItemMover::PreviewMaterial() {
    // The renderer's handle is tested instead of the raw material pointer, because only the handle
    // can tell that the renderer has been destroyed.
    if (_previewMeshRenderer) {
        return _previewMaterial;
    }
    if (engine::SpriteRenderer* sprite = _previewSpriteRenderer.Get()) {
        return &sprite->InstanceMaterial();
    }
    return nullptr;
}

engine::Behaviour* TowerItemMover::PreviewRenderer() {
    if (_previewMeshRenderer) {
        return _previewMeshRenderer.Get();
    }
    return _previewSpriteRenderer.Get();
}

// Every drag frame asks again, so a request for the state the preview is already heading to must
// change nothing: restarting the fade-out each frame would keep a hidden preview active forever, and
// an accepting tower reached afterwards would get no preview at all.
void TowerItemMover::SetEnablePreviewItem(bool enable) {
    engine::GameObject* preview = _previewItem.Get();
    if (!preview) {
        return;
    }
    // An active preview that is fading out counts as heading to hidden. A repeated hide request
    // therefore returns early, while a show request goes on and turns the fade around.
    const bool heading = preview->ActiveSelf() && !_previewFadingOut;
    if (heading == enable) {
        return;
    }
    engine::Material* material = PreviewMaterial();
    engine::Behaviour* renderer = PreviewRenderer();
    // Without something to fade, the preview is switched on or off at once.
    if (!material || !renderer) {
        preview->SetActive(enable);
        return;
    }
    // The running fade is stopped first, so two tweens do not pull the same alpha in different
    // directions.
    engine::DOKill(*material);
    if (enable) {
        // Only an inactive preview starts from zero. One caught during its fade-out rises from its
        // present alpha, without a jump.
        if (!preview->ActiveSelf()) {
            material->BaseColor.A = 0.0f;
            preview->SetActive(true);
        }
        _previewFadingOut = false;
        engine::DOFade(*material, PreviewAlpha, PreviewFadeDuration).SetLink(engine::TweenLinkOf(*renderer));
    } else {
        _previewFadingOut = true;
        // The callback runs later, when the preview or this controller may be gone, so it holds
        // handles and checks each of them instead of using raw pointers.
        engine::Handle<engine::GameObject> handle(preview);
        engine::Handle<TowerItemMover> self(this);
        engine::DOFade(*material, 0.0f, PreviewFadeDuration)
            .SetLink(engine::TweenLinkOf(*renderer))
            .OnComplete([handle, self] {
                if (handle) {
                    handle->SetActive(false);
                }
                if (self) {
                    self->_previewFadingOut = false;
                }
            });
    }
}

// The colour is copied only when the hoop and the preview are of the same kind, mesh or sprite;
// otherwise the preview keeps its colour.
void TowerItemMover::SetPreviewMaterialOfItem(const TowerItem& item) {
    const engine::Color c = item.Color();
    const bool meshHoop = item.GetGameObject().GetComponentInChildren<engine::MeshRenderer>(true) != nullptr;
    if (meshHoop) {
        if (_previewMeshRenderer && _previewMaterial) {
            _previewMaterial->BaseColor = c.WithAlpha(PreviewAlpha);
        }
    } else if (engine::SpriteRenderer* sprite = _previewSpriteRenderer.Get()) {
        sprite->SetColor(c.WithAlpha(PreviewAlpha));
    }
}

engine::Color TowerItemMover::PreviewColor() const {
    if (_previewMeshRenderer && _previewMaterial) {
        return _previewMaterial->BaseColor;
    }
    if (const engine::SpriteRenderer* sprite = _previewSpriteRenderer.Get()) {
        return sprite->DrawTint();
    }
    return engine::Color::Clear();
}

void TowerItemMover::OnApplicationPause(bool paused) {
    engine::Log().Info(std::string("Application pause changed: ") + TrueFalse(paused));
    // The lift may not be reported while the app is away, so the drag is let go now. Only the
    // change to paused does this, not the return.
    if (paused && GameManager::GameState() == State::Playing) {
        SwipeControl(true);
    }
}

void TowerItemMover::OnApplicationFocus(bool focused) {
    engine::Log().Info(std::string("Application focus changed: ") + TrueFalse(focused));
    if (!focused && GameManager::GameState() == State::Playing) {
        SwipeControl(true);
    }
}

// The preview is an object of its own that Init instantiated, so it is destroyed here along with
// its controller.
void TowerItemMover::OnDestroy() {
    if (_previewItem) {
        engine::Object::Destroy(_previewItem.Get());
    }
}

}  // namespace zolvane
