/*
 * Breaks text into lines and measures the block they fill, through a replaceable measurer.
 * MeasureText fetches the current measurer, BreakLines splits at newlines and hands each paragraph
 * to the word wrapper when a wrap width is set, and the widest line and the line count give the
 * size. Until a measurer is set, a fallback estimates widths from a small table of character
 * classes.
 */
#include "engine/render/TextMeasure.h"

#include <algorithm>

namespace engine {

namespace {

// Not owned: whoever sets it must keep it alive until it is replaced or reset to null, which
// brings the fallback back.
ITextMeasurer* g_measurer = nullptr;

// Length in bytes of the UTF-8 sequence that starts with byte c (1 for stray continuation bytes).
std::size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0) {
        return 4;
    }
    if (c >= 0xE0) {
        return 3;
    }
    if (c >= 0xC0) {
        return 2;
    }
    return 1;
}

// Estimated width as a fraction of the pixel size, judged by the first byte alone, so a whole
// multi-byte character counts 0.62 once.
float AdvanceEm(unsigned char c) {
    if (c == ' ') {
        return 0.32f;
    }
    if (c >= 0x80) {
        return 0.62f;
    }
    if (c >= 'A' && c <= 'Z') {
        return 0.68f;
    }
    if (c >= '0' && c <= '9') {
        return 0.64f;
    }
    if (c == 'i' || c == 'l' || c == 'j' || c == '.' || c == ',' || c == ':' || c == ';' || c == '!' ||
        c == '\'' || c == '|') {
        return 0.30f;
    }
    if (c == 'm' || c == 'w') {
        return 0.90f;
    }
    return 0.58f;
}

void WrapParagraph(std::string_view para, float wrapWidth, float pixelSize, bool bold, ITextMeasurer& m,
                   std::vector<std::string>& out) {
    std::string line;
    std::size_t pos = 0;
    // The <= lets an empty paragraph through once, so a blank line still yields a line.
    while (pos <= para.size()) {
        std::size_t end = para.find(' ', pos);
        if (end == std::string_view::npos) {
            end = para.size();
        }
        std::string_view word = para.substr(pos, end - pos);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The first word is taken whatever its width; the loop below cuts it if needed.
        if (line.empty() || m.LineWidth(candidate, pixelSize, bold) <= wrapWidth) {
            line = std::move(candidate);
        } else {
            out.push_back(line);
            line = std::string(word);
        }
        // A single word wider than the line is cut between code points.
        while (m.LineWidth(line, pixelSize, bold) > wrapWidth && line.size() > 1) {
            std::size_t cut = 0;
            std::size_t next = 0;
            while (next < line.size()) {
                const std::size_t len = SequenceLength(static_cast<unsigned char>(line[next]));
                // The cut > 0 test puts at least one code point on each piece, so the loop
                // advances even when none fits. With the fallback at size 20 and width 25, "aaaaa"
                // becomes "aa", "aa" and "a", as two letters take 23.2.
                if (cut > 0 && m.LineWidth(line.substr(0, next + len), pixelSize, bold) > wrapWidth) {
                    break;
                }
                next += len;
                cut = next;
            }
            // A lone multi-byte character wider than the limit stays in line and is pushed at the
            // end; cutting here would leave an empty line after it.
            if (cut >= line.size()) {
                break;
            }
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        pos = end + 1;
    }
    out.push_back(line);
}

}  // namespace

float FallbackTextMeasurer::LineWidth(std::string_view line, float pixelSize, bool bold) {
    float em = 0.0f;
    for (std::size_t i = 0; i < line.size(); i += SequenceLength(static_cast<unsigned char>(line[i]))) {
        em += AdvanceEm(static_cast<unsigned char>(line[i]));
    }
    // "Hi" at size 20 is (0.68 + 0.30) * 20 = 19.6, or about 21.2 in bold.
    return em * pixelSize * (bold ? 1.08f : 1.0f);
}

float FallbackTextMeasurer::LineHeight(float pixelSize, bool) {
    return pixelSize * FallbackLineSpacing;
}

void SetTextMeasurer(ITextMeasurer* measurer) {
    g_measurer = measurer;
}

ITextMeasurer& CurrentTextMeasurer() {
    static FallbackTextMeasurer fallback;
    return g_measurer ? *g_measurer : fallback;
}

std::vector<std::string> BreakLines(std::string_view text, float wrapWidth, float pixelSize, bool bold,
                                    ITextMeasurer& measurer) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (true) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view para =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (wrapWidth > 0.0f) {
            WrapParagraph(para, wrapWidth, pixelSize, bold, measurer, lines);
        } else {
            lines.emplace_back(para);
        }
        // Testing after the push means there is at least one line, and a trailing newline adds an
        // empty one: "a\n" gives "a" and "".
        if (nl == std::string_view::npos) {
            break;
        }
        pos = nl + 1;
    }
    return lines;
}

glm::vec2 MeasureText(std::string_view text, float pixelSize, float wrapWidth, bool bold) {
    ITextMeasurer& m = CurrentTextMeasurer();
    const std::vector<std::string> lines = BreakLines(text, wrapWidth, pixelSize, bold, m);
    float width = 0.0f;
    for (const std::string& line : lines) {
        width = std::max(width, m.LineWidth(line, pixelSize, bold));
    }
    return {width, m.LineHeight(pixelSize, bold) * static_cast<float>(lines.size())};
}

}  // namespace engine
