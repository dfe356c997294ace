#pragma once

#include "engine/scene/Component.h"

namespace sdk::analytics {

class AnalyticsService;
class SocialSdk;
class GameAnalyticsSdk;
class Outbox;

// The services' scene component: runs their start-ups and callbacks every frame and writes what
// reached them to the outbox once per frame, in one transaction.
class AnalyticsSdkHost : public engine::Behaviour {
public:
    // Any may be null.
    void SetServices(AnalyticsService* analytics, SocialSdk* social, GameAnalyticsSdk* gameAnalytics,
                     Outbox* outbox);

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    AnalyticsService* _analytics = nullptr;
    SocialSdk* _social = nullptr;
    GameAnalyticsSdk* _gameAnalytics = nullptr;
    Outbox* _outbox = nullptr;
};

}  // namespace sdk::analytics
