#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/render/Color.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

// The look of the interface: one palette, the sizes of text and margins for the 1080x1920 layout
// that every canvas scales from, and the few pieces the screens are built of (rounded panels and
// cards, raised buttons with press feedback, labels with a soft shadow, small drawn icons).
namespace zolvane::UiStyle {

using engine::Color;

// ---- palette -------------------------------------------------------------------------------------

// Dark ink for text on light cards.
inline constexpr Color Ink = Color::FromHex(0x2B3A55FFu);
// Soft, yet 4.5:1 on paper and on its shade.
inline constexpr Color InkSoft = Color::FromHex(0x56647CFFu);
inline constexpr Color Paper = Color::FromHex(0xFFFFFFFFu);
inline constexpr Color PaperShade = Color::FromHex(0xE4ECF4FFu);
// Buttons: a face and the darker lip under it that makes the button look raised.
inline constexpr Color Primary = Color::FromHex(0x3DCB73FFu);
inline constexpr Color PrimaryLip = Color::FromHex(0x239852FFu);
inline constexpr Color Secondary = Color::FromHex(0x5AB0FFFFu);
inline constexpr Color SecondaryLip = Color::FromHex(0x2C78D0FFu);
inline constexpr Color Gold = Color::FromHex(0xFFC55FFFu);
inline constexpr Color GoldLip = Color::FromHex(0xE0922CFFu);
// Deep enough that a white cross or caption on it reads at 4.5:1.
inline constexpr Color Danger = Color::FromHex(0xC94040FFu);
inline constexpr Color DangerLip = Color::FromHex(0x9E2F2FFFu);
// A lit and an unlit rating star.
inline constexpr Color StarLit = Color::FromHex(0xFFC55FFFu);
inline constexpr Color StarUnlit = Color::FromHex(0xB8D8DDFFu);
inline constexpr Color Gem = Color::FromHex(0x4FD8F0FFu);
inline constexpr Color GemShine = Color::FromHex(0xC9F6FFFFu);
// Translucent pills that sit over the board and read on every theme.
inline constexpr Color Glass = Color::FromHex(0x0E1A3366u);
inline constexpr Color GlassStrong = Color::FromHex(0x0E1A33A6u);
// Full-screen dimmers; callers set the strength through the alpha.
inline constexpr Color Dim = Color::FromHex(0x0B1426FFu);
inline constexpr Color TextLight = Color::FromHex(0xFFFFFFFFu);
inline constexpr Color TextShadow = Color::FromHex(0x0B142673u);

// ---- legibility ----------------------------------------------------------------------------------

// Every text and icon keeps this contrast against what lies behind it; large bold text (the
// captions of buttons and titles) the smaller one.
inline constexpr float MinContrast = 4.5f;
inline constexpr float MinLargeTextContrast = 3.0f;
// Text at least this large and bold counts as large.
inline constexpr float LargeBoldTextSize = 44.0f;

// The relative luminance of a colour and the contrast ratio of two, as the accessibility
// guidelines define them (1 to 21).
float Luminance(const Color& color);
float ContrastRatio(const Color& a, const Color& b);
// Ink or white, whichever reads better on `background`.
Color ReadableOn(const Color& background);

// ---- sizes (canvas units of the 1080x1920 reference layout) --------------------------------------

// The smallest text stays above 20 pixels on a 540x960 phone.
inline constexpr float TitleSize = 112.0f;
inline constexpr float HeadingSize = 76.0f;
inline constexpr float ButtonTextSize = 64.0f;
inline constexpr float BodySize = 54.0f;
inline constexpr float CaptionSize = 44.0f;
// From the screen edges to the nearest control. The canvas may be as narrow as about 980 units on
// tall phones, so rows of controls keep to the middle 900.
inline constexpr float EdgeMargin = 44.0f;
inline constexpr float TopMargin = 64.0f;
inline constexpr float ButtonHeight = 150.0f;
inline constexpr float LipHeight = 12.0f;
inline constexpr float CornerRadius = 40.0f;
// The smallest side of a control's touch target: 48 points of a 360x640-point phone, a finger's
// width. A smaller control draws inside a target of this size (see MakePaddedButton).
inline constexpr float MinTouchSize = 144.0f;

// Canvas stacking: the screens' canvas, the win confetti over it, the rating prompt over both.
inline constexpr int ScreensSortingOrder = 0;
inline constexpr int ConfettiSortingOrder = 20;
inline constexpr int PopupSortingOrder = 30;

// ---- sprites -------------------------------------------------------------------------------------

// White shapes made once per process; images tint them.
const engine::Sprite& RoundedSprite();
const engine::Sprite& CircleSprite();
const engine::Sprite& RingSprite();
const engine::Sprite& StarSprite();
// A three-pointed star as plump as a triangle: arrow heads and play signs.
const engine::Sprite& TriangleSprite();

// ---- layout --------------------------------------------------------------------------------------

// Fills the parent, inset on every side.
engine::ui::RectTransform* Stretched(const std::string& name, engine::Transform* parent, float inset = 0.0f);
// Anchored at one point of the parent (fractions of it) with the pivot at the same point, so that
// (1, 1) with an offset of (-m, -m) sits m units in from the top-right corner.
engine::ui::RectTransform* Anchored(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                                    glm::vec2 offset, glm::vec2 size);
// Anchored at the parent's centre, pivot in the middle.
engine::ui::RectTransform* Centered(const std::string& name, engine::Transform* parent, glm::vec2 offset,
                                    glm::vec2 size);

// ---- pieces --------------------------------------------------------------------------------------

engine::ui::Image* AddFill(engine::ui::RectTransform& rect, const Color& color);
// A rounded rectangle whose corners keep `radius` canvas units at any size.
engine::ui::Image* AddRounded(engine::ui::RectTransform& rect, const Color& color,
                              float radius = CornerRadius);
engine::ui::Image* AddShape(engine::ui::RectTransform& rect, const engine::Sprite& sprite,
                            const Color& color);

// A text label with a soft drop shadow, so white text reads on light and dark boards alike.
class ShadowText : public engine::ui::Text {
public:
    glm::vec2 ShadowOffset{0.0f, -6.0f};
    Color ShadowColor = TextShadow;

    void Emit(engine::ui::UiEmitter& out) const override;
};

// A label on a translucent rounded backdrop that fits the text and fades with it: messages that
// must read over anything.
class BackdropText : public engine::ui::Text {
public:
    Color Backdrop = GlassStrong;
    glm::vec2 Padding{44.0f, 22.0f};

    void Emit(engine::ui::UiEmitter& out) const override;
};

// A label that takes no touches. With `shadow` it is a ShadowText.
engine::ui::Text* AddLabel(engine::ui::RectTransform& rect, const std::string& text, float size,
                           const Color& color = TextLight, bool shadow = true,
                           engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter,
                           bool bold = true);

// Go is the main action (green), Info a secondary one (blue), Reward earns something (gold),
// Alert closes or refuses (red), Overlay sits flat over the board, Plain is a white key.
enum class ButtonTone { Go, Info, Reward, Alert, Overlay, Plain };

struct ButtonParts {
    engine::ui::Button* Button = nullptr;
    // The face the press tint falls on, and the rectangle that holds the caption and icons.
    engine::ui::Image* Face = nullptr;
    engine::ui::RectTransform* FaceRect = nullptr;
    engine::ui::Text* Caption = nullptr;
};

// A button on `rect`: a face raised on a darker lip, slightly shrinking and darkening while held.
// An empty caption adds no label (icon buttons). Glass buttons are flat and translucent.
ButtonParts MakeButton(engine::ui::RectTransform& rect, ButtonTone tone, const std::string& caption,
                       float captionSize = ButtonTextSize, float radius = -1.0f);
// A button drawn as a small raised piece of `lookSize` in the middle of `rect`, which takes the
// touches: the target stays finger-sized while the piece is small. The piece is the Face's
// rectangle's parent (or the Face's own rectangle when the tone is flat), named "Look".
ButtonParts MakePaddedButton(engine::ui::RectTransform& rect, glm::vec2 lookSize, ButtonTone tone,
                             float radius = -1.0f);
// The same look without the Button, for other widgets that want it (a switch).
ButtonParts MakeButtonLook(engine::ui::RectTransform& rect, ButtonTone tone, const std::string& caption,
                           float captionSize = ButtonTextSize, float radius = -1.0f);

// A white card with a soft shadow under it; returns the card's own rectangle.
engine::ui::RectTransform* MakeCard(const std::string& name, engine::Transform* parent, glm::vec2 offset,
                                    glm::vec2 size, float radius = 56.0f);

// A gentle endless scale pulse that invites a tap.
void Pulse(engine::Transform& transform, float scale = 1.06f, float halfPeriod = 0.7f);

// ---- icons, drawn from shapes inside `rect` ------------------------------------------------------

void AddGemIcon(engine::ui::RectTransform& rect);
void AddGearIcon(engine::ui::RectTransform& rect, const Color& color);
void AddRetryIcon(engine::ui::RectTransform& rect, const Color& color);
void AddPlayIcon(engine::ui::RectTransform& rect, const Color& color);
void AddCloseIcon(engine::ui::RectTransform& rect, const Color& color);
void AddHoopsIcon(engine::ui::RectTransform& rect);
void AddVibrationIcon(engine::ui::RectTransform& rect, const Color& color);
void AddSoundIcon(engine::ui::RectTransform& rect, const Color& color);
void AddGiftIcon(engine::ui::RectTransform& rect);

}  // namespace zolvane::UiStyle
