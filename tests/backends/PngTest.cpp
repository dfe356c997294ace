/*
 * Checks that a picture survives encoding to PNG and decoding back pixel for pixel, that damaged
 * bytes are refused with a message naming the cause, and that the picture comparison applies its
 * two tolerances exactly. The codec tests build their pictures in memory and so need no image
 * files on disk. The comparison takes a channel threshold and an allowed fraction of pixels beyond
 * it, and both limits are inclusive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "backends/headless/Png.h"

namespace {

using namespace engine;
using backends::DecodePng;
using backends::EncodePng;

// Smooth gradients, hard edges and noise, so every row filter gets chosen somewhere.
Image Pattern(int w, int h) {
    Image image(w, h);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The seed is fixed and unsigned overflow wraps, so the noise is the same on each run.
            // The top byte is used because the low bits of such a generator repeat after short
            // cycles.
            seed = seed * 1103515245u + 12345u;
            const auto noise = static_cast<std::uint8_t>(seed >> 24);
            image.Set(x, y,
                      {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3),
                       static_cast<std::uint8_t>((x / 5 + y / 5) % 2 ? 255 : 0),
                       static_cast<std::uint8_t>(y % 3 == 0 ? noise : 200)});
        }
    }
    return image;
}

TEST(Png, EncodeDecodeRoundTripsExactly) {
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 7}, {64, 1}, {1, 50}, {97, 61}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image original = Pattern(w, h);
        const std::vector<std::uint8_t> bytes = EncodePng(original);
        Image decoded;
        std::string error;
        ASSERT_TRUE(DecodePng(bytes, decoded, error)) << error;
        EXPECT_EQ(decoded.Width, w);
        EXPECT_EQ(decoded.Height, h);
        EXPECT_EQ(decoded.Pixels, original.Pixels);
    }
}

TEST(Png, DamagedFilesAreRefusedWithTheReason) {
    const std::vector<std::uint8_t> good = EncodePng(Pattern(16, 16));
    struct Case {
        const char* Name;
        std::function<void(std::vector<std::uint8_t>&)> Damage;
        const char* Reason;
    };
    // Offsets follow the PNG layout: 8 signature bytes, then the header chunk's length at 8 to 11,
    // its type at 12 to 15, 13 data bytes, and its checksum at 29 to 32. So byte 30 hits the
    // checksum, and 0x7F in byte 8 turns the length 13 into 0x7F00000D.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "signature"},
        {"wrong signature", [](auto& b) { b[1] = 'Q'; }, "signature"},
        {"flipped header checksum", [](auto& b) { b[30] ^= 0x55; }, "CRC"},
        {"flipped image data", [](auto& b) { b[b.size() - 20] ^= 0x55; }, "damaged image data"},
        {"cut short", [](auto& b) { b.resize(b.size() / 2); }, "beyond end"},
        {"huge length", [](auto& b) { b[8] = 0x7F; }, "IHDR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> bytes = good;
        c.Damage(bytes);
        Image out;
        std::string error;
        EXPECT_FALSE(DecodePng(bytes, out, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
    std::string error;
    Image out;
    EXPECT_FALSE(backends::ReadPngFile("/nonexistent/zolvane.png", out, error));
    // rfind from position 0 can match only at the start, so the path has to open the message.
    EXPECT_EQ(error.rfind("/nonexistent/zolvane.png: ", 0), 0u) << error;
}

TEST(ImageCompare, ToleranceCountsPixelsBeyondTheChannelThreshold) {
    const Image base(10, 10, {100, 100, 100, 255});
    struct Case {
        const char* Name;
        int Changed;  // pixels changed
        int Delta;    // by this much in green
        int Threshold;
        double Fraction;
        bool Matches;
    };
    // The base has 100 pixels, so 5 changed pixels are exactly the 0.05 allowed, while 6 make 0.06
    // and fail.
    const Case cases[] = {
        {"identical", 0, 0, 0, 0.0, true},
        {"within the threshold", 30, 8, 8, 0.0, true},
        {"one over the threshold, none allowed", 1, 9, 8, 0.0, false},
        {"exactly the allowed fraction", 5, 50, 8, 0.05, true},
        {"one more than the allowed fraction", 6, 50, 8, 0.05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Image other = base;
        for (int i = 0; i < c.Changed; ++i) {
            other.Set(i % 10, i / 10, {100, static_cast<std::uint8_t>(100 + c.Delta), 100, 255});
        }
        std::string report;
        EXPECT_EQ(backends::ImagesMatch(other, base, c.Threshold, c.Fraction, &report), c.Matches) << report;
        const backends::ImageDifference d = backends::CompareImages(other, base, c.Threshold);
        EXPECT_EQ(d.MaxChannelDelta, c.Delta);
    }
    std::string report;
    // Threshold 255 and fraction 1.0 would accept every pixel, so only the size can cause this
    // mismatch.
    EXPECT_FALSE(backends::ImagesMatch(Image(10, 9), base, 255, 1.0, &report));
    EXPECT_NE(report.find("10x9"), std::string::npos);
}

}  // namespace
