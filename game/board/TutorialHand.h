#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine::ui {
class Image;
}

namespace zolvane {

// The tutorial's hand image. Enabled, it follows the pointer and shows the pressed hand while the
// pointer is down; disabled, it rides on its parent, which the tutorial moves along its path.
class TutorialHand : public engine::Behaviour {
public:
    // Extra offset of the image from the pointer, in canvas units.
    glm::vec2 GlobalOffset{0.0f};
    engine::Handle<engine::ui::Image> Hand;
    std::optional<engine::Sprite> HandDefault;
    std::optional<engine::Sprite> HandClicked;

    // Shows the sprite and recomputes the offset from the pointer.
    void ChangeSprite(const std::optional<engine::Sprite>& sprite);
    // One frame of pointer following.
    void HandleMouseInput();

    glm::vec2 Offset() const { return _offset; }

    void Awake() override;
    void Update() override;

private:
    glm::vec2 _offset{0.0f};
    float _canvasScaleRatio = 1.0f;
};

}  // namespace zolvane
