/*
 * Connects the ad SDK to the scene. Start initialises the SDK, builds a canvas with two hidden
 * press blockers and registers the drawing callback; Update then ticks the SDK and matches the
 * blockers to its state. A press on a blocker travels through AdOverlayInput to the host, on to
 * the presenter and from there to the SDK. SetSdk has to come before Start, which builds nothing
 * without an SDK.
 */
#include "sdk/ads/AdSdkHost.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"
#include "sdk/ads/AdMediation.h"

namespace sdk::ads {
namespace {

engine::GameObject* MakeBlocker(const char* name, engine::Transform& canvas, AdSdkHost* host) {
    engine::ui::RectTransform* rect = engine::ui::CreateUiObject(name, &canvas);
    auto* image = rect->GetGameObject().AddComponent<engine::ui::Image>();
    // The image is there only to catch presses, so it is fully transparent; the visible ad comes
    // from the presenter.
    image->SetColor(engine::Color::Clear());
    image->SetRaycastTarget(true);
    rect->GetGameObject().AddComponent<AdOverlayInput>()->SetHost(host);
    rect->GetGameObject().SetActive(false);
    return &rect->GetGameObject();
}

}  // namespace

void AdOverlayInput::OnPointerDown(engine::ui::PointerEventData& data) {
    if (AdSdkHost* host = _host.Get()) {
        host->Press(data.Position);
    }
}

void AdSdkHost::SetSdk(AdMediation* sdk) {
    _sdk = sdk;
    // The presenter holds a reference to the SDK, so the two are replaced together. Update relies
    // on this: it checks only _sdk before SyncBlockers uses both.
    _presenter = sdk != nullptr ? std::make_unique<AdOverlayPresenter>(*sdk) : nullptr;
}

float AdSdkHost::PointScale() const {
    return engine::Screen::Of(GetWorld()).Dpi() / engine::Screen::DefaultDpi;
}

glm::vec2 AdSdkHost::ScreenSize() const {
    const engine::Screen& screen = engine::Screen::Of(GetWorld());
    return {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
}

void AdSdkHost::Start() {
    if (_sdk == nullptr) {
        return;
    }
    _sdk->InitializeSdk(_adUnitId);

    engine::GameObject* canvasObject = engine::GameObject::Create("AdOverlayCanvas");
    auto* canvasRect = canvasObject->AddComponent<engine::ui::RectTransform>();
    canvasRect->SetParent(&GetGameObject().GetTransform(), false);
    canvasObject->AddComponent<engine::ui::Canvas>()->SetSortingOrder(OverlaySortOrder);
    engine::GameObject* screenBlocker = MakeBlocker("AdScreenBlocker", *canvasRect, this);
    engine::ui::RectOf(*screenBlocker)->Stretch();
    _screenBlocker = screenBlocker;
    _bannerBlocker = MakeBlocker("AdBannerBlocker", *canvasRect, this);

    // The callback holds a handle instead of a bare pointer, so it can tell when the host is gone
    // and draw nothing.
    engine::Handle<AdSdkHost> self(this);
    _contributor = engine::FrameRenderer::Of(GetWorld())
                       .AddContributor(OverlaySortOrder + 1,
                                       [self](engine::DrawList& list, const engine::Screen& screen) {
                                           AdSdkHost* host = self.Get();
                                           if (host == nullptr || host->_presenter == nullptr) {
                                               return;
                                           }
                                           host->_presenter->Draw(engine::FrameRenderer::OverlayPass(list),
                                                                  {static_cast<float>(screen.Width()),
                                                                   static_cast<float>(screen.Height())},
                                                                  screen.Dpi() / engine::Screen::DefaultDpi);
                                       });
}

// Uses _sdk and _presenter unchecked, so callers must make sure they are set.
void AdSdkHost::SyncBlockers() {
    if (engine::GameObject* blocker = _screenBlocker.Get()) {
        if (blocker->ActiveSelf() != _sdk->IsShowingFullScreenAd()) {
            blocker->SetActive(_sdk->IsShowingFullScreenAd());
        }
    }
    if (engine::GameObject* blocker = _bannerBlocker.Get()) {
        const AdOverlayPresenter::Layout layout = _presenter->LayoutFor(ScreenSize(), PointScale());
        const bool shown = !layout.Banner.Empty();
        // The rectangle is set again on every pass while a banner shows, so the blocker follows a
        // change of screen size or banner position.
        if (shown) {
            // The canvas counts y up from the bottom; the layout counts it down from the top.
            engine::ui::RectTransform* rect = engine::ui::RectOf(*blocker);
            rect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
            rect->SetPivot({0.0f, 0.0f});
            rect->SetSizeDelta({layout.Banner.Width, layout.Banner.Height});
            // On a 1920 pixel high screen a 100 pixel strip at layout y 1820 lands at 0, and one
            // at layout y 0 lands at 1820.
            rect->SetAnchoredPosition(
                {layout.Banner.X, ScreenSize().y - layout.Banner.Y - layout.Banner.Height});
        }
        if (blocker->ActiveSelf() != shown) {
            blocker->SetActive(shown);
        }
    }
}

void AdSdkHost::Update() {
    if (_sdk == nullptr) {
        return;
    }
    // The tick goes first, so an ad that opens or closes in it has its blocker switched in the
    // same frame.
    _sdk->Tick();
    SyncBlockers();
}

void AdSdkHost::Press(glm::vec2 position) {
    if (_presenter != nullptr) {
        _presenter->Press(position, ScreenSize(), PointScale());
        // Syncing at once removes the blocker of an ad this press closed, without waiting for the
        // next Update.
        SyncBlockers();
    }
}

void AdSdkHost::OnDestroy() {
    // Zero means nothing was registered, as when Start returned early.
    if (_contributor != 0) {
        engine::FrameRenderer::Of(GetWorld()).RemoveContributor(_contributor);
        _contributor = 0;
    }
}

}  // namespace sdk::ads
