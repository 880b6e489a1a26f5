#include "image/engine_pcx.h"

#include <algorithm>
#include <new>

#include "base/byte_fields.h"

namespace tessivane {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteBytes = 768;

std::string sizeText(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The engine's run-length loop, step for step. `k` counts the bytes of the current line: when it
// reaches the bytes per line the line is over, and so is the run that was being written.
void unpackAsEngine(std::span<const std::uint8_t> data, std::uint32_t bytesPerLine,
                    std::uint32_t width, std::vector<std::uint8_t>& pixels, EnginePcx& out) {
    const std::size_t total = pixels.size();
    const std::size_t last = data.size() - 1;
    std::size_t i = 0, j = 0;
    std::uint32_t k = 0;
    while (j < total) {
        if (i == last) {
            // The engine stops moving on at the last byte and takes it again and again, so from
            // here on every pixel it writes is that byte, unless it is a run of zero: then it
            // writes nothing for ever.
            if (data[last] == 0xC0) {
                out.error =
                    "the picture's data ends in a run of length 0 before the picture is full; the "
                    "engine never finishes loading it";
                return;
            }
            out.notes.dataRanOut = true;
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(j), pixels.end(), data[last]);
            return;
        }
        std::uint32_t n = 1;
        std::uint8_t d = data[i];
        if (i < last) ++i;
        if (d >= 0xC0) {
            n = d & 0x3Fu;
            d = data[i];
            if (i < last) ++i;
        }
        for (; n > 0; --n) {
            if (k < width && j < total) pixels[j++] = d;
            if (++k == bytesPerLine) {
                k = 0;
                if (n > 1) ++out.notes.runsCut;
                n = 1;
            }
        }
    }
}

}  // namespace

EnginePcx decodePcxAsEngine(std::span<const std::uint8_t> block) {
    EnginePcx out;
    if (block.size() < kHeaderSize + kPaletteBytes) {
        out.error = "the picture block is " + std::to_string(block.size()) +
                    " bytes; the engine needs at least 896 (the 128-byte header and the 768-byte "
                    "palette)";
        return out;
    }
    const std::uint8_t* h = block.data();
    out.notes.encoding = h[2];
    if (h[3] != 8) {
        out.error = "the picture has " + std::to_string(h[3]) +
                    " bits per pixel; the engine loads only 8-bit pictures";
        return out;
    }
    // The engine keeps the sides in 16 bits, so a window whose end lies before its start wraps.
    const std::int32_t width =
        static_cast<std::uint16_t>(readLe16(block, 8) - readLe16(block, 4) + 1);
    const std::int32_t height =
        static_cast<std::uint16_t>(readLe16(block, 10) - readLe16(block, 6) + 1);
    const std::uint32_t bytesPerLine = readLe16(block, 66);
    if (width == 0 || height == 0) {
        out.error = "the picture has no pixels (" + sizeText(width, height) + ")";
        return out;
    }
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);
    if (total > kMaxEnginePixels) {
        out.error = "the picture claims " + sizeText(width, height) +
                    " pixels, more than any font picture Tessivane models";
        return out;
    }

    EnginePicture picture;
    picture.width = width;
    picture.height = height;
    const std::uint8_t* palette = block.data() + block.size() - kPaletteBytes;
    for (std::size_t i = 0; i < 256; ++i)
        picture.palette[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};

    const std::span<const std::uint8_t> data =
        block.subspan(kHeaderSize, block.size() - kHeaderSize - kPaletteBytes);
    out.notes.unpacked = h[2] != 1 || bytesPerLine == 0 || data.empty();
    if (out.notes.unpacked) {
        if (data.size() < total) {
            out.error = "the picture's data is taken unpacked (encoding byte " +
                        std::to_string(h[2]) + ") and holds " + std::to_string(data.size()) +
                        " of the " + std::to_string(total) + " bytes of its " +
                        sizeText(width, height) + " pixels; the engine fails on it";
            return out;
        }
        picture.indexes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(total));
        out.picture = std::move(picture);
        return out;
    }
    try {
        picture.indexes.assign(static_cast<std::size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        out.error = "there is not enough memory to decode the picture";
        return out;
    }
    unpackAsEngine(data, bytesPerLine, static_cast<std::uint32_t>(width), picture.indexes, out);
    if (out.error.empty()) out.picture = std::move(picture);
    return out;
}

std::optional<std::uint64_t> pixelsDrawnDifferently(const RasterImage& ours,
                                                    const EnginePicture& engine) {
    if (ours.pixelFormat() != PixelFormat::indexed8 || ours.width() != engine.width ||
        ours.height() != engine.height)
        return std::nullopt;
    std::uint64_t n = 0;
    for (std::int32_t y = 0; y < engine.height; ++y) {
        const std::uint8_t* a = ours.row(y);
        const std::uint8_t* b = engine.indexes.data() + static_cast<std::size_t>(y) * engine.width;
        for (std::int32_t x = 0; x < engine.width; ++x) n += a[x] != b[x];
    }
    return n;
}

std::string differenceReasons(const EnginePcxNotes& notes) {
    std::string out;
    auto add = [&](const std::string& reason) { out += (out.empty() ? "" : "; ") + reason; };
    if (notes.runsCut) add("runs cross line ends");
    if (notes.unpacked)
        add("its data is taken unpacked (encoding byte " + std::to_string(notes.encoding) + ")");
    if (notes.dataRanOut) add("its data runs out and the engine repeats its last byte");
    return out.empty() ? "its data is read otherwise" : out;
}

}  // namespace tessivane
