/*
 * Converts picture rows of any pixel format to packed red, green, blue bytes. nextRgbBand takes a
 * band from nextBand, runs each row through an RgbRowConverter and returns one of two buffers used
 * in turn. The converter writes four bytes for an indexed pixel but moves on by three, so rows
 * must be made in order from the top, with a spare byte after the last.
 */
#include "image/picture_rows.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
#include <tmmintrin.h>
#endif

namespace tessivane {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
// Four pixels per step: each 16-byte load holds four whole pixels and the stores overlap by four
// bytes. Returns how many pixels were done; the caller does the rest.
__attribute__((target("ssse3"))) std::size_t swapRedBlueSsse3(const std::uint8_t* in,
                                                              std::uint8_t* out,
                                                              std::size_t width) {
    // Swaps bytes 0 and 2 of four pixels. Bytes 12 to 15 are copied unswapped and belong to later
    // pixels, which the next step or the caller's loop overwrites.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    std::size_t x = 0;
    // Load and store both stay inside the row: at width 10 (30 bytes) steps run at x = 0 and 4,
    // and the caller does the last two pixels.
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(bgr, order));
    }
    return x;
}
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

std::size_t swapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
    if (kHaveSsse3) return swapRedBlueSsse3(in, out, width);
#endif
    (void)in, (void)out, (void)width;
    // No pixels done: the caller's plain loop then converts the whole row.
    return 0;
}

}  // namespace

RgbRowConverter::RgbRowConverter(const PictureRows& rows)
    : width_(static_cast<std::size_t>(rows.width())), format_(rows.pixelFormat()) {
    const std::vector<Rgb>& palette = rows.palette();
    // Palette entries beyond the table's size are ignored.
    for (std::size_t i = 0; i < palette.size() && i < palette_.rgbOf.size(); ++i)
        palette_.set(i, palette[i].red, palette[i].green, palette[i].blue);
}

void RgbRowConverter::operator()(const std::uint8_t* in, std::uint8_t* out) const {
    switch (format_) {
        case PixelFormat::indexed8:
            indicesToRgb(in, out, width_, palette_);
            break;
        case PixelFormat::indexed4:
            // Two pixels a byte, the left one in the high half: 0x3A gives entries 3 and 10.
            for (std::size_t x = 0; x < width_; ++x, out += 3)
                std::memcpy(out, &palette_.rgbOf[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF], 4);
            break;
        case PixelFormat::indexed1:
            // Eight pixels a byte, the leftmost in the top bit: 0x80 gives entry 1, then seven
            // times entry 0.
            for (std::size_t x = 0; x < width_; ++x, out += 3)
                std::memcpy(out, &palette_.rgbOf[(in[x >> 3] >> (7 - (x & 7))) & 1], 4);
            break;
        case PixelFormat::rgb24: {
            const std::size_t done = swapRedBlue(in, out, width_);
            in += 3 * done, out += 3 * done;
            for (std::size_t x = done; x < width_; ++x, in += 3, out += 3)
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            break;
        }
        // Four bytes a pixel, blue first; the fourth is skipped.
        case PixelFormat::screen:
        case PixelFormat::rgba32:
            for (std::size_t x = 0; x < width_; ++x, in += 4, out += 3)
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            break;
    }
}

PictureRows::Band PictureRows::nextRgbBand() {
    const Band band = nextBand();
    if (band.count == 0) return band;
    // Made once, at the first band with rows, so the palette must be complete by then; later
    // changes to it are not seen.
    if (!convert_) convert_.emplace(*this);
    const auto rowBytes = static_cast<std::size_t>(width()) * 3;
    std::uint8_t* rgb = rgbBuffer(band.count * rowBytes);
    for (std::size_t r = 0; r < band.count; ++r)
        (*convert_)(band.rows + r * stride(), rgb + r * rowBytes);
    return {rgb, band.count};
}

std::uint8_t* PictureRows::rgbBuffer(std::size_t bytes) {
    std::vector<std::uint8_t>& buffer = rgb_[rgbTurn_];
    // The next call takes the other buffer, so a resize can only invalidate the band from two
    // calls ago.
    rgbTurn_ ^= 1;
    buffer.resize(bytes + 1);  // + 1: see RgbRowConverter
    return buffer.data();
}

}  // namespace tessivane
