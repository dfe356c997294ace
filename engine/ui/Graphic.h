#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/render/Color.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// A corner of a UI triangle in the element's local units (relative to its pivot, y up).
struct UiVertex {
    glm::vec2 Position{0.0f};
    glm::vec2 Uv{0.0f};
    Color Tint = Color::White();
};

// Turns a graphic's local geometry into screen triangles and text of one pass: local units go
// through the element's transform (and any press scale above it) to world units, which are screen
// pixels with y up for a screen-space canvas.
class UiEmitter {
public:
    UiEmitter(RenderPass& pass, const glm::mat4& localToScreenWorld, float screenHeight, float alpha);

    DrawList& Owner() const { return _pass->Owner(); }
    float Alpha() const { return _alpha; }
    // Screen pixels per local unit along x and y.
    glm::vec2 PixelScale() const;
    glm::vec2 ToScreen(glm::vec2 local) const;

    void Triangles(TextureId texture, const std::vector<UiVertex>& vertices, const std::vector<int>& indices);
    void Quad(const UiRect& rect, const Color& tint, TextureId texture = NoTexture, glm::vec2 uvMin = {0, 0},
              glm::vec2 uvMax = {1, 1});
    // Position is local; PixelSize and WrapWidth are in local units and scale with the element.
    void Text(TextItem item);

private:
    RenderPass* _pass;
    glm::mat4 _matrix;
    float _screenHeight;
    float _alpha;
};

// Something a canvas draws and the pointer can hit. Colour is the graphic's own colour; widgets
// that drive a graphic (a button's tint, a toggle's check mark) multiply it through a separate
// state colour, so game code that sets the colour keeps it.
class Graphic : public Behaviour {
public:
    Graphic();
    ~Graphic() override;

    const engine::Color& GetColor() const { return _color; }
    void SetColor(const engine::Color& color) { _color = color; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }

    // Multiplier set by a controlling widget (selection tint, fades of a check mark).
    const engine::Color& StateColor() const { return _stateColor; }
    void SetStateColor(const engine::Color& color) { _stateColor = color; }
    engine::Color EffectiveColor() const { return _color * _stateColor; }

    RectTransform& GetRectTransform() const;
    // Whether a point in world units (y up) falls inside the rectangle.
    virtual bool HitTest(const glm::vec3& worldPoint) const;
    virtual void Emit(UiEmitter& out) const = 0;

    void Awake() override;

private:
    engine::Color _color = engine::Color::White();
    engine::Color _stateColor = engine::Color::White();
    bool _raycastTarget = true;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Horizontal: Left/Right; vertical: Bottom/Top; radial: where the sweep starts.
enum class FillOrigin { Left, Right, Bottom, Top };

// A sprite (or a plain colour without one) stretched over the rectangle. Sliced keeps the sprite's
// borders at their size and stretches the middle (rounded buttons); Filled shows only FillAmount of
// it, growing from one edge or sweeping round the centre.
class Image : public Graphic {
public:
    // Texture pixels per canvas unit at PixelsPerUnit 100 and multiplier 1.
    static constexpr float ReferencePixelsPerUnit = 100.0f;

    const std::optional<engine::Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::optional<engine::Sprite> sprite) { _sprite = std::move(sprite); }
    ImageType Type() const { return _type; }
    void SetType(ImageType type) { _type = type; }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    FillOrigin GetFillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin origin) { _fillOrigin = origin; }
    float FillAmount() const { return _fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise) { _fillClockwise = clockwise; }
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }
    // Larger values make the borders of a sliced sprite thinner.
    float PixelsPerUnitMultiplier() const { return _ppuMultiplier; }
    void SetPixelsPerUnitMultiplier(float multiplier);

    // Sizes the rectangle to the sprite's own size in canvas units.
    void SetNativeSize();

    void Emit(UiEmitter& out) const override;

private:
    void EmitSimple(UiEmitter& out, const UiRect& rect, TextureId texture, glm::vec2 uv0,
                    glm::vec2 uv1) const;
    void EmitSliced(UiEmitter& out, const UiRect& rect, TextureId texture) const;
    void EmitFilled(UiEmitter& out, const UiRect& rect, TextureId texture, glm::vec2 uv0,
                    glm::vec2 uv1) const;

    std::optional<engine::Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    FillOrigin _fillOrigin = FillOrigin::Left;
    float _fillAmount = 1.0f;
    bool _fillClockwise = true;
    bool _preserveAspect = false;
    float _ppuMultiplier = 1.0f;
};

// A whole texture, or the picture a camera renders into a render texture, over the rectangle.
class RawImage : public Graphic {
public:
    const std::shared_ptr<engine::Texture>& GetTexture() const { return _texture; }
    void SetTexture(std::shared_ptr<engine::Texture> texture);
    const std::shared_ptr<engine::RenderTexture>& GetRenderTexture() const { return _renderTexture; }
    void SetTexture(std::shared_ptr<engine::RenderTexture> texture);
    // Part of the texture shown, in 0..1 with y up.
    const UiRect& UvRect() const { return _uvRect; }
    void SetUvRect(const UiRect& rect) { _uvRect = rect; }

    void Emit(UiEmitter& out) const override;

private:
    std::shared_ptr<engine::Texture> _texture;
    std::shared_ptr<engine::RenderTexture> _renderTexture;
    UiRect _uvRect{{0.0f, 0.0f}, {1.0f, 1.0f}};
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class HorizontalWrap { Wrap, Overflow };

// A text label. FontSize is in canvas units, so text keeps its proportion to the layout on every
// screen; the back end draws it with its fonts at the resulting pixel size. Text wraps at the
// rectangle's width unless Overflow is chosen. Sizes come from the current ITextMeasurer.
class Text : public Graphic {
public:
    Text();

    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment) { _alignment = alignment; }
    HorizontalWrap Wrap() const { return _wrap; }
    void SetWrap(HorizontalWrap wrap) { _wrap = wrap; }
    bool Bold() const { return _bold; }
    void SetBold(bool bold) { _bold = bold; }

    // Lines after wrapping, and the size of the laid-out block, in canvas units.
    std::vector<std::string> Lines() const;
    float PreferredWidth() const;
    float PreferredHeight() const;

    // A text cursor after the last character, drawn while an input field edits this label.
    bool CaretVisible() const { return _caretVisible; }
    void SetCaretVisible(bool visible) { _caretVisible = visible; }

    void Emit(UiEmitter& out) const override;

private:
    float WrapWidth() const;

    std::string _text;
    float _fontSize = 40.0f;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    HorizontalWrap _wrap = HorizontalWrap::Wrap;
    bool _bold = false;
    bool _caretVisible = false;
};

}  // namespace engine::ui
