#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace backends {

// PNG through libpng: the encoder writes 8-bit RGBA; the decoder reads any PNG and always returns
// 8-bit RGBA. An empty result means the image could not be encoded.
std::vector<std::uint8_t> EncodePng(const engine::Image& image);
// error names the problem, in libpng's words where it found it.
bool DecodePng(const std::vector<std::uint8_t>& bytes, engine::Image& out, std::string& error);

bool WritePngFile(const std::string& path, const engine::Image& image, std::string& error);
// error starts with the path.
bool ReadPngFile(const std::string& path, engine::Image& out, std::string& error);

struct ImageDifference {
    bool SameSize = false;
    std::size_t DifferingPixels = 0;  // pixels with a channel further apart than the threshold
    double DifferingFraction = 1.0;
    int MaxChannelDelta = 0;
};

ImageDifference CompareImages(const engine::Image& a, const engine::Image& b, int channelThreshold);

// Screenshot tolerance: the sizes match and at most maxDifferingFraction of the pixels have a
// channel more than channelThreshold apart. report explains a mismatch.
bool ImagesMatch(const engine::Image& actual, const engine::Image& expected, int channelThreshold,
                 double maxDifferingFraction, std::string* report = nullptr);

// Differing pixels in red over a faded copy of expected, for looking at a failed comparison.
engine::Image DifferenceImage(const engine::Image& actual, const engine::Image& expected,
                              int channelThreshold);

}  // namespace backends
