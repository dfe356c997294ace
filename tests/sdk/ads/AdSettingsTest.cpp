/*
 * Runs ReadAdSettings against two inputs: the settings file shipped with the game and a JSON text
 * full of deliberate mistakes. Both go through one BuildSettings object in the fixture, which a
 * test loads, optionally overrides and then hands to the reader. The reader does not stop at a bad
 * value: it returns usable settings plus a list of messages, and the tests pin down both halves.
 */
#include "sdk/ads/AdSettings.h"

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/resources/Resources.h"
#include "engine/settings/BuildSettings.h"

namespace sdk::ads {
namespace {

class AdSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log().SetEcho(false);
        // With a lookup that finds nothing, a variable set in the shell that runs the tests cannot
        // change the values expected below.
        _settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    }
    void TearDown() override { engine::Log().SetEcho(true); }

    engine::BuildSettings _settings;
};

TEST_F(AdSettingsTest, ShippedSettingsHoldSixValidUnitsAndValidNetworkValues) {
    ASSERT_TRUE(_settings.LoadFile(std::string(ZOLVANE_SOURCE_ASSETS) + "/settings.json"));
    const AdSettings ad = ReadAdSettings(_settings, "settings.json");
    // front() runs only when the expectation fails, and then the list has at least one message; on
    // success the streamed part is not evaluated.
    EXPECT_TRUE(ad.Errors.empty()) << ad.Errors.front();
    for (const std::string* unit : {&ad.Units.Banner, &ad.Units.Interstitial, &ad.Units.Rewarded}) {
        EXPECT_EQ(unit->size(), 32u);
    }
    // Shipped test units are the normal ones, position by position.
    EXPECT_EQ(ad.Units.BannerTest, ad.Units.Banner);
    EXPECT_EQ(ad.Units.InterstitialTest, ad.Units.Interstitial);
    EXPECT_EQ(ad.Units.RewardedTest, ad.Units.Rewarded);
    EXPECT_NE(ad.Units.Banner, ad.Units.Rewarded);
}

TEST_F(AdSettingsTest, ValuesAndOverridesAreReadAndBadOnesNamedWithoutTheirValue) {
    // One defect per setting: an upper-case A as character 11, a unit of 31 characters, a g as
    // character 32, a rate above 1, a maximum below its minimum, and two values of the wrong kind.
    // AdUnitRewardedTest is left out on purpose.
    ASSERT_TRUE(_settings.LoadText(R"({
        "AdUnitBanner": "0123456789abcdef0123456789abcdef",
        "AdUnitInterstitial": "0123456789ABCDEF0123456789abcdef",
        "AdUnitRewarded": "0123456789abcdef0123456789abcde",
        "AdUnitBannerTest": "0123456789abcdef0123456789abcdeg",
        "AdUnitInterstitialTest": "ffffffffffffffffffffffffffffffff",
        "AdNetworkFillRate": "0.3",
        "AdNetworkFailureRate": "1.5",
        "AdNetworkLoadLatencyMin": "2",
        "AdNetworkLoadLatencyMax": "1",
        "AdNetworkExpiry": "soon",
        "AdAutoClose": "yes"
    })",
                                   "test.json"));
    _settings.SetOverride("AdNetworkLateRewardRate", "0.25");
    // The text already says 0.3 for this setting, so reading 0.7 proves that an override wins over
    // the file.
    _settings.SetOverride("AdNetworkFillRate", "0.7");
    _settings.SetOverride("AdNetworkEarlyCloseRate", "0.125");
    _settings.SetOverride("AdNetworkInterstitialHangRate", "0.375");
    const AdSettings ad = ReadAdSettings(_settings, "test.json");
    EXPECT_DOUBLE_EQ(ad.Network.FillRate, 0.7);
    EXPECT_DOUBLE_EQ(ad.Network.LateRewardRate, 0.25);
    EXPECT_DOUBLE_EQ(ad.Network.EarlyCloseRate, 0.125);
    EXPECT_DOUBLE_EQ(ad.Network.InterstitialHangRate, 0.375);
    const AdNetworkSettings defaults;
    EXPECT_DOUBLE_EQ(ad.Network.FailureRate, defaults.FailureRate);
    EXPECT_DOUBLE_EQ(ad.Network.Expiry, defaults.Expiry);
    // The minimum is 2 and the maximum 1, so the maximum is raised to 2 and the range is never
    // inverted.
    EXPECT_DOUBLE_EQ(ad.Network.LoadLatencyMax, 2.0);
    EXPECT_FALSE(ad.Network.AutoClose);
    EXPECT_EQ(ad.Units.Banner, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(ad.Units.InterstitialTest, "ffffffffffffffffffffffffffffffff");
    // A refused unit ends up empty, exactly like the missing one, so a caller has one case to test
    // for.
    EXPECT_TRUE(ad.Units.Interstitial.empty());
    EXPECT_TRUE(ad.Units.Rewarded.empty());
    EXPECT_TRUE(ad.Units.BannerTest.empty());
    EXPECT_TRUE(ad.Units.RewardedTest.empty());
    // The whole vector is compared, so the order counts too: network values first, then units,
    // then the check that needs both latencies. Character positions count from 1.
    const std::vector<std::string> expected = {
        "test.json: setting \"AdNetworkFailureRate\" must lie from 0 to 1; using 0.05",
        "test.json: setting \"AdNetworkExpiry\" is not a decimal number; using 3600",
        "test.json: setting \"AdAutoClose\" must be 1, 0, true or false; using 0",
        "test.json: setting \"AdUnitInterstitial\" must be 32 lower-case hexadecimal digits, character 11 is "
        "not one: no ads of this unit can be requested",
        "test.json: setting \"AdUnitRewarded\" must be 32 lower-case hexadecimal digits, it has 31 "
        "characters: "
        "no ads of this unit can be requested",
        "test.json: setting \"AdUnitBannerTest\" must be 32 lower-case hexadecimal digits, character 32 is "
        "not "
        "one: no ads of this unit can be requested",
        "test.json: setting \"AdUnitRewardedTest\" is missing: no ads of this unit can be requested",
        "test.json: setting \"AdNetworkLoadLatencyMax\" is below \"AdNetworkLoadLatencyMin\"; using the "
        "minimum",
    };
    EXPECT_EQ(ad.Errors, expected);
    for (const std::string& error : ad.Errors) {
        EXPECT_EQ(error.find("ABCDEF"), std::string::npos) << "a value leaked into " << error;
        EXPECT_EQ(error.find("soon"), std::string::npos) << "a value leaked into " << error;
    }
}

}  // namespace
}  // namespace sdk::ads
