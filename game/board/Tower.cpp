/*
 * Builds a tower from its template's parts, decides which hoops it takes, and plays its completion
 * bounce and its refusal shake. Init sets Height, shapes the sticks and collider, then creates the
 * hoops and pushes them bottom first onto ItemStack. That stack is the shared state: the placement
 * rule, the completion checks and the landing positions are all worked out from its count and
 * contents. Positions come from the slot anchors through SlotPosition. Locking and the bounce both
 * switch the collider off, and Unlock switches it on again.
 */
#include "game/board/Tower.h"

#include <string>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/TowerItem.h"
#include "game/flow/GameManager.h"

namespace zolvane {

namespace {

// Shakes the object's world position along world x; the tween belongs to the transform, so a new
// move of the object (a pick-up) stops it.
void ShakeSideways(engine::Transform& transform) {
    engine::Tween shake = engine::Tweens().Shake(
        [&transform] { return transform.Position(); },
        [&transform](glm::vec3 p) { transform.SetPosition(p); }, Tower::RefusalShakeDuration,
        glm::vec3(Tower::RefusalShakeStrength, 0.0f, 0.0f), Tower::RefusalShakeVibrato, 0.0f, true);
    engine::TweenOf(shake, transform);
}

// Gives null for an index outside the list as well as for an empty handle, so callers may pass
// computed indices such as -1 without a check of their own.
engine::Transform* Anchor(const std::vector<engine::Handle<engine::Transform>>& anchors, int index) {
    return index >= 0 && index < static_cast<int>(anchors.size())
               ? anchors[static_cast<std::size_t>(index)].Get()
               : nullptr;
}

}  // namespace

void Tower::Init(const std::vector<const TowerItemData*>& itemData, int towerHeight, bool is3D,
                 std::shared_ptr<const engine::Sprite> distinceBaseSprite) {
    // The collider and Height must be set before SetStickHeight, which reads both.
    _col = GetComponent<engine::BoxCollider>();
    ItemStack.Clear();
    Height = towerHeight;
    SetStickHeight(is3D, distinceBaseSprite);

    for (std::size_t i = 0; i < itemData.size(); ++i) {
        const TowerItemData* data = itemData[i];
        if (!data) {
            // Empty slots belong above the last hoop, because the stack counts hoops and not
            // slots. With hoop, null, hoop the upper one would stand in slot 2 while the count is
            // 2, making slot 2 the next landing place as well.
            continue;
        }
        const int slot = static_cast<int>(i);
        if (!Anchor(TowerBackBone, slot)) {
            engine::Log().Error("Tower '" + GetGameObject().Name() + "' has no slot anchor " +
                                std::to_string(slot) + " for a hoop; the hoop is left out");
            continue;
        }
        engine::GameObject* hoop = engine::GameObject::Create("TowerItem #" + std::to_string(slot));
        TowerItem* item = hoop->AddComponent<TowerItem>();
        hoop->GetTransform().SetParent(&GetTransform(), true);
        hoop->GetTransform().SetPosition(SlotPosition(slot));
        item->InitWith(*data);
        ItemStack.Push(item);
    }
}

void Tower::SetStickHeight(bool is3D, const std::shared_ptr<const engine::Sprite>& baseSprite) {
    engine::Transform* first = Anchor(TowerBackBone, 0);
    engine::Transform* second = Anchor(TowerBackBone, 1);
    // With fewer than two anchors the pitch is 0, which also takes the collider's height in the
    // solid look and the extra pitch in TopPosition down to 0.
    _horizontalStickPositionDifference = first && second ? second->Position().y - first->Position().y : 0.0f;
    const float pitch = _horizontalStickPositionDifference;

    if (Height > static_cast<int>(Sticks.size()) || Height > static_cast<int>(TowerBackBone.size())) {
        engine::Log().Error("Tower '" + GetGameObject().Name() + "' is built for " + std::to_string(Height) +
                            " hoops but its template has " + std::to_string(Sticks.size()) + " sticks and " +
                            std::to_string(TowerBackBone.size()) +
                            " slot anchors; the extra slots stay bare");
    }
    // Everything is switched off first, so that a call with a smaller Height leaves no stick
    // showing from an earlier one.
    for (const auto& stick : Sticks) {
        if (stick) {
            stick->GetGameObject().SetActive(false);
        }
    }
    const int stickCount = static_cast<int>(Sticks.size());
    // Works from the top down, pairing the last stick with the highest used anchor. With 5 sticks
    // and Height 3, sticks 4, 3 and 2 go to anchors 2, 1 and 0, and sticks 0 and 1 stay off. Where
    // either part is missing the slot is skipped.
    for (int r = 0; r < Height; ++r) {
        const int stickIndex = stickCount - 1 - r;
        engine::Transform* anchor = Anchor(TowerBackBone, Height - 1 - r);
        engine::Transform* stick = Anchor(Sticks, stickIndex);
        if (!stick || !anchor) {
            continue;
        }
        stick->SetPosition(anchor->Position());
        stick->GetGameObject().SetActive(true);
    }

    if (!is3D) {
        if (baseSprite && Height % 2 == 1 && Base) {
            if (auto* renderer = Base->GetGameObject().GetComponent<engine::SpriteRenderer>()) {
                renderer->SetSprite(baseSprite);
            }
        }
    } else if (engine::BoxCollider* collider = _col.Get()) {
        // Centring at half the height puts the box's lower face at local y 0: a pitch of 0.5 and
        // Height 4 give a height of 2 and a centre at 1.
        const float height = pitch * static_cast<float>(Height);
        collider->SetSize({ColliderWidth, height, ColliderWidth});
        collider->SetCenter({0.0f, height * 0.5f, 0.0f});
    }
}

// IsLocked is not looked at here; a caller that must leave out locked towers has to test it
// separately.
bool Tower::IsItemPlacebleOn(const TowerItem& item) const {
    const int count = ItemStack.Count();
    if (count >= Height) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // Without a game manager (tools, previews) the default sorting rule applies.
    const GameManager* manager = GameManager::Instance();
    if (manager && !manager->IsSortingWithTypeCheck) {
        return true;
    }
    const TowerItem* top = ItemStack.Peek();
    return top && item.Type() == top->Type();
}

bool Tower::IsFullOfOneColor() const {
    const int count = ItemStack.Count();
    // The test for 0 keeps a tower of Height 0 from counting as complete.
    if (count == 0 || count != Height) {
        return false;
    }
    const TowerItem* top = ItemStack.Peek();
    for (const TowerItem* item : ItemStack.ToArray()) {
        if (!item || !top || !(item->Color() == top->Color())) {
            return false;
        }
    }
    return true;
}

void Tower::TryToLockTower() {
    if (!IsFullOfOneColor()) {
        return;
    }
    IsLocked = true;
    SetColliderEnabled(false);
}

// Works without checking that the tower was locked, so it also brings back a collider that the
// bounce switched off.
void Tower::Unlock() {
    IsLocked = false;
    SetColliderEnabled(true);
}

void Tower::SetColliderEnabled(bool enabled) {
    // Before Init has filled _col, the collider is looked up on the object instead.
    if (engine::BoxCollider* collider = _col ? _col.Get() : GetComponent<engine::BoxCollider>()) {
        collider->SetEnabled(enabled);
    }
}

bool Tower::AnimateTowerIfCompleted(int currentMaxHeight) {
    if (IsAnimating) {
        return false;
    }
    const std::vector<TowerItem*> items = ItemStack.ToArray();
    if (items.empty()) {
        return false;
    }
    // The tower must be full and also as tall as the height passed in; with 4 passed in, a full
    // tower of Height 3 does not bounce.
    if (currentMaxHeight != Height || static_cast<int>(items.size()) != Height) {
        return false;
    }
    for (const TowerItem* item : items) {
        if (!item || !(item->Color() == items.front()->Color())) {
            return false;
        }
    }

    SetColliderEnabled(false);
    IsAnimating = true;
    IsAnimated = true;

    const int n = static_cast<int>(items.size());
    // The callbacks run later, when the tower or a hoop may already be gone, so they hold handles
    // and test them before use.
    engine::Handle<Tower> self(this);
    std::vector<engine::Handle<TowerItem>> hoops(items.begin(), items.end());
    for (int k = 0; k < n; ++k) {
        engine::Transform& hoop = items[static_cast<std::size_t>(k)]->GetTransform();
        // Relies on the stack listing the top hoop first: with 4 hoops, k = 0 aims at slot 3 and k
        // = 3 at slot 0. The target is measured from the slot, not from the hoop's present height,
        // so falling by BounceRise afterwards ends in the slot.
        engine::Tween rise = engine::DOMoveY(hoop, SlotPosition(n - 1 - k).y + BounceRise, BounceRiseDuration)
                                 .SetEase(engine::Ease::OutQuad)
                                 .SetDelay(0.0f * static_cast<float>(k));
        if (k != n - 1) {
            continue;
        }
        // The bottom hoop's rise ends last (or with the others): then everything falls back at once.
        rise.OnComplete([self, hoops] {
            for (auto it = hoops.rbegin(); it != hoops.rend(); ++it) {
                TowerItem* item = it->Get();
                if (!item) {
                    continue;
                }
                engine::Transform& t = item->GetTransform();
                engine::Tween fall = engine::DOMoveY(t, t.Position().y - BounceRise, BounceFallSpeed)
                                         .SetSpeedBased(true)
                                         .SetEase(engine::Ease::OutBounce);
                // Walking backwards ends at the first entry, the top hoop. IsAnimating is cleared
                // when its fall completes, and until then a further call starts no bounce.
                if (it == hoops.rend() - 1) {
                    fall.OnComplete([self] {
                        if (self) {
                            self->IsAnimating = false;
                        }
                    });
                }
            }
        });
    }
    return true;
}

glm::vec3 Tower::SlotPosition(int slot) const {
    engine::Transform* anchor = Anchor(TowerBackBone, slot);
    if (!anchor) {
        return glm::vec3(0.0f);
    }
    engine::Transform* point = anchor->GetChild(0);
    // An anchor without a child serves as the slot position itself.
    return point ? point->Position() : anchor->Position();
}

glm::vec3 Tower::EmptyPosition() const {
    const int count = ItemStack.Count();
    // With 3 hoops this is slot 2, where the top one rests.
    return SlotPosition(count > 0 ? count - 1 : 0);
}

glm::vec3 Tower::NextEmptyPosition() const {
    const int count = ItemStack.Count();
    // A template with fewer anchors than Height counts as full here once its anchors are used up.
    if (count >= Height || count >= static_cast<int>(TowerBackBone.size())) {
        return glm::vec3(0.0f);
    }
    return SlotPosition(count);
}

// Depends on Height and not on the hoops present. With Height 4, a pitch of 0.5 and an offset of
// 0.2, the point lies 0.7 above slot 3.
glm::vec3 Tower::TopPosition() const {
    return SlotPosition(Height - 1) +
           glm::vec3(0.0f, 1.0f, 0.0f) * (TopPositionOffset + _horizontalStickPositionDifference);
}

bool Tower::IsShaking() const {
    // Goes by the clock and not by the tweens; the initial -1 makes this false before the first
    // refusal.
    return engine::Time::TimeSinceStart() < _shakeEndsAt;
}

bool Tower::ShakeRefused() {
    if (IsShaking()) {
        return false;
    }
    _shakeEndsAt = engine::Time::TimeSinceStart() + RefusalShakeDuration;
    if (engine::Transform* base = Base.Get()) {
        ShakeSideways(*base);
    }
    for (const auto& stick : Sticks) {
        // Sticks that SetStickHeight left switched off are not part of the visible tower and are
        // passed over.
        if (stick && stick->GetGameObject().ActiveSelf()) {
            ShakeSideways(*stick);
        }
    }
    for (TowerItem* item : ItemStack.ToArray()) {
        // A hoop still landing or bouncing keeps its own move; shaking it too would fight that move.
        if (item && !engine::Tweens().IsTweening(engine::TweenTargetOf(item->GetTransform()))) {
            ShakeSideways(item->GetTransform());
        }
    }
    return true;
}

}  // namespace zolvane
