#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "sdk/ads/AdOverlayPresenter.h"

namespace sdk::ads {

class AdMediation;

// The SDK's scene component: initialises the SDK with its unit when it starts, runs the SDK's
// events every frame, draws the overlay above every canvas and gives the overlay the presses it
// takes (marked used, so the game's fresh-press readers leave them alone).
class AdSdkHost : public engine::Behaviour {
public:
    static constexpr int OverlaySortOrder = 1 << 20;

    void SetSdk(AdMediation* sdk);
    // The unit InitializeSdk is given; set before Start.
    void SetAdUnitId(std::string adUnitId) { _adUnitId = std::move(adUnitId); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    float PointScale() const;

    AdMediation* _sdk = nullptr;
    std::unique_ptr<AdOverlayPresenter> _presenter;
    std::string _adUnitId;
    int _contributor = 0;
};

}  // namespace sdk::ads
