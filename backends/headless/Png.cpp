#include "backends/headless/Png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace backends {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Larger pictures are refused rather than trusted to fit in memory.
constexpr std::uint64_t MaxPixels = 1ull << 26;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// Predictor of filter type for byte i of a row; bpp bytes per pixel, prev the row above (or zeros).
int Predict(int type, const std::uint8_t* row, const std::uint8_t* prev, std::size_t i, std::size_t bpp) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = prev[i];
    const int c = i >= bpp ? prev[i - bpp] : 0;
    switch (type) {
        case 1:
            return a;
        case 2:
            return b;
        case 3:
            return (a + b) / 2;
        case 4:
            return Paeth(a, b, c);
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const engine::Image& image) {
    const std::size_t w = static_cast<std::size_t>(image.Width);
    const std::size_t h = static_cast<std::size_t>(image.Height);
    const std::size_t stride = w * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (stride + 1));
    std::vector<std::uint8_t> zeros(stride, 0);
    std::vector<std::uint8_t> candidate(stride);
    std::vector<std::uint8_t> best(stride);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = image.Pixels.data() + y * stride;
        const std::uint8_t* prev = y > 0 ? row - stride : zeros.data();
        // The filter with the smallest sum of signed residuals usually compresses best.
        long bestScore = -1;
        int bestType = 0;
        for (int type = 0; type <= 4; ++type) {
            long score = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                candidate[i] = static_cast<std::uint8_t>(row[i] - Predict(type, row, prev, i, 4));
                score += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
            }
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestType = type;
                best.swap(candidate);
            }
        }
        raw.push_back(static_cast<std::uint8_t>(bestType));
        raw.insert(raw.end(), best.begin(), best.end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::vector<std::uint8_t> out(std::begin(Signature), std::end(Signature));
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(w));
    PutU32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

bool DecodePng(const std::vector<std::uint8_t>& bytes, engine::Image& out, std::string& error) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), Signature, 8) != 0) {
        error = "not a PNG file (bad signature)";
        return false;
    }
    std::size_t pos = 8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    bool sawHeader = false;
    bool sawEnd = false;
    std::vector<std::uint8_t> packed;
    while (pos < bytes.size() && !sawEnd) {
        if (bytes.size() - pos < 12) {
            error = "truncated chunk at byte " + std::to_string(pos);
            return false;
        }
        const std::uint32_t length = GetU32(&bytes[pos]);
        const std::string type(reinterpret_cast<const char*>(&bytes[pos + 4]), 4);
        if (length > bytes.size() - pos - 12) {
            error = "chunk " + type + " at byte " + std::to_string(pos) + " runs past the end of the file";
            return false;
        }
        const std::uint8_t* data = &bytes[pos + 8];
        const uLong crc = crc32(0L, &bytes[pos + 4], static_cast<uInt>(length + 4));
        if (static_cast<std::uint32_t>(crc) != GetU32(data + length)) {
            error = "chunk " + type + " at byte " + std::to_string(pos) + " has a bad checksum";
            return false;
        }
        if (type == "IHDR") {
            if (length != 13) {
                error = "IHDR has length " + std::to_string(length) + ", expected 13";
                return false;
            }
            width = GetU32(data);
            height = GetU32(data + 4);
            const int depth = data[8];
            const int colorType = data[9];
            if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > MaxPixels) {
                error =
                    "IHDR size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
                return false;
            }
            if (depth != 8) {
                error = "IHDR bit depth " + std::to_string(depth) + " is not supported (only 8)";
                return false;
            }
            switch (colorType) {
                case 0:
                    channels = 1;
                    break;
                case 2:
                    channels = 3;
                    break;
                case 4:
                    channels = 2;
                    break;
                case 6:
                    channels = 4;
                    break;
                default:
                    error = "IHDR colour type " + std::to_string(colorType) + " is not supported";
                    return false;
            }
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
                error = "IHDR asks for compression, filter or interlace methods that are not supported";
                return false;
            }
            sawHeader = true;
        } else if (type == "IDAT") {
            if (!sawHeader) {
                error = "IDAT before IHDR";
                return false;
            }
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            sawEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            error = "unknown critical chunk " + type;
            return false;
        }
        pos += 12 + length;
    }
    if (!sawHeader || !sawEnd) {
        error = !sawHeader ? "no IHDR chunk" : "no IEND chunk";
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (stride + 1));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = "IDAT data is corrupt or does not hold " + std::to_string(width) + "x" +
                std::to_string(height) + " pixels";
        return false;
    }
    std::vector<std::uint8_t> zeros(stride, 0);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(height) * stride);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        if (filter > 4) {
            error = "row " + std::to_string(y) + " has unknown filter type " + std::to_string(filter);
            return false;
        }
        const std::uint8_t* src = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &pixels[y * stride];
        const std::uint8_t* prev = y > 0 ? row - stride : zeros.data();
        for (std::size_t i = 0; i < stride; ++i) {
            row[i] = static_cast<std::uint8_t>(
                src[i] + Predict(filter, row, prev, i, static_cast<std::size_t>(channels)));
        }
    }
    engine::Image image(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        const std::uint8_t* p = &pixels[i * static_cast<std::size_t>(channels)];
        std::uint8_t* d = &image.Pixels[i * 4];
        switch (channels) {
            case 1:
                d[0] = d[1] = d[2] = p[0];
                d[3] = 255;
                break;
            case 2:
                d[0] = d[1] = d[2] = p[0];
                d[3] = p[1];
                break;
            case 3:
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
                d[3] = 255;
                break;
            default:
                std::memcpy(d, p, 4);
                break;
        }
    }
    out = std::move(image);
    return true;
}

bool WritePngFile(const std::string& path, const engine::Image& image, std::string& error) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    if (!d.SameSize) {
        return d;
    }
    const std::size_t n = a.Pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(static_cast<int>(a.Pixels[i * 4 + c]) - b.Pixels[i * 4 + c]));
        }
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
    const bool ok = d.DifferingFraction <= maxDifferingFraction;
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
            const auto faded = static_cast<std::uint8_t>((e.R + e.G + e.B) / 12 + 160);
            out.Set(x, y, differs ? engine::Rgba8{255, 0, 0, 255} : engine::Rgba8{faded, faded, faded, 255});
        }
    }
    return out;
}

}  // namespace backends
