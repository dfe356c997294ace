#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/board/TowerItemData.h"
#include "game/board/TowerItemStack.h"

namespace zolvane {

class TowerItem;

// One stick on a base holding hoops one above the other. It knows where its slots are, whether a
// hoop may go on it, when it is complete (full of one colour: it locks), and plays the completion
// bounce. The template from the theme supplies the base, sticks, slot anchors and collider.
class Tower : public engine::Behaviour {
public:
    // Rise of the completion bounce and its timing.
    static constexpr float BounceRise = 0.3f;
    static constexpr float BounceRiseDuration = 0.1f;
    static constexpr float BounceFallSpeed = 1.0f;
    // Footprint of the collider in the solid look.
    static constexpr float ColliderWidth = 1.1f;
    // The sideways shake of a tower that refused a hoop: how long, how far, how many swings.
    static constexpr float RefusalShakeDuration = 0.3f;
    static constexpr float RefusalShakeStrength = 0.07f;
    static constexpr int RefusalShakeVibrato = 24;

    bool IsLocked = false;
    bool IsAnimating = false;
    bool IsAnimated = false;
    // The base object; it carries a sprite renderer in the flat look.
    engine::Handle<engine::Transform> Base;
    // Stick segments, one per possible slot; the last Height of them are used.
    std::vector<engine::Handle<engine::Transform>> Sticks;
    // Slot anchors from the bottom up; a slot's position is that of its anchor's first child.
    std::vector<engine::Handle<engine::Transform>> TowerBackBone;
    int Height = 0;
    TowerItemStack ItemStack;
    // Extra height of the hover point, from the theme.
    float TopPositionOffset = 0.0f;

    // Builds the tower: one entry per slot, bottom first; null marks an empty slot.
    void Init(const std::vector<const TowerItemData*>& itemData, int towerHeight, bool is3D,
              std::shared_ptr<const engine::Sprite> distinceBaseSprite);
    // Shapes stick, base and collider for Height.
    void SetStickHeight(bool is3D, const std::shared_ptr<const engine::Sprite>& baseSprite);

    // The placement rule: room left, and (with the type check on) an empty tower or a top hoop of
    // the same type.
    bool IsItemPlacebleOn(const TowerItem& item) const;
    // Locks the tower when it is full of one colour; a locked tower no longer answers ray casts.
    void TryToLockTower();
    // Undoes the lock when the move that locked the tower is taken back.
    void Unlock();
    // The rise-and-bounce of a tower full of one colour; true when it started.
    bool AnimateTowerIfCompleted(int currentMaxHeight);
    // A short sideways shake of the base, the sticks and the hoops resting on them: "not here".
    // Hoops that are on their way somewhere are left alone, and a shake that is still running is
    // not started again. True when it started.
    bool ShakeRefused();
    bool IsShaking() const;

    // The slot of the current top hoop (slot 0 when empty).
    glm::vec3 EmptyPosition() const;
    // Where a further hoop would land; the zero vector when the tower is full.
    glm::vec3 NextEmptyPosition() const;
    // The hover point above the top slot.
    glm::vec3 TopPosition() const;
    // World position of a slot (bottom 0); the zero vector for a slot the template lacks.
    glm::vec3 SlotPosition(int slot) const;
    // World distance between slot anchors 0 and 1.
    float SlotPitch() const { return _horizontalStickPositionDifference; }

    // The tower's box collider, null when the template has none.
    engine::BoxCollider* Collider() const { return _col.Get(); }
    void SetColliderEnabled(bool enabled);
    // True when the tower holds exactly Height hoops, all of the top hoop's colour.
    bool IsFullOfOneColor() const;

private:
    engine::Handle<engine::BoxCollider> _col;
    float _horizontalStickPositionDifference = 0.0f;
    // Game time at which the running refusal shake ends.
    float _shakeEndsAt = -1.0f;
};

}  // namespace zolvane
