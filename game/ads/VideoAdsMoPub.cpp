#include "game/ads/VideoAdsMoPub.h"

#include "game/framework/Log.h"

namespace zolvane {

void VideoAdsMoPub::InitAds() {}

void VideoAdsMoPub::GameEnded(bool won) {
    (void)won;
    _rules.GameEnded();
}

void VideoAdsMoPub::LevelStarted() {}

bool VideoAdsMoPub::ShowInterstitial() {
    Kestro::Log::D(Tag, "Not showing interstitial.");
    return false;
}

bool VideoAdsMoPub::ShouldOfferRewardedVideo(RewardType type) {
    (void)type;
    return false;
}

bool VideoAdsMoPub::ShouldOfferRewardedVideo(const std::string& adId) {
    (void)adId;
    return false;
}

bool VideoAdsMoPub::ShowRewarded(RewardType type) {
    (void)type;
    return false;
}

void VideoAdsMoPub::LoadRewardedVideo(const std::string& adId) {
    (void)adId;
}

void VideoAdsMoPub::ChangeBannerStatus(bool load) {
    (void)load;
}

}  // namespace zolvane
