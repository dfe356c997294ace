#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace zolvane {

// Adapts a canvas, or a full-screen panel under it, to the display's shape when it is created. On
// displays taller than 16:9 the main canvas gives up a strip at its top (where notches and status
// bars sit) and full-screen panels grow by the same strip so that they still reach the top edge.
// The main canvas also matches its scaling to the width on phones and leans to the width less on
// wider displays such as tablets. While a banner shows, the main canvas also gives up the strip at
// its bottom that the banner covers, so that every control anchored to the bottom and the board
// framed above them stay clear of it.
class ResolutionFixer : public engine::Behaviour {
public:
    // The strip a tall display loses at the top of the main canvas, in reference units.
    static constexpr float TallInset = 75.0f;
    // Height over width of 16:9, as the layout was made for (a rounded constant, on purpose).
    static constexpr float ReferenceRatio = 1.777777f;

    bool IsMainCanvas = false;

    // Sets the canvas scaler's width-or-height match on the main canvas: the phone match above a
    // ratio of 1.5, the tablet match otherwise. Other components leave the scaling alone.
    void SetCanvasScaleMatch(float aspectRatio);

    // How long the interface takes to glide clear of a banner that comes or goes, as the board
    // does, rather than jumping under the player's eyes.
    static constexpr float BannerGlideSeconds = 0.35f;

    // The banner's height in points (1/160 inch) as the ad network reports it; 0 while none shows.
    // Without `glide` the canvas makes room at once (a canvas made while the banner shows).
    void SetBannerHeight(float points, bool glide = true);
    float BannerHeight() const { return _bannerPoints; }
    // The strip the banner takes from the bottom of the main canvas, in reference units.
    float BottomInset() const { return _bottomInset; }

    void Awake() override;
    void Update() override;

private:
    void Apply();

    float _topInset = 0.0f;
    float _bottomInset = 0.0f;
    float _bannerPoints = 0.0f;
    // The banner height the canvas makes room for now, gliding from `_glideFrom` to the banner's.
    float _shownBannerPoints = 0.0f;
    float _glideFrom = 0.0f;
    float _glideElapsed = 0.0f;
    float _mobileCanvasScaleMatch = 0.5f;
    float _tabletCanvasScaleMatch = 0.33f;
};

// A control laid out from the centre of a full-screen panel near its bottom: the main canvas's
// banner strip moves the centre up by only half the strip, so this lifts the control by the other
// half and it stays as clear of the banner as a control anchored to the bottom.
class BannerClearance : public engine::Behaviour {
public:
    void Awake() override;
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply();

    glm::vec2 _base{0.0f};
};

// Scales a full-screen panel about its centre so that its content, laid out for a portrait screen
// between `Extent` reference units above and below the centre, fits the panel's height with a
// margin. Windows wider than tall and tablets leave less height than that layout needs: without
// this, the win screen's stars and the gift screen's buttons would fall off the screen. Portrait
// phones keep the scale of 1.
class FitHeight : public engine::Behaviour {
public:
    float Extent = 0.0f;
    static constexpr float Margin = 24.0f;

    // The scale for a panel `height` reference units high.
    static float ScaleFor(float height, float extent);

    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

// Scales a sheet that rises from the bottom of its full-screen parent (pivot at its bottom centre,
// stretched across) so that `Height` reference units of it, and `TopRoom` above it for what the
// screen keeps at its top (a close button that juts out, the gem counter), fit the parent's height;
// the sheet still reaches across the whole width. A landscape window or a tablet leaves less height
// than a phone's layout needs; portrait phones keep the scale of 1.
class FitBottomSheet : public engine::Behaviour {
public:
    float Height = 0.0f;
    float TopRoom = 0.0f;

    static float ScaleFor(float parentHeight, float height, float topRoom);

    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

}  // namespace zolvane
