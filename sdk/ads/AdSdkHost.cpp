#include "sdk/ads/AdSdkHost.h"

#include "engine/input/Input.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"
#include "sdk/ads/AdMediation.h"

namespace sdk::ads {

void AdSdkHost::SetSdk(AdMediation* sdk) {
    _sdk = sdk;
    _presenter = sdk != nullptr ? std::make_unique<AdOverlayPresenter>(*sdk) : nullptr;
}

float AdSdkHost::PointScale() const {
    return engine::Screen::Of(GetWorld()).Dpi() / engine::Screen::DefaultDpi;
}

void AdSdkHost::Start() {
    if (_sdk == nullptr) {
        return;
    }
    _sdk->InitializeSdk(_adUnitId);
    engine::Handle<AdSdkHost> self(this);
    _contributor =
        engine::FrameRenderer::Of(GetWorld())
            .AddContributor(OverlaySortOrder, [self](engine::DrawList& list, const engine::Screen& screen) {
                AdSdkHost* host = self.Get();
                if (host == nullptr || host->_presenter == nullptr) {
                    return;
                }
                host->_presenter->Draw(
                    engine::FrameRenderer::OverlayPass(list),
                    {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())},
                    screen.Dpi() / engine::Screen::DefaultDpi);
            });
}

void AdSdkHost::Update() {
    if (_sdk == nullptr) {
        return;
    }
    _sdk->Tick();
    engine::Input& input = engine::Input::Of(GetWorld());
    const engine::Screen& screen = engine::Screen::Of(GetWorld());
    const glm::vec2 size{static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
    for (const engine::Touch& touch : input.Touches()) {
        if (touch.Phase != engine::TouchPhase::Began || touch.Used) {
            continue;
        }
        if (_presenter->Press(touch.Position, size, PointScale())) {
            input.UseTouch(touch.FingerId);
        }
    }
}

void AdSdkHost::OnDestroy() {
    if (_contributor != 0) {
        engine::FrameRenderer::Of(GetWorld()).RemoveContributor(_contributor);
        _contributor = 0;
    }
}

}  // namespace sdk::ads
