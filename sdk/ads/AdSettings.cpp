/*
 * Builds the ad settings from the build settings, one key at a time, through a reader that also
 * gathers the errors. A bad value does not stop the read: the caller always gets a full result and
 * finds the problems in its Errors list.
 */
#include "sdk/ads/AdSettings.h"

#include "sdk/common/SettingValues.h"

namespace sdk::ads {

AdSettings ReadAdSettings(const engine::BuildSettings& settings, std::string_view sourceName) {
    SettingValues values(settings, std::string(sourceName));
    AdSettings result;
    AdNetworkSettings& n = result.Network;
    constexpr double Day = 86400.0;
    // Each read passes the field's own current value as the fallback, so the defaults live only in
    // AdNetworkSettings. BannerHeight has no key and keeps its default.
    n.InitDelay = values.Number(keys::InitDelay, n.InitDelay, 0.0, 600.0);
    n.FillRate = values.Rate(keys::FillRate, n.FillRate);
    n.FailureRate = values.Rate(keys::FailureRate, n.FailureRate);
    n.LoadLatencyMin = values.Number(keys::LoadLatencyMin, n.LoadLatencyMin, 0.0, 600.0);
    n.LoadLatencyMax = values.Number(keys::LoadLatencyMax, n.LoadLatencyMax, 0.0, 600.0);
    // Keeps the latency range in order. With a minimum of 3 and the maximum left at its default of
    // 2, an error is added and the maximum becomes 3, so every request then takes 3 seconds.
    if (n.LoadLatencyMax < n.LoadLatencyMin) {
        result.Errors.push_back(std::string(sourceName) + ": setting \"" + std::string(keys::LoadLatencyMax) +
                                "\" is below \"" + std::string(keys::LoadLatencyMin) +
                                "\"; using the minimum");
        n.LoadLatencyMax = n.LoadLatencyMin;
    }
    n.Expiry = values.Number(keys::Expiry, n.Expiry, 0.0, Day);
    n.DuplicateRewardRate = values.Rate(keys::DuplicateRewardRate, n.DuplicateRewardRate);
    n.LateRewardRate = values.Rate(keys::LateRewardRate, n.LateRewardRate);
    n.LateRewardDelay = values.Number(keys::LateRewardDelay, n.LateRewardDelay, 0.0, 600.0);
    n.EarlyCloseRate = values.Rate(keys::EarlyCloseRate, n.EarlyCloseRate);
    n.InterstitialHangRate = values.Rate(keys::InterstitialHangRate, n.InterstitialHangRate);
    n.ImpressionDataRate = values.Rate(keys::ImpressionDataRate, n.ImpressionDataRate);
    n.InterstitialSeconds = values.Number(keys::InterstitialSeconds, n.InterstitialSeconds, 0.0, 600.0);
    n.RewardedSeconds = values.Number(keys::RewardedSeconds, n.RewardedSeconds, 0.0, 600.0);
    n.AutoClose = values.Flag(keys::AutoClose, n.AutoClose);

    AdUnitIds& u = result.Units;
    u.Banner = values.AdUnitId(keys::BannerUnit);
    u.Interstitial = values.AdUnitId(keys::InterstitialUnit);
    u.Rewarded = values.AdUnitId(keys::RewardedUnit);
    u.BannerTest = values.AdUnitId(keys::BannerUnitTest);
    u.InterstitialTest = values.AdUnitId(keys::InterstitialUnitTest);
    u.RewardedTest = values.AdUnitId(keys::RewardedUnitTest);

    // Must come after the last read, or errors from later keys would be lost. Inserting at the
    // front puts the reader's errors ahead of the latency one.
    result.Errors.insert(result.Errors.begin(), values.Errors().begin(), values.Errors().end());
    return result;
}

}  // namespace sdk::ads
