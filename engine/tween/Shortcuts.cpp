/*
 * Builds tweens from a getter and a setter lambda around the address of a Transform or Material
 * and hands them, with the end value and duration, to the manager behind Tweens(). Transform
 * tweens then pass through Own, which gives them the object as target and a link that tells
 * whether it still exists. The lambdas hold a bare pointer, so the link must be set before the
 * tween is stepped. Material tweens get a target but no link.
 */
#include "engine/tween/Shortcuts.h"

namespace engine {

namespace {

// Takes the handle by value because TweenOf needs an lvalue and callers pass a temporary. The copy
// refers to the same tween, so target and link reach the running one.
Tween Own(Tween tween, Transform& transform) {
    return TweenOf(tween, transform);
}

// One axis of a position; the other two are read afresh at every step, so other code may move them.
template <bool Local>
Tween MoveAxis(Transform& transform, int axis, float end, float duration) {
    Transform* t = &transform;
    // Local is fixed at compile time, which binds this getter and the setter below to the same
    // space; world and local values must not mix.
    auto get = [t] { return Local ? t->LocalPosition() : t->Position(); };
    return Own(Tweens().To([get, axis] { return get()[axis]; },
                           [t, get, axis](float v) {
                               // With DOMoveX and DOMoveY running together, the x step reads (1,
                               // 4, 0), sets x to 2 and writes (2, 4, 0), keeping the y that the
                               // other tween has just set.
                               glm::vec3 p = get();
                               p[axis] = v;
                               if constexpr (Local) {
                                   t->SetLocalPosition(p);
                               } else {
                                   t->SetPosition(p);
                               }
                           },
                           end, duration),
               transform);
}

}  // namespace

Tween DOMove(Transform& transform, const glm::vec3& end, float duration) {
    Transform* t = &transform;
    return Own(
        Tweens().To([t] { return t->Position(); }, [t](glm::vec3 p) { t->SetPosition(p); }, end, duration),
        transform);
}

Tween DOMoveX(Transform& transform, float end, float duration) {
    return MoveAxis<false>(transform, 0, end, duration);
}
Tween DOMoveY(Transform& transform, float end, float duration) {
    return MoveAxis<false>(transform, 1, end, duration);
}
Tween DOMoveZ(Transform& transform, float end, float duration) {
    return MoveAxis<false>(transform, 2, end, duration);
}

Tween DOLocalMove(Transform& transform, const glm::vec3& end, float duration) {
    Transform* t = &transform;
    return Own(Tweens().To([t] { return t->LocalPosition(); }, [t](glm::vec3 p) { t->SetLocalPosition(p); },
                           end, duration),
               transform);
}

Tween DOLocalMoveX(Transform& transform, float end, float duration) {
    return MoveAxis<true>(transform, 0, end, duration);
}
Tween DOLocalMoveY(Transform& transform, float end, float duration) {
    return MoveAxis<true>(transform, 1, end, duration);
}
Tween DOLocalMoveZ(Transform& transform, float end, float duration) {
    return MoveAxis<true>(transform, 2, end, duration);
}

// The end stays in Euler degrees because an orientation cannot tell 360 degrees from 0, and
// RotateMode::FastBeyond360 needs the full turn.
Tween DORotate(Transform& transform, const glm::vec3& endDegrees, float duration, RotateMode mode) {
    Transform* t = &transform;
    return Own(Tweens().Rotate([t] { return t->Rotation(); }, [t](glm::quat q) { t->SetRotation(q); },
                               endDegrees, duration, mode),
               transform);
}

Tween DOLocalRotate(Transform& transform, const glm::vec3& endDegrees, float duration, RotateMode mode) {
    Transform* t = &transform;
    return Own(Tweens().Rotate([t] { return t->LocalRotation(); },
                               [t](glm::quat q) { t->SetLocalRotation(q); }, endDegrees, duration, mode),
               transform);
}

Tween DOScale(Transform& transform, const glm::vec3& end, float duration) {
    Transform* t = &transform;
    return Own(Tweens().To([t] { return t->LocalScale(); }, [t](glm::vec3 s) { t->SetLocalScale(s); }, end,
                           duration),
               transform);
}

// Fills all three axes with one number: a scale of (1, 2, 1) with end 3 goes to (3, 3, 3), so
// unequal proportions are not kept.
Tween DOScale(Transform& transform, float end, float duration) {
    return DOScale(transform, glm::vec3(end), duration);
}

Tween DOPunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato,
                   float elasticity) {
    Transform* t = &transform;
    return Own(Tweens().Punch([t] { return t->LocalScale(); }, [t](glm::vec3 s) { t->SetLocalScale(s); },
                              punch, duration, vibrato, elasticity),
               transform);
}

Tween DOShakeRotation(Transform& transform, float duration, const glm::vec3& strength, int vibrato,
                      float randomness, bool fadeOut) {
    Transform* t = &transform;
    return Own(Tweens().ShakeRotation([t] { return t->LocalRotation(); },
                                      [t](glm::quat q) { t->SetLocalRotation(q); }, duration, strength,
                                      vibrato, randomness, fadeOut),
               transform);
}

Tween DOPath(Transform& transform, std::vector<glm::vec3> points, float duration, PathType type,
             int subdivisions) {
    Transform* t = &transform;
    // points is a by-value parameter, so moving it on saves a second copy and leaves the caller's
    // own vector unchanged.
    return Own(Tweens().Path([t] { return t->Position(); }, [t](glm::vec3 p) { t->SetPosition(p); },
                             std::move(points), duration, type, subdivisions),
               transform);
}

Tween DOLocalPath(Transform& transform, std::vector<glm::vec3> points, float duration, PathType type,
                  int subdivisions) {
    Transform* t = &transform;
    return Own(Tweens().Path([t] { return t->LocalPosition(); }, [t](glm::vec3 p) { t->SetLocalPosition(p); },
                             std::move(points), duration, type, subdivisions),
               transform);
}

Tween DOFade(Material& material, float endAlpha, float duration) {
    Material* m = &material;
    Tween tween =
        Tweens().To([m] { return m->BaseColor.A; }, [m](float a) { m->BaseColor.A = a; }, endAlpha, duration);
    // Sets the target alone, so m must stay valid while the tween runs unless the caller adds a
    // link to whatever owns the material.
    return tween.SetTarget(TweenTargetOf(material));
}

// Blends all four channels as one glm::vec4, alpha included, so a DOFade running on the same
// material competes with it for A.
Tween DOColor(Material& material, const Color& end, float duration) {
    Material* m = &material;
    Tween tween = Tweens().To([m] { return tween_detail::ToVec4(m->BaseColor); },
                              [m](glm::vec4 c) { m->BaseColor = tween_detail::FromVec4<Color>(c); },
                              tween_detail::ToVec4(end), duration);
    return tween.SetTarget(TweenTargetOf(material));
}

}  // namespace engine
