#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Color.h"

namespace engine {

// Identifies a texture or a render texture to the back ends; 0 means "untextured".
using TextureId = std::uint64_t;
inline constexpr TextureId NoTexture = 0;

// A fresh id, never handed out twice in the process, shared by textures and render textures.
TextureId NewTextureId();

// Tightly packed 8-bit RGBA rows, top row first.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    Image() = default;
    Image(int width, int height, Rgba8 fill = {0, 0, 0, 0});

    bool Empty() const { return Width <= 0 || Height <= 0; }
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 c);
};

enum class TextureFilter { Linear, Nearest };

// CPU pixels the back ends upload; they re-upload whenever Version moves on.
class Texture {
public:
    explicit Texture(Image image, TextureFilter filter = TextureFilter::Linear);

    TextureId Id() const { return _id; }
    std::uint64_t Version() const { return _version; }
    int Width() const { return _image.Width; }
    int Height() const { return _image.Height; }
    TextureFilter Filter() const { return _filter; }
    const Image& Pixels() const { return _image; }

    // Editing gives write access and bumps the version so the next frame uploads again.
    Image& EditPixels();
    void SetPixels(Image image);

private:
    TextureId _id;
    std::uint64_t _version = 1;
    Image _image;
    TextureFilter _filter;
};

// An off-screen colour target: a pass draws into it, later passes sample it by Id().
class RenderTexture {
public:
    RenderTexture(int width, int height);

    TextureId Id() const { return _id; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    void Resize(int width, int height);

private:
    TextureId _id;
    int _width;
    int _height;
};

}  // namespace engine
