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
    // A close target of 48 density-independent points, about 9 mm: a finger finds it.
    static constexpr float CloseButtonPoints = 48.0f;
    static constexpr float MarginPoints = 12.0f;
    // The full-screen ad is laid out for a phone this many points across and high, and grows with
    // a larger screen as the game's interface does; it never shrinks below the screen's points.
    static constexpr float ReferenceWidthPoints = 360.0f;
    static constexpr float ReferenceHeightPoints = 640.0f;

    // Pixels per layout point of the full-screen ad on a screen of `screenSize` pixels.
    static float FullScreenScale(glm::vec2 screenSize, float pointScale);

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
