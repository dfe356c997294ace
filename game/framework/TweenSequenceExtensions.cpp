/*
 * Makes two ready-to-place tweens on the current world's tween manager. One only spends time; the
 * other takes no time and switches a renderer's enabled flag. Neither keeps state outside its own
 * callbacks.
 */
#include "game/framework/TweenSequenceExtensions.h"

#include <memory>

#include "engine/log/Logger.h"
#include "engine/scene/Object.h"
#include "engine/tween/TweenManager.h"

namespace Kestro {

engine::Tween TweenSequenceExtensions::Wait(float delaySec) {
    return engine::Tweens().Value(0.0f, 1.0f, delaySec, [](float) {});
}

engine::Tween TweenSequenceExtensions::DOVisible(engine::SpriteRenderer* sprite, bool isVisible) {
    if (!sprite) {
        engine::Log().Error("TweenSequenceExtensions.DOVisible was given no sprite renderer");
    }
    // Getter and setter share this float through the pointer they capture, so it lives as long as
    // the tween's callbacks do, well past the end of this call.
    auto dummy = std::make_shared<float>(1.0f);
    engine::Handle<engine::SpriteRenderer> target = sprite;
    engine::Tween tween = engine::Tweens().To([dummy] { return *dummy; },
                                              [dummy, target, isVisible](float value) {
                                                  *dummy = value;
                                                  // The renderer can be destroyed between building the
                                                  // sequence and reaching this step, so the handle is
                                                  // asked again here.
                                                  if (engine::SpriteRenderer* renderer = target.Get()) {
                                                      renderer->SetEnabled(isVisible);
                                                  }
                                              },
                                              0.0f, 0.0f);
    // The same identity the engine's tween shortcuts use, so killing the renderer's tweens kills this.
    tween.SetTarget(static_cast<const void*>(static_cast<const engine::Object*>(sprite))).SetLink([target] {
        return static_cast<bool>(target);
    });
    return tween;
}

}  // namespace Kestro
