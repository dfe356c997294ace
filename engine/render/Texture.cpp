/*
 * Holds pixel data in memory and gives textures and render targets their identity. Both kinds draw
 * ids from one counter, so an id names a single object across the two. A texture's version rises
 * with each request for write access or replacement of its pixels, while its id stays the same.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {

TextureId NewTextureId() {
    // Starts at 1 because 0 is NoTexture. Relaxed order is enough, since only uniqueness matters.
    static std::atomic<TextureId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Image::Image(int width, int height, Rgba8 fill) : Width(std::max(width, 0)), Height(std::max(height, 0)) {
    Pixels.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
    for (std::size_t i = 0; i < Pixels.size(); i += 4) {
        Pixels[i] = fill.R;
        Pixels[i + 1] = fill.G;
        Pixels[i + 2] = fill.B;
        Pixels[i + 3] = fill.A;
    }
}

Rgba8 Image::At(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < Width && y < Height);
    // Four bytes per pixel, row by row: at width 10, pixel (3,2) starts at byte (2 * 10 + 3) * 4 =
    // 92.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + x) * 4;
    return {Pixels[i], Pixels[i + 1], Pixels[i + 2], Pixels[i + 3]};
}

void Image::Set(int x, int y, Rgba8 c) {
    assert(x >= 0 && y >= 0 && x < Width && y < Height);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + x) * 4;
    Pixels[i] = c.R;
    Pixels[i + 1] = c.G;
    Pixels[i + 2] = c.B;
    Pixels[i + 3] = c.A;
}

Texture::Texture(Image image, TextureFilter filter)
    : _id(NewTextureId()), _image(std::move(image)), _filter(filter) {}

Image& Texture::EditPixels() {
    // The version counts calls, not writes: changing pixels later through a kept reference leaves
    // it unchanged, so call this again for each round of edits.
    ++_version;
    return _image;
}

void Texture::SetPixels(Image image) {
    _image = std::move(image);
    ++_version;
}

RenderTexture::RenderTexture(int width, int height)
    : _id(NewTextureId()), _width(std::max(width, 1)), _height(std::max(height, 1)) {}

void RenderTexture::Resize(int width, int height) {
    _width = std::max(width, 1);
    _height = std::max(height, 1);
}

}  // namespace engine
