#pragma once

#include <string>

#include "engine/render/Texture.h"

// A picture drawn pixel by pixel, for the tool's plots and sheets: no GPU, the same pixels on every
// machine. Drawing outside the picture is clipped.
class Canvas {
public:
    Canvas(int width, int height, engine::Rgba8 fill = {255, 255, 255, 255});

    void Pixel(int x, int y, engine::Rgba8 c);
    // The rectangle from (x0, y0) to (x1, y1), both corners included.
    void Fill(int x0, int y0, int x1, int y1, engine::Rgba8 c);
    void Line(int x0, int y0, int x1, int y1, engine::Rgba8 c);
    // Text in a 5x7 font of the digits and some capitals at (x, y) top left, each font pixel `scale`
    // pixels wide; returns the width drawn. Other characters leave a gap.
    int Text(int x, int y, const std::string& text, engine::Rgba8 c, int scale = 2);
    static int TextWidth(const std::string& text, int scale = 2);
    static int TextHeight(int scale = 2) { return 7 * scale; }
    // Copies `picture` with its top left at (x, y).
    void Paste(int x, int y, const engine::Image& picture);

    const engine::Image& Image() const { return _image; }

private:
    engine::Image _image;
};
