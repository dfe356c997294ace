#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

// Text sizes for layout. The back end that draws text implements this with its real fonts; without
// one (tests, no fonts) an estimate close to the shipped sans-serif font is used.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // Advance width of one line (no line breaks in it), in pixels.
    virtual float LineWidth(std::string_view line, float pixelSize, bool bold) = 0;
    // Distance between the baselines of two lines.
    virtual float LineHeight(float pixelSize, bool bold) = 0;
};

// Baseline distance per pixel of font size of the shipped sans-serif font (its line skip): the
// estimate without a font, and the back end's answer when a font cannot open.
inline constexpr float FallbackLineSpacing = 1.17f;

// Average advances of a humanist sans-serif: narrow for spaces and punctuation, wide for capitals.
class FallbackTextMeasurer final : public ITextMeasurer {
public:
    float LineWidth(std::string_view line, float pixelSize, bool bold) override;
    float LineHeight(float pixelSize, bool bold) override;
};

// nullptr returns to the fallback. The back end sets itself while it lives.
void SetTextMeasurer(ITextMeasurer* measurer);
ITextMeasurer& CurrentTextMeasurer();

// Splits at '\n', then wraps at spaces so no line is wider than wrapWidth (0 or less: no wrap).
// A word longer than the width is broken between code points.
std::vector<std::string> BreakLines(std::string_view text, float wrapWidth, float pixelSize, bool bold,
                                    ITextMeasurer& measurer);

// Size of the laid out block: the widest line by the number of lines times the line height.
glm::vec2 MeasureText(std::string_view text, float pixelSize, float wrapWidth = 0.0f, bool bold = false);

}  // namespace engine
