/*
 * Turns the display's shape and the current banner height into offsets and scales for interface
 * rectangles. ResolutionFixer fixes the top strip once in Awake, while its main canvas works out
 * the bottom strip again each frame and keeps it as the bottom inset. BannerClearance reads that
 * inset from the root canvas's fixer and adds half of it to a remembered position. The two Fit
 * classes don't use the fixer: they derive a scale from a height and reapply it in LateUpdate.
 */
#include "game/ui/ResolutionFixer.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Screen.h"

namespace zolvane {

void ResolutionFixer::Awake() {
    const engine::Screen& screen = engine::Screen::Of(GetWorld());
    const float ratio = static_cast<float>(screen.Height()) / static_cast<float>(screen.Width());
    // The tolerance absorbs rounding: 1920 by 1080 gives no strip, 2340 by 1080 (about 2.17) gives
    // 75 units.
    _topInset = ratio - ReferenceRatio > 0.01f ? TallInset : 0.0f;
    SetCanvasScaleMatch(ratio);
    Apply();
}

void ResolutionFixer::Update() {
    if (IsMainCanvas) {
        if (_shownBannerPoints != _bannerPoints) {
            _glideElapsed += GetWorld().GetClock().UnscaledDeltaTime();
            // Cubic ease-out: halfway through the time, 1 - 0.125 = 0.875 of the way is covered.
            // At the end the target itself is assigned, so the inequality test above turns false
            // and the glide stops.
            const float t = std::clamp(_glideElapsed / BannerGlideSeconds, 0.0f, 1.0f);
            const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
            _shownBannerPoints =
                t >= 1.0f ? _bannerPoints : _glideFrom + (_bannerPoints - _glideFrom) * eased;
        }
        Apply();
    }
}

void ResolutionFixer::SetBannerHeight(float points, bool glide) {
    const float target = points > 0.0f ? points : 0.0f;
    // Setting all three values equal also ends a glide under way.
    if (!glide) {
        _bannerPoints = _shownBannerPoints = _glideFrom = target;
        Apply();
        return;
    }
    // Repeating the current target leaves a running glide alone instead of restarting its clock.
    if (target != _bannerPoints) {
        // From wherever the glide is now, which may be partway through an earlier one.
        _glideFrom = _shownBannerPoints;
        _glideElapsed = 0.0f;
        _bannerPoints = target;
    }
}

void ResolutionFixer::Apply() {
    engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject());
    if (!rect) {
        return;
    }
    if (!IsMainCanvas) {
        // Growing by the strip and moving up by half of it keeps a centred panel's bottom edge in
        // place.
        rect->SetSizeDelta({0.0f, _topInset});
        rect->SetAnchoredPosition({0.0f, _topInset * 0.5f});
        return;
    }
    // The banner's pixels in the canvas's units, again each frame: the screen's size and the
    // canvas scaling change with the window.
    float bottom = 0.0f;
    if (_shownBannerPoints > 0.0f) {
        const engine::Screen& screen = engine::Screen::Of(GetWorld());
        // At twice the default density 50 points make 100 pixels, which a canvas scale of 0.5
        // turns into 200 units.
        const float pixels = _shownBannerPoints * screen.Dpi() / engine::Screen::DefaultDpi;
        const auto* scaler = GetComponent<engine::ui::CanvasScaler>();
        const float scale = scaler && scaler->Enabled()
                                ? scaler->ComputeScaleFactor({static_cast<float>(screen.Width()),
                                                              static_cast<float>(screen.Height())})
                                : 1.0f;
        bottom = scale > 0.0f ? pixels / scale : 0.0f;
    }
    _bottomInset = bottom;
    // With strips of 75 above and 100 below, the height shrinks by 175 and the centre rises by
    // 12.5.
    const glm::vec2 size{0.0f, -(_topInset + bottom)};
    const glm::vec2 position{0.0f, (bottom - _topInset) * 0.5f};
    if (rect->SizeDelta() != size) {
        rect->SetSizeDelta(size);
    }
    if (rect->AnchoredPosition() != position) {
        rect->SetAnchoredPosition(position);
    }
}

void ResolutionFixer::SetCanvasScaleMatch(float aspectRatio) {
    if (!IsMainCanvas) {
        return;
    }
    if (auto* scaler = GetComponent<engine::ui::CanvasScaler>()) {
        // Exactly 1.5 still counts as a tablet.
        scaler->SetMatchWidthOrHeight(aspectRatio > 1.5f ? _mobileCanvasScaleMatch : _tabletCanvasScaleMatch);
    }
}

void BannerClearance::Awake() {
    if (const engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject())) {
        // Apply offsets from this fixed base, so repeated calls don't add up.
        _base = rect->AnchoredPosition();
    }
}

void BannerClearance::Apply() {
    engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject());
    const engine::ui::Canvas* canvas = rect ? rect->RootCanvas() : nullptr;
    const auto* fixer = canvas ? canvas->GetComponent<ResolutionFixer>() : nullptr;
    const glm::vec2 position = _base + glm::vec2(0.0f, fixer ? fixer->BottomInset() * 0.5f : 0.0f);
    if (rect && rect->AnchoredPosition() != position) {
        rect->SetAnchoredPosition(position);
    }
}

float FitHeight::ScaleFor(float height, float extent) {
    // The negated tests also catch NaN.
    if (!(extent > 0.0f) || !(height > 0.0f)) {
        return 1.0f;
    }
    // An extent of 800 in a height of 1080 gives (540 - 24) / 800 = 0.645; the clamp never
    // enlarges.
    return std::clamp((height * 0.5f - Margin) / extent, 0.1f, 1.0f);
}

void FitHeight::Apply() {
    engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject());
    if (!rect) {
        return;
    }
    const float scale = ScaleFor(rect->Rect().Height(), Extent);
    if (rect->LocalScale().x != scale) {
        rect->SetLocalScale({scale, scale, 1.0f});
    }
}

float FitBottomSheet::ScaleFor(float parentHeight, float height, float topRoom) {
    const float needed = height + topRoom;
    if (!(needed > 0.0f) || !(parentHeight > 0.0f)) {
        return 1.0f;
    }
    // The lower bound also keeps Apply's division by the scale finite.
    return std::clamp(parentHeight / needed, 0.1f, 1.0f);
}

void FitBottomSheet::Apply() {
    engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject());
    const auto* parent = rect ? dynamic_cast<const engine::ui::RectTransform*>(rect->Parent()) : nullptr;
    if (!parent) {
        return;
    }
    const float scale = ScaleFor(parent->Rect().Height(), Height, TopRoom);
    if (rect->LocalScale().x != scale) {
        rect->SetLocalScale({scale, scale, 1.0f});
    }
    // Stretched across, the sheet is as wide as its parent plus this; scaled, it is that again.
    const float width = parent->Rect().Width() * (1.0f / scale - 1.0f);
    // At scale 0.8 a 1080-wide parent needs 270 more: 1350 * 0.8 = 1080.
    if (rect->SizeDelta().x != width) {
        rect->SetSizeDelta({width, rect->SizeDelta().y});
    }
}

}  // namespace zolvane
