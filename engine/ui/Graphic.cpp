/*
 * Turns images, raw textures and text labels into triangles and text items for one render pass.
 * Each element's Emit takes its rectangle, works out positions in local units with y up, and hands
 * them to the emitter, which applies the transform, the flip to screen y and the overall alpha.
 * Geometry must therefore stay local until that point, or the transform would be applied twice.
 * Images first look up their sprite and may be fitted to its aspect, then take the simple, sliced
 * or filled path. Nothing is cached between calls, so a changed setting shows at the next Emit.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/render/TextMeasure.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine::ui {

// ---- emitter ------------------------------------------------------------------------------------

UiEmitter::UiEmitter(RenderPass& pass, const glm::mat4& localToScreenWorld, float screenHeight, float alpha)
    : _pass(&pass), _matrix(localToScreenWorld), _screenHeight(screenHeight), _alpha(alpha) {}

// The first two matrix columns are the local x and y axes in world units, so their lengths give
// the scale whatever the rotation. A mirrored axis still gives a positive scale.
glm::vec2 UiEmitter::PixelScale() const {
    return {glm::length(glm::vec2(_matrix[0])), glm::length(glm::vec2(_matrix[1]))};
}

// World y runs up and screen y runs down: with a screen height of 1080, world y 100 becomes 980.
glm::vec2 UiEmitter::ToScreen(glm::vec2 local) const {
    const glm::vec4 world = _matrix * glm::vec4(local.x, local.y, 0.0f, 1.0f);
    return {world.x, _screenHeight - world.y};
}

// Vertices keep their order, so the caller's indices go through unchanged. The emitter's alpha
// multiplies each vertex's own alpha here, so callers must not apply it themselves.
void UiEmitter::Triangles(TextureId texture, const std::vector<UiVertex>& vertices,
                          const std::vector<int>& indices) {
    if (vertices.empty() || indices.empty()) {
        return;
    }
    std::vector<Vertex> out;
    out.reserve(vertices.size());
    for (const UiVertex& v : vertices) {
        out.push_back({ToScreen(v.Position), v.Tint.WithAlpha(v.Tint.A * _alpha).ToRgba8(), v.Uv});
    }
    _pass->AddTriangles(texture, out.data(), out.size(), indices.data(), indices.size());
}

void UiEmitter::Quad(const UiRect& rect, const Color& tint, TextureId texture, glm::vec2 uvMin,
                     glm::vec2 uvMax) {
    if (rect.Size.x <= 0.0f || rect.Size.y <= 0.0f) {
        return;
    }
    const glm::vec2 lo = rect.Min;
    const glm::vec2 hi = rect.Max();
    // uvMin is the texture's top-left (the draw list's texture space runs y down).
    Triangles(texture,
              {{{lo.x, hi.y}, {uvMin.x, uvMin.y}, tint},
               {{hi.x, hi.y}, {uvMax.x, uvMin.y}, tint},
               {{hi.x, lo.y}, {uvMax.x, uvMax.y}, tint},
               {{lo.x, lo.y}, {uvMin.x, uvMax.y}, tint}},
              {0, 1, 2, 0, 2, 3});
}

// Text does not pass through Triangles, so the transform and alpha are applied here. Size follows
// the y scale and wrapping the x scale: at scale 0.5 a size of 40 becomes 20 pixels. A WrapWidth
// of 0, which Text uses for no wrapping, stays 0 under scaling.
void UiEmitter::Text(TextItem item) {
    const glm::vec2 scale = PixelScale();
    item.Position = ToScreen(item.Position);
    item.PixelSize *= scale.y;
    item.WrapWidth *= scale.x;
    item.Tint = item.Tint.WithAlpha(item.Tint.A * _alpha);
    // Tested after scaling, so a label shrunk below one pixel or faded out completely adds nothing
    // to the pass.
    if (item.PixelSize < 1.0f || item.Tint.A <= 0.0f || item.Text.empty()) {
        return;
    }
    _pass->AddText(std::move(item));
}

// ---- graphic ------------------------------------------------------------------------------------

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

// Adds the RectTransform when the object has none, so even this const method can change the
// object's component list.
RectTransform& Graphic::GetRectTransform() const {
    RectTransform* rect = RectOf(GetGameObject());
    if (!rect) {
        rect = GetGameObject().AddComponent<RectTransform>();
    }
    return *rect;
}

void Graphic::Awake() {
    (void)GetRectTransform();
}

// The point is taken back into local space, so a rotated or scaled element is tested against its
// plain rectangle; local z is ignored.
bool Graphic::HitTest(const glm::vec3& worldPoint) const {
    const RectTransform& rect = GetRectTransform();
    const glm::vec3 local = rect.InverseTransformPoint(worldPoint);
    return rect.Rect().Contains({local.x, local.y});
}

// ---- image --------------------------------------------------------------------------------------

namespace {

// The defaults describe a graphic without a sprite: no texture, and coordinates that span the full
// 0..1 range.
struct SpriteUv {
    TextureId Texture = NoTexture;
    glm::vec2 Uv0{0.0f};  // top-left
    glm::vec2 Uv1{1.0f};  // bottom-right
    RectF Pixels;
    float TextureWidth = 1.0f;
    float TextureHeight = 1.0f;
};

// Converts the sprite's pixel rectangle into fractions of its texture. A 64x32 sprite at (128, 0)
// in a 256x128 texture gives Uv0 (0.5, 0) and Uv1 (0.75, 0.25). Texture sizes are raised to at
// least 1 so the divisions never meet zero.
SpriteUv ResolveSprite(const std::optional<Sprite>& sprite, UiEmitter& out) {
    SpriteUv uv;
    if (!sprite || !sprite->Source) {
        return uv;
    }
    uv.Texture = out.Owner().Use(sprite->Source);
    uv.TextureWidth = static_cast<float>(std::max(sprite->Source->Width(), 1));
    uv.TextureHeight = static_cast<float>(std::max(sprite->Source->Height(), 1));
    uv.Pixels = sprite->PixelRect();
    uv.Uv0 = {uv.Pixels.X / uv.TextureWidth, uv.Pixels.Y / uv.TextureHeight};
    uv.Uv1 = {(uv.Pixels.X + uv.Pixels.Width) / uv.TextureWidth,
              (uv.Pixels.Y + uv.Pixels.Height) / uv.TextureHeight};
    return uv;
}

// Shrinks the side that is too long and keeps the centre. A 200x100 rectangle at (0, 0) with
// aspect 1 becomes 100x100 at (50, 0).
UiRect FitAspect(const UiRect& rect, float aspect) {
    if (aspect <= 0.0f || rect.Size.y <= 0.0f) {
        return rect;
    }
    glm::vec2 size = rect.Size;
    if (size.x / size.y > aspect) {
        size.x = size.y * aspect;
    } else {
        size.y = size.x / aspect;
    }
    return {rect.Center() - size * 0.5f, size};
}

}  // namespace

// EmitFilled relies on this range: it scales sizes, texture coordinates and the sweep angle by the
// amount directly.
void Image::SetFillAmount(float amount) {
    _fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

// The floor keeps the multiplier above zero, because EmitSliced divides by it.
void Image::SetPixelsPerUnitMultiplier(float multiplier) {
    _ppuMultiplier = std::max(multiplier, 0.01f);
}

void Image::SetNativeSize() {
    if (!_sprite || !_sprite->Source) {
        return;
    }
    const RectF px = _sprite->PixelRect();
    // A sprite 200 pixels wide at 50 pixels per unit becomes 400 canvas units wide.
    const float unitsPerPixel = ReferencePixelsPerUnit / std::max(_sprite->PixelsPerUnit, 0.001f);
    RectTransform& rect = GetRectTransform();
    // Bringing both anchors to one point stops the rectangle stretching with its parent, so the
    // size delta set next is the whole size.
    rect.SetAnchors(rect.AnchorMin(), rect.AnchorMin());
    rect.SetSizeDelta({px.Width * unitsPerPixel, px.Height * unitsPerPixel});
}

void Image::Emit(UiEmitter& out) const {
    UiRect rect = GetRectTransform().Rect();
    const SpriteUv uv = ResolveSprite(_sprite, out);
    if (_preserveAspect && uv.Texture != NoTexture && uv.Pixels.Height > 0.0f) {
        rect = FitAspect(rect, uv.Pixels.Width / uv.Pixels.Height);
    }
    // A sliced image without borders or a texture falls through to the simple quad. Filled needs
    // no sprite and then fills with plain colour.
    if (_type == ImageType::Sliced && _sprite && _sprite->IsSliced() && uv.Texture != NoTexture) {
        EmitSliced(out, rect, uv.Texture);
    } else if (_type == ImageType::Filled) {
        EmitFilled(out, rect, uv.Texture, uv.Uv0, uv.Uv1);
    } else {
        EmitSimple(out, rect, uv.Texture, uv.Uv0, uv.Uv1);
    }
}

void Image::EmitSimple(UiEmitter& out, const UiRect& rect, TextureId texture, glm::vec2 uv0,
                       glm::vec2 uv1) const {
    out.Quad(rect, EffectiveColor(), texture, uv0, uv1);
}

void Image::EmitSliced(UiEmitter& out, const UiRect& rect, TextureId texture) const {
    const Sprite& sprite = *_sprite;
    const SpriteUv uv = ResolveSprite(_sprite, out);
    // Converts border pixels to canvas units: at 100 pixels per unit and a multiplier of 2 the
    // factor is 0.5, so a 20 pixel border is drawn 10 units thick.
    const float unitsPerPixel =
        ReferencePixelsPerUnit / std::max(sprite.PixelsPerUnit, 0.001f) / _ppuMultiplier;
    // Border is read as x left, y bottom, z right, w top.
    float left = sprite.Border.x * unitsPerPixel;
    float bottom = sprite.Border.y * unitsPerPixel;
    float right = sprite.Border.z * unitsPerPixel;
    float top = sprite.Border.w * unitsPerPixel;
    // Borders shrink together when the rectangle is smaller than they are.
    if (left + right > rect.Size.x && left + right > 0.0f) {
        // With borders of 30 and 10 in a width of 20, f is 0.5 and they become 15 and 5. They then
        // meet exactly, and the middle column has no width.
        const float f = rect.Size.x / (left + right);
        left *= f;
        right *= f;
    }
    if (top + bottom > rect.Size.y && top + bottom > 0.0f) {
        const float f = rect.Size.y / (top + bottom);
        top *= f;
        bottom *= f;
    }
    const glm::vec2 lo = rect.Min;
    const glm::vec2 hi = rect.Max();
    const float xs[4] = {lo.x, lo.x + left, hi.x - right, hi.x};
    const float ys[4] = {lo.y, lo.y + bottom, hi.y - top, hi.y};
    const RectF& px = uv.Pixels;
    // Texture cuts use the unscaled border pixels, so a border that was shrunk on screen still
    // shows its whole picture.
    const float us[4] = {px.X / uv.TextureWidth, (px.X + sprite.Border.x) / uv.TextureWidth,
                         (px.X + px.Width - sprite.Border.z) / uv.TextureWidth,
                         (px.X + px.Width) / uv.TextureWidth};
    // Listed from the bottom edge up to pair with ys, although texture y runs down; hence the
    // largest value comes first.
    const float vs[4] = {(px.Y + px.Height) / uv.TextureHeight,
                         (px.Y + px.Height - sprite.Border.y) / uv.TextureHeight,
                         (px.Y + sprite.Border.w) / uv.TextureHeight, px.Y / uv.TextureHeight};
    const Color tint = EffectiveColor();
    std::vector<UiVertex> vertices;
    vertices.reserve(16);
    // Vertices go row by row from the bottom, so the point in column i and row j has index j * 4 +
    // i, which the index loop below depends on.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            vertices.push_back({{xs[i], ys[j]}, {us[i], vs[j]}, tint});
        }
    }
    std::vector<int> indices;
    indices.reserve(54);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i;
            // Two triangles per cell, nine cells, 54 indices. The first cell, a = 0, gives 0, 1, 5
            // and 0, 5, 4.
            for (const int k : {a, a + 1, a + 5, a, a + 5, a + 4}) {
                indices.push_back(k);
            }
        }
    }
    out.Triangles(texture, vertices, indices);
}

// A straight fill crops the quad and its texture coordinates by the same fraction, so the picture
// is uncovered rather than squeezed. A radial fill builds a triangle fan.
void Image::EmitFilled(UiEmitter& out, const UiRect& rect, TextureId texture, glm::vec2 uv0,
                       glm::vec2 uv1) const {
    const float f = _fillAmount;
    if (f <= 0.0f || rect.Size.x <= 0.0f || rect.Size.y <= 0.0f) {
        return;
    }
    const Color tint = EffectiveColor();
    if (_fillMethod == FillMethod::Horizontal || _fillMethod == FillMethod::Vertical) {
        UiRect part = rect;
        glm::vec2 a = uv0;
        glm::vec2 b = uv1;
        if (_fillMethod == FillMethod::Horizontal) {
            part.Size.x = rect.Size.x * f;
            // Filling from the right at 0.25 on a width of 200 keeps the last 50 units and, for a
            // full texture, starts at u 0.75. Any origin other than Right fills from the left.
            if (_fillOrigin == FillOrigin::Right) {
                part.Min.x = rect.Max().x - part.Size.x;
                a.x = uv1.x - (uv1.x - uv0.x) * f;
            } else {
                b.x = uv0.x + (uv1.x - uv0.x) * f;
            }
        } else {
            part.Size.y = rect.Size.y * f;
            // Texture y runs down, so a fill from the top keeps uv0.y and moves the lower edge,
            // while a fill from the bottom keeps uv1.y and moves the upper one.
            if (_fillOrigin == FillOrigin::Top) {
                part.Min.y = rect.Max().y - part.Size.y;
                b.y = uv0.y + (uv1.y - uv0.y) * f;
            } else {
                a.y = uv1.y - (uv1.y - uv0.y) * f;
            }
        }
        out.Quad(part, tint, texture, a, b);
        return;
    }
    if (f >= 1.0f) {
        out.Quad(rect, tint, texture, uv0, uv1);
        return;
    }
    // A pie from the centre: the sweep's two edges meet the border, with every corner in between.
    constexpr float Pi = std::numbers::pi_v<float>;
    const glm::vec2 c = rect.Center();
    const glm::vec2 half = rect.Size * 0.5f;
    // Angles are in radians, counterclockwise from the right, in local space with y up.
    float start = 0.0f;
    switch (_fillOrigin) {
        case FillOrigin::Bottom:
            start = -0.5f * Pi;
            break;
        case FillOrigin::Right:
            start = 0.0f;
            break;
        case FillOrigin::Top:
            start = 0.5f * Pi;
            break;
        case FillOrigin::Left:
            start = Pi;
            break;
    }
    const float direction = _fillClockwise ? -1.0f : 1.0f;
    const float sweep = f * 2.0f * Pi;
    // Follows the ray from the centre to whichever side it meets first. With half sizes 100 and
    // 50, angle 0 gives 100 against 1e30 and lands on the right edge. The huge value stands in for
    // a side the ray runs parallel to.
    auto border = [&](float angle) {
        const glm::vec2 d{std::cos(angle), std::sin(angle)};
        const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
        return c + d * std::min(tx, ty);
    };
    // fmod keeps the sign of its input, so negative results are moved up by one turn.
    auto wrap = [&](float a) {
        a = std::fmod(a, 2.0f * Pi);
        return a < 0.0f ? a + 2.0f * Pi : a;
    };
    std::vector<std::pair<float, glm::vec2>> corners;
    for (const glm::vec2 s : {glm::vec2(1, 1), glm::vec2(-1, 1), glm::vec2(-1, -1), glm::vec2(1, -1)}) {
        const glm::vec2 offset = half * s;
        const float angle = std::atan2(offset.y, offset.x);
        // Distance travelled from the start in the fill direction. On a square filled clockwise
        // from the top, the upper right corner lies at 45 degrees, so along is 45 degrees and a
        // quarter fill includes it; the lower right, at 135, is left out.
        const float along = wrap((angle - start) * direction);
        if (along > 0.0f && along < sweep) {
            corners.emplace_back(along, c + offset);
        }
    }
    // The corners were visited in a fixed order; the fan needs them in sweep order, or its
    // triangles would overlap.
    std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<glm::vec2> ring{border(start)};
    for (const auto& corner : corners) {
        ring.push_back(corner.second);
    }
    ring.push_back(border(start + direction * sweep));
    // Interpolates across the rectangle, flipping y for the texture. The early return on an empty
    // rectangle keeps the division away from zero.
    auto uvAt = [&](glm::vec2 p) {
        const glm::vec2 t = (p - rect.Min) / rect.Size;
        return glm::vec2(uv0.x + (uv1.x - uv0.x) * t.x, uv1.y - (uv1.y - uv0.y) * t.y);
    };
    std::vector<UiVertex> vertices{{c, uvAt(c), tint}};
    for (const glm::vec2& p : ring) {
        vertices.push_back({p, uvAt(p), tint});
    }
    std::vector<int> indices;
    // Vertex 0 is the centre. Three ring points give the triangles 0, 1, 2 and 0, 2, 3.
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
        indices.insert(indices.end(), {0, i, i + 1});
    }
    out.Triangles(texture, vertices, indices);
}

// ---- raw image ----------------------------------------------------------------------------------

void RawImage::SetTexture(std::shared_ptr<engine::Texture> texture) {
    _texture = std::move(texture);
    // Setting either kind of texture clears the other. Emit looks at _texture first, so one left
    // behind would hide a new render texture.
    _renderTexture.reset();
}

void RawImage::SetTexture(std::shared_ptr<engine::RenderTexture> texture) {
    _renderTexture = std::move(texture);
    _texture.reset();
}

// With neither texture set, the rectangle is drawn in plain colour. A UvRect covering the lower
// half, y 0 to 0.5, becomes texture y 0.5 to 1.
void RawImage::Emit(UiEmitter& out) const {
    TextureId id = NoTexture;
    if (_texture) {
        id = out.Owner().Use(_texture);
    } else if (_renderTexture) {
        id = _renderTexture->Id();
    }
    // UvRect runs y up; the draw list's texture space runs y down.
    const glm::vec2 uv0{_uvRect.Min.x, 1.0f - _uvRect.Max().y};
    const glm::vec2 uv1{_uvRect.Max().x, 1.0f - _uvRect.Min.y};
    out.Quad(GetRectTransform().Rect(), EffectiveColor(), id, uv0, uv1);
}

// ---- text ---------------------------------------------------------------------------------------

Text::Text() {
    // Replaces the white that Graphic starts with.
    SetColor(engine::Color::Black());
}

// A result of 0 tells measuring and drawing not to wrap.
float Text::WrapWidth() const {
    return _wrap == HorizontalWrap::Wrap ? std::max(GetRectTransform().Rect().Size.x, 0.0f) : 0.0f;
}

std::vector<std::string> Text::Lines() const {
    return BreakLines(_text, WrapWidth(), _fontSize, _bold, CurrentTextMeasurer());
}

// Measured without wrapping, whatever the wrap mode, so the result does not depend on the current
// rectangle.
float Text::PreferredWidth() const {
    return MeasureText(_text, _fontSize, 0.0f, _bold).x;
}

// Depends on the rectangle's current width when wrapping, so settle the width before asking for
// the height.
float Text::PreferredHeight() const {
    return MeasureText(_text, _fontSize, WrapWidth(), _bold).y;
}

namespace {

// Column and Row rely on TextAnchor listing three columns per row, top row first: MiddleRight is
// 5, giving column 2 and row 1. Reordering the enum breaks both.
int Column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}
int Row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}

}  // namespace

void Text::Emit(UiEmitter& out) const {
    const UiRect rect = GetRectTransform().Rect();
    const int column = Column(_alignment);
    const int row = Row(_alignment);
    // The text is pinned to a point on the rectangle's edge or centre, and the matching align
    // values below say which part of the block sits on that point.
    const float x = column == 0 ? rect.Min.x : column == 1 ? rect.Center().x : rect.Max().x;
    const float y = row == 0 ? rect.Max().y : row == 1 ? rect.Center().y : rect.Min.y;
    TextItem item;
    item.Text = _text;
    item.Position = {x, y};
    item.PixelSize = _fontSize;
    item.Tint = EffectiveColor();
    item.HorizontalAlign = column == 0 ? TextAlign::Start : column == 1 ? TextAlign::Center : TextAlign::End;
    item.VerticalAlign = row == 0 ? TextAlign::Start : row == 1 ? TextAlign::Center : TextAlign::End;
    item.WrapWidth = WrapWidth();
    item.Bold = _bold;
    out.Text(std::move(item));

    // The caret shows during the first half of each second. The label has already been sent, so
    // returning here leaves out just the caret.
    if (!_caretVisible || std::fmod(GetWorld().GetClock().RealTime(), 1.0) >= 0.5) {
        return;
    }
    ITextMeasurer& measurer = CurrentTextMeasurer();
    std::vector<std::string> lines = Lines();
    // Adds an empty last line, so the caret of an empty label or after a final newline stands at a
    // line start.
    if (lines.empty() || (!_text.empty() && _text.back() == '\n')) {
        lines.emplace_back();
    }
    const float lineHeight = measurer.LineHeight(_fontSize, _bold);
    const float block = lineHeight * static_cast<float>(lines.size());
    // Finds the block's top edge, since the caret is placed by hand. Three lines of height 50,
    // centred, start 75 above the centre.
    const float top = row == 0   ? rect.Max().y
                      : row == 1 ? rect.Center().y + block * 0.5f
                                 : rect.Min.y + block;
    const float lastWidth = measurer.LineWidth(lines.back(), _fontSize, _bold);
    const float lineStart = column == 0   ? rect.Min.x
                            : column == 1 ? rect.Center().x - lastWidth * 0.5f
                                          : rect.Max().x - lastWidth;
    const float caretWidth = std::max(2.0f, _fontSize * 0.06f);
    // Goes down past the earlier lines: with three lines of height 50 the last one starts 100
    // below the top.
    const float lineTop = top - lineHeight * static_cast<float>(lines.size() - 1);
    // The caret begins at the end of the last line's text and covers 90 percent of the line
    // height, leaving 5 percent free above and below.
    out.Quad({{lineStart + lastWidth, lineTop - lineHeight * 0.95f}, {caretWidth, lineHeight * 0.9f}},
             EffectiveColor());
}

}  // namespace engine::ui
