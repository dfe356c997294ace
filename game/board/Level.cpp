/*
 * Lays out a level's towers from its data and theme, then turns taps, drags, undo and rewind into
 * changes of the towers' stacks followed by animations. An accepted move updates the stacks, the
 * lock and the history at once in CarryOver; the tweens started afterwards merely bring the hoop
 * to where the stacks already put it. Taps and drags share one remembered tower, whose top hoop
 * stays on its stack while lifted. The animation callbacks hold handles and test them, because the
 * board or a hoop can be gone when they run. After a landing the stacks are tested for the win,
 * which goes to the game manager.
 */
#include "game/board/Level.h"

#include <string>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "game/audio/GameSounds.h"
#include "game/board/SmoothDamp.h"
#include "game/board/StuckWatcher.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/flow/GameManager.h"
#include "game/framework/KestroCoroutine.h"
#include "game/framework/native/TapticManager.h"

namespace zolvane {

namespace {

void LogLine(const char* text) {
    engine::Log().Info(text);
}

// Another board of this world that is not on its way out, or null.
Level* LiveOtherBoard(const Level& self) {
    for (Level* level : engine::Object::FindObjectsOfType<Level>(true)) {
        // A board already marked for destruction does not count, so two boards leaving together do
        // not take each other for a successor.
        if (level != &self && !level->GetGameObject().IsDestroyPending() && !level->IsDestroyPending()) {
            return level;
        }
    }
    return nullptr;
}

}  // namespace

// Replacing a board stops every animation of the game, the old board's and any other in flight,
// the moment the new board is made. Doing it only when the old board is finally removed, at the end
// of the frame, would also stop what was started for the new board in the meantime: its tutorial
// hand, the fade of the screen shown with it.
void Level::Awake() {
    bool replacing = false;
    for (Level* level : engine::Object::FindObjectsOfType<Level>(true)) {
        // Unlike LiveOtherBoard, this also counts a board marked for destruction, since its tweens
        // may still be in flight.
        replacing = replacing || level != this;
    }
    if (replacing) {
        engine::Tweens().KillAll(false);
    }
}

void Level::OnDestroy() {
    // A board removed without a successor stops everything now.
    if (!LiveOtherBoard(*this)) {
        engine::Tweens().KillAll(false);
    }
}

void Level::Init(const LevelData& levelData) {
    Init(levelData, ThemeManager::CurrentTheme());
}

// Works on its own copy of the level data. Without a usable theme it returns with no towers;
// otherwise each tower is instantiated under the board, placed, and given its items from bottom
// data to pointers into the theme's list.
void Level::Init(const LevelData& levelData, ThemeDataPtr theme) {
    _theme = std::move(theme);
    _data = levelData.Copy();
    _towers.clear();
    _selectedTower.Reset();
    if (!_theme || !_theme->Tower) {
        engine::Log().Error("Level " + std::to_string(levelData.LevelNo) +
                            ": no theme with a tower template is selected; the board stays empty");
        return;
    }
    _isLevel3D = _theme->Is3D;
    const int n = static_cast<int>(_data.Towers.size());
    // Sized up front so that index i stays tower i of the level even when a template fails to
    // build; that entry is then an empty handle, which the loops over _towers skip.
    _towers.resize(static_cast<std::size_t>(n));
    // The first tower sets the height for the whole board. With 4 slots there, a tower listing 3
    // gets an empty fourth slot, and entries past the fourth are ignored.
    _towerHeight = n > 0 ? static_cast<int>(_data.Towers.front().size()) : 0;
    const int kinds = static_cast<int>(_theme->TowerItemDatas.size());

    for (int i = 0; i < n; ++i) {
        engine::GameObject* instance = engine::Object::Instantiate(*_theme->Tower, &GetTransform(), false);
        Tower* tower = instance ? instance->GetComponent<Tower>() : nullptr;
        if (!tower) {
            engine::Log().Error("Theme '" + _theme->name + "': its tower template has no Tower component");
            continue;
        }
        instance->SetName("Tower #" + std::to_string(i));
        instance->GetTransform().SetLocalPosition(CalculatePosition(n, i));
        tower->TopPositionOffset = _theme->TopPositionOffset;

        const std::vector<std::int32_t>& slots = _data.Towers[static_cast<std::size_t>(i)];
        std::vector<const TowerItemData*> items(static_cast<std::size_t>(_towerHeight), nullptr);
        for (int j = 0; j < _towerHeight && j < static_cast<int>(slots.size()); ++j) {
            // 0 is an empty slot and kinds count from 1, hence the v - 1 below: with 5 kinds,
            // value 5 takes the theme's entry 4, while 6 is reported and its slot left empty.
            const int v = slots[static_cast<std::size_t>(j)];
            if (v == 0) {
                continue;
            }
            if (v < 0 || v > kinds) {
                engine::Log().Error("Level " + std::to_string(levelData.LevelNo) + ", tower " +
                                    std::to_string(i) + ", slot " + std::to_string(j) + ": kind " +
                                    std::to_string(v) + " is not one of the " + std::to_string(kinds) +
                                    " kinds of theme '" + _theme->name + "'; the slot is left empty");
                continue;
            }
            items[static_cast<std::size_t>(j)] = &_theme->TowerItemDatas[static_cast<std::size_t>(v - 1)];
        }
        tower->Init(items, _towerHeight, _isLevel3D,
                    _theme->IsTowerPiecesColorDistinct ? _theme->DistinctColorBaseSprite : nullptr);
        _towers[static_cast<std::size_t>(i)] = tower;
    }
    // Read back from the finished towers rather than from the level data, so slots rejected above
    // count as empty in the history too. It therefore has to follow the loop.
    _history = MoveHistory(ReadBoardPosition(*this));
}

// Centres each row on x = 0. Four towers stand at -1.8, -0.6, 0.6 and 1.8. Five split into rows of
// three and two: the first at x = -1.2, 0, 1.2 with d = 2, the second at x = -0.6, 0.6 with d =
// -2. With an odd amount the first row takes the extra tower.
glm::vec3 Level::CalculatePosition(int towerAmount, int index) const {
    float x = 0.0f;
    float d = 0.0f;
    if (towerAmount <= 4) {
        x = TowerWidth * static_cast<float>(index) - TowerWidth * 0.5f * static_cast<float>(towerAmount - 1);
    } else {
        const int c = (towerAmount + 1) / 2;
        const int row = index / c;
        const int column = index - row * c;
        const int count = row == 0 ? c : towerAmount - c;
        x = TowerWidth * static_cast<float>(column) - TowerWidth * 0.5f * static_cast<float>(count - 1);
        d = TowerRowDistance * 0.5f - TowerRowDistance * static_cast<float>(row);
    }
    // The offset between the rows is depth in the 3D look and height in the flat one.
    return _isLevel3D ? glm::vec3(x, 0.0f, d) : glm::vec3(x, d, 0.0f);
}

// The tick is where the falling hoop first meets the stack, so the knock of the landing goes with it.
void Level::ScheduleDropHaptic(float fallDuration) {
    // A 0.3 s fall gives a delay of 0.15 s, the rewind's 0.35 s glide one of 0.2 s. A duration has
    // to exceed HapticLead for the delay to be positive.
    Kestro::KestroCoroutine::RunDelayed(this, fallDuration - HapticLead, [] {
        KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Medium);
        GameSounds::Play(Sound::Land);
    });
}

// Feedback alone: the stacks are untouched, and the caller still has to send the hoop back.
void Level::ShowRefusal(Tower& target) {
    target.ShakeRefused();
    GameSounds::Play(Sound::Refused);
    KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Light);
}

// With nothing selected, a tap on a tower that has hoops selects it and lifts the top one. The
// next tap settles that hoop: it moves if the other tower accepts it, and otherwise falls back, as
// it also does for a tap on its own tower or on none.
void Level::TowerClicked(Tower* tower, bool fromSwipeControl) {
    if (fromSwipeControl) {
        // OnDragStart has already selected the pressed tower. Without this reset the short press
        // would count as the second tap on it and drop the hoop instead of lifting it.
        _selectedTower.Reset();
    }
    if (Tower* selected = _selectedTower.Get()) {
        // Cleared before the outcome is known, so every path below leaves nothing selected.
        _selectedTower.Reset();
        TowerItem* h = selected->ItemStack.Peek();
        if (!h) {
            return;
        }
        engine::Transform& hoop = h->GetTransform();
        // A new move of this hoop replaces whatever it was still doing (its lift, say).
        engine::DOKill(hoop);
        if (tower && tower != selected && tower->IsItemPlacebleOn(*h)) {
            // CarryOver has to come first: LandOn reads the count and the landing slot from a
            // stack that already holds the hoop.
            CarryOver(*h, *selected, *tower);
            LandOn(*h, *tower, TapSuccessAlligningSpeed, TapSuccessFallingSpeed, "tap succ allignment",
                   "tap succ falling");
        } else {
            if (tower && tower != selected) {
                ShowRefusal(*tower);
            }
            // The hoop was peeked, not popped, so the stack still counts it when asked for the
            // slot, just as after the push of an accepted move.
            const glm::vec3 slot = selected->EmptyPosition();
            if (!_isLevel3D) {
                glm::vec3 p = hoop.Position();
                // The flat look takes the slot's depth in one step, which leaves the drop itself
                // to move in x and y alone.
                p.z = slot.z;
                hoop.SetPosition(p);
            }
            LogLine("tap fail falling");
            ScheduleDropHaptic(TapFailFallingSpeed);
            engine::DOMove(hoop, slot, TapFailFallingSpeed).SetEase(engine::Ease::OutBounce);
        }
        return;
    }
    if (tower && tower->ItemStack.Count() > 0) {
        _selectedTower = tower;
        engine::Transform& hoop = tower->ItemStack.Peek()->GetTransform();
        engine::DOKill(hoop);
        // Just the height is animated; x and z stay as they are, straight above the tower's stack.
        engine::DOMoveY(hoop, tower->TopPosition().y, TapSelectRiseDuration).SetEase(engine::Ease::OutBack);
        // A short press that turned into this selection sounded its pick-up when it went down.
        if (!fromSwipeControl) {
            GameSounds::Play(Sound::PickUp);
        }
    }
}

// Flies the hoop in two legs, level to the hover point over the target and then down onto its
// slot, each leg started by the completion of the one before. The hoop must already be on the
// target's stack.
void Level::LandOn(TowerItem& h, Tower& target, float alignDuration, float fallDuration, const char* alignLog,
                   const char* fallLog) {
    // Count and landing slot are fixed now, because another hoop may join this tower before this
    // one lands. The later bounce test then gets the count as this move left it.
    const int count = target.ItemStack.Count();
    const glm::vec3 landing = target.EmptyPosition();
    const glm::vec3 towerPosition = target.GetTransform().Position();
    LogLine(alignLog);
    engine::Transform& hoop = h.GetTransform();
    engine::Handle<Level> self(this);
    engine::Handle<Tower> onto(&target);
    engine::Handle<TowerItem> item(&h);
    engine::DOMove(hoop, {towerPosition.x, target.TopPosition().y, towerPosition.z}, alignDuration)
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, onto, item, landing, count, fallDuration, fallLog] {
            if (!self || !item) {
                return;
            }
            engine::Transform& t = item->GetTransform();
            glm::vec3 p = t.Position();
            // Takes the slot's depth before the fall, so the bounce runs in x and y without
            // drifting in depth.
            p.z = landing.z;
            t.SetPosition(p);
            LogLine(fallLog);
            self->ScheduleDropHaptic(fallDuration);
            engine::DOMove(t, landing, fallDuration)
                .SetEase(engine::Ease::OutBounce)
                .OnComplete([self, onto, count] {
                    // The tower may be gone while the board remains, so the two are tested apart:
                    // the win check runs with or without the tower's bounce.
                    if (onto && onto->AnimateTowerIfCompleted(count)) {
                        GameSounds::Play(Sound::Locked);
                    }
                    if (self) {
                        self->CheckIfLevelCompleted();
                    }
                });
        });
}

// The hoop never left the source's stack, so this is animation alone: across to the hover point,
// then down onto the slot it came from.
void Level::ReturnToSource(TowerItem& h, Tower& source, float alignDuration, float fallDuration,
                           const char* alignLog, const char* fallLog, bool checkRightAway) {
    const glm::vec3 back = source.EmptyPosition();
    LogLine(alignLog);
    glm::vec3 hover = source.TopPosition();
    if (!_isLevel3D) {
        // Crossing at the drag depth keeps the hoop in front of the towers; the first completion
        // puts it back to the slot's depth before the fall.
        hover.z = FlatDragDepth;
    }
    engine::Handle<Level> self(this);
    engine::Handle<TowerItem> item(&h);
    const bool flat = !_isLevel3D;
    engine::DOMove(h.GetTransform(), hover, alignDuration)
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, item, back, fallDuration, fallLog, checkRightAway, flat] {
            if (!self || !item) {
                return;
            }
            engine::Transform& t = item->GetTransform();
            if (flat) {
                glm::vec3 p = t.Position();
                p.z = back.z;
                t.SetPosition(p);
            }
            LogLine(fallLog);
            self->ScheduleDropHaptic(fallDuration);
            engine::Tween drop = engine::DOMove(t, back, fallDuration).SetEase(engine::Ease::OutBounce);
            // The flag decides just when the win check runs: as the fall begins, for a release
            // over a tower, or once it has ended, for a release over none.
            if (checkRightAway) {
                self->CheckIfLevelCompleted();
            } else {
                drop.OnComplete([self] {
                    if (self) {
                        self->CheckIfLevelCompleted();
                    }
                });
            }
        });
}

bool Level::OnDragStart(Tower* tower, const glm::vec3& firstGroundHit) {
    if (!tower || tower->ItemStack.Count() == 0) {
        return false;
    }
    _selectedTower = tower;
    // The gap between finger and hover point, kept for the whole drag so the hoop does not jump to
    // the finger. With the hover point at y = 3 and a first hit at y = 1 the gap is -2, so a later
    // hit at y = 1.5 aims the hoop at 3.5.
    _firstHitDelta = firstGroundHit - tower->TopPosition();
    // The hoop follows the finger from now on; whatever it was still doing would fight the drag.
    engine::DOKill(tower->ItemStack.Peek()->GetTransform());
    KestroNative::TapticManager::Impact(KestroNative::ImpactFeedback::Medium);
    GameSounds::Play(Sound::PickUp);
    return true;
}

// Moves the transform alone; the hoop stays on top of its tower's stack until OnDragEnded decides
// where it belongs.
TowerItem* Level::OnDrag(const glm::vec3& hitPoint) {
    Tower* selected = _selectedTower.Get();
    if (!selected) {
        return nullptr;
    }
    TowerItem* h = selected->ItemStack.Peek();
    if (!h) {
        return nullptr;
    }
    glm::vec3 target = hitPoint - _firstHitDelta;
    if (!_isLevel3D) {
        target.z = FlatDragDepth;
    }
    engine::Transform& hoop = h->GetTransform();
    // _vel carries the smoothing's speed from one frame to the next, so it has to survive between
    // calls; OnDragEnded zeroes it for the next drag.
    hoop.SetPosition(
        SmoothDamp(hoop.Position(), target, _vel, ItemRiseSpeed, NoSpeedLimit, engine::Time::DeltaTime()));
    return h;
}

// A release ends in one of three ways: over an accepting tower the move is carried out, over any
// other tower the hoop returns, and over no tower it returns with the other timings and a later
// win check.
void Level::OnDragEnded(Tower* endedOn, bool canceled) {
    (void)canceled;
    Tower* selected = _selectedTower.Get();
    TowerItem* h = selected ? selected->ItemStack.Peek() : nullptr;
    if (h) {
        engine::DOKill(h->GetTransform());
        if (endedOn && endedOn != selected && endedOn->IsItemPlacebleOn(*h)) {
            CarryOver(*h, *selected, *endedOn);
            LandOn(*h, *endedOn, DragSuccessAllignmentSpeed, DragSuccessFallingSpeed, "drag succ allignment",
                   "drag succ falling");
        } else if (endedOn) {
            // Letting go over the hoop's own tower is no refusal, so it returns without the shake.
            if (endedOn != selected) {
                ShowRefusal(*endedOn);
            }
            ReturnToSource(*h, *selected, DragOtherTowerFailAllignmentSpeed, DragOtherTowerFailFallingSpeed,
                           "drag other tower fail allignment", "drag other tower fail falling", true);
        } else {
            ReturnToSource(*h, *selected, DragEmptyFailAllignmentSpeed, DragEmptyFailFallingSpeed,
                           "drag empty fail alligning", "drag empty fail falling", false);
        }
    }
    // Reset even when there was no hoop to release, so neither an old offset nor leftover speed
    // reaches the next drag.
    _firstHitDelta = glm::vec3(0.0f);
    _selectedTower.Reset();
    _vel = glm::vec3(0.0f);
}

// The order matters: the lock is tried once the target holds the new hoop, and the move is
// recorded after that, because the record notes whether the target is locked.
void Level::CarryOver(TowerItem& h, Tower& source, Tower& target) {
    source.ItemStack.Pop();
    target.ItemStack.Push(&h);
    target.TryToLockTower();
    // The history names towers by board index, not by pointer; a tower that is not on this board
    // gives -1.
    const auto indexOf = [this](const Tower& tower) {
        for (std::size_t i = 0; i < _towers.size(); ++i) {
            if (_towers[i].Get() == &tower) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    _history.Record({.Source = indexOf(source), .Target = indexOf(target), .LockedTarget = target.IsLocked});
}

// Looks at each tower's own bounce and at tweens on the transforms of the hoops it holds. A hoop
// in flight is found through its new tower, whose stack took it when the move was accepted.
bool Level::IsAnimating() const {
    for (const auto& handle : _towers) {
        const Tower* tower = handle.Get();
        if (!tower) {
            continue;
        }
        if (tower->IsAnimating) {
            return true;
        }
        for (const TowerItem* item : tower->ItemStack.ToArray()) {
            if (item && engine::Tweens().IsTweening(&item->GetTransform())) {
                return true;
            }
        }
    }
    return false;
}

// The selection is tested apart from IsAnimating, since a lifted hoop that has reached its hover
// point no longer has a tween.
bool Level::CanUndo() const {
    return !_history.IsEmpty() && !_selectedTower && !IsAnimating() && !IsSolved() &&
           GameManager::GameState() == State::Playing;
}

// Changes stacks and lock without any animation, so RewindTo can run it many times before moving a
// single hoop. A missing or empty target gives null.
TowerItem* Level::TakeBackOnStacks(const PlayedMove& move) {
    const auto at = [this](int index) -> Tower* {
        return index >= 0 && static_cast<std::size_t>(index) < _towers.size()
                   ? _towers[static_cast<std::size_t>(index)].Get()
                   : nullptr;
    };
    Tower* source = at(move.Source);
    Tower* target = at(move.Target);
    TowerItem* h = target ? target->ItemStack.Pop() : nullptr;
    if (!h) {
        return nullptr;
    }
    source->ItemStack.Push(h);
    if (move.LockedTarget) {
        target->Unlock();
    }
    return h;
}

// The stacks change at once, before the flight begins, so the board already reads as the earlier
// position while the hoop is in the air.
bool Level::UndoLastMove() {
    if (!CanUndo()) {
        return false;
    }
    const PlayedMove move = *_history.TakeBack();
    Tower& target = *_towers[static_cast<std::size_t>(move.Target)];
    Tower& source = *_towers[static_cast<std::size_t>(move.Source)];
    TowerItem* h = TakeBackOnStacks(move);
    if (!h) {
        return false;
    }
    // The move's own flight backwards: up off the target to its hover point, across to the
    // source's, and down onto the source's top slot.
    const glm::vec3 targetPosition = target.GetTransform().Position();
    glm::vec3 leave{targetPosition.x, target.TopPosition().y, targetPosition.z};
    glm::vec3 arrive = source.TopPosition();
    if (!_isLevel3D) {
        leave.z = FlatDragDepth;
        arrive.z = FlatDragDepth;
    }
    // Read after the hoop is back on the source's stack, as the landing slot is for a forward
    // move.
    const glm::vec3 slot = source.EmptyPosition();
    engine::Transform& hoop = h->GetTransform();
    engine::DOKill(hoop);
    GameSounds::Play(Sound::PickUp);
    LogLine("undo rise");
    engine::Handle<Level> self(this);
    engine::Handle<TowerItem> item(h);
    // The tap move's durations serve here too: with the defaults, 0.3 s up, 0.2 s across and 0.3 s
    // down.
    const float across = TapSuccessAlligningSpeed;
    const float fall = TapSuccessFallingSpeed;
    engine::DOMove(hoop, leave, fall)
        .SetEase(engine::Ease::OutQuad)
        .OnComplete([self, item, arrive, slot, across, fall] {
            if (!self || !item) {
                return;
            }
            engine::DOMove(item->GetTransform(), arrive, across)
                .SetEase(engine::Ease::Linear)
                .OnComplete([self, item, slot, fall] {
                    if (!self || !item) {
                        return;
                    }
                    engine::Transform& t = item->GetTransform();
                    glm::vec3 p = t.Position();
                    p.z = slot.z;
                    t.SetPosition(p);
                    LogLine("undo falling");
                    self->ScheduleDropHaptic(fall);
                    engine::DOMove(t, slot, fall).SetEase(engine::Ease::OutBounce);
                });
        });
    return true;
}

// With 5 moves in the history, keep = 2 takes back the fifth, fourth and third; keep = 0 returns
// to the start and keep = 5 is refused. Unlike UndoLastMove it does not wait for running
// animations.
bool Level::RewindTo(int keep) {
    if (keep < 0 || keep >= _history.Size() || _selectedTower) {
        return false;
    }
    // Newest first, because each step pops the top of the move's target, which is the right hoop
    // just when the later moves are already undone.
    while (_history.Size() > keep) {
        TakeBackOnStacks(*_history.TakeBack());
    }
    // One quick glide of every hoop that is not where the position puts it.
    bool moved = false;
    for (const auto& handle : _towers) {
        Tower* tower = handle.Get();
        for (int s = 0; tower && s < tower->ItemStack.Count(); ++s) {
            TowerItem* item = tower->ItemStack.AtSlot(s);
            const glm::vec3 slot = tower->SlotPosition(s);
            // Compares the drawn position with the final slot, so a hoop that left and came back
            // to the same place stays put, while one caught in flight is stopped and sent home.
            if (!item || item->GetTransform().Position() == slot) {
                continue;
            }
            engine::DOKill(item->GetTransform());
            engine::DOMove(item->GetTransform(), slot, RewindSeconds).SetEase(engine::Ease::InOutQuad);
            moved = true;
        }
    }
    // One sound and one tick for the whole rewind, however many hoops glide.
    if (moved) {
        GameSounds::Play(Sound::PickUp);
        ScheduleDropHaptic(RewindSeconds);
    }
    LogLine("rewind");
    return true;
}

// With a height of 4, towers of four A, four B and none are solved; three A are not, even if no
// other A exists. Empty and missing towers are passed over, so a board without hoops counts as
// solved.
bool Level::IsSolved() const {
    for (const auto& handle : _towers) {
        const Tower* tower = handle.Get();
        if (!tower || tower->ItemStack.Count() == 0) {
            continue;
        }
        if (tower->ItemStack.Count() != _towerHeight) {
            return false;
        }
        const TowerItem* top = tower->ItemStack.Peek();
        for (const TowerItem* item : tower->ItemStack.ToArray()) {
            if (!item || !top || item->Type() != top->Type()) {
                return false;
            }
        }
    }
    return true;
}

// Goes by the stacks, not by where the hoops are drawn. Without a game manager a solved board
// reports nothing.
void Level::CheckIfLevelCompleted() {
    if (!IsSolved()) {
        return;
    }
    if (GameManager* manager = GameManager::Instance()) {
        manager->OnLevelWin();
    }
}

}  // namespace zolvane
