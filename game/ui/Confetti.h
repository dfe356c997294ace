#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"

namespace zolvane {

// Paper confetti: two bursts from the lower corners and a sprinkle from the top, falling under
// gravity and air drag, fluttering and tumbling, fading at the end of their lives. One graphic
// draws every piece; it takes no touches.
class ConfettiParticles : public engine::ui::Graphic {
public:
    struct Piece {
        glm::vec2 Position{0.0f};
        glm::vec2 Velocity{0.0f};
        glm::vec2 Size{0.0f};
        float Angle = 0.0f;
        float Spin = 0.0f;
        // The tumble about the piece's own long axis; its cosine narrows the piece.
        float Flip = 0.0f;
        float FlipSpeed = 0.0f;
        float Sway = 0.0f;
        float Age = 0.0f;
        float Life = 0.0f;
        engine::Color Tint;
        bool Round = false;
    };

    int CornerPieces = 55;
    int TopPieces = 40;
    // Canvas units per second squared, and the air's pull back per second.
    float Gravity = 1500.0f;
    float Drag = 3.0f;

    // Throws a new set of pieces over the rectangle (done by itself at the first update).
    void Burst();
    int AliveCount() const;
    const std::vector<Piece>& Pieces() const { return _pieces; }

    void Awake() override;
    void Update() override;
    void Emit(engine::ui::UiEmitter& out) const override;

private:
    void Step(float dt);

    std::vector<Piece> _pieces;
    bool _burst = false;
};

// The confetti of a win: its own canvas over the interface (under the rating prompt), not
// blocking touches. Registered once per world under "Confetti".
const engine::Template& ConfettiEffectTemplate(engine::World& world);

}  // namespace zolvane
