#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventSystem.h"
#include "sdk/ads/AdOverlayPresenter.h"

namespace engine {
class GameObject;
}

namespace engine::ui {
class RectTransform;
}

namespace sdk::ads {

class AdMediation;
class AdSdkHost;

// Takes the presses that land on the ad overlay's blockers.
class AdOverlayInput : public engine::Behaviour, public engine::ui::IPointerDownHandler {
public:
    void SetHost(AdSdkHost* host) { _host = host; }
    void OnPointerDown(engine::ui::PointerEventData& data) override;

private:
    engine::Handle<AdSdkHost> _host;
};

// The SDK's scene component: initialises the SDK with its unit when it starts, runs the SDK's
// events every frame and draws the overlay above every canvas. While a full-screen ad is up, a
// transparent blocker on the top-most canvas covers the screen (and one covers the banner strip
// while a banner shows), so the interface under the ad never sees the press.
class AdSdkHost : public engine::Behaviour {
public:
    static constexpr int OverlaySortOrder = 1 << 20;

    void SetSdk(AdMediation* sdk);
    // The unit InitializeSdk is given; set before Start.
    void SetAdUnitId(std::string adUnitId) { _adUnitId = std::move(adUnitId); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // A press on a blocker, in screen pixels.
    void Press(glm::vec2 position);

private:
    float PointScale() const;
    glm::vec2 ScreenSize() const;
    void SyncBlockers();

    AdMediation* _sdk = nullptr;
    std::unique_ptr<AdOverlayPresenter> _presenter;
    std::string _adUnitId;
    int _contributor = 0;
    engine::Handle<engine::GameObject> _screenBlocker;
    engine::Handle<engine::GameObject> _bannerBlocker;
};

}  // namespace sdk::ads
