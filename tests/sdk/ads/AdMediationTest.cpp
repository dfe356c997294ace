/*
 * Drives AdMediation on a clock the tests move by hand and compares the exact order and times of
 * its events with expected lists. The fixture gives the SDK a time source that reads _now,
 * subscribes to its events and turns them into lines of _log. A typical test picks rates in
 * AdNetworkSettings, calls MakeReady, makes requests and lets Advance move the clock and tick.
 * Refusals and starts of a show are reported on a later tick, while clicks and closes are reported
 * within the call itself, so the position of an Advance decides the time in the log.
 */
#include "sdk/ads/AdMediation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Random.h"

namespace sdk::ads {
namespace {

// The three ids must differ, because Name tells the units apart by comparing against them.
const std::string Banner = "0123456789abcdef0123456789abcdef";
const std::string Interstitial = "11111111111111111111111111111111";
const std::string Rewarded = "22222222222222222222222222222222";

// A network that answers every request after exactly one second, fills all and never fails.
AdNetworkSettings SteadyNetwork() {
    // Equal minimum and maximum latency leave no spread, so a request made at 0 is answered at 1.
    // An Expiry of 0 does not mean expiry at once: ShowsThatCannotPlayReportWhy still finds a
    // video ready at 1.25 that loaded at 1.125. Rates not set here, such as those for late or
    // repeated rewards, keep their defaults, and the exact logs count on those being off.
    AdNetworkSettings s;
    s.InitDelay = 0.5;
    s.FillRate = 1.0;
    s.FailureRate = 0.0;
    s.LoadLatencyMin = 1.0;
    s.LoadLatencyMax = 1.0;
    s.Expiry = 0.0;
    s.ImpressionDataRate = 1.0;
    s.InterstitialSeconds = 5.0;
    s.RewardedSeconds = 15.0;
    return s;
}

// Shared state of the tests: the clock, the SDK under test and what it reported. Make can run
// several times in one test; it replaces the SDK but leaves _now, _log and _impressions as they
// are.
class AdMediationTest : public ::testing::Test {
protected:
    void Make(const AdNetworkSettings& settings) {
        // The handlers are attached to the new SDK's own events, so a rebuild inside a loop does
        // not log an event twice.
        _sdk = std::make_unique<AdMediation>(
            settings, [this] { return _now; }, _random);
        AdEvents& e = _sdk->Events();
        // Builds a handler for events that carry just a unit. The returned lambda copies the
        // pointer to the text, which is a literal and so outlives this function.
        const auto one = [this](const char* what) {
            return [this, what](const std::string& unit) { Record(std::string(what) + " " + Name(unit)); };
        };
        // The same for events that also carry an error, which ends the line, as in "1 banner
        // failed B NO_FILL".
        const auto two = [this](const char* what) {
            return [this, what](const std::string& unit, const std::string& error) {
                Record(std::string(what) + " " + Name(unit) + " " + error);
            };
        };
        e.OnSdkInitialized.Subscribe(one("initialized"));
        // The data is kept whole besides the log line, which names just the unit, so that a test
        // can look into its fields.
        e.OnImpressionTracked.Subscribe([this](const std::string& unit, const ImpressionData& data) {
            _impressions.push_back(data);
            Record("impression " + Name(unit));
        });
        // The cast makes a height of 50 read "50"; std::to_string on the float would give
        // "50.000000".
        e.OnBannerLoaded.Subscribe([this](const std::string& unit, float height) {
            Record("banner loaded " + Name(unit) + " " + std::to_string(static_cast<int>(height)));
        });
        e.OnBannerFailed.Subscribe(two("banner failed"));
        e.OnBannerClicked.Subscribe(one("banner clicked"));
        e.OnRewardedVideoLoaded.Subscribe(one("rewarded loaded"));
        e.OnRewardedVideoFailed.Subscribe(two("rewarded failed"));
        e.OnRewardedVideoShown.Subscribe(one("rewarded shown"));
        e.OnRewardedVideoFailedToPlay.Subscribe(two("rewarded failed to play"));
        // The two further arguments of a reward are left out of the log, so the expectations pin
        // down its time and unit but not what was paid.
        e.OnRewardedVideoReceivedReward.Subscribe(
            [this](const std::string& unit, const std::string&, float) { Record("reward " + Name(unit)); });
        e.OnRewardedVideoClicked.Subscribe(one("rewarded clicked"));
        e.OnRewardedVideoClosed.Subscribe(one("rewarded closed"));
        e.OnRewardedVideoExpired.Subscribe(one("rewarded expired"));
        e.OnInterstitialLoaded.Subscribe(one("interstitial loaded"));
        e.OnInterstitialFailed.Subscribe(two("interstitial failed"));
        e.OnInterstitialShown.Subscribe(one("interstitial shown"));
        e.OnInterstitialClicked.Subscribe(one("interstitial clicked"));
        e.OnInterstitialDismissed.Subscribe(one("interstitial dismissed"));
        e.OnInterstitialExpired.Subscribe(one("interstitial expired"));
    }

    // Initialised, with the three units registered and the log cleared.
    void MakeReady(const AdNetworkSettings& settings) {
        // The order matters: registration comes after the delay has run out, and the log is
        // cleared after that, which drops the "initialized" line. _start is taken last, so a
        // test's times count from 0 even though the clock already stands at 0.5. _impressions is
        // not cleared; a test that calls this in a loop and reads them has to do that itself.
        Make(settings);
        _sdk->InitializeSdk(Banner);
        Advance(settings.InitDelay);
        _sdk->RegisterBannerUnits({Banner});
        _sdk->RegisterRewardedUnits({Rewarded});
        _sdk->RegisterInterstitialUnits({Interstitial});
        _log.clear();
        _start = _now;
    }

    // An id that is none of the three becomes "?", so an event for the wrong unit shows up as a
    // mismatch in the log.
    static std::string Name(const std::string& unit) {
        return unit == Banner ? "B" : unit == Interstitial ? "I" : unit == Rewarded ? "R" : "?";
    }
    // Seconds since MakeReady (or since the start), then what happened.
    void Record(std::string line) {
        // Default stream formatting drops trailing zeros, so 1.0 reads "1" and 1.125 reads
        // "1.125". It keeps six significant digits, enough for eighths below 1000 seconds; beyond
        // that the text would be rounded.
        std::ostringstream time;
        time << (_now - _start);
        _log.push_back(time.str() + " " + line);
    }

    // Moves the clock in frames of 1/8 s, ticking each. Eighths add up exactly in binary, so the
    // times in the expectations are exact too.
    static constexpr double Frame = 0.125;
    // The duration is rounded to whole frames: 0.875 gives 7, and anything under half a frame
    // gives none. The closing Tick runs without moving the clock, so work left over by the last
    // frame is still handled and logged at that frame's time, and Advance(0) ticks once.
    void Advance(double seconds) {
        const long frames = std::lround(seconds / Frame);
        for (long i = 0; i < frames; ++i) {
            _now += Frame;
            _sdk->Tick();
        }
        _sdk->Tick();
    }

    double _now = 0.0;
    // The zero point of the logged times, which Record subtracts from _now.
    double _start = 0.0;
    // A fixed seed makes the runs with rates between 0 and 1 repeatable.
    engine::Random _random{1234};
    std::unique_ptr<AdMediation> _sdk;
    std::vector<std::string> _log;
    std::vector<ImpressionData> _impressions;
};

// Uses Make, not MakeReady, because the time before initialisation is what counts here; _start
// stays 0 and the "initialized" line stays in the log. The first request names a unit that is not
// registered yet either, but the error is SDK_NOT_INITIALIZED, so that check comes first. Its
// refusal waits for the first tick, at 0.125.
TEST_F(AdMediationTest, InitialisesAfterItsDelayAndRefusesEarlyAndUnknownRequests) {
    Make(SteadyNetwork());
    _sdk->RequestRewardedVideo(Rewarded);
    _sdk->InitializeSdk(Banner);
    _sdk->InitializeSdk(Banner);  // a second call starts nothing
    // Three frames, one short of the delay of 0.5; the fourth frame below completes it.
    Advance(0.375);
    EXPECT_FALSE(_sdk->IsSdkInitialized());
    Advance(0.125);
    EXPECT_TRUE(_sdk->IsSdkInitialized());
    _sdk->RequestInterstitialAd(Interstitial);  // never registered
    _sdk->RegisterRewardedUnits({Rewarded});
    _sdk->RequestBanner(Rewarded, BannerPosition::BottomCenter);  // registered, but not as a banner
    Advance(Frame);
    EXPECT_EQ(_log,
              (std::vector<std::string>{"0.125 rewarded failed R SDK_NOT_INITIALIZED", "0.5 initialized B",
                                        "0.625 interstitial failed I ADUNIT_NOT_REGISTERED",
                                        "0.625 banner failed R ADUNIT_NOT_REGISTERED"}));
}

// Both requests at 0 share the answer at 1. The third, made at 1 with the video loaded, does not
// go through the latency again: it is reported on the next frame, at 1.125, and not at 2.
TEST_F(AdMediationTest, RequestsAnswerAfterTheLatencyOnceEach) {
    MakeReady(SteadyNetwork());
    _sdk->RequestRewardedVideo(Rewarded);
    _sdk->RequestRewardedVideo(Rewarded);  // already loading: the one answer serves both
    // Seven frames, one short of the latency of one second.
    Advance(0.875);
    EXPECT_FALSE(_sdk->HasRewardedVideo(Rewarded));
    EXPECT_TRUE(_log.empty());
    Advance(Frame);
    EXPECT_TRUE(_sdk->HasRewardedVideo(Rewarded));
    _sdk->RequestRewardedVideo(Rewarded);  // already loaded: reported again at once
    Advance(Frame);
    EXPECT_EQ(_log, (std::vector<std::string>{"1 rewarded loaded R", "1.125 rewarded loaded R"}));
    EXPECT_FALSE(_sdk->IsInterstitialReady(Rewarded)) << "readiness is per format";
}

// Checks how the two rates combine, by counting the answers to many requests for each pair of
// rates.
TEST_F(AdMediationTest, FillAndFailureRatesShapeTheAnswers) {
    struct Case {
        double Fill;
        double Failure;
        double Loaded;  // expected shares
        double NoFill;
        double Errors;
    };
    // Failure is decided before fill, so fill applies to what is left. In the last row 0.2 of the
    // requests fail, 0.8 * 0.3 = 0.24 load and 0.8 * 0.7 = 0.56 get no fill.
    const Case cases[] = {{1.0, 0.0, 1.0, 0.0, 0.0},
                          {0.0, 0.0, 0.0, 1.0, 0.0},
                          {1.0, 1.0, 0.0, 0.0, 1.0},
                          {0.3, 0.2, 0.24, 0.56, 0.2}};
    for (const Case& c : cases) {
        AdNetworkSettings settings = SteadyNetwork();
        settings.FillRate = c.Fill;
        settings.FailureRate = c.Failure;
        // With no latency one Tick after the request brings the answer, so the loop below can run
        // thousands of requests without moving the clock.
        settings.LoadLatencyMin = 0.0;
        settings.LoadLatencyMax = 0.0;
        MakeReady(settings);
        // Counted through extra subscriptions beside those of the fixture. The handlers refer to
        // this local map, so the SDK must not be ticked once the loop body has ended; the next
        // pass replaces it first.
        std::map<std::string, int> outcomes;
        _sdk->Events().OnInterstitialLoaded.Subscribe([&](const std::string&) { ++outcomes["loaded"]; });
        _sdk->Events().OnInterstitialFailed.Subscribe(
            [&](const std::string&, const std::string& error) { ++outcomes[error]; });
        constexpr int Requests = 2000;
        for (int i = 0; i < Requests; ++i) {
            _sdk->RequestInterstitialAd(Interstitial);
            _sdk->Tick();
            // A loaded ad has to be used up before the next request. Were it left in place, that
            // request would just report it again, without a new draw, and the loaded share would
            // come out too high.
            if (_sdk->IsInterstitialReady(Interstitial)) {
                _sdk->ShowInterstitialAd(Interstitial);
                _sdk->Tick();
                // The show itself can fail at the failure rate, and then there is nothing to
                // close. That arrives through OnInterstitialFailed as well, as
                // VIDEO_PLAYBACK_ERROR, so it gets its own entry in the map.
                if (_sdk->IsShowingFullScreenAd()) {
                    ASSERT_TRUE(_sdk->CloseShowingAd());
                }
            }
        }
        // Show failures (the failure rate applies to shows too) are not load outcomes.
        const int showFailures = outcomes["VIDEO_PLAYBACK_ERROR"];
        // A double, so that the divisions below give shares and not whole numbers. The largest
        // standard deviation among these shares is about 0.011 (0.56 over 2000 draws), so the
        // tolerance of 0.035 is some three of them.
        const double n = Requests;
        EXPECT_NEAR(outcomes["loaded"] / n, c.Loaded, 0.035) << c.Fill << " " << c.Failure;
        EXPECT_NEAR(outcomes["NO_FILL"] / n, c.NoFill, 0.035) << c.Fill << " " << c.Failure;
        EXPECT_NEAR(outcomes["NETWORK_ERROR"] / n, c.Errors, 0.035) << c.Fill << " " << c.Failure;
        // No tolerance here: a request must get exactly one load answer, neither lost nor doubled.
        EXPECT_EQ(outcomes["loaded"] + outcomes["NO_FILL"] + outcomes["NETWORK_ERROR"], Requests)
            << showFailures;
    }
}

// Both ads load at 1 and would expire at 31. The interstitial is taken at the call to show it, so
// the log has no expiry for it, while the video left waiting expires on that very frame.
TEST_F(AdMediationTest, LoadedAdsExpireUnlessShownFirst) {
    AdNetworkSettings settings = SteadyNetwork();
    settings.Expiry = 30.0;
    MakeReady(settings);
    _sdk->RequestRewardedVideo(Rewarded);
    _sdk->RequestInterstitialAd(Interstitial);
    Advance(1.0);
    // Stops at 30.875, one frame before the expiry.
    Advance(29.875);
    EXPECT_TRUE(_sdk->HasRewardedVideo(Rewarded));
    // The interstitial is taken off the shelf just before both would expire.
    _sdk->ShowInterstitialAd(Interstitial);
    Advance(Frame);
    // The clock still stands at 31, so the dismissal is logged at that time, after the expiry of
    // the video.
    ASSERT_TRUE(_sdk->CloseShowingAd());
    Advance(5.0);
    EXPECT_FALSE(_sdk->HasRewardedVideo(Rewarded));
    EXPECT_EQ(_log, (std::vector<std::string>{"1 rewarded loaded R", "1 interstitial loaded I",
                                              "31 interstitial shown I", "31 impression I",
                                              "31 rewarded expired R", "31 interstitial dismissed I"}));
    // An expired unit loads again on request.
    _sdk->RequestRewardedVideo(Rewarded);
    Advance(1.0);
    EXPECT_TRUE(_sdk->HasRewardedVideo(Rewarded));
}

// The video is called for at 1 and appears on the next frame, 1.125, so its 15 seconds end at
// 16.125. The reward comes from the countdown reaching its end, the close from the call that
// follows it, in that order.
TEST_F(AdMediationTest, RewardedVideoRewardsAtTheEndOfItsCountdownAndHoldsItsCloseBackUntilThen) {
    MakeReady(SteadyNetwork());
    _sdk->RequestRewardedVideo(Rewarded);
    Advance(1.0);
    _sdk->ShowRewardedVideo(Rewarded);
    EXPECT_FALSE(_sdk->HasRewardedVideo(Rewarded)) << "a shown video is spent";
    Advance(Frame);
    ASSERT_TRUE(_sdk->IsShowingFullScreenAd());
    EXPECT_FALSE(_sdk->CanClose());
    EXPECT_NEAR(_sdk->SecondsLeft(), 15.0, 1e-6);
    _sdk->ClickShowingAd();
    // At 15.875, a quarter of a second before the end, a close is refused and leaves the video on
    // screen.
    Advance(14.75);
    EXPECT_FALSE(_sdk->CloseShowingAd());
    EXPECT_TRUE(_sdk->IsShowingFullScreenAd());
    Advance(0.25);
    EXPECT_TRUE(_sdk->CanClose());
    EXPECT_TRUE(_sdk->CloseShowingAd());
    EXPECT_FALSE(_sdk->IsShowingFullScreenAd());
    // Time enough for a second reward or close to show up in the log, where none is expected.
    Advance(10.0);
    EXPECT_EQ(_log, (std::vector<std::string>{"1 rewarded loaded R", "1.125 rewarded shown R",
                                              "1.125 impression R", "1.125 rewarded clicked R",
                                              "16.125 reward R", "16.125 rewarded closed R"}));
    EXPECT_FALSE(_sdk->HasRewardedVideo(Rewarded));
}

// The rates are 0 or 1, so the outcome does not hang on the random source. The video ends at
// 16.125 in each case; the table differs in what follows.
TEST_F(AdMediationTest, RewardEventsCanRepeatOrComeAfterTheClose) {
    struct Case {
        double Duplicate;
        double Late;
        std::vector<std::string> Expected;  // from the show at t=1.1 on
    };
    // A repeat comes 0.25 after the reward it repeats, and a late reward LateRewardDelay after the
    // close. With both, that makes 16.125 + 2 = 18.125 and then 18.375. Without a delay the reward
    // comes before the close.
    const Case cases[] = {
        {0.0, 0.0, {"16.125 reward R", "16.125 rewarded closed R"}},
        {1.0, 0.0, {"16.125 reward R", "16.125 rewarded closed R", "16.375 reward R"}},
        {0.0, 1.0, {"16.125 rewarded closed R", "18.125 reward R"}},
        {1.0, 1.0, {"16.125 rewarded closed R", "18.125 reward R", "18.375 reward R"}},
    };
    for (const Case& c : cases) {
        AdNetworkSettings settings = SteadyNetwork();
        settings.DuplicateRewardRate = c.Duplicate;
        settings.LateRewardRate = c.Late;
        settings.LateRewardDelay = 2.0;
        // The video closes by itself at the end of the countdown, so no call to CloseShowingAd is
        // needed.
        settings.AutoClose = true;
        MakeReady(settings);
        _sdk->RequestRewardedVideo(Rewarded);
        Advance(1.0);
        _sdk->ShowRewardedVideo(Rewarded);
        Advance(Frame);
        // Drops the lines for the load, the show and the impression, which are the same in each
        // case.
        _log.clear();
        Advance(30.0);
        EXPECT_EQ(_log, c.Expected) << c.Duplicate << " " << c.Late;
        // The clock may go back because the next pass builds a new SDK before ticking again; the
        // old one would have times ahead of it.
        _now = 0.0;
    }
}

// The first video starts at 0.625, ends and is closed at 1.625, and its reward is due 3 seconds
// later, at 4.625. The second starts at 2.25 and pays at its own end, 3.25.
TEST_F(AdMediationTest, ALateRewardCanArriveWhileTheNextVideoIsOnScreen) {
    AdNetworkSettings settings = SteadyNetwork();
    settings.LateRewardRate = 1.0;
    settings.LateRewardDelay = 3.0;
    settings.RewardedSeconds = 1.0;
    settings.LoadLatencyMin = settings.LoadLatencyMax = 0.5;
    MakeReady(settings);
    _sdk->RequestRewardedVideo(Rewarded);
    Advance(0.5);
    _sdk->ShowRewardedVideo(Rewarded);
    Advance(1.125);
    ASSERT_TRUE(_sdk->CloseShowingAd());
    _sdk->RequestRewardedVideo(Rewarded);
    Advance(0.5);
    // Turns late rewards off for the second video. The one already owed for the first is
    // unaffected by the new settings and still arrives at 4.625.
    settings.LateRewardRate = 0.0;
    _sdk->SetSettings(settings);
    _sdk->ShowRewardedVideo(Rewarded);
    Advance(2.5);
    // The first video's reward comes while the second is on screen, after the second's own.
    EXPECT_EQ(_log, (std::vector<std::string>{"0.5 rewarded loaded R", "0.625 rewarded shown R",
                                              "0.625 impression R", "1.625 rewarded closed R",
                                              "2.125 rewarded loaded R", "2.25 rewarded shown R",
                                              "2.25 impression R", "3.25 reward R", "4.625 reward R"}));
    // Without AutoClose the second video stays up after its countdown, until it is closed.
    EXPECT_TRUE(_sdk->IsShowingFullScreenAd());
}

// A rewarded video given up before its end closes without a reward, even one that would have come
// late; the setting does it halfway by itself. Only a rewarded video still counting down closes so.
TEST_F(AdMediationTest, ARewardedVideoClosedEarlyPaysNothing) {
    // Both ways of giving up run through the same checks; LateRewardRate is 1 in both, so a reward
    // held back for later would be owed had the video run to its end.
    struct Case {
        const char* Name;
        bool ByTheSetting;
    };
    for (const Case c : {Case{"the player's close", false}, Case{"the setting", true}}) {
        SCOPED_TRACE(c.Name);
        AdNetworkSettings settings = SteadyNetwork();
        settings.LateRewardRate = 1.0;
        settings.RewardedSeconds = 1.0;
        settings.LoadLatencyMin = settings.LoadLatencyMax = 0.5;
        settings.EarlyCloseRate = c.ByTheSetting ? 1.0 : 0.0;
        MakeReady(settings);
        _sdk->RequestRewardedVideo(Rewarded);
        Advance(0.5);
        _sdk->ShowRewardedVideo(Rewarded);
        // The video appears at 0.625 and the clock stops at 0.75, which is when the player's close
        // is made. The setting acts halfway through the one second, at 1.125.
        Advance(0.25);
        if (!c.ByTheSetting) {
            ASSERT_TRUE(_sdk->CloseShowingAdEarly());
        }
        Advance(5.0);
        EXPECT_FALSE(_sdk->IsShowingFullScreenAd());
        EXPECT_EQ(std::count(_log.begin(), _log.end(),
                             std::string(c.ByTheSetting ? "1.125" : "0.75") + " rewarded closed R"),
                  1);
        // The leading space makes this match a reward line and not the other lines about the
        // rewarded unit.
        EXPECT_TRUE(std::none_of(_log.begin(), _log.end(),
                                 [](const std::string& line) { return line.ends_with(" reward R"); }));
        EXPECT_FALSE(_sdk->CloseShowingAdEarly()) << "nothing on screen";
    }
}

// An interstitial that hangs is spent and says nothing: neither shown nor failed.
TEST_F(AdMediationTest, AHangingInterstitialReportsNothing) {
    AdNetworkSettings settings = SteadyNetwork();
    settings.InterstitialHangRate = 1.0;
    settings.LoadLatencyMin = settings.LoadLatencyMax = 0.5;
    MakeReady(settings);
    _sdk->RequestInterstitialAd(Interstitial);
    Advance(0.5);
    ASSERT_TRUE(_sdk->IsInterstitialReady(Interstitial));
    _log.clear();
    _sdk->ShowInterstitialAd(Interstitial);
    // Twice the interstitial's five seconds, so a late start or dismissal would have shown up.
    Advance(10.0);
    // GoogleTest evaluates the streamed message just when the check fails, so front() is not
    // called on an empty log.
    EXPECT_TRUE(_log.empty()) << _log.front();
    EXPECT_FALSE(_sdk->IsShowingFullScreenAd());
    EXPECT_FALSE(_sdk->IsInterstitialReady(Interstitial));
}

// Walks through the three reasons in turn: nothing loaded, another ad on screen, and a failure to
// play. A rewarded video has a separate event for these, while an interstitial reports them
// through the event it also uses for failed loads.
TEST_F(AdMediationTest, ShowsThatCannotPlayReportWhy) {
    AdNetworkSettings settings = SteadyNetwork();
    MakeReady(settings);
    _sdk->ShowRewardedVideo(Rewarded);
    _sdk->ShowInterstitialAd(Interstitial);
    Advance(Frame);
    _sdk->RequestRewardedVideo(Rewarded);
    _sdk->RequestInterstitialAd(Interstitial);
    Advance(1.0);
    // Both shows are asked for before the same tick, and the first call wins the screen.
    _sdk->ShowInterstitialAd(Interstitial);
    _sdk->ShowRewardedVideo(Rewarded);  // one full-screen ad at a time
    Advance(Frame);
    EXPECT_TRUE(_sdk->HasRewardedVideo(Rewarded)) << "a refused show leaves the video loaded";
    ASSERT_TRUE(_sdk->CloseShowingAd());
    // Raised after the video has loaded, since the rate applies to loads too and would have
    // stopped it there.
    settings.FailureRate = 1.0;
    _sdk->SetSettings(settings);
    _sdk->ShowRewardedVideo(Rewarded);
    Advance(Frame);
    EXPECT_FALSE(_sdk->HasRewardedVideo(Rewarded)) << "a video that failed to play is spent";
    EXPECT_FALSE(_sdk->IsShowingFullScreenAd());
    EXPECT_EQ(_log,
              (std::vector<std::string>{
                  "0.125 rewarded failed to play R NO_AD_READY", "0.125 interstitial failed I NO_AD_READY",
                  "1.125 rewarded loaded R", "1.125 interstitial loaded I", "1.25 interstitial shown I",
                  "1.25 impression I", "1.25 rewarded failed to play R AD_ALREADY_SHOWING",
                  "1.25 interstitial dismissed I", "1.375 rewarded failed to play R VIDEO_PLAYBACK_ERROR"}));
}

// Shown at 1.125 with five seconds to run, so AutoClose ends it at 6.125. It could be closed from
// the start, unlike a rewarded video, and the click at 1.125 does not end it.
TEST_F(AdMediationTest, InterstitialClosesAnyTimeAndAutoCloseEndsItAtTheCountdown) {
    AdNetworkSettings settings = SteadyNetwork();
    settings.AutoClose = true;
    MakeReady(settings);
    _sdk->RequestInterstitialAd(Interstitial);
    Advance(1.0);
    _sdk->ShowInterstitialAd(Interstitial);
    Advance(Frame);
    EXPECT_TRUE(_sdk->CanClose());
    _sdk->ClickShowingAd();
    Advance(5.0);
    EXPECT_FALSE(_sdk->IsShowingFullScreenAd());
    EXPECT_EQ(_log, (std::vector<std::string>{"1 interstitial loaded I", "1.125 interstitial shown I",
                                              "1.125 impression I", "1.125 interstitial clicked I",
                                              "6.125 interstitial dismissed I"}));
}

// The first request gets no fill at 1; the second, made after the fill rate is raised, loads at 2.
// Showing twice still gives one impression, and of the two clicks just the one made while the
// banner is visible is reported.
TEST_F(AdMediationTest, BannerLoadsShowsItsImpressionOnceAndTakesClicks) {
    AdNetworkSettings settings = SteadyNetwork();
    settings.FillRate = 0.0;
    MakeReady(settings);
    _sdk->RequestBanner(Banner, BannerPosition::BottomCenter, {320, 50});
    Advance(1.0);
    settings.FillRate = 1.0;
    _sdk->SetSettings(settings);
    _sdk->RequestBanner(Banner, BannerPosition::BottomCenter, {320, 50});
    Advance(1.0);
    _sdk->ShowBanner(Banner, true);
    _sdk->ShowBanner(Banner, true);
    Advance(Frame);
    EXPECT_TRUE(_sdk->IsBannerVisible());
    _sdk->ClickBanner();
    _sdk->ShowBanner(Banner, false);
    EXPECT_FALSE(_sdk->IsBannerVisible());
    _sdk->ClickBanner();
    EXPECT_EQ(_log, (std::vector<std::string>{"1 banner failed B NO_FILL", "2 banner loaded B 50",
                                              "2.125 impression B", "2.125 banner clicked B"}));
    ASSERT_EQ(_impressions.size(), 1u);
    EXPECT_EQ(_impressions[0].Format, AdFormat::Banner);
}

// The rate decides whether an impression carries its data. The event itself arrives either way,
// and the JSON names the unit and format in both cases.
TEST_F(AdMediationTest, ImpressionsCarryRevenueNetworkPrecisionAndGroupOrNothing) {
    for (const double rate : {1.0, 0.0}) {
        AdNetworkSettings settings = SteadyNetwork();
        settings.ImpressionDataRate = rate;
        MakeReady(settings);
        // MakeReady clears the log but not this list, and the check below expects one entry.
        _impressions.clear();
        _sdk->RequestRewardedVideo(Rewarded);
        Advance(1.0);
        _sdk->ShowRewardedVideo(Rewarded);
        Advance(Frame);
        ASSERT_EQ(_impressions.size(), 1u);
        const ImpressionData& data = _impressions[0];
        const nlohmann::json json = nlohmann::json::parse(data.JsonRepresentation());
        EXPECT_EQ(json["adunit_id"], Rewarded);
        EXPECT_EQ(json["adunit_format"], "Rewarded Video");
        if (rate == 1.0) {
            ASSERT_TRUE(data.PublisherRevenue.has_value());
            EXPECT_GE(*data.PublisherRevenue, 0.01);
            EXPECT_LE(*data.PublisherRevenue, 0.06);
            EXPECT_TRUE(data.NetworkName && data.Precision && data.AdGroupName);
            EXPECT_DOUBLE_EQ(json["publisher_revenue"].get<double>(), *data.PublisherRevenue);
            EXPECT_EQ(json["adgroup_name"], *data.AdGroupName);
        } else {
            // An optional used as a condition tells whether it holds a value, so a revenue of 0
            // would still count as present here.
            EXPECT_FALSE(data.PublisherRevenue || data.NetworkName || data.Precision || data.AdGroupName);
            // The keys have to be in the JSON with a null value. The object is const, and reading
            // a missing key through operator[] of a const json is not allowed.
            EXPECT_TRUE(json["publisher_revenue"].is_null());
            EXPECT_TRUE(json["network_name"].is_null());
        }
        _now = 0.0;
    }
}

}  // namespace
}  // namespace sdk::ads
