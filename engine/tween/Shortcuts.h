#pragma once

// Tweens of scene objects, made on the current world's TweenManager. The target of each tween is
// the object itself, so DOKill(object) stops them; a tween of an engine object is linked to it and
// is dropped, without touching it, once the object has been destroyed.

#include <concepts>
#include <functional>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine {

// The identity that DOKill and TweenManager::Kill look for: an engine object by its Object base, so
// the same object matches whatever type it is named by.
template <class T>
const void* TweenTargetOf(const T& object) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return static_cast<const void*>(static_cast<const Object*>(&object));
    } else {
        return static_cast<const void*>(&object);
    }
}

// "Is it still there?" for an engine object; empty (always alive) for anything else.
template <class T>
std::function<bool()> TweenLinkOf(T& object) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return [handle = Handle<T>(&object)] { return static_cast<bool>(handle); };
    } else {
        return {};
    }
}

// Sets target and link as the shortcuts do, for tweens made on TweenManager directly.
template <class T>
Tween& TweenOf(Tween& tween, T& object) {
    return tween.SetTarget(TweenTargetOf(object)).SetLink(TweenLinkOf(object));
}

// Stops the object's tweens (nested ones included); with complete they first jump to their end.
template <class T>
int DOKill(const T& object, bool complete = false) {
    return Tweens().Kill(TweenTargetOf(object), complete);
}
template <class T>
int DOComplete(const T& object) {
    return Tweens().Complete(TweenTargetOf(object));
}

// Moves, in world space or relative to the parent.
Tween DOMove(Transform& transform, const glm::vec3& end, float duration);
Tween DOMoveX(Transform& transform, float end, float duration);
Tween DOMoveY(Transform& transform, float end, float duration);
Tween DOMoveZ(Transform& transform, float end, float duration);
Tween DOLocalMove(Transform& transform, const glm::vec3& end, float duration);
Tween DOLocalMoveX(Transform& transform, float end, float duration);
Tween DOLocalMoveY(Transform& transform, float end, float duration);
Tween DOLocalMoveZ(Transform& transform, float end, float duration);

// Rotations to Euler degrees (in the order of Transform's Euler angles); FastBeyond360 spins
// through every degree, Fast takes the shortest way.
Tween DORotate(Transform& transform, const glm::vec3& endDegrees, float duration,
               RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& transform, const glm::vec3& endDegrees, float duration,
                    RotateMode mode = RotateMode::Fast);

// Local scale.
Tween DOScale(Transform& transform, const glm::vec3& end, float duration);
Tween DOScale(Transform& transform, float end, float duration);
// Local scale swings by `punch` and comes back to where it started.
Tween DOPunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato = 10,
                   float elasticity = 1.0f);
// Local rotation shakes by up to `strength` Euler degrees and comes back to where it started.
Tween DOShakeRotation(Transform& transform, float duration, const glm::vec3& strength, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);

// Along a path from the current position through the points (world or parent space).
Tween DOPath(Transform& transform, std::vector<glm::vec3> points, float duration,
             PathType type = PathType::CatmullRom, int subdivisions = 10);
Tween DOLocalPath(Transform& transform, std::vector<glm::vec3> points, float duration,
                  PathType type = PathType::CatmullRom, int subdivisions = 10);

// Colours and opacity of anything that has them: images, text labels, sprite renderers (colour
// through GetColor/SetColor or Color/SetColor, as engine::Color or glm::vec4 RGBA), group opacity
// (GetAlpha/SetAlpha or Alpha/SetAlpha), and materials.
namespace tween_detail {

template <class T>
concept GetColorStyle = requires(T& x) {
    x.SetColor(x.GetColor());
};
template <class T>
concept PropertyColorStyle = requires(T& x) {
    x.SetColor(x.Color());
};
template <class T>
concept GetAlphaStyle = requires(T& x) {
    { x.GetAlpha() } -> std::convertible_to<float>;
    x.SetAlpha(1.0f);
};
template <class T>
concept PropertyAlphaStyle = requires(T& x) {
    { x.Alpha() } -> std::convertible_to<float>;
    x.SetAlpha(1.0f);
};
template <class T>
concept GetAnchorStyle = requires(T& x) {
    x.SetAnchoredPosition(x.GetAnchoredPosition());
};
template <class T>
concept PropertyAnchorStyle = requires(T& x) {
    x.SetAnchoredPosition(x.AnchoredPosition());
};

inline glm::vec4 ToVec4(const glm::vec4& c) {
    return c;
}
inline glm::vec4 ToVec4(const Color& c) {
    return {c.R, c.G, c.B, c.A};
}
template <class C>
C FromVec4(const glm::vec4& v) {
    if constexpr (std::is_same_v<C, Color>) {
        return Color{v.r, v.g, v.b, v.a};
    } else {
        return C(v);
    }
}

template <class T>
auto ReadColor(T& x) {
    if constexpr (GetColorStyle<T>) {
        return x.GetColor();
    } else {
        return x.Color();
    }
}

template <class T>
float ReadAlpha(T& x) {
    if constexpr (GetAlphaStyle<T>) {
        return static_cast<float>(x.GetAlpha());
    } else {
        return static_cast<float>(x.Alpha());
    }
}

template <class T>
glm::vec2 ReadAnchor(T& x) {
    if constexpr (GetAnchorStyle<T>) {
        return x.GetAnchoredPosition();
    } else {
        return x.AnchoredPosition();
    }
}

template <class T>
Tween Own(Tween tween, T& object) {
    return TweenOf(tween, object);
}

}  // namespace tween_detail

// Colour alpha to `endAlpha`; red, green and blue stay as they are at every step.
template <class T>
requires tween_detail::GetColorStyle<T> || tween_detail::PropertyColorStyle<T> ||
    tween_detail::GetAlphaStyle<T> || tween_detail::PropertyAlphaStyle<T>
        Tween DOFade(T& object, float endAlpha, float duration) {
    T* x = &object;
    if constexpr (tween_detail::GetColorStyle<T> || tween_detail::PropertyColorStyle<T>) {
        using ColorType = std::decay_t<decltype(tween_detail::ReadColor(object))>;
        return tween_detail::Own(
            Tweens().To([x] { return tween_detail::ToVec4(tween_detail::ReadColor(*x)).a; },
                        [x](float alpha) {
                            glm::vec4 c = tween_detail::ToVec4(tween_detail::ReadColor(*x));
                            c.a = alpha;
                            x->SetColor(tween_detail::FromVec4<ColorType>(c));
                        },
                        endAlpha, duration),
            object);
    } else {
        return tween_detail::Own(Tweens().To([x] { return tween_detail::ReadAlpha(*x); },
                                             [x](float alpha) { x->SetAlpha(alpha); }, endAlpha, duration),
                                 object);
    }
}

template <class T>
requires tween_detail::GetColorStyle<T> || tween_detail::PropertyColorStyle<T> Tween
DOColor(T& object, const std::decay_t<decltype(tween_detail::ReadColor(std::declval<T&>()))>& end,
        float duration) {
    T* x = &object;
    using ColorType = std::decay_t<decltype(tween_detail::ReadColor(object))>;
    return tween_detail::Own(
        Tweens().To([x] { return tween_detail::ToVec4(tween_detail::ReadColor(*x)); },
                    [x](glm::vec4 c) { x->SetColor(tween_detail::FromVec4<ColorType>(c)); },
                    tween_detail::ToVec4(end), duration),
        object);
}

// A material belongs to a renderer: link the tween to it with TweenOf / SetLink when the renderer
// may go first.
Tween DOFade(Material& material, float endAlpha, float duration);
Tween DOColor(Material& material, const Color& end, float duration);

// A UI rectangle's anchored position.
template <class T>
requires tween_detail::GetAnchorStyle<T> || tween_detail::PropertyAnchorStyle<T> Tween
DOAnchorPos(T& rect, const glm::vec2& end, float duration) {
    T* x = &rect;
    return tween_detail::Own(Tweens().To([x] { return tween_detail::ReadAnchor(*x); },
                                         [x](glm::vec2 p) { x->SetAnchoredPosition(p); }, end, duration),
                             rect);
}

}  // namespace engine
