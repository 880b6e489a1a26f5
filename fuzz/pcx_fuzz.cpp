// PCX: the span decoder and a plain byte-at-a-time reference decoder must agree on every picture.
#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "fuzz_support.h"
#include "image/pcx_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

struct Reference {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format = PixelFormat::indexed8;
    std::vector<SplitColor> colors;  // row by row
};

// The format's rules written out the slow, obvious way: one run-length pass into a zeroed buffer,
// then each pixel's colour from its plane bytes and the palette. Like our reader, and every other
// one, a 4-bit pixel pair has its first pixel in the high nibble, with no bits exchanged.
std::optional<Reference> reference(const std::uint8_t* data, std::size_t size) {
    if (size < 128 || data[0] != 10) return std::nullopt;
    const unsigned bits = data[3];
    const unsigned planes = data[65];
    Reference r;
    if (bits == 1 && planes == 1) {
        r.format = PixelFormat::indexed1;
    } else if ((bits == 1 && planes == 4) || (bits == 4 && planes == 1)) {
        r.format = PixelFormat::indexed4;
    } else if (bits == 8 && planes == 1) {
        r.format = PixelFormat::indexed8;
    } else if (bits == 8 && planes == 3) {
        r.format = PixelFormat::rgb24;
    } else {
        return std::nullopt;
    }
    const auto header = bytes(data, 128);
    const std::int64_t w = std::int64_t{readLe16(header, 8)} - readLe16(header, 4) + 1;
    const std::int64_t h = std::int64_t{readLe16(header, 10)} - readLe16(header, 6) + 1;
    if (w < 1 || h < 1 || w > RasterImage::kMaxSide || h > RasterImage::kMaxSide)
        return std::nullopt;
    const std::uint64_t bpl = readLe16(header, 66);
    const std::uint64_t needed = bits == 1 ? (w + 7) / 8 : bits == 4 ? (w + 1) / 2 : w;
    if (bpl < needed) return std::nullopt;  // ours refuses what the lines cannot hold
    const std::uint64_t unpacked = planes * bpl * h;
    if (unpacked > RasterImage::kMaxBytes) return std::nullopt;
    r.width = static_cast<std::int32_t>(w);
    r.height = static_cast<std::int32_t>(h);

    std::vector<std::uint8_t> buffer(unpacked, 0);
    const std::size_t end =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, 128 + 2 * unpacked));
    std::size_t out = 0;
    for (std::size_t in = 128; in < end && out < buffer.size();) {
        const std::uint8_t c = data[in++];
        if (c < 0xC0) {
            buffer[out++] = c;
        } else {
            if (in == end) break;
            const std::uint8_t v = data[in++];
            for (unsigned n = c & 0x3F; n > 0 && out < buffer.size(); --n) buffer[out++] = v;
        }
    }

    std::vector<Rgb> palette(256);
    if (r.format == PixelFormat::indexed8) {
        const std::uint8_t* tail = data + size - 769;
        if (size >= 769 && (data[1] == 2 || data[1] == 5) && (tail[0] == 10 || tail[0] == 12)) {
            const int shift = tail[0] == 10 ? 2 : 0;
            for (int i = 0; i < 256; ++i) {
                palette[i] = {static_cast<std::uint8_t>(tail[1 + 3 * i] << shift),
                              static_cast<std::uint8_t>(tail[2 + 3 * i] << shift),
                              static_cast<std::uint8_t>(tail[3 + 3 * i] << shift)};
            }
        }
    } else {
        for (int i = 0; i < 16; ++i)
            palette[i] = {data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]};
    }
    auto color = [&](unsigned index) {
        return makeSplitColor(palette[index].red, palette[index].green, palette[index].blue);
    };
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* line = buffer.data() + y * planes * bpl;
        for (std::int64_t x = 0; x < w; ++x) {
            const unsigned bit = 7 - static_cast<unsigned>(x % 8);
            if (bits == 1 && planes == 1) {
                r.colors.push_back(color((line[x / 8] >> bit) & 1));
            } else if (bits == 1) {
                unsigned index = 0;
                for (unsigned k = 0; k < 4; ++k) index |= ((line[k * bpl + x / 8] >> bit) & 1) << k;
                r.colors.push_back(color(index));
            } else if (bits == 4) {
                r.colors.push_back(color((line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF));
            } else if (planes == 1) {
                r.colors.push_back(color(line[x]));
            } else {
                r.colors.push_back(makeSplitColor(line[x], line[bpl + x], line[2 * bpl + x]));
            }
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A header within the limits but claiming a huge picture only makes every run slow (the
    // picture is zeroed whatever the data holds); the limits tests cover those. Claims beyond the
    // limits stay in, to keep their checks fuzzed.
    const auto input = bytes(data, size);
    if (size >= 128) {
        const std::int64_t w = std::int64_t{readLe16(input, 8)} - readLe16(input, 4) + 1;
        const std::int64_t h = std::int64_t{readLe16(input, 10)} - readLe16(input, 6) + 1;
        const std::int64_t line = std::int64_t{readLe16(input, 66)} * data[65];
        const bool withinLimits = w <= RasterImage::kMaxSide && h <= RasterImage::kMaxSide &&
                                  static_cast<std::uint64_t>(line * h) <= RasterImage::kMaxBytes;
        if (withinLimits && (w * h > (1 << 20) || line * h > (1 << 22))) return 0;
    }
    const std::optional<RasterImage> picture = decodePcx(input);
    if (picture) {
        require(!picture->empty(), "an empty PCX picture");
        const PixelFormat f = picture->pixelFormat();
        require(f != PixelFormat::screen, "a PCX picture in the screen format");
        checkPicture(*picture);
    }
    // The reference is slow: small pictures only (xmax and ymax bound the size from above).
    if (size >= 128 && std::uint64_t{readLe16(input, 8)} * readLe16(input, 10) <= 1 << 16) {
        const std::optional<Reference> want = reference(data, size);
        require(want.has_value() == picture.has_value(), "the reference accepts otherwise");
        if (want) {
            require(picture->width() == want->width && picture->height() == want->height &&
                        picture->pixelFormat() == want->format,
                    "size or format differs from the reference");
            std::size_t i = 0;
            for (std::int32_t y = 0; y < want->height; ++y)
                for (std::int32_t x = 0; x < want->width; ++x)
                    require(picture->pixelColor(x, y) == want->colors[i++],
                            "a pixel differs from the reference");
        }
    }
    return 0;
}
