#include "game/ui/ResolutionFixer.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Screen.h"

namespace zolvane {

void ResolutionFixer::Awake() {
    const engine::Screen& screen = engine::Screen::Of(GetWorld());
    const float ratio = static_cast<float>(screen.Height()) / static_cast<float>(screen.Width());
    if (engine::ui::RectTransform* rect = engine::ui::RectOf(GetGameObject())) {
        if (ratio - ReferenceRatio > 0.01f) {
            const float sign = IsMainCanvas ? -1.0f : 1.0f;
            rect->SetSizeDelta({0.0f, sign * TallInset});
            rect->SetAnchoredPosition({0.0f, sign * TallInset * 0.5f});
        } else {
            rect->SetSizeDelta({0.0f, 0.0f});
            rect->SetAnchoredPosition({0.0f, 0.0f});
        }
    }
    SetCanvasScaleMatch(ratio);
}

void ResolutionFixer::SetCanvasScaleMatch(float aspectRatio) {
    if (!IsMainCanvas) {
        return;
    }
    if (auto* scaler = GetComponent<engine::ui::CanvasScaler>()) {
        scaler->SetMatchWidthOrHeight(aspectRatio > 1.5f ? _mobileCanvasScaleMatch : _tabletCanvasScaleMatch);
    }
}

}  // namespace zolvane
