#pragma once

#include <memory>

#include "engine/render/Texture.h"

namespace engine {

// Procedural white shapes with anti-aliased edges (coverage from a signed distance at each pixel
// centre); a sprite's tint colours them. Colour is white wherever coverage is partial so that
// linear filtering never darkens the rim.

Image MakeRoundedRectImage(int width, int height, float cornerRadius);
Image MakeCircleImage(int diameter);
// thickness in pixels, measured inwards from the outer edge.
Image MakeRingImage(int diameter, float thickness);
// innerRatio: radius of the notches relative to the tips.
Image MakeStarImage(int size, int points = 5, float innerRatio = 0.48f);
// An upward pointing hand with a soft grey outline, for tutorial hints.
Image MakeHandImage(int size);

std::shared_ptr<Texture> MakeTexture(Image image);

// Signed distances in pixels, negative inside; exposed for tests and custom shapes.
float RoundedRectDistance(float px, float py, float halfWidth, float halfHeight, float radius);
float CapsuleDistance(float px, float py, float ax, float ay, float bx, float by, float radius);

}  // namespace engine
