#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/render/Sprite.h"

namespace engine {
class RenderPass;
}

namespace sdk::ads {

class AdMediation;

// What the SDK puts on the screen: the full-screen ad with its countdown and close button, and the
// banner strip. Draws through the engine's draw list only; sizes are in points (1/160 inch) turned
// into pixels by `pointScale` (screen dpi / 160).
class AdOverlayPresenter {
public:
    static constexpr float CloseButtonPoints = 40.0f;
    static constexpr float MarginPoints = 12.0f;

    struct Layout {
        engine::RectF Screen;
        engine::RectF CloseButton;
        // The rewarded video's own close, which gives up the reward; empty unless it is offered.
        engine::RectF EarlyCloseButton;
        engine::RectF Banner;  // empty while no banner is shown
    };

    explicit AdOverlayPresenter(AdMediation& sdk) : _sdk(sdk) {}

    Layout LayoutFor(glm::vec2 screenSize, float pointScale) const;
    // The countdown text, "" when there is none: whole seconds left, rounded up.
    std::string CountdownText() const;
    void Draw(engine::RenderPass& pass, glm::vec2 screenSize, float pointScale) const;
    // A press at a screen point. A full-screen ad takes every press: the close button closes it
    // once the SDK lets it, anywhere else is a click on the ad. On the banner a press is a banner
    // click. While a rewarded video counts down, a button in the other corner closes it without
    // its reward. Returns whether the overlay took the press (the game must then ignore it).
    bool Press(glm::vec2 point, glm::vec2 screenSize, float pointScale);

private:
    AdMediation& _sdk;
};

}  // namespace sdk::ads
