/*
 * Checks the layer that puts ads on screen: the texts AdOverlayPresenter draws, the presses it
 * takes, and AdSdkHost at work in a running World. The presenter tests use an SDK without delays
 * on a clock set by hand, read the drawn texts back from a render pass and call Press directly,
 * with counters fed by the SDK's events telling what a press did. The host test runs the frame
 * clock and a scripted finger instead, and counts the presses that get through to a game element
 * below the ad.
 */
#include "sdk/ads/AdOverlayPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdSdkHost.h"

namespace sdk::ads {
namespace {

const std::string Banner = "0123456789abcdef0123456789abcdef";
const std::string Interstitial = "11111111111111111111111111111111";
const std::string Rewarded = "22222222222222222222222222222222";

// Without delay or latency one Tick after a call is enough to initialise, load or start a show.
// The countdowns are short whole seconds, so the expected texts and times are easy to follow.
AdNetworkSettings Instant() {
    AdNetworkSettings s;
    s.InitDelay = 0.0;
    s.FillRate = 1.0;
    s.FailureRate = 0.0;
    s.LoadLatencyMin = s.LoadLatencyMax = 0.0;
    s.ImpressionDataRate = 1.0;
    s.RewardedSeconds = 3.0;
    s.InterstitialSeconds = 2.0;
    return s;
}

// Collects the texts in the order they were drawn and passes over items of other kinds.
std::vector<std::string> TextsOf(const engine::RenderPass& pass) {
    std::vector<std::string> texts;
    for (const engine::DrawItem& item : pass.Items()) {
        if (const auto* text = std::get_if<engine::TextItem>(&item.Content)) {
            texts.push_back(text->Text);
        }
    }
    return texts;
}

// Compares whole strings, so looking for "3" does not find the one in "Reward in 3 s".
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Clicks and Closes add up both full-screen formats; the banner is counted apart, so a test can
// tell which of the two a press reached.
struct Counts {
    int Clicks = 0;
    int Closes = 0;
    int BannerClicks = 0;
};

class AdOverlayPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Tick completes the initialisation, which has no delay here, before the units are
        // registered.
        _sdk.InitializeSdk(Banner);
        _sdk.Tick();
        _sdk.RegisterBannerUnits({Banner});
        _sdk.RegisterRewardedUnits({Rewarded});
        _sdk.RegisterInterstitialUnits({Interstitial});
        AdEvents& e = _sdk.Events();
        e.OnRewardedVideoClicked.Subscribe([this](const std::string&) { ++_counts.Clicks; });
        e.OnInterstitialClicked.Subscribe([this](const std::string&) { ++_counts.Clicks; });
        e.OnRewardedVideoClosed.Subscribe([this](const std::string&) { ++_counts.Closes; });
        e.OnInterstitialDismissed.Subscribe([this](const std::string&) { ++_counts.Closes; });
        e.OnBannerClicked.Subscribe([this](const std::string&) { ++_counts.BannerClicks; });
    }

    // Loads and starts an ad of the given format. The first Tick delivers the load, the second
    // puts the ad on screen. A failed ASSERT leaves this helper but not the test that called it.
    void Show(AdFormat format) {
        if (format == AdFormat::Rewarded) {
            _sdk.RequestRewardedVideo(Rewarded);
            _sdk.Tick();
            _sdk.ShowRewardedVideo(Rewarded);
        } else {
            _sdk.RequestInterstitialAd(Interstitial);
            _sdk.Tick();
            _sdk.ShowInterstitialAd(Interstitial);
        }
        _sdk.Tick();
        ASSERT_TRUE(_sdk.IsShowingFullScreenAd());
    }

    std::vector<std::string> Drawn(float scale = 1.0f) {
        // Starting the list afresh keeps texts of an earlier call out of the result. The size is
        // that of Screen, which the presenter is given as well.
        _list.Reset(540, 960);
        engine::RenderPass& pass = _list.AddScreenPass(std::nullopt);
        _presenter.Draw(pass, Screen, scale);
        return TextsOf(pass);
    }

    static constexpr glm::vec2 Screen{540.0f, 960.0f};
    double _now = 0.0;
    engine::Random _random{7};
    // Members are set up in the order they are declared, so the clock and the random source have
    // to stand above the SDK, and the SDK above the presenter.
    AdMediation _sdk{Instant(), [this] { return _now; }, _random};
    AdOverlayPresenter _presenter{_sdk};
    engine::DrawList _list;
    Counts _counts;
};

TEST_F(AdOverlayPresenterTest, RewardedVideoShowsItsCountdownInPlaceOfTheCloseButtonUntilItEnds) {
    Show(AdFormat::Rewarded);
    const AdOverlayPresenter::Layout layout = _presenter.LayoutFor(Screen, 1.0f);
    // A point just inside the button's corner. It is worked out once and used again later, as the
    // button keeps its place when the countdown gives way to the "X".
    const glm::vec2 close{layout.CloseButton.X + 5, layout.CloseButton.Y + 5};
    std::vector<std::string> texts = Drawn();
    EXPECT_TRUE(Has(texts, "Reward in 3 s"));
    EXPECT_TRUE(Has(texts, "3"));
    EXPECT_FALSE(Has(texts, "X"));

    // 0.8 seconds are left, which is shown as 1. The clock moves without a Tick: the drawn text
    // follows the time directly.
    _now = 2.2;
    EXPECT_TRUE(Has(Drawn(), "Reward in 1 s")) << "whole seconds, rounded up";
    EXPECT_TRUE(_presenter.Press(close, Screen, 1.0f)) << "the held-back button still takes the press";
    EXPECT_TRUE(_sdk.IsShowingFullScreenAd());
    EXPECT_EQ(_counts.Clicks, 0) << "a press on the held-back button is not a click on the ad";
    // The middle of the screen is clear of the buttons, so this press counts as a click on the ad.
    EXPECT_TRUE(_presenter.Press({270, 480}, Screen, 1.0f));
    EXPECT_EQ(_counts.Clicks, 1);

    // Exactly the length of the video, which started at 0; from this moment the button closes it.
    _now = 3.0;
    texts = Drawn();
    EXPECT_TRUE(Has(texts, "X"));
    EXPECT_TRUE(Has(texts, "Reward earned"));
    EXPECT_TRUE(_presenter.Press(close, Screen, 1.0f));
    EXPECT_FALSE(_sdk.IsShowingFullScreenAd());
    EXPECT_EQ(_counts.Closes, 1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(_presenter.Press({270, 480}, Screen, 1.0f)) << "nothing on screen takes no press";
}

// While a rewarded video counts down, its "Close" in the other corner gives it up: it closes at
// once and pays nothing. Once the reward is earned the button is gone.
TEST_F(AdOverlayPresenterTest, ARewardedVideoCanBeGivenUpWhileItCountsDown) {
    for (const double at : {1.0, 3.0}) {
        SCOPED_TRACE(at);
        // The clock runs on from the first pass, so the times of the second are measured from
        // here.
        const double start = _now;
        Show(AdFormat::Rewarded);
        _now = start + at;
        const AdOverlayPresenter::Layout layout = _presenter.LayoutFor(Screen, 1.0f);
        const bool counting = at < 3.0;
        // An empty rectangle in the layout stands for a button that is not there. At 1 second of 3
        // it is there, at 3 it is gone.
        EXPECT_EQ(!layout.EarlyCloseButton.Empty(), counting);
        EXPECT_EQ(Has(Drawn(), "Close"), counting);
        if (counting) {
            // The counter carries over between passes, so the value before the press is what to
            // compare with.
            const int clicks = _counts.Clicks;
            EXPECT_TRUE(_presenter.Press({layout.EarlyCloseButton.X + 5, layout.EarlyCloseButton.Y + 5},
                                         Screen, 1.0f));
            EXPECT_FALSE(_sdk.IsShowingFullScreenAd());
            EXPECT_EQ(_counts.Clicks, clicks) << "not a click on the ad";
        } else {
            ASSERT_TRUE(_sdk.CloseShowingAd());
        }
    }
}

// Runs at a scale of 2 to show that sizes in the layout grow with it, then puts an interstitial
// over the banner.
TEST_F(AdOverlayPresenterTest, InterstitialClosesAtOnceAndTheBannerStripSitsAtTheBottom) {
    _sdk.RequestBanner(Banner, BannerPosition::BottomCenter, {320, 50});
    _sdk.Tick();
    _sdk.ShowBanner(Banner, true);
    const AdOverlayPresenter::Layout layout = _presenter.LayoutFor(Screen, 2.0f);
    // The requested height of 50 doubles to 100, which puts the top at 960 - 100 = 860. The strip
    // spans the full width of 540, not the 320 asked for.
    EXPECT_EQ(layout.Banner, (engine::RectF{0, 860, 540, 100}));
    // A margin of 12 and a side of 40, both doubled, measured from the top right corner.
    EXPECT_EQ(layout.CloseButton, (engine::RectF{540 - 24 - 80, 24, 80, 80}));
    // 900 lies within the strip, 850 just above it, where with no ad on screen the press is left
    // for others.
    EXPECT_TRUE(_presenter.Press({100, 900}, Screen, 2.0f));
    EXPECT_FALSE(_presenter.Press({100, 850}, Screen, 2.0f));
    EXPECT_EQ(_counts.BannerClicks, 1);

    Show(AdFormat::Interstitial);
    EXPECT_TRUE(Has(Drawn(2.0f), "X"));
    EXPECT_TRUE(_presenter.Press({100, 900}, Screen, 2.0f)) << "the ad covers the banner";
    EXPECT_EQ(_counts.BannerClicks, 1);
    EXPECT_EQ(_counts.Clicks, 1);
    EXPECT_TRUE(_presenter.Press({layout.CloseButton.X + 1, layout.CloseButton.Y + 1}, Screen, 2.0f));
    EXPECT_EQ(_counts.Closes, 1);
}

// Counts the presses that reach the game's interface.
class PressCounter : public engine::Behaviour, public engine::ui::IPointerDownHandler {
public:
    // Does not look at the event, since what matters is whether the press got this far.
    void OnPointerDown(engine::ui::PointerEventData&) override { ++Presses; }
    int Presses = 0;
};

// The clock is that of the World and the host does the ticking, so the SDK moves on just by
// running frames. At 60 frames a second the delay of 0.5 is 30 frames: after 20 nothing has
// happened, after 35 the SDK is ready.
TEST(AdSdkHostTest, InitialisesRunsTheSdkOnTheFrameClockAndKeepsPressesOffTheGameUnderTheAd) {
    engine::World world;
    engine::Screen::Of(world).SetSize(540, 960);
    engine::Random random(3);
    AdNetworkSettings settings = Instant();
    settings.InitDelay = 0.5;
    AdMediation sdk(
        settings, [&world] { return world.GetClock().RealTime(); }, random);
    std::vector<std::string> events;
    sdk.Events().OnSdkInitialized.Subscribe(
        [&](const std::string& unit) { events.push_back("init " + unit); });
    sdk.Events().OnRewardedVideoClosed.Subscribe([&](const std::string&) { events.push_back("closed"); });
    sdk.Events().OnBannerClicked.Subscribe([&](const std::string&) { events.push_back("banner click"); });

    // The game's interface: one element over the whole screen.
    engine::GameObject* gameCanvas = world.CreateGameObject("GameCanvas");
    gameCanvas->AddComponent<engine::ui::RectTransform>();
    gameCanvas->AddComponent<engine::ui::Canvas>();
    // Covers the whole screen, so a press that the ad layer lets through lands here wherever it is
    // made.
    engine::ui::RectTransform* gameElement =
        engine::ui::CreateUiObject("Everything", &gameCanvas->GetTransform(), {540, 960});
    gameElement->GetGameObject().AddComponent<engine::ui::Image>();
    auto* game = gameElement->GetGameObject().AddComponent<PressCounter>();

    auto* host = world.CreateGameObject("AdSdk")->AddComponent<AdSdkHost>();
    // The host needs the SDK and the unit id before the first frame. The test does not call
    // InitializeSdk itself; the host does, with this id, which then comes back in the event.
    host->SetSdk(&sdk);
    host->SetAdUnitId(Banner);
    world.RunFrames(20);
    EXPECT_TRUE(events.empty());
    world.RunFrames(15);
    ASSERT_EQ(events, std::vector<std::string>{"init " + Banner});

    sdk.RegisterRewardedUnits({Rewarded});
    sdk.RegisterBannerUnits({Banner});
    sdk.RequestRewardedVideo(Rewarded);
    sdk.RequestBanner(Banner, BannerPosition::BottomCenter, {320, 50});
    // One frame to load both ads and, after the show calls, another to put them up.
    world.Step();
    sdk.ShowBanner(Banner, true);
    sdk.ShowRewardedVideo(Rewarded);
    world.Step();
    ASSERT_TRUE(sdk.IsShowingFullScreenAd());
    // 200 frames are about 3.3 seconds, more than the 3 of the video.
    world.RunFrames(200);  // past the countdown
    // The ads are drawn in the last pass of the frame, on top of the game.
    const std::vector<std::string> texts =
        TextsOf(engine::FrameRenderer::Of(world).LastFrame().Passes().back());
    EXPECT_TRUE(Has(texts, "X"));
    EXPECT_TRUE(Has(texts, "Advertisement")) << "the banner strip";

    // Press and release need a frame of their own, so that the World sees the finger go down
    // before it is lifted.
    const auto tap = [&](glm::vec2 at) {
        engine::Input& input = engine::Input::Of(world);
        input.ScriptPress(0, at);
        world.Step();
        input.ScriptRelease(0, at);
        world.Step();
    };
    // The centre of the button at scale 1: 12 of margin and half of its 40, so x = 508 and y = 32.
    tap({540 - 12 - 20, 12 + 20});  // the close button
    EXPECT_FALSE(sdk.IsShowingFullScreenAd());
    EXPECT_EQ(game->Presses, 0) << "the press that closed the ad must not reach the game";
    // At scale 1 the strip is 50 high and starts at 910, so 940 is inside it. The banner takes the
    // press and the game still sees none.
    tap({270, 940});  // the banner strip
    EXPECT_EQ(game->Presses, 0);
    tap({270, 480});
    EXPECT_EQ(game->Presses, 1) << "with the ad gone, presses reach the game again";
    EXPECT_EQ(events, (std::vector<std::string>{"init " + Banner, "closed", "banner click"}));
}

}  // namespace
}  // namespace sdk::ads
