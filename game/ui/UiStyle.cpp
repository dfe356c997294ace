/*
 * Builds the look of the interface in code: shared sprites drawn once, rectangles placed by
 * anchors, and labels, buttons, cards and icons put together from them. The sprite functions feed
 * the images, the layout helpers create the child objects, and the button and card functions join
 * the two and hand back the pieces a caller needs to wire. Siblings are drawn in the order they
 * are created, so shadows come before cards and the back parts of an icon before the front ones.
 * The colour functions at the end choose a text colour by its contrast with the background.
 */
#include "game/ui/UiStyle.h"

#include <cmath>

#include "engine/render/SpriteShapes.h"
#include "engine/tween/Shortcuts.h"
#include "game/audio/GameSounds.h"

namespace zolvane::UiStyle {

namespace {

using engine::ui::RectTransform;

// The rounded sprite's corner in texture pixels; images scale it to the radius they want.
constexpr float SpriteRadius = 64.0f;

// Unlike AddRounded this sets no sliced mode: the rounded sprite is stretched whole, so its
// 64-pixel corners in 160 pixels become 40% of each side, and an icon keeps its proportions at
// whatever size it is drawn.
engine::ui::Image* Shape(RectTransform& rect, const engine::Sprite& sprite, const Color& color) {
    auto* image = rect.GetGameObject().AddComponent<engine::ui::Image>();
    image->SetSprite(sprite);
    image->SetColor(color);
    image->SetRaycastTarget(false);
    return image;
}

// A piece of an icon: no touches, placed relative to the icon's centre in fractions of its size.
RectTransform* IconPart(const std::string& name, RectTransform& icon, glm::vec2 centre, glm::vec2 size,
                        float degrees = 0.0f) {
    // Anchored by fractions so that the icon scales with its rectangle.
    RectTransform* part = engine::ui::CreateUiObject(name, &icon);
    // For the centre (0, -0.12) and the size (0.4, 0.4) the middle is (0.5, 0.38) and the anchors
    // run from (0.3, 0.18) to (0.7, 0.58). The zero size delta below makes the rectangle exactly
    // that span.
    const glm::vec2 middle = glm::vec2(0.5f) + centre;
    part->SetAnchors(middle - size * 0.5f, middle + size * 0.5f);
    part->SetPivot({0.5f, 0.5f});
    part->SetSizeDelta({0.0f, 0.0f});
    part->SetAnchoredPosition({0.0f, 0.0f});
    // The turn is about the part's middle, and the size given is the one before turning.
    if (degrees != 0.0f) {
        part->SetLocalEulerAngles({0.0f, 0.0f, degrees});
    }
    return part;
}

struct ToneColors {
    Color Face;
    Color Lip;
    Color Text;
    bool Raised;
};

// Overlay leaves the switch for the last return, which also serves values outside the enumeration.
// That look is flat: with Raised false the lip colour is never drawn.
ToneColors ColorsOf(ButtonTone tone) {
    switch (tone) {
        // Dark captions on the bright faces: white on them reads at barely 2:1.
        case ButtonTone::Go:
            return {Primary, PrimaryLip, Ink, true};
        case ButtonTone::Info:
            return {Secondary, SecondaryLip, Ink, true};
        case ButtonTone::Reward:
            return {Gold, GoldLip, Ink, true};
        case ButtonTone::Alert:
            return {Danger, DangerLip, TextLight, true};
        case ButtonTone::Plain:
            return {Paper, PaperShade, Ink, true};
        case ButtonTone::Overlay:
            break;
    }
    return {GlassStrong, GlassStrong, TextLight, false};
}

}  // namespace

// ---- sprites -------------------------------------------------------------------------------------

const engine::Sprite& RoundedSprite() {
    // Made at the first call and shared from then on. The four borders of 64 leave a strip of 32
    // pixels in the middle for sliced images to stretch.
    static const engine::Sprite sprite =
        engine::MakeSprite(engine::MakeTexture(engine::MakeRoundedRectImage(160, 160, SpriteRadius)), 100.0f,
                           {0.5f, 0.5f}, glm::vec4(SpriteRadius));
    return sprite;
}

const engine::Sprite& CircleSprite() {
    static const engine::Sprite sprite =
        engine::MakeSprite(engine::MakeTexture(engine::MakeCircleImage(160)));
    return sprite;
}

const engine::Sprite& RingSprite() {
    static const engine::Sprite sprite =
        engine::MakeSprite(engine::MakeTexture(engine::MakeRingImage(160, 30.0f)));
    return sprite;
}

const engine::Sprite& StarSprite() {
    static const engine::Sprite sprite = engine::MakeSprite(engine::MakeTexture(engine::MakeStarImage(160)));
    return sprite;
}

const engine::Sprite& TriangleSprite() {
    // A star with three points and inner corners at half the outer radius has straight sides,
    // since the cosine of 60 degrees is 0.5: it is a triangle, pointing up until an icon turns it.
    static const engine::Sprite sprite =
        engine::MakeSprite(engine::MakeTexture(engine::MakeStarImage(128, 3, 0.5f)));
    return sprite;
}

// ---- layout --------------------------------------------------------------------------------------

RectTransform* Stretched(const std::string& name, engine::Transform* parent, float inset) {
    RectTransform* rect = engine::ui::CreateUiObject(name, parent);
    rect->Stretch(inset);
    return rect;
}

// The anchor is also the pivot, so the offset runs between matching points of parent and child.
// With the anchor (1, 0.5) and the offset (-26, 0), the child's right edge lies 26 units inside
// the parent's right edge.
RectTransform* Anchored(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                        glm::vec2 offset, glm::vec2 size) {
    RectTransform* rect = engine::ui::CreateUiObject(name, parent, size);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetAnchoredPosition(offset);
    return rect;
}

RectTransform* Centered(const std::string& name, engine::Transform* parent, glm::vec2 offset,
                        glm::vec2 size) {
    return Anchored(name, parent, {0.5f, 0.5f}, offset, size);
}

// ---- pieces --------------------------------------------------------------------------------------

engine::ui::Image* AddFill(RectTransform& rect, const Color& color) {
    // The image keeps its default response to touches, which MakePaddedButton needs for its
    // invisible margin.
    auto* image = rect.GetGameObject().AddComponent<engine::ui::Image>();
    image->SetColor(color);
    return image;
}

engine::ui::Image* AddRounded(RectTransform& rect, const Color& color, float radius) {
    auto* image = rect.GetGameObject().AddComponent<engine::ui::Image>();
    image->SetSprite(RoundedSprite());
    image->SetType(engine::ui::ImageType::Sliced);
    // A corner of 64 texture pixels has to come out at `radius` units: a radius of 8 gives a
    // multiplier of 8. Radii below 1 count as 1, which keeps a zero from dividing.
    image->SetPixelsPerUnitMultiplier(SpriteRadius / std::max(radius, 1.0f));
    image->SetColor(color);
    return image;
}

engine::ui::Image* AddShape(RectTransform& rect, const engine::Sprite& sprite, const Color& color) {
    return Shape(rect, sprite, color);
}

// Draws the same text a second time, shifted and in the shadow colour, and before the label itself
// so that it lies underneath. Position, alignment and wrapping have to follow the label's own, or
// the two would part.
void ShadowText::Emit(engine::ui::UiEmitter& out) const {
    if (ShadowColor.A > 0.0f && !GetText().empty()) {
        using engine::ui::TextAnchor;
        const engine::ui::UiRect rect = GetRectTransform().Rect();
        const TextAnchor a = Alignment();
        // The alignment counts along rows of three, from the top left: the value 3 gives column 0
        // and row 1, the left edge at middle height.
        const int column = static_cast<int>(a) % 3;
        const int row = static_cast<int>(a) / 3;
        engine::TextItem item;
        item.Text = GetText();
        item.Position = {column == 0   ? rect.Min.x
                         : column == 1 ? rect.Center().x
                                       : rect.Max().x,
                         row == 0   ? rect.Max().y
                         : row == 1 ? rect.Center().y
                                    : rect.Min.y};
        // The offset is meant for text of size 80 and scales with it: at size 40 the shadow lies
        // half as far away.
        item.Position += ShadowOffset * (FontSize() / 80.0f);
        item.PixelSize = FontSize();
        // The shadow fades with the label.
        item.Tint = ShadowColor.WithAlpha(ShadowColor.A * EffectiveColor().A);
        item.HorizontalAlign = column == 0   ? engine::TextAlign::Start
                               : column == 1 ? engine::TextAlign::Center
                                             : engine::TextAlign::End;
        item.VerticalAlign = row == 0   ? engine::TextAlign::Start
                             : row == 1 ? engine::TextAlign::Center
                                        : engine::TextAlign::End;
        item.WrapWidth = Wrap() == engine::ui::HorizontalWrap::Wrap ? std::max(rect.Size.x, 0.0f) : 0.0f;
        item.Bold = Bold();
        out.Text(std::move(item));
    }
    Text::Emit(out);
}

// Draws a rounded plate behind the text, sized to the text and not to the rectangle, then the text
// over it. An empty or fully faded label gets no plate.
void BackdropText::Emit(engine::ui::UiEmitter& out) const {
    const float alpha = EffectiveColor().A;
    if (!GetText().empty() && alpha > 0.0f && Backdrop.A > 0.0f) {
        const engine::ui::UiRect rect = GetRectTransform().Rect();
        // The width stops at the rectangle's, as wrapped text does, before the padding is added;
        // the height has no such limit.
        const glm::vec2 size{std::min(PreferredWidth(), rect.Size.x) + Padding.x * 2.0f,
                             PreferredHeight() + Padding.y * 2.0f};
        const glm::vec2 lo = rect.Center() - size * 0.5f;
        const glm::vec2 hi = lo + size;
        // Half the shorter side gives a pill. For a plate of 300 by 80 the radius is 40, so the
        // two inner row edges meet and the middle row has no height.
        const float radius = std::min(size.y, size.x) * 0.5f;
        // Nine quads of the rounded sprite: corners at `radius`, the rest stretched.
        const engine::Sprite& sprite = RoundedSprite();
        const float texture = static_cast<float>(sprite.Source->Width());
        // 64 of 160 pixels is 0.4, so the texture is cut at 0, 0.4, 0.6 and 1.
        const float border = SpriteRadius / texture;
        float xs[4] = {lo.x, lo.x + radius, hi.x - radius, hi.x};
        float ys[4] = {hi.y, hi.y - radius, lo.y + radius, lo.y};
        // Cell edges on whole pixels, so that neighbouring cells neither overlap nor part.
        const glm::vec2 origin = out.ToScreen({0.0f, 0.0f});
        // Screen pixels per unit along each axis, signed, so a flipped axis works too. At 1.5
        // pixels per unit an edge on pixel 15.75 is rounded to 16 and moves by 0.25 / 1.5, about
        // 0.17 units. A scale of zero leaves the edges where they are.
        const float perX = out.ToScreen({1.0f, 0.0f}).x - origin.x;
        const float perY = out.ToScreen({0.0f, 1.0f}).y - origin.y;
        for (float& x : xs) {
            const float px = out.ToScreen({x, 0.0f}).x;
            x += perX != 0.0f ? (std::round(px) - px) / perX : 0.0f;
        }
        for (float& y : ys) {
            const float py = out.ToScreen({0.0f, y}).y;
            y += perY != 0.0f ? (std::round(py) - py) / perY : 0.0f;
        }
        const float uv[4] = {0.0f, border, 1.0f - border, 1.0f};
        const Color tint = Backdrop.WithAlpha(Backdrop.A * alpha);
        std::vector<engine::ui::UiVertex> vertices;
        std::vector<int> indices;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                vertices.push_back({{xs[column], ys[row]}, {uv[column], uv[row]}, tint});
            }
        }
        // Sixteen shared corners make up to nine cells. The rows run downwards, hence the reversed
        // subtraction for the height.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Quads without area would be drawn as hairlines by some rasterisers.
                if (xs[column + 1] - xs[column] < 0.5f || ys[row] - ys[row + 1] < 0.5f) {
                    continue;
                }
                // Each row holds four corners, so a + 4 lies straight below a. The middle cell has
                // a = 5 and the triangles 5, 6, 10 and 5, 10, 9.
                const int a = row * 4 + column;
                for (const int i : {a, a + 1, a + 5, a, a + 5, a + 4}) {
                    indices.push_back(i);
                }
            }
        }
        out.Triangles(out.Owner().Use(sprite.Source), vertices, indices);
    }
    Text::Emit(out);
}

engine::ui::Text* AddLabel(RectTransform& rect, const std::string& text, float size, const Color& color,
                           bool shadow, engine::ui::TextAnchor alignment, bool bold) {
    // The shadow needs a component of another class, so it is decided at creation and can't be
    // switched on later for a plain label.
    engine::ui::Text* label = shadow ? rect.GetGameObject().AddComponent<ShadowText>()
                                     : rect.GetGameObject().AddComponent<engine::ui::Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetBold(bold);
    label->SetAlignment(alignment);
    label->SetColor(color);
    // A label on a button must let the touch through to the button's own image.
    label->SetRaycastTarget(false);
    return label;
}

// Adds the behaviour to MakeButtonLook's appearance. The click sound is attached here, so a caller
// adds only its own action; a control that isn't a Button, such as a toggle, uses the look alone.
ButtonParts MakeButton(RectTransform& rect, ButtonTone tone, const std::string& caption, float captionSize,
                       float radius) {
    ButtonParts parts = MakeButtonLook(rect, tone, caption, captionSize, radius);
    parts.Button = rect.GetGameObject().AddComponent<engine::ui::Button>();
    parts.Button->SetTargetGraphic(parts.Face);
    parts.Button->SetPressedScale(0.93f);
    parts.Button->OnClick.AddListener([] { GameSounds::Play(Sound::Button); });
    return parts;
}

ButtonParts MakePaddedButton(RectTransform& rect, glm::vec2 lookSize, ButtonTone tone, float radius) {
    // The clear image covers the whole rectangle, so a touch in the margin around the smaller look
    // still reaches the button.
    AddFill(rect, Color::Clear());
    RectTransform* look = Centered("Look", &rect, {0.0f, 0.0f}, lookSize);
    ButtonParts parts = MakeButtonLook(*look, tone, "", 0.0f, radius);
    parts.Button = rect.GetGameObject().AddComponent<engine::ui::Button>();
    parts.Button->SetTargetGraphic(parts.Face);
    parts.Button->SetPressedScale(0.93f);
    parts.Button->OnClick.AddListener([] { GameSounds::Play(Sound::Button); });
    return parts;
}

ButtonParts MakeButtonLook(RectTransform& rect, ButtonTone tone, const std::string& caption,
                           float captionSize, float radius) {
    const ToneColors colors = ColorsOf(tone);
    // A radius of zero or less asks for the default, half the height up to a limit. It reads the
    // rectangle's present size, so the size must be set before this call.
    const float corner = radius > 0.0f ? radius : std::min(rect.Rect().Size.y * 0.5f, CornerRadius + 20.0f);
    ButtonParts parts;
    RectTransform* face = &rect;
    if (colors.Raised) {
        AddRounded(rect, colors.Lip, corner);
        face = Stretched("Face", &rect);
        // Lifting only the bottom edge leaves a strip of the lip showing under the face.
        face->SetOffsetMin({0.0f, LipHeight});
    }
    parts.Face = AddRounded(*face, colors.Face, corner);
    // On a raised button the lip fills the whole rectangle and takes the touches, so the face
    // needn't; on a flat one the face is the only image there.
    parts.Face->SetRaycastTarget(face == &rect);
    parts.FaceRect = face;
    if (!caption.empty()) {
        RectTransform* text = Stretched("Caption", face, 8.0f);
        // A dark shadow only under light captions; under dark ones it would blur them.
        parts.Caption = AddLabel(*text, caption, captionSize, colors.Text, colors.Text == TextLight);
    }
    return parts;
}

RectTransform* MakeCard(const std::string& name, engine::Transform* parent, glm::vec2 offset, glm::vec2 size,
                        float radius) {
    // The shadow is a sibling of the card, not its child: moving, hiding or scaling the returned
    // card leaves the shadow as it was.
    RectTransform* shadow = Centered(name + "Shadow", parent, offset + glm::vec2(0.0f, -16.0f), size);
    AddRounded(*shadow, Dim.WithAlpha(0.28f), radius)->SetRaycastTarget(false);
    RectTransform* card = Centered(name, parent, offset, size);
    AddRounded(*card, Paper, radius);
    return card;
}

void Pulse(engine::Transform& transform, float scale, float halfPeriod) {
    engine::DOScale(transform, scale, halfPeriod)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

// ---- icons ---------------------------------------------------------------------------------------

void AddGemIcon(RectTransform& rect) {
    // A cut stone: a diamond with a darker lower half and a bright facet at its top.
    AddRounded(*IconPart("Stone", rect, {0.0f, 0.0f}, {0.64f, 0.64f}, 45.0f), Gem, 10.0f)
        ->SetRaycastTarget(false);
    // The smaller diamonds stay inside the stone in a square icon: its points reach 0.45 from the
    // centre, this one's lowest 0.40. The corner radii are in units, not fractions, so they don't
    // grow with the icon.
    AddRounded(*IconPart("Lower", rect, {0.0f, -0.12f}, {0.4f, 0.4f}, 45.0f), Gem.Lightened(-0.18f), 6.0f)
        ->SetRaycastTarget(false);
    AddRounded(*IconPart("Facet", rect, {-0.1f, 0.12f}, {0.2f, 0.2f}, 45.0f), GemShine, 5.0f)
        ->SetRaycastTarget(false);
}

void AddGearIcon(RectTransform& rect, const Color& color) {
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * 45.0f;
        const float rad = glm::radians(angle);
        // The sine is negated because positive angles turn counter-clockwise: tooth 0 stands at
        // the top and tooth 2, at 90 degrees, at the left, each with its longer side pointing
        // outwards.
        Shape(*IconPart("Tooth", rect, {-std::sin(rad) * 0.36f, std::cos(rad) * 0.36f}, {0.2f, 0.24f}, angle),
              RoundedSprite(), color);
    }
    Shape(*IconPart("Wheel", rect, {0.0f, 0.0f}, {0.74f, 0.74f}), RingSprite(), color);
    Shape(*IconPart("Hub", rect, {0.0f, 0.0f}, {0.5f, 0.5f}), RingSprite(), color);
}

void AddRetryIcon(RectTransform& rect, const Color& color) {
    RectTransform* arc = IconPart("Arc", rect, {0.0f, 0.0f}, {0.74f, 0.74f});
    engine::ui::Image* image = Shape(*arc, RingSprite(), color);
    image->SetType(engine::ui::ImageType::Filled);
    image->SetFillMethod(engine::ui::FillMethod::Radial360);
    image->SetFillOrigin(engine::ui::FillOrigin::Top);
    image->SetFillClockwise(true);
    // 0.8 of 360 degrees is the 288 used for the head below, so the two must change together.
    image->SetFillAmount(0.8f);
    // The head sits where the arc ends (at 288 degrees round from the top), pointing on clockwise.
    const float end = glm::radians(288.0f);
    // 0.37 is the arc's outer radius, and the factor brings the head in onto the band. It lands at
    // about (-0.30, 0.10), where moving on clockwise means upwards and 18 degrees to the right,
    // hence the turn of -18.
    const float r = 0.37f * 0.86f;
    Shape(*IconPart("Head", rect, {std::sin(end) * r, std::cos(end) * r}, {0.36f, 0.36f}, -18.0f),
          TriangleSprite(), color);
}

void AddPlayIcon(RectTransform& rect, const Color& color) {
    // A quarter turn clockwise makes the upright triangle point right.
    Shape(*IconPart("Play", rect, {0.04f, 0.0f}, {0.8f, 0.8f}, -90.0f), TriangleSprite(), color);
}

void AddCloseIcon(RectTransform& rect, const Color& color) {
    Shape(*IconPart("Bar", rect, {0.0f, 0.0f}, {0.16f, 0.78f}, 45.0f), RoundedSprite(), color);
    Shape(*IconPart("Bar", rect, {0.0f, 0.0f}, {0.16f, 0.78f}, -45.0f), RoundedSprite(), color);
}

void AddHoopsIcon(RectTransform& rect) {
    // Three hoops on a stick, as they sit on a tower.
    Shape(*IconPart("Stick", rect, {0.0f, 0.06f}, {0.12f, 0.86f}), RoundedSprite(), PaperShade);
    // The base reaches up to -0.34 and the stick down to -0.37, so no gap shows between them.
    Shape(*IconPart("Base", rect, {0.0f, -0.4f}, {0.7f, 0.12f}), RoundedSprite(), PaperShade);
    const Color hoops[] = {Danger, Gold, Primary};
    for (int i = 0; i < 3; ++i) {
        // The centres are -0.26, -0.06 and 0.14. At a height of 0.24 neighbours overlap by 0.04,
        // the upper hoop over the lower; the flattened ring looks like a hoop seen from the side.
        const float y = -0.26f + static_cast<float>(i) * 0.2f;
        Shape(*IconPart("Hoop", rect, {0.0f, y}, {0.66f, 0.24f}), RingSprite(), hoops[i]);
    }
}

void AddVibrationIcon(RectTransform& rect, const Color& color) {
    Shape(*IconPart("Phone", rect, {0.0f, 0.0f}, {0.4f, 0.7f}), RoundedSprite(), color);
    // A negative amount darkens, which sets the screen off from the phone in whichever colour is
    // passed.
    Shape(*IconPart("Screen", rect, {0.0f, 0.03f}, {0.28f, 0.5f}), RoundedSprite(), color.Lightened(-0.35f));
    // The bars mirror each other, and the outer ones end 0.44 from the centre, inside the icon's
    // edge.
    for (const float side : {-1.0f, 1.0f}) {
        Shape(*IconPart("Wave", rect, {side * 0.3f, 0.0f}, {0.06f, 0.36f}), RoundedSprite(), color);
        Shape(*IconPart("Wave", rect, {side * 0.41f, 0.0f}, {0.06f, 0.22f}), RoundedSprite(), color);
    }
}

// A loudspeaker: a box, its cone pointing left, and two arcs of sound.
void AddSoundIcon(RectTransform& rect, const Color& color) {
    Shape(*IconPart("Box", rect, {-0.24f, 0.0f}, {0.18f, 0.28f}), RoundedSprite(), color);
    // The size is the one before the quarter turn: in a square icon the cone ends up 0.3 wide and
    // 0.56 tall, its tip inside the box.
    Shape(*IconPart("Cone", rect, {-0.1f, 0.0f}, {0.56f, 0.3f}, 90.0f), TriangleSprite(), color);
    Shape(*IconPart("Wave", rect, {0.16f, 0.0f}, {0.06f, 0.26f}), RoundedSprite(), color);
    Shape(*IconPart("Wave", rect, {0.28f, 0.0f}, {0.06f, 0.42f}), RoundedSprite(), color);
}

void AddGiftIcon(RectTransform& rect) {
    Shape(*IconPart("Box", rect, {0.0f, -0.12f}, {0.7f, 0.52f}), RoundedSprite(), Gold);
    Shape(*IconPart("Lid", rect, {0.0f, 0.15f}, {0.82f, 0.18f}), RoundedSprite(), GoldLip);
    // Made after the box and the lid so that it crosses both; the two halves of the bow then cover
    // its upper end at 0.31.
    Shape(*IconPart("Ribbon", rect, {0.0f, -0.05f}, {0.14f, 0.72f}), RoundedSprite(), Danger);
    Shape(*IconPart("Bow", rect, {-0.12f, 0.32f}, {0.26f, 0.2f}, 20.0f), CircleSprite(), Danger);
    Shape(*IconPart("Bow", rect, {0.12f, 0.32f}, {0.26f, 0.2f}, -20.0f), CircleSprite(), Danger);
}

// Relative luminance of an sRGB colour with channels from 0 to 1: each is made linear, then
// weighted, giving 0 for black and 1 for white. A grey of 0.5 comes to about 0.21. Alpha plays no
// part.
float Luminance(const Color& color) {
    const auto channel = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(color.R) + 0.7152f * channel(color.G) + 0.0722f * channel(color.B);
}

float ContrastRatio(const Color& a, const Color& b) {
    const float la = Luminance(a);
    const float lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// A tie goes to the dark ink.
Color ReadableOn(const Color& background) {
    return ContrastRatio(Ink, background) >= ContrastRatio(TextLight, background) ? Ink : TextLight;
}

}  // namespace zolvane::UiStyle
