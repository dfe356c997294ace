/*
 * Turns the SDK's current state into quads and text, and presses back into calls on the SDK. Draw
 * and Press both start from LayoutFor, so a press hits what was drawn only when both get the same
 * screen size and point scale. Nothing is cached here: the ad, its countdown and the banner are
 * read from the SDK on every call.
 */
#include "sdk/ads/AdOverlayPresenter.h"

#include <cmath>
#include <string>

#include "engine/render/DrawList.h"
#include "sdk/ads/AdMediation.h"

namespace sdk::ads {
namespace {

constexpr engine::Color Backdrop = engine::Color::FromHex(0x14182AF2);
constexpr engine::Color Panel = engine::Color::FromHex(0x2E3A66FF);
constexpr engine::Color BannerFill = engine::Color::FromHex(0xF4F1E8FF);
constexpr engine::Color BannerText = engine::Color::FromHex(0x3A3A3AFF);
constexpr engine::Color CloseFill = engine::Color::FromHex(0xFFFFFF40);

}  // namespace

// Converts points to pixels and anchors the rectangles to the screen edges. At 1080 pixels wide
// and a scale of 2, the button is 80 and the margin 24, so the close button starts at x = 976. Its
// rectangle is filled in even with no ad up, so callers must ask the SDK before using it.
AdOverlayPresenter::Layout AdOverlayPresenter::LayoutFor(glm::vec2 screenSize, float pointScale) const {
    Layout layout;
    layout.Screen = {0.0f, 0.0f, screenSize.x, screenSize.y};
    const float button = CloseButtonPoints * pointScale;
    const float margin = MarginPoints * pointScale;
    layout.CloseButton = {screenSize.x - margin - button, margin, button, button};
    const auto& showing = _sdk.Showing();
    if (showing && showing->Format == AdFormat::Rewarded && _sdk.SecondsLeft() > 0.0) {
        layout.EarlyCloseButton = {margin, margin, button * 2.0f, button};
    }
    if (_sdk.IsBannerVisible()) {
        const AdSize size = _sdk.VisibleBannerSize();
        // The strip spans the whole screen width; only the height of the banner's size counts. A
        // height of 50 at scale 2 gives 100 pixels, so on a 1920-pixel-high screen a bottom banner
        // starts at y = 1820.
        const float height = size.Height * pointScale;
        const float y =
            _sdk.VisibleBannerPosition() == BannerPosition::TopCenter ? 0.0f : screenSize.y - height;
        layout.Banner = {0.0f, y, screenSize.x, height};
    }
    return layout;
}

std::string AdOverlayPresenter::CountdownText() const {
    if (!_sdk.IsShowingFullScreenAd()) {
        return {};
    }
    const double left = _sdk.SecondsLeft();
    // Rounding up keeps the last second visible: 4.2 gives "5" and 0.3 gives "1". "0" never
    // appears, and Draw takes the empty text as the end of the countdown.
    return left > 0.0 ? std::to_string(static_cast<int>(std::ceil(left))) : std::string();
}

void AdOverlayPresenter::Draw(engine::RenderPass& pass, glm::vec2 screenSize, float pointScale) const {
    const Layout layout = LayoutFor(screenSize, pointScale);
    if (!layout.Banner.Empty()) {
        pass.AddQuad(layout.Banner, BannerFill);
        engine::TextItem label;
        label.Text = "Advertisement";
        label.Position = {layout.Banner.X + layout.Banner.Width / 2,
                          layout.Banner.Y + layout.Banner.Height / 2};
        label.PixelSize = 16.0f * pointScale;
        label.Tint = BannerText;
        label.HorizontalAlign = engine::TextAlign::Center;
        label.VerticalAlign = engine::TextAlign::Center;
        pass.AddText(label);
    }
    const auto& showing = _sdk.Showing();
    if (!showing) {
        return;
    }
    pass.AddQuad(layout.Screen, Backdrop);
    // On a 1080 by 1920 screen the panel is 864 pixels square with its top at 528. The text lines
    // sit at fractions of that side, so they move with it.
    const float side = std::min(screenSize.x, screenSize.y) * 0.8f;
    const engine::RectF panel{(screenSize.x - side) / 2, (screenSize.y - side) / 2, side, side};
    pass.AddQuad(panel, Panel);

    engine::TextItem title;
    title.Text = showing->Format == AdFormat::Rewarded ? "Rewarded video" : "Advertisement";
    title.Position = {screenSize.x / 2, panel.Y + side * 0.3f};
    title.PixelSize = 28.0f * pointScale;
    title.HorizontalAlign = engine::TextAlign::Center;
    title.VerticalAlign = engine::TextAlign::Center;
    title.Bold = true;
    pass.AddText(title);

    // The copy keeps the centring and the x position, so only what differs is set again; the
    // status line below copies this one in turn.
    engine::TextItem source = title;
    // Appends, not string sums: the release compiler warns falsely on those.
    source.Text = "from ";
    source.Text.append(showing->Impression.NetworkName.value_or("a partner network"));
    source.Position.y = panel.Y + side * 0.45f;
    source.PixelSize = 18.0f * pointScale;
    source.Bold = false;
    pass.AddText(source);

    const std::string countdown = CountdownText();
    engine::TextItem status = source;
    status.Position.y = panel.Y + side * 0.7f;
    status.PixelSize = 22.0f * pointScale;
    if (showing->Format == AdFormat::Rewarded) {
        status.Text = countdown.empty() ? std::string("Reward earned")
                                        : std::string("Reward in ").append(countdown).append(" s");
    } else {
        // An interstitial whose countdown is over has nothing left to say, so its empty line is
        // not added.
        status.Text = countdown.empty() ? std::string() : std::string(countdown).append(" s");
    }
    if (!status.Text.empty()) {
        pass.AddText(status);
    }

    // A rewarded video holds its close button back: the countdown stands in its place.
    engine::TextItem mark;
    mark.Position = {layout.CloseButton.X + layout.CloseButton.Width / 2,
                     layout.CloseButton.Y + layout.CloseButton.Height / 2};
    mark.PixelSize = 22.0f * pointScale;
    mark.HorizontalAlign = engine::TextAlign::Center;
    mark.VerticalAlign = engine::TextAlign::Center;
    if (_sdk.CanClose()) {
        pass.AddQuad(layout.CloseButton, CloseFill);
        mark.Text.assign(1, 'X');  // not = "X": the release compiler warns falsely on that
        mark.Bold = true;
    } else {
        mark.Text = countdown;
    }
    pass.AddText(mark);

    if (!layout.EarlyCloseButton.Empty()) {
        pass.AddQuad(layout.EarlyCloseButton, CloseFill);
        // Copied for its centring; text, weight, size and position are all replaced.
        engine::TextItem giveUp = mark;
        giveUp.Text = "Close";
        giveUp.Bold = false;
        giveUp.PixelSize = 16.0f * pointScale;
        giveUp.Position = {layout.EarlyCloseButton.X + layout.EarlyCloseButton.Width / 2,
                           layout.EarlyCloseButton.Y + layout.EarlyCloseButton.Height / 2};
        pass.AddText(giveUp);
    }
}

bool AdOverlayPresenter::Press(glm::vec2 point, glm::vec2 screenSize, float pointScale) {
    const Layout layout = LayoutFor(screenSize, pointScale);
    // Tested before the banner, so a banner under a full-screen ad gets no click.
    if (_sdk.IsShowingFullScreenAd()) {
        if (layout.CloseButton.Contains(point)) {
            // While the SDK holds the close back this changes nothing, but the press is still
            // taken and does not count as a click on the ad.
            _sdk.CloseShowingAd();
        } else if (!layout.EarlyCloseButton.Empty() && layout.EarlyCloseButton.Contains(point)) {
            _sdk.CloseShowingAdEarly();
        } else {
            _sdk.ClickShowingAd();
        }
        return true;
    }
    if (!layout.Banner.Empty() && layout.Banner.Contains(point)) {
        _sdk.ClickBanner();
        return true;
    }
    return false;
}

}  // namespace sdk::ads
