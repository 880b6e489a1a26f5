// The engine-ready check on any bytes (what it passes, the engine model decodes as our reader
// does), and the converter on small pictures made from the input:
// every picture must become an engine-ready PCX that our reader decodes to the converter's own
// picture, with index 0 exactly where a pixel was transparent and the split columns kept.
#include "fontgen/engine_ready_conversion.h"
#include "fuzz_support.h"
#include "image/engine_pcx.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"
#include "image/png_codec.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// A few colours, the split colour among them, so that separators, transparency and exact
// colours meet often; the raw-colour form reaches the reduction of many colours.
constexpr SplitColor kSplit = makeSplitColor(255, 0, 255);
constexpr SplitColor kColors[8] = {kSplit,
                                   makeSplitColor(0, 0, 0),
                                   makeSplitColor(255, 255, 255),
                                   makeSplitColor(200, 0, 0),
                                   makeSplitColor(0, 160, 0),
                                   makeSplitColor(254, 0, 255),
                                   makeSplitColor(1, 2, 3),
                                   makeSplitColor(40, 40, 40)};

std::optional<RasterImage> pictureFrom(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t mode = data[0] % 4;
    if (mode == 3) return decodePng(bytes(data + 1, size - 1));
    const std::int32_t width = 1 + data[1] % 48;
    const std::size_t perPixel = mode == 1 ? 3 : 1;
    const std::size_t pixels = (size - 4) / perPixel;
    const auto height = static_cast<std::int32_t>(std::min<std::size_t>(
        64, (pixels + static_cast<std::size_t>(width) - 1) / static_cast<std::size_t>(width)));
    if (height < 1) return std::nullopt;
    const PixelFormat format = mode == 0   ? PixelFormat::indexed8
                               : mode == 1 ? PixelFormat::rgb24
                                           : PixelFormat::rgba32;
    auto image = RasterImage::create(width, height, format);
    if (!image) return std::nullopt;
    if (format == PixelFormat::indexed8)
        for (std::size_t i = 0; i < 8; ++i)
            image->palette()[i] = {redOf(kColors[i]), greenOf(kColors[i]), blueOf(kColors[i])};
    const std::uint8_t* in = data + 4;
    const std::uint8_t* end = data + size;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image->row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t b = in < end ? *in : 0;
            if (mode == 0) {
                row[x] = b % 8;
            } else if (mode == 1) {
                for (int k = 0; k < 3; ++k) row[3 * x + k] = in + k < end ? in[k] : 0;
            } else {
                const SplitColor c = kColors[b % 8];
                std::uint8_t* p = row + 4 * x;
                p[0] = blueOf(c), p[1] = greenOf(c), p[2] = redOf(c);
                p[3] = (b & 0x80) ? static_cast<std::uint8_t>(b & 0x40 ? 127 : 128) : 255;
            }
            in += perPixel;
        }
    }
    return image;
}

bool transparentPixel(const RasterImage& image, std::int32_t x, std::int32_t y) {
    return image.pixelFormat() == PixelFormat::rgba32 && image.row(y)[4 * x + 3] < 128;
}

std::vector<bool> separators(const RasterImage& image, SplitColor split) {
    std::vector<bool> out(static_cast<std::size_t>(image.width()), true);
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != split) out[static_cast<std::size_t>(x)] = false;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (checkEngineReady(bytes(data, size)).ready()) {
        // Engine-ready means the engines decode it as we do.
        const auto ours = decodePcx(bytes(data, size));
        require(ours.has_value(), "an engine-ready PCX that does not decode");
        const EnginePcx engine = decodePcxAsEngine(bytes(data, size));
        if (engine.picture) {
            // A run over the end of the last line is cut by the engine as well, but beyond the
            // picture, so it changes no pixel: the pixels are compared below.
            require(!engine.notes.unpacked && !engine.notes.dataRanOut,
                    "an engine-ready PCX the engine reads otherwise");
            for (std::int32_t y = 0; y < ours->height(); ++y)
                for (std::int32_t x = 0; x < ours->width(); ++x)
                    require(ours->row(y)[x] == engine.picture->index(x, y),
                            "an engine-ready PCX whose pixels the engine decodes otherwise");
        }
    }
    if (size < 4) return 0;
    const std::optional<RasterImage> picture = pictureFrom(data, size);
    if (!picture || picture->empty() || picture->width() * picture->height() > 1 << 16) return 0;

    EngineReadyOptions options;
    if (data[2] & 1) options.splitColor = kSplit;
    if (data[2] & 2) options.transparentColor = kColors[(data[2] >> 2) % 8];
    options.dither = (data[2] & 0x80) != 0;
    const EngineReadyResult result = convertToEngineReady(*picture, options);
    require(result.picture.has_value(), "a picture that does not convert");
    const EngineReadyPicture& out = *result.picture;
    require(checkEngineReady(out.pcx).ready(), "a conversion that is not engine-ready");
    const auto decoded = decodePcx(out.pcx);
    require(decoded && *decoded == out.image, "a conversion our reader decodes differently");
    require(out.glyphColors >= 0 && out.glyphColors <= 255, "glyph colours out of range");
    if (options.splitColor) {
        require(separators(out.image, kSplit) == separators(*picture, kSplit),
                "the split columns moved");
    }
    const std::vector<bool> split = options.splitColor ? separators(*picture, kSplit)
                                                       : std::vector<bool>(picture->width(), false);
    for (std::int32_t y = 0; y < picture->height(); ++y) {
        for (std::int32_t x = 0; x < picture->width(); ++x) {
            if (split[static_cast<std::size_t>(x)]) continue;
            if (transparentPixel(*picture, x, y))
                require(out.image.row(y)[x] == 0, "a transparent pixel not at index 0");
            if (!out.quantized && out.image.row(y)[x] != 0)
                require(out.image.pixelColor(x, y) == picture->pixelColor(x, y),
                        "a colour changed without reduction");
        }
    }
    return 0;
}
