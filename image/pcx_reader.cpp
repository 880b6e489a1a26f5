#include "image/pcx_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "base/byte_fields.h"
#include "base/file_read.h"
#include "image/huge_pages.h"
#include "image/pcx_unpacker.h"
#include "image/rgb_interleave.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
#include <immintrin.h>
#endif

namespace tessivane {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteTail = 769;     // marker byte + 256 * (red, green, blue)
constexpr std::size_t kInputBytes = 1 << 20;  // how much of the file a stream reads at a time

enum class Source { bits1, bits1planes4, bits4, bits8, bits8planes3 };

struct PcxLayout {
    Source source;
    PixelFormat format;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t planes;
    std::uint32_t bytesPerLine;
    std::uint64_t unpackedSize;
    std::uint8_t version;
};

// Everything a header asks for is checked here, before any buffer is allocated: a damaged or
// hostile header must not make us reserve gigabytes. `limit` learns which of our limits a header
// beyond them breaks.
std::optional<PcxLayout> parseHeader(std::span<const std::uint8_t, kHeaderSize> h,
                                     std::string_view* limit) {
    if (h[0] != 10) return std::nullopt;
    PcxLayout l{};
    const unsigned bpp = h[3];
    l.planes = h[65];
    if (bpp == 1 && l.planes == 1) {
        l.source = Source::bits1, l.format = PixelFormat::indexed1;
    } else if (bpp == 1 && l.planes == 4) {
        l.source = Source::bits1planes4, l.format = PixelFormat::indexed4;
    } else if (bpp == 4 && l.planes == 1) {
        l.source = Source::bits4, l.format = PixelFormat::indexed4;
    } else if (bpp == 8 && l.planes == 1) {
        l.source = Source::bits8, l.format = PixelFormat::indexed8;
    } else if (bpp == 8 && l.planes == 3) {
        l.source = Source::bits8planes3, l.format = PixelFormat::rgb24;
    } else {
        return std::nullopt;
    }
    const std::int64_t width = std::int64_t{readLe16(h, 8)} - readLe16(h, 4) + 1;
    const std::int64_t height = std::int64_t{readLe16(h, 10)} - readLe16(h, 6) + 1;
    if (width < 1 || height < 1) return std::nullopt;
    if (const std::string_view broken = RasterImage::limitBroken(width, height, l.format);
        !broken.empty()) {
        if (limit) *limit = broken;
        return std::nullopt;
    }
    l.width = static_cast<std::int32_t>(width);
    l.height = static_cast<std::int32_t>(height);
    l.bytesPerLine = readLe16(h, 66);
    l.version = h[1];

    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t needed = bpp == 1 ? (w + 7) / 8 : bpp == 4 ? (w + 1) / 2 : w;
    if (l.bytesPerLine < needed) return std::nullopt;
    l.unpackedSize = std::uint64_t{l.planes} * l.bytesPerLine * static_cast<std::uint64_t>(height);
    if (l.unpackedSize > RasterImage::kMaxBytes) {
        if (limit) *limit = RasterImage::kTooManyBytes;
        return std::nullopt;
    }
    return l;
}

// Run-length unpacking: the packed block is one continuous byte sequence and so is the unpacked
// data; runs carry on across line and plane ends.
//
// Away from the ends the data is taken 64 bytes at a time. Which bytes are counts follows from
// per-byte flags (0xC0 or more) without walking them: in a stretch of flagged bytes the first is a
// count, the next its value, and so on alternately, so the counts are the flagged bytes at an even
// distance from the start of their stretch. Literal stretches are then copied and runs stored 16
// and 64 bytes at a time, which keeps noisy data (a count every few bytes) free of unpredictable
// branches. Stores run up to 64 bytes ahead of the output position; later steps overwrite them.

constexpr std::ptrdiff_t kBlockInMargin = 96;  // a block, its last value, a copy's overrun
constexpr std::ptrdiff_t kBlockOutMargin = 32 * 63 + 128;  // the most a block writes, and overrun
// A block of counts of 1 and 2 alone writes 64 bytes at most, and its last count's value: those
// blocks go on nearly to the end of the output, which keeps the byte-by-byte tail short.
constexpr std::ptrdiff_t kShortRunsOutMargin = 128;

[[gnu::always_inline]] inline std::uint64_t countsOf(std::uint64_t flags) {
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    const std::uint64_t starts = flags & ~(flags << 1);
    const std::uint64_t evenStretches = flags & ~(flags + (starts & kEven));
    return (evenStretches & kEven) | (flags & ~evenStretches & ~kEven);
}

// One block with its count positions known; returns where the next block starts (64, or 65 when
// the last byte was a count and its value was taken too).
[[gnu::always_inline]] inline std::size_t expandBlock(const std::uint8_t* in, std::uint64_t counts,
                                                      std::uint8_t*& outPosition) {
    // A local copy: stores through byte pointers could alias the caller's pointer and force a
    // reload after every one.
    std::uint8_t* out = outPosition;
    std::size_t next = 0;  // first byte of the block not yet used
    while (counts) {
        const auto at = static_cast<std::size_t>(std::countr_zero(counts));
        counts &= counts - 1;
        const std::size_t literal = at - next;
        for (std::size_t done = 0; done < literal || done == 0; done += 16)
            std::memcpy(out + done, in + next + done, 16);
        out += literal;
        const std::uint64_t pattern = in[at + 1] * 0x0101010101010101ull;
        const std::size_t n = in[at] & 0x3F;
        for (int i = 0; i < 4; ++i) std::memcpy(out + 8 * i, &pattern, 8);
        if (n > 32)
            for (int i = 4; i < 8; ++i) std::memcpy(out + 8 * i, &pattern, 8);
        out += n;
        next = at + 2;
    }
    for (std::size_t done = 0; next + done < 64; done += 16)
        std::memcpy(out + done, in + next + done, 16);
    if (next < 64) {
        out += 64 - next;
        next = 64;
    }
    outPosition = out;
    return next;
}

// One bit per byte of the eight at `p`, set where the byte is a count: bit 7 and bit 6 both set.
// Byte i of a little-endian load gives bit i.
inline std::uint64_t countFlags8(const std::uint8_t* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t high = (x & (x << 1) & 0x8080808080808080ull) >> 7;
    return (high * 0x0102040810204080ull) >> 56;
}

void unpackBlocksPortable(const std::uint8_t*& inPosition, const std::uint8_t* inEnd,
                          std::uint8_t*& outPosition, std::uint8_t* outEnd) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint8_t* in = inPosition;
        std::uint8_t* out = outPosition;
        while (inEnd - in >= kBlockInMargin && outEnd - out >= kBlockOutMargin) {
            std::uint64_t flags = 0;
            for (int i = 0; i < 8; ++i) flags |= countFlags8(in + 8 * i) << (8 * i);
            in += expandBlock(in, countsOf(flags), out);
        }
        inPosition = in;
        outPosition = out;
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
// For each pattern of count bytes among eight, the shuffle that keeps the other bytes in order.
constexpr std::array<std::array<std::int8_t, 16>, 256> makeDropTable() {
    std::array<std::array<std::int8_t, 16>, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int kept = 0;
        for (int i = 0; i < 8; ++i)
            if (!(mask & (1u << i))) table[mask][kept++] = static_cast<std::int8_t>(i);
        const int keptBytes = kept;
        while (kept < 15) table[mask][kept++] = -128;
        // The last lane is never needed as a byte (at most 8 are stored); it holds the count kept,
        // with the high bit set so the shuffle zeroes that lane.
        table[mask][15] = static_cast<std::int8_t>(0x80 | keptBytes);
    }
    return table;
}
constexpr auto kDrop = makeDropTable();

// Noise packs as single bytes with a count of 1 in front of every byte of 0xC0 or more, and now
// and then a count of 2 where two neighbours are equal. A block whose counts are all 1 or 2 is
// its own bytes with the 1s dropped and each 2 replaced by its value: eight bytes a shuffle.
__attribute__((target("ssse3"))) void unpackBlocksSsse3(const std::uint8_t*& inPosition,
                                                        const std::uint8_t* inEnd,
                                                        std::uint8_t*& outPosition,
                                                        std::uint8_t* outEnd) {
    const std::uint8_t* in = inPosition;
    std::uint8_t* out = outPosition;
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i one = _mm_set1_epi8(static_cast<char>(0xC1));
    const __m128i two = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i bitOfLane = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    while (inEnd - in >= kBlockInMargin && outEnd - out >= kShortRunsOutMargin) {
        std::uint64_t flags = 0, ones = 0, twos = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
            const auto f = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), top)));
            const auto o = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, one)));
            const auto t = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, two)));
            flags |= std::uint64_t{f} << (16 * i);
            ones |= std::uint64_t{o} << (16 * i);
            twos |= std::uint64_t{t} << (16 * i);
        }
        const std::uint64_t counts = countsOf(flags);
        if (counts & ~(ones | twos)) {
            if (outEnd - out < kBlockOutMargin) break;
            in += expandBlock(in, counts, out);
            continue;
        }
        const std::uint64_t doubled = counts & twos;
        for (int g = 0; g < 8; ++g) {
            const unsigned drop = (counts & ones) >> (8 * g) & 0xFF;
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * g));
            if (const auto twice = static_cast<char>(doubled >> (8 * g) & 0xFF)) {
                const __m128i lanes =
                    _mm_cmpeq_epi8(_mm_and_si128(_mm_set1_epi8(twice), bitOfLane), bitOfLane);
                const __m128i values =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * g + 1));
                bytes = _mm_or_si128(_mm_and_si128(lanes, values), _mm_andnot_si128(lanes, bytes));
            }
            const __m128i order =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDrop[drop].data()));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
            out += kDrop[drop][15] & 0x0F;  // bytes kept
        }
        if (counts >> 63) {  // the last count's value opens the next block
            *out++ = in[64];
            in += 65;
        } else {
            in += 64;
        }
    }
    inPosition = in;
    outPosition = out;
}

#ifndef TESSIVANE_NO_AVX512
// As the SSSE3 form, the whole block at once: counts of 1 dropped by one compress. Every block
// is the next 64 bytes, so no load waits for the last block's counts to be known: when a block
// ends with a count, its value opens the next block and is kept there as a plain byte (once
// more for a count of 2, whose count byte already became the value).
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) void unpackBlocksAvx512(
    const std::uint8_t*& inPosition, const std::uint8_t* inEnd, std::uint8_t*& outPosition,
    std::uint8_t* outEnd) {
    const std::uint8_t* in = inPosition;
    std::uint8_t* out = outPosition;
    const __m512i top = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i one = _mm512_set1_epi8(static_cast<char>(0xC1));
    const __m512i two = _mm512_set1_epi8(static_cast<char>(0xC2));
    bool carried = false;  // the block's first byte is the value of the last block's count
    while (inEnd - in >= kBlockInMargin && outEnd - out >= kShortRunsOutMargin) {
        const __m512i v = _mm512_loadu_si512(in);
        const std::uint64_t flags = _mm512_cmpge_epu8_mask(v, top);
        // Both ways, so that choosing is all that waits for the last block.
        const std::uint64_t fresh = countsOf(flags), afterValue = countsOf(flags & ~1ull);
        const std::uint64_t counts = carried ? afterValue : fresh;
        const std::uint64_t ones = counts & _mm512_cmpeq_epi8_mask(v, one);
        const std::uint64_t twos = counts & _mm512_cmpeq_epi8_mask(v, two);
        if (counts & ~(ones | twos)) {
            if (outEnd - out < kBlockOutMargin) break;
            if (carried) *out++ = *in++;
            carried = false;
            in +=
                expandBlock(in, countsOf(_mm512_cmpge_epu8_mask(_mm512_loadu_si512(in), top)), out);
            continue;
        }
        const __m512i bytes = _mm512_mask_mov_epi8(v, twos, _mm512_loadu_si512(in + 1));
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(~ones, bytes));
        out += 64 - std::popcount(ones);
        carried = counts >> 63;
        in += 64;
    }
    if (carried) *out++ = *in++;
    inPosition = in;
    outPosition = out;
}
const bool kHaveAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi2");
#endif

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void unpackPcxBlocks(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out,
                     std::uint8_t* outEnd) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
#ifndef TESSIVANE_NO_AVX512
    if (kHaveAvx512) return unpackBlocksAvx512(in, inEnd, out, outEnd);
#endif
    if (kHaveSsse3) return unpackBlocksSsse3(in, inEnd, out, outEnd);
#endif
    unpackBlocksPortable(in, inEnd, out, outEnd);
}

namespace {

using Unpacker = PcxUnpacker;

// Pixel k (0..7) of a plane byte, most significant bit first, moved to bit 0 of nibble k of a
// big-endian 32-bit word of four output bytes.
constexpr std::array<std::uint32_t, 256> makeSpreadTable() {
    std::array<std::uint32_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint32_t word = 0;
        for (unsigned k = 0; k < 8; ++k)
            if (byte & (0x80u >> k)) word |= 1u << ((7 - k) * 4);
        table[byte] = word;
    }
    return table;
}
constexpr auto kSpread = makeSpreadTable();

void combinePlanes(const std::uint8_t* line, std::size_t bytesPerLine, std::uint8_t* out,
                   std::size_t outBytes) {
    std::size_t o = 0;
    for (std::size_t b = 0; o < outBytes; ++b) {
        const std::uint32_t word = kSpread[line[b]] | kSpread[line[bytesPerLine + b]] << 1 |
                                   kSpread[line[2 * bytesPerLine + b]] << 2 |
                                   kSpread[line[3 * bytesPerLine + b]] << 3;
        for (int shift = 24; shift >= 0 && o < outBytes; shift -= 8)
            out[o++] = static_cast<std::uint8_t>(word >> shift);
    }
}

// Planes of red, green and blue as the blue, green, red triples of a RasterImage row.
void interleaveRgb(const std::uint8_t* line, std::size_t bytesPerLine, std::uint8_t* out,
                   std::size_t width) {
    interleavePlanes(line + 2 * bytesPerLine, line + bytesPerLine, line, out, width);
}

// False for an 8-bit picture without its 256-colour palette, which then reads all black.
bool setPalettes(const PcxLayout& l, const std::uint8_t* header, std::span<const std::uint8_t> tail,
                 std::vector<Rgb>& palette) {
    if (l.format == PixelFormat::indexed8) {
        if (tail.size() != kPaletteTail || (l.version != 2 && l.version != 5)) return false;
        const std::uint8_t marker = tail[0];
        if (marker != 10 && marker != 12) return false;
        // Marker 10 files store 6-bit components.
        const int shift = marker == 10 ? 2 : 0;
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint8_t* p = tail.data() + 1 + 3 * i;
            palette[i] = {static_cast<std::uint8_t>(p[0] << shift),
                          static_cast<std::uint8_t>(p[1] << shift),
                          static_cast<std::uint8_t>(p[2] << shift)};
        }
    } else if (l.format != PixelFormat::rgb24) {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint8_t* p = header + 16 + 3 * i;
            palette[i] = {p[0], p[1], p[2]};
        }
    }
    return true;
}

// What a reader says of a picture whose data or palette is missing.
void sayDamage(const PcxLayout& l, std::uint64_t written, bool paletteFound,
               std::vector<std::string>* warnings) {
    if (!warnings) return;
    if (written < l.unpackedSize) {
        const std::uint64_t lineBytes = std::uint64_t{l.planes} * l.bytesPerLine;
        warnings->push_back(
            "the picture's data ends early: " + std::to_string(written / lineBytes) + " of " +
            std::to_string(l.height) + " rows");
    }
    if (!paletteFound)
        warnings->push_back(
            "the picture has no 256-colour palette at its end, so every pixel reads as black");
}

// One unpacked line, its planes one after another, as a row of the picture.
void lineToRow(const PcxLayout& l, const std::uint8_t* line, std::uint8_t* row,
               std::size_t stride) {
    switch (l.source) {
        case Source::bits1:
        case Source::bits4:
        case Source::bits8:
            std::memcpy(row, line, stride);
            break;
        case Source::bits1planes4:
            combinePlanes(line, l.bytesPerLine, row, stride);
            break;
        case Source::bits8planes3:
            interleaveRgb(line, l.bytesPerLine, row, static_cast<std::size_t>(l.width));
            break;
    }
}

constexpr std::size_t kBandBytes = 256 << 10;

std::size_t bandRowsOf(const PcxLayout& l) {
    const std::size_t lineBytes = std::size_t{l.planes} * l.bytesPerLine;
    return std::clamp<std::size_t>(kBandBytes / lineBytes, 1, static_cast<std::size_t>(l.height));
}

bool onePlaneUnpadded(const PcxLayout& l) {
    const bool onePlane =
        l.source == Source::bits1 || l.source == Source::bits4 || l.source == Source::bits8;
    return onePlane && l.bytesPerLine == RasterImage::rowBytes(l.width, l.format);
}

// `tail` is the stream's last 769 bytes, or empty when the stream is 768 bytes or shorter.
std::optional<RasterImage> decodeBody(const PcxLayout& l, const std::uint8_t* header,
                                      std::span<const std::uint8_t> packed,
                                      std::span<const std::uint8_t> tail,
                                      std::vector<std::string>* warnings) {
    std::optional<RasterImage> image = RasterImage::create(l.width, l.height, l.format);
    if (!image) return std::nullopt;
    const std::size_t lineBytes = std::size_t{l.planes} * l.bytesPerLine;
    const std::size_t stride = image->stride();
    Unpacker unpacker(packed);

    // One plane without padding: the picture's rows are the unpacked data itself.
    if (onePlaneUnpadded(l)) {
        std::uint8_t* pixels = image->bytes().data();
        unpacker.fill(pixels, pixels + image->bytes().size());
        sayDamage(l, unpacker.written(), setPalettes(l, header, tail, image->palette()), warnings);
        return image;
    }

    // Otherwise a band of rows at a time through a buffer that stays in the cache, so the picture
    // is written once and no full-size unpacked copy is ever held.
    const std::size_t bandRows = bandRowsOf(l);
    std::vector<std::uint8_t> band;
    try {
        band.resize(bandRows * lineBytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (std::int32_t y0 = 0; y0 < l.height; y0 += static_cast<std::int32_t>(bandRows)) {
        const auto rows = std::min<std::size_t>(bandRows, static_cast<std::size_t>(l.height - y0));
        unpacker.fill(band.data(), band.data() + rows * lineBytes);
        for (std::size_t r = 0; r < rows; ++r)
            lineToRow(l, band.data() + r * lineBytes, image->row(y0 + static_cast<std::int32_t>(r)),
                      stride);
    }
    sayDamage(l, unpacker.written(), setPalettes(l, header, tail, image->palette()), warnings);
    return image;
}

}  // namespace

std::optional<RasterImage> decodePcx(std::span<const std::uint8_t> data, std::string_view* limit,
                                     std::vector<std::string>* warnings) {
    if (data.size() < kHeaderSize) return std::nullopt;
    const std::optional<PcxLayout> layout = parseHeader(data.first<kHeaderSize>(), limit);
    if (!layout) return std::nullopt;
    const std::size_t rest = data.size() - kHeaderSize;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(rest, 2 * layout->unpackedSize));
    const auto tail =
        data.size() >= kPaletteTail ? data.last(kPaletteTail) : std::span<const std::uint8_t>{};
    return decodeBody(*layout, data.data(), data.subspan(kHeaderSize, take), tail, warnings);
}

std::optional<PcxShape> pcxShape(std::span<const std::uint8_t, 128> header,
                                 std::string_view* limit) {
    const std::optional<PcxLayout> l = parseHeader(header, limit);
    if (!l) return std::nullopt;
    return PcxShape{l->width, l->height, l->format, l->planes, l->bytesPerLine, l->unpackedSize};
}

std::vector<std::string> pcxWarnings(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderSize) return {};
    const std::optional<PcxLayout> layout = parseHeader(data.first<kHeaderSize>(), nullptr);
    if (!layout) return {};
    const std::size_t take = static_cast<std::size_t>(
        std::min<std::uint64_t>(data.size() - kHeaderSize, 2 * layout->unpackedSize));
    Unpacker unpacker(data.subspan(kHeaderSize, take));
    // Unpacked into a small piece in turn: only how far the data reaches matters.
    std::vector<std::uint8_t> piece(64 << 10);
    for (std::uint64_t left = layout->unpackedSize; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        unpacker.fill(piece.data(), piece.data() + n);
        left -= n;
    }
    std::vector<Rgb> palette(static_cast<std::size_t>(RasterImage::paletteSize(layout->format)));
    const auto tail =
        data.size() >= kPaletteTail ? data.last(kPaletteTail) : std::span<const std::uint8_t>{};
    std::vector<std::string> said;
    sayDamage(*layout, unpacker.written(), setPalettes(*layout, data.data(), tail, palette), &said);
    return said;
}

struct PcxRowStream::State {
    std::unique_ptr<const FileSource> file;
    PcxLayout layout{};
    std::array<std::uint8_t, kHeaderSize> header{};
    std::vector<Rgb> palette;
    std::function<bool(std::span<const std::uint8_t>)> copy;
    std::uint64_t size = 0;                             // the file's, when opened
    std::uint64_t offset = 0;                           // the next byte of the file to read
    std::uint64_t packedEnd = 0;                        // where the decoder stops reading
    std::array<std::uint8_t, kPaletteTail> tail{};      // as read for the palette
    std::array<std::uint8_t, kPaletteTail> lastRead{};  // the last bytes copied, to match it
    bool tailRead = false;
    bool failed = false;
    std::vector<std::uint8_t> input;
    Unpacker unpacker;
    std::vector<std::uint8_t> lines;
    std::vector<std::uint8_t> rows;  // empty when the lines are the rows
    std::vector<std::uint8_t>
        spareLines;  // three planes: the last band's, taken in turn with lines
    std::size_t bandRows = 0;
    std::int32_t next = 0;

    bool paletteFound = true;
    int readError = 0;  // the first read that failed
    bool changed = false;
    bool copyRefused = false;

    explicit State(std::unique_ptr<const FileSource> source) : file(std::move(source)) {}

    // Reads up to `count` bytes at `offset` on, handing them to the copy.
    std::size_t read(std::uint8_t* into, std::size_t count) {
        const ReadPiece piece = file->readAt(into, count, offset);
        if (piece.error != 0 && readError == 0) readError = piece.error;
        offset += piece.count;
        if (copy && piece.count > 0) {
            if (!copy({into, piece.count})) failed = copyRefused = true;
            const std::size_t keep = std::min(piece.count, kPaletteTail);
            std::memmove(lastRead.data(), lastRead.data() + keep, kPaletteTail - keep);
            std::memcpy(lastRead.data() + kPaletteTail - keep, into + piece.count - keep, keep);
        }
        if (piece.error != 0 || piece.count < count) failed = failed || copy != nullptr;
        return piece.count;
    }

    void refill() {
        const std::uint8_t* from = unpacker.position();
        const std::uint8_t* to = input.data() + input.size();
        std::size_t kept = 0;
        if (from != nullptr && from < to) {
            kept = static_cast<std::size_t>(to - from);
            std::memmove(input.data(), from, kept);
        }
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(input.capacity() - kept, packedEnd - offset));
        input.resize(input.capacity());
        const std::size_t got = read(input.data() + kept, room);
        input.resize(kept + got);
        unpacker.feed(input, got < room || offset >= packedEnd);
    }

    // The next band's lines unpacked; how many rows they are, 0 after the last.
    std::size_t unpackBand() {
        if (next >= layout.height) return 0;
        const auto count =
            std::min<std::size_t>(bandRows, static_cast<std::size_t>(layout.height - next));
        const std::size_t lineBytes = std::size_t{layout.planes} * layout.bytesPerLine;
        unpack(lines.data(), lines.data() + count * lineBytes);
        next += static_cast<std::int32_t>(count);
        return count;
    }

    void unpack(std::uint8_t* out, std::uint8_t* outEnd) {
        for (;;) {
            out = unpacker.unpack(out, outEnd);
            if (out == outEnd) return;
            refill();
        }
    }
};

PcxRowStream::PcxRowStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
PcxRowStream::~PcxRowStream() = default;

std::unique_ptr<PcxRowStream> PcxRowStream::open(
    const std::string& path, std::function<bool(std::span<const std::uint8_t>)> copy,
    std::string_view* limit) {
    auto file = std::make_unique<ReadableFile>(path);
    if (file->error() != 0) return nullptr;
    return open(std::move(file), std::move(copy), limit);
}

std::unique_ptr<PcxRowStream> PcxRowStream::open(
    std::unique_ptr<const FileSource> file, std::function<bool(std::span<const std::uint8_t>)> copy,
    std::string_view* limit, int* readError) {
    auto state = std::make_unique<State>(std::move(file));
    State& s = *state;
    s.size = s.file->size();
    s.copy = std::move(copy);
    if (s.size < kHeaderSize || s.read(s.header.data(), kHeaderSize) != kHeaderSize) {
        if (readError) *readError = s.readError;
        return nullptr;
    }
    const std::optional<PcxLayout> layout = parseHeader(s.header, limit);
    if (!layout) return nullptr;
    s.layout = *layout;
    s.packedEnd = std::min<std::uint64_t>(s.size, kHeaderSize + 2 * layout->unpackedSize);
    // The palette is at the end of the file but needed before the first row.
    s.tailRead = s.size >= kPaletteTail;
    if (s.tailRead) {
        const ReadPiece piece = s.file->readAt(s.tail.data(), kPaletteTail, s.size - kPaletteTail);
        if (piece.count != kPaletteTail) {
            if (readError) *readError = piece.error;
            return nullptr;
        }
    }
    try {
        s.palette.resize(static_cast<std::size_t>(RasterImage::paletteSize(layout->format)));
        s.paletteFound = setPalettes(
            *layout, s.header.data(),
            s.tailRead ? std::span<const std::uint8_t>(s.tail) : std::span<const std::uint8_t>{},
            s.palette);
        s.input.reserve(kInputBytes);
        s.bandRows = bandRowsOf(*layout);
        s.lines.resize(s.bandRows * layout->planes * layout->bytesPerLine);
        if (layout->source == Source::bits8planes3) s.spareLines.resize(s.lines.size());
        if (!onePlaneUnpadded(*layout))
            s.rows.resize(s.bandRows * RasterImage::rowBytes(layout->width, layout->format));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    s.unpacker.feed({}, s.offset >= s.packedEnd);
    return std::unique_ptr<PcxRowStream>(new PcxRowStream(std::move(state)));
}

std::int32_t PcxRowStream::width() const {
    return state_->layout.width;
}
std::int32_t PcxRowStream::height() const {
    return state_->layout.height;
}
PixelFormat PcxRowStream::pixelFormat() const {
    return state_->layout.format;
}
const std::vector<Rgb>& PcxRowStream::palette() const {
    return state_->palette;
}

PictureRows::Band PcxRowStream::nextBand() {
    State& s = *state_;
    const PcxLayout& l = s.layout;
    const std::size_t rows = s.unpackBand();
    if (rows == 0) return {};
    if (s.rows.empty()) return {s.lines.data(), rows};
    const std::size_t lineBytes = std::size_t{l.planes} * l.bytesPerLine;
    const std::size_t stride = RasterImage::rowBytes(l.width, l.format);
    for (std::size_t r = 0; r < rows; ++r)
        lineToRow(l, s.lines.data() + r * lineBytes, s.rows.data() + r * stride, stride);
    return {s.rows.data(), rows};
}

PictureRows::Band PcxRowStream::nextRgbBand() {
    State& s = *state_;
    const PcxLayout& l = s.layout;
    if (l.source != Source::bits8planes3) return PictureRows::nextRgbBand();
    // Red, green and blue planes woven straight into the output's order.
    const std::size_t rows = s.unpackBand();
    const std::size_t lineBytes = std::size_t{l.planes} * l.bytesPerLine;
    if (rows == 0) return {};
    const auto width = static_cast<std::size_t>(l.width);
    std::uint8_t* rgb = rgbBuffer(rows * 3 * width);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* line = s.lines.data() + r * lineBytes;
        interleavePlanes(line, line + l.bytesPerLine, line + 2 * l.bytesPerLine,
                         rgb + r * 3 * width, width);
    }
    return {rgb, rows};
}

// Three planes read from about as many bytes as they unpack to (noise): the unpacked lines
// themselves, the weaving left to the writer, as reading and unpacking is the most of the work.
// The lines of the band before stay as they were, so they can still be woven while this band
// is unpacked. From fewer bytes (long runs) the writing is the most, and the rows are woven here.
bool PcxRowStream::leavesWeavingToWriter() const {
    const State& s = *state_;
    return s.layout.source == Source::bits8planes3 &&
           2 * (s.packedEnd - kHeaderSize) >= s.layout.unpackedSize;
}

PictureRows::Band PcxRowStream::nextRgbSource() {
    State& s = *state_;
    if (!leavesWeavingToWriter()) return PictureRows::nextRgbSource();
    std::swap(s.lines, s.spareLines);
    const std::size_t rows = s.unpackBand();
    return {s.lines.data(), rows};
}

std::size_t PcxRowStream::rgbSourceStride() const {
    const PcxLayout& l = state_->layout;
    if (!leavesWeavingToWriter()) return PictureRows::rgbSourceStride();
    return std::size_t{l.planes} * l.bytesPerLine;
}

PictureRows::RgbRowMaker PcxRowStream::rgbRowMaker() const {
    const PcxLayout& l = state_->layout;
    if (!leavesWeavingToWriter()) return PictureRows::rgbRowMaker();
    return [plane = std::size_t{l.bytesPerLine}, width = static_cast<std::size_t>(l.width)](
               const std::uint8_t* line, std::uint8_t* out) {
        interleavePlanes(line, line + plane, line + 2 * plane, out, width);
    };
}

bool PcxRowStream::finish() {
    State& s = *state_;
    if (!s.copy) return true;
    while (nextBand().count > 0) {
    }
    // What the decoder had no use for is still part of the file: the copy takes it too.
    std::array<std::uint8_t, 64 << 10> rest;
    while (!s.failed && s.offset < s.size) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), s.size - s.offset));
        if (s.read(rest.data(), want) != want) break;
    }
    // The palette was read out of order; the file it came from must be the file copied.
    if (s.tailRead && s.lastRead != s.tail) s.changed = true;
    // A file that ends before the size it had when opened has changed, unless a read failed.
    if (s.offset != s.size && s.readError == 0 && !s.copyRefused) s.changed = true;
    return !s.failed && !s.changed && s.offset == s.size;
}

std::vector<std::string> PcxRowStream::warnings() {
    State& s = *state_;
    // Whether the data ends early is known once the last row is unpacked.
    while (!s.failed && s.unpackBand() > 0) {
    }
    std::vector<std::string> said;
    sayDamage(s.layout, s.unpacker.written(), s.paletteFound, &said);
    return said;
}

int PcxRowStream::readError() const {
    return state_->readError;
}

bool PcxRowStream::changed() const {
    return state_->changed;
}

bool PcxReader::loadFromFile(const std::string& path) {
    image_.reset();
    limit_ = {};
    warnings_.clear();
    // Only regular files: a pipe or a device is no picture and could block or never end.
    const ReadableFile file(path);
    if (file.error() != 0) return false;
    if (file.size() > RasterImage::kMaxFileBytes) {
        limit_ = RasterImage::kTooLargeFile;
        return false;
    }
    // The file is read into memory that is not zeroed first, then the span decoder takes it. A
    // file that shrinks meanwhile just gives fewer bytes.
    const auto size = static_cast<std::size_t>(file.size());
    // The decoder looks at no more than the header, twice the unpacked size after it and the
    // palette at the very end; of a larger file (a film renamed .pcx) only those parts are read.
    std::size_t head = size;
    std::array<std::uint8_t, kHeaderSize> header;
    if (size > kHeaderSize + kPaletteTail &&
        file.readAt(header.data(), kHeaderSize, 0).count == kHeaderSize) {
        const std::optional<PcxLayout> layout = parseHeader(header, &limit_);
        if (!layout) return false;
        head = static_cast<std::size_t>(
            std::min<std::uint64_t>(size, kHeaderSize + 2 * layout->unpackedSize));
        if (size - head <= kPaletteTail) head = size;
    }
    const std::size_t tail = head < size ? kPaletteTail : 0;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[head + tail + 1]);
    if (!bytes) return false;
    adviseHugePages(bytes.get(), head);
    std::size_t got = file.readAt(bytes.get(), head, 0).count;
    if (got == head && tail > 0) got += file.readAt(bytes.get() + head, tail, size - tail).count;
    image_ = decodePcx({bytes.get(), got}, &limit_, &warnings_);
    return image_.has_value();
}

}  // namespace tessivane
