/*
 * Drives the analytics services from the scene's frame: Update ticks those that are set, and
 * LateUpdate flushes the outbox afterwards, so events logged during the ticks go out in the same
 * frame.
 */
#include "sdk/analytics/AnalyticsSdkHost.h"

#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/GameAnalyticsSdk.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/analytics/SocialSdk.h"

namespace sdk::analytics {

void AnalyticsSdkHost::SetServices(AnalyticsService* analytics, SocialSdk* social,
                                   GameAnalyticsSdk* gameAnalytics, Outbox* outbox) {
    _analytics = analytics;
    _social = social;
    _gameAnalytics = gameAnalytics;
    _outbox = outbox;
}

void AnalyticsSdkHost::Update() {
    if (_analytics != nullptr) {
        _analytics->Tick();
    }
    if (_social != nullptr) {
        _social->Tick();
    }
    if (_gameAnalytics != nullptr) {
        _gameAnalytics->Tick();
    }
}

void AnalyticsSdkHost::LateUpdate() {
    if (_outbox != nullptr) {
        _outbox->Flush();
    }
}

void AnalyticsSdkHost::OnDestroy() {
    // One last flush, for what was appended since the previous LateUpdate.
    LateUpdate();
}

}  // namespace sdk::analytics
