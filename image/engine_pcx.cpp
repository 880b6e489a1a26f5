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

// The engine's run-length loop, step for step, handing every pixel it writes to `sink` in order:
// put(d) for one, rest(d) for all that are left. `k` counts the bytes of the current line: when
// it reaches the bytes per line the line is over, and so is the run that was being written.
template <typename Sink>
void unpackAsEngine(std::span<const std::uint8_t> data, std::uint32_t bytesPerLine,
                    std::uint32_t width, std::size_t total, Sink& sink, EnginePcx& out) {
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
            sink.rest(data[last]);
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
            if (k < width && j < total) {
                sink.put(d);
                ++j;
            }
            if (++k == bytesPerLine) {
                k = 0;
                if (n > 1) ++out.notes.runsCut;
                n = 1;
            }
        }
    }
}

// Fills the engine's picture.
struct PictureSink {
    std::vector<std::uint8_t>& pixels;
    std::size_t at = 0;
    void put(std::uint8_t d) { pixels[at++] = d; }
    void rest(std::uint8_t d) {
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(at), pixels.end(), d);
    }
};

// Counts where the engine's pixels differ from ours, a row of ours at a time.
struct ComparingSink {
    const RasterImage& ours;
    std::int32_t x = 0, y = 0;
    const std::uint8_t* row = ours.row(0);
    std::uint64_t differing = 0;
    void put(std::uint8_t d) {
        differing += row[x] != d;
        if (++x == ours.width()) {
            x = 0;
            if (++y < ours.height()) row = ours.row(y);
        }
    }
    void rest(std::uint8_t d) {
        while (y < ours.height()) {
            for (; x < ours.width(); ++x) differing += row[x] != d;
            x = 0;
            if (++y < ours.height()) row = ours.row(y);
        }
    }
};

// Only follows the loop, for what it meets on the way.
struct DiscardingSink {
    void put(std::uint8_t) {}
    void rest(std::uint8_t) {}
};

// The picture's sides, lines and data as the engine takes them; nothing after saying in
// `out.error` why the engine loads no picture.
struct EngineLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t total = 0;
    std::uint32_t bytesPerLine = 0;
    std::span<const std::uint8_t> data;
};

// As layoutAsEngine, from the header and the block's size alone; `data` is left empty.
std::optional<EngineLayout> headerLayoutAsEngine(std::span<const std::uint8_t> header,
                                                 std::uint64_t blockSize, EnginePcx& out) {
    if (blockSize < kHeaderSize + kPaletteBytes || header.size() < kHeaderSize) {
        out.error = "the picture block is " + std::to_string(blockSize) +
                    " bytes; the engine needs at least 896 (the 128-byte header and the 768-byte "
                    "palette)";
        return std::nullopt;
    }
    const std::uint8_t* h = header.data();
    out.notes.encoding = h[2];
    if (h[3] != 8) {
        out.error = "the picture has " + std::to_string(h[3]) +
                    " bits per pixel; the engine loads only 8-bit pictures";
        return std::nullopt;
    }
    EngineLayout l;
    // The engine keeps the sides in 16 bits, so a window whose end lies before its start wraps.
    l.width = static_cast<std::uint16_t>(readLe16(header, 8) - readLe16(header, 4) + 1);
    l.height = static_cast<std::uint16_t>(readLe16(header, 10) - readLe16(header, 6) + 1);
    l.bytesPerLine = readLe16(header, 66);
    if (l.width == 0 || l.height == 0) {
        out.error = "the picture has no pixels (" + sizeText(l.width, l.height) + ")";
        return std::nullopt;
    }
    l.total = std::uint64_t(l.width) * std::uint64_t(l.height);
    if (l.total > kMaxEnginePixels) {
        out.error = "the picture claims " + sizeText(l.width, l.height) +
                    " pixels, more than the " + std::to_string(kMaxEnginePixels) +
                    " a picture may hold in Tessivane (a limit of Tessivane's, not the engine's)";
        out.limitOfOurs = true;
        return std::nullopt;
    }
    const std::uint64_t dataSize = blockSize - kHeaderSize - kPaletteBytes;
    out.notes.unpacked = h[2] != 1 || l.bytesPerLine == 0 || dataSize == 0;
    if (out.notes.unpacked && dataSize < l.total) {
        out.error = "the picture's data is taken unpacked (encoding byte " + std::to_string(h[2]) +
                    ") and holds " + std::to_string(dataSize) + " of the " +
                    std::to_string(l.total) + " bytes of its " + sizeText(l.width, l.height) +
                    " pixels; the engine fails on it";
        return std::nullopt;
    }
    return l;
}

std::optional<EngineLayout> layoutAsEngine(std::span<const std::uint8_t> block, EnginePcx& out) {
    std::optional<EngineLayout> l =
        headerLayoutAsEngine(block.first(std::min(block.size(), kHeaderSize)), block.size(), out);
    if (l) l->data = block.subspan(kHeaderSize, block.size() - kHeaderSize - kPaletteBytes);
    return l;
}

bool comparable(const RasterImage& ours, std::int32_t width, std::int32_t height) {
    return ours.pixelFormat() == PixelFormat::indexed8 && ours.width() == width &&
           ours.height() == height;
}

}  // namespace

EnginePcx decodePcxAsEngine(std::span<const std::uint8_t> block) {
    EnginePcx out;
    const std::optional<EngineLayout> l = layoutAsEngine(block, out);
    if (!l) return out;

    EnginePicture picture;
    picture.width = l->width;
    picture.height = l->height;
    const std::uint8_t* palette = block.data() + block.size() - kPaletteBytes;
    for (std::size_t i = 0; i < 256; ++i)
        picture.palette[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};

    if (out.notes.unpacked) {
        picture.indexes.assign(l->data.begin(),
                               l->data.begin() + static_cast<std::ptrdiff_t>(l->total));
        out.picture = std::move(picture);
        return out;
    }
    try {
        picture.indexes.assign(static_cast<std::size_t>(l->total), 0);
    } catch (const std::bad_alloc&) {
        out.error = "there is not enough memory to decode the picture";
        return out;
    }
    PictureSink sink{picture.indexes};
    unpackAsEngine(l->data, l->bytesPerLine, static_cast<std::uint32_t>(l->width),
                   picture.indexes.size(), sink, out);
    if (out.error.empty()) out.picture = std::move(picture);
    return out;
}

EngineComparison comparePcxAsEngine(std::span<const std::uint8_t> block, const RasterImage& ours) {
    EngineComparison result;
    const std::optional<EngineLayout> l = layoutAsEngine(block, result.engine);
    if (!l) return result;
    if (!comparable(ours, l->width, l->height)) {
        DiscardingSink sink;
        if (!result.engine.notes.unpacked) {
            unpackAsEngine(l->data, l->bytesPerLine, static_cast<std::uint32_t>(l->width),
                           static_cast<std::size_t>(l->total), sink, result.engine);
        }
        return result;
    }
    if (result.engine.notes.unpacked) {
        std::uint64_t n = 0;
        for (std::int32_t y = 0; y < l->height; ++y) {
            const std::uint8_t* a = ours.row(y);
            const std::uint8_t* b = l->data.data() + static_cast<std::size_t>(y) * l->width;
            for (std::int32_t x = 0; x < l->width; ++x) n += a[x] != b[x];
        }
        result.differing = n;
        return result;
    }
    ComparingSink sink{ours};
    unpackAsEngine(l->data, l->bytesPerLine, static_cast<std::uint32_t>(l->width),
                   static_cast<std::size_t>(l->total), sink, result.engine);
    if (result.engine.error.empty()) result.differing = sink.differing;
    return result;
}

EnginePcx judgeHeaderAsEngine(std::span<const std::uint8_t> header, std::uint64_t blockSize) {
    EnginePcx out;
    headerLayoutAsEngine(header, blockSize, out);
    return out;
}

std::optional<std::uint64_t> pixelsDrawnDifferently(const RasterImage& ours,
                                                    const EnginePicture& engine) {
    if (!comparable(ours, engine.width, engine.height)) return std::nullopt;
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
