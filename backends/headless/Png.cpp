/*
 * Converts images to and from PNG bytes with libpng's simplified API, and compares pictures within
 * a tolerance. The file functions wrap the in-memory ones and put the path in front of their
 * errors. ImagesMatch judges the figures CompareImages gathers, while DifferenceImage walks the
 * pixels itself under the same rule: a pixel differs when a channel, alpha included, is more than
 * the threshold apart.
 */
#include "backends/headless/Png.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace backends {

namespace {

// Larger pictures are refused rather than trusted to fit in memory.
constexpr std::uint64_t MaxPixels = 1ull << 26;

}  // namespace

std::vector<std::uint8_t> EncodePng(const engine::Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed, and the second call writes into a
    // buffer of that size. The row stride of 0 means rows packed without gaps.
    if (image.Empty() ||
        !png_image_write_to_memory(&png, nullptr, &size, 0, image.Pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.Pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    // The second call sets size to the bytes really written, so the buffer is trimmed to match.
    out.resize(size);
    return out;
}

// Checks run from cheap to costly: signature, header, pixel count, then the data. out is replaced
// only at the end, so a failure leaves the caller's image as it was.
bool DecodePng(const std::vector<std::uint8_t>& bytes, engine::Image& out, std::string& error) {
    // The length is tested first because png_sig_cmp reads 8 bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG file: the signature is missing";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("unreadable header: ") + png.message;
        png_image_free(&png);
        return false;
    }
    // Uses the header's size before any pixel memory is taken. The cast makes the product 64-bit:
    // 65536x65536 would wrap to 0 in 32 bits and pass. 8192x8192 is exactly the limit and is
    // accepted.
    if (static_cast<std::uint64_t>(png.width) * png.height > MaxPixels) {
        error = "the picture of " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels is too large";
        png_image_free(&png);
        return false;
    }
    // Set between the header read and the finish, this makes libpng convert whatever the file
    // holds to the four bytes per pixel that the image buffer expects.
    png.format = PNG_FORMAT_RGBA;
    engine::Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
        error = std::string("damaged image data: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out = std::move(image);
    return true;
}

bool WritePngFile(const std::string& path, const engine::Image& image, std::string& error) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) {
        error = path + ": a picture of " + std::to_string(image.Width) + "x" + std::to_string(image.Height) +
                " pixels cannot be encoded";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error shows in the test below. A failed
    // open ends up there too.
    file.close();
    if (!file) {
        error = path + ": could not be written";
        return false;
    }
    return true;
}

bool ReadPngFile(const std::string& path, engine::Image& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": could not be opened";
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    std::string problem;
    if (!DecodePng(bytes, out, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

ImageDifference CompareImages(const engine::Image& a, const engine::Image& b, int channelThreshold) {
    ImageDifference d;
    d.SameSize = a.Width == b.Width && a.Height == b.Height && a.Pixels.size() == b.Pixels.size();
    // The fraction keeps its default of 1.0 here, so pictures of different sizes count as wholly
    // different.
    if (!d.SameSize) {
        return d;
    }
    const std::size_t n = a.Pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            // Subtracting as ints keeps the sign, so 3 against 10 gives 7 and does not wrap. A
            // pixel is judged by its worst channel and so counts once, however many channels are
            // off.
            worst = std::max(worst, std::abs(static_cast<int>(a.Pixels[i * 4 + c]) - b.Pixels[i * 4 + c]));
        }
        // Tracks differences within the threshold too, so it can be above 0 when no pixel counts
        // as differing.
        d.MaxChannelDelta = std::max(d.MaxChannelDelta, worst);
        if (worst > channelThreshold) {
            ++d.DifferingPixels;
        }
    }
    d.DifferingFraction = n > 0 ? static_cast<double>(d.DifferingPixels) / static_cast<double>(n) : 0.0;
    return d;
}

bool ImagesMatch(const engine::Image& actual, const engine::Image& expected, int channelThreshold,
                 double maxDifferingFraction, std::string* report) {
    const ImageDifference d = CompareImages(actual, expected, channelThreshold);
    if (!d.SameSize) {
        if (report) {
            *report = "size " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) +
                      " differs from " + std::to_string(expected.Width) + "x" +
                      std::to_string(expected.Height);
        }
        return false;
    }
    // The limit is inclusive: 25 pixels of 10000 give 0.0025, which passes at 0.0025 and fails at
    // 0.002.
    const bool ok = d.DifferingFraction <= maxDifferingFraction;
    // Filled in on a match as well, so callers must go by the return value and not by whether the
    // report is empty.
    if (report) {
        *report = std::to_string(d.DifferingPixels) + " pixels (" +
                  std::to_string(d.DifferingFraction * 100.0) + "%) differ by more than " +
                  std::to_string(channelThreshold) + ", allowed " +
                  std::to_string(maxDifferingFraction * 100.0) + "%; largest channel difference " +
                  std::to_string(d.MaxChannelDelta);
    }
    return ok;
}

engine::Image DifferenceImage(const engine::Image& actual, const engine::Image& expected,
                              int channelThreshold) {
    engine::Image out(expected.Width, expected.Height);
    // With different sizes every pixel comes out red and actual is never read, as its coordinates
    // might not exist.
    const bool same = actual.Width == expected.Width && actual.Height == expected.Height;
    for (int y = 0; y < expected.Height; ++y) {
        for (int x = 0; x < expected.Width; ++x) {
            const engine::Rgba8 e = expected.At(x, y);
            bool differs = !same;
            if (same) {
                const engine::Rgba8 a = actual.At(x, y);
                differs = std::abs(a.R - e.R) > channelThreshold || std::abs(a.G - e.G) > channelThreshold ||
                          std::abs(a.B - e.B) > channelThreshold || std::abs(a.A - e.A) > channelThreshold;
            }
            // A quarter of the mean brightness on a pale base: black gives 160 and white 63 + 160
            // = 223, so the result fits a byte and red stands out.
            const auto faded = static_cast<std::uint8_t>((e.R + e.G + e.B) / 12 + 160);
            out.Set(x, y, differs ? engine::Rgba8{255, 0, 0, 255} : engine::Rgba8{faded, faded, faded, 255});
        }
    }
    return out;
}

}  // namespace backends
