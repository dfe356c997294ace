/*
 * Keeps a hand image beside the pointer and swaps its sprite while the button is down. Each sprite
 * change recomputes the offset that the frame update adds to the pointer position, so Awake sets
 * the default sprite first.
 */
#include "game/board/TutorialHand.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace zolvane {

void TutorialHand::Awake() {
    const auto* canvas = GetGameObject().GetComponentInParent<engine::ui::Canvas>(true);
    // Read once, before ChangeSprite needs it; without a canvas the ratio is 1.
    _canvasScaleRatio = canvas ? canvas->GetTransform().LocalScale().x : 1.0f;
    ChangeSprite(HandDefault);
}

void TutorialHand::ChangeSprite(const std::optional<engine::Sprite>& sprite) {
    if (engine::ui::Image* image = Hand.Get()) {
        image->SetSprite(sprite);
    }
    // Half the sprite's size in pixels: 1 unit at 100 pixels per unit gives 50, and a canvas scale
    // of 0.5 makes that 25.
    const glm::vec2 half = sprite ? sprite->WorldSize() * sprite->PixelsPerUnit * 0.5f : glm::vec2(0.0f);
    _offset = (half + GlobalOffset) * _canvasScaleRatio;
}

void TutorialHand::Update() {
    HandleMouseInput();
}

void TutorialHand::HandleMouseInput() {
    const engine::Input& input = engine::Input::Current();
    const auto* canvas = GetGameObject().GetComponentInParent<engine::ui::Canvas>(true);
    engine::Transform& transform = GetTransform();
    const glm::vec3 pointer =
        canvas ? canvas->ScreenToWorld(input.MousePosition()) : glm::vec3(input.MousePosition(), 0.0f);
    transform.SetPosition(pointer + _offset.x * glm::vec3(1.0f, 0.0f, 0.0f) +
                          _offset.y * glm::vec3(0.0f, 1.0f, 0.0f));
    // Runs after the move, so a new sprite's offset first shows in the next frame.
    if (input.GetMouseButtonDown(0)) {
        ChangeSprite(HandClicked);
    } else if (input.GetMouseButtonUp(0)) {
        ChangeSprite(HandDefault);
    }
}

}  // namespace zolvane
