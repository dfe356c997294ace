/*
 * Draws pixels, filled boxes, lines, small text and other pictures into an image the canvas owns.
 * The drawing methods all end in Pixel, which drops whatever falls outside the image, so callers
 * may pass coordinates beyond the edges. Text builds its letters from Fill, one box for each set
 * bit of a glyph.
 */
#include "tools/levels/Canvas.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

// A 5x7 font of the digits and the capitals the plot writes, one byte a row, high bit on the left.
const std::map<char, std::array<std::uint8_t, 7>>& Font() {
    // Built on the first call and shared by all canvases afterwards.
    static const std::map<char, std::array<std::uint8_t, 7>> glyphs = {
        {'0', {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70}}, {'1', {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70}},
        {'2', {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}}, {'3', {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70}},
        {'4', {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}}, {'5', {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70}},
        {'6', {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}}, {'7', {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40}},
        {'8', {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}}, {'9', {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60}},
        {'C', {0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70}}, {'D', {0xE0, 0x90, 0x88, 0x88, 0x88, 0x90, 0xE0}},
        {'E', {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8}}, {'F', {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80}},
        {'I', {0x70, 0x20, 0x20, 0x20, 0x20, 0x20, 0x70}}, {'L', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8}},
        {'M', {0x88, 0xD8, 0xA8, 0xA8, 0x88, 0x88, 0x88}}, {'N', {0x88, 0xC8, 0xA8, 0x98, 0x88, 0x88, 0x88}},
        {'O', {0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}}, {'R', {0xF0, 0x88, 0x88, 0xF0, 0xA0, 0x90, 0x88}},
        {'S', {0x78, 0x80, 0x80, 0x70, 0x08, 0x08, 0xF0}}, {'T', {0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {'U', {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70}}, {'V', {0x88, 0x88, 0x88, 0x88, 0x88, 0x50, 0x20}},
        {'W', {0x88, 0x88, 0x88, 0xA8, 0xA8, 0xA8, 0x50}}, {'Y', {0x88, 0x88, 0x50, 0x20, 0x20, 0x20, 0x20}},
    };
    return glyphs;
}

}  // namespace

Canvas::Canvas(int width, int height, engine::Rgba8 fill) : _image(width, height, fill) {}

void Canvas::Pixel(int x, int y, engine::Rgba8 c) {
    if (x >= 0 && y >= 0 && x < _image.Width && y < _image.Height) {
        _image.Set(x, y, c);
    }
}

// Both corners are included, so Fill(2, 3, 4, 3, c) sets three pixels. If x1 < x0 or y1 < y0,
// nothing is drawn.
void Canvas::Fill(int x0, int y0, int x1, int y1, engine::Rgba8 c) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            Pixel(x, y, c);
        }
    }
}

// Bresenham's line in whole numbers, for any direction; dy is kept negative so that one error term
// serves both axes. From (0,0) to (3,1) err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0),
// (2,1) and (3,1).
void Canvas::Line(int x0, int y0, int x1, int y1, engine::Rgba8 c) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Pixel(x0, y0, c);
        // Tested after drawing, so both ends are drawn and a line of zero length still gives one
        // pixel.
        if (x0 == x1 && y0 == y1) {
            return;
        }
        // Taken once, before err changes, because both tests below must judge the same value; when
        // both hold, the step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Draws from the top left corner and returns the width advanced. A character without a glyph, such
// as a space, leaves a gap as wide as a letter.
int Canvas::Text(int x, int y, const std::string& text, engine::Rgba8 c, int scale) {
    int at = x;
    for (const char ch : text) {
        const auto glyph = Font().find(ch);
        if (glyph != Font().end()) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Column 0 is bit 7 and column 4 is bit 3; the low three bits are not read.
                    if ((glyph->second[static_cast<size_t>(row)] >> (7 - col)) & 1) {
                        // Fill includes its far corner, hence the - 1: at scale 2 a dot covers at
                        // and at + 1.
                        Fill(at + col * scale, y + row * scale, at + col * scale + scale - 1,
                             y + row * scale + scale - 1, c);
                    }
                }
            }
        }
        at += 6 * scale;
    }
    return at - x;
}

// Must use the same advance as Text: five columns and one blank, times scale. Three characters at
// scale 2 give 36, with the blank after the last one included.
int Canvas::TextWidth(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * 6 * scale;
}

// A negative x or y cuts off the picture's left or top part, since Pixel skips those points.
void Canvas::Paste(int x, int y, const engine::Image& picture) {
    for (int py = 0; py < picture.Height; ++py) {
        for (int px = 0; px < picture.Width; ++px) {
            Pixel(x + px, y + py, picture.At(px, py));
        }
    }
}
