#pragma once

#include "engine/tween/Tween.h"
#include "engine/view/SpriteRenderer.h"

namespace Kestro {

// Building blocks for tween sequences, made on the current world's tween manager.
class TweenSequenceExtensions {
public:
    TweenSequenceExtensions() = delete;

    // A pause of delaySec seconds: a tween of a private float from 0 to 1 that touches nothing else.
    static engine::Tween Wait(float delaySec);
    // Shows or hides the sprite at its place in a sequence: a zero-length tween whose step sets the
    // renderer's enabled flag. Its target is the renderer, and it is dropped if the renderer is gone.
    static engine::Tween DOVisible(engine::SpriteRenderer* sprite, bool isVisible);
};

}  // namespace Kestro
