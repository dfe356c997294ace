#pragma once

#include <glm/vec3.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace zolvane {

// Meshes the board's looks need beyond the engine's own generators. All follow the engine's
// winding rule (the outside of every triangle faces along cross(b - a, c - a)).

// A slab with rounded vertical edges: width along x, height along y, depth along z, centred.
engine::Mesh MakeRoundedSlab(const glm::vec3& size, float cornerRadius, int cornerSegments = 6);
engine::Mesh MakeSphere(float radius, int segments = 12);
// Bands wrapped round the tube of a torus (the torus lies in the xz plane around the y axis).
engine::Mesh MakeTorusBands(float majorRadius, float minorRadius, int count, float bandWidth);
// Small spheres on the upper outer side of a torus's tube.
engine::Mesh MakeTorusDots(float majorRadius, float minorRadius, int count, float dotRadius);
// A cylinder of `height` with a half-sphere on top: the stick's rounded tip, base at y = 0.
engine::Mesh MakeRoundedTip(float radius, float height, int segments = 16);

// Images (white, the tint colours them; alpha is coverage) for the flat look.
enum class RingPart { Whole, Back, Front };
// A ring, or only its upper (back) or lower (front) half as it shows when squashed into an ellipse.
engine::Image MakeRingPartImage(int diameter, float thickness, RingPart part);
// Short bars across the front half of a ring.
engine::Image MakeRingStripesImage(int diameter, float thickness, int count, float barWidth);
// Dots spread evenly along the middle of a ring's band, or those on one half of it.
engine::Image MakeRingDotsImage(int diameter, float thickness, int count, float dotDiameter,
                                RingPart part = RingPart::Whole);
// A disc that fades out towards its rim: a soft shadow.
engine::Image MakeSoftDiscImage(int diameter);

}  // namespace zolvane
