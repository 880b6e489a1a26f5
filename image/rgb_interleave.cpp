/*
 * Weaves three byte planes into triples and turns palette indices into triples. Each vector form
 * handles whole blocks of pixels from the start of the row and returns how many it did; the plain
 * loop in the public function carries on from there. The byte orders for the shuffles are worked
 * out at compile time, and processor flags set at start-up choose the form. PaletteTables holds
 * each colour twice, since the vector and plain lookups read different layouts.
 */
#include "image/rgb_interleave.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TESSIVANE_NO_SIMD)
#define TESSIVANE_X86 1
#include <immintrin.h>
#endif

namespace tessivane {

void PaletteTables::set(std::size_t index, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue) {
    // Copying bytes rather than shifting keeps red first in memory whatever the byte order of the
    // machine. Both layouts must be filled together, or the vector and plain loops would give
    // different colours for one index.
    const std::uint8_t bytes[4] = {red, green, blue, 0};
    std::memcpy(&rgbOf[index], bytes, 4);
    channel[0][index] = red;
    channel[1][index] = green;
    channel[2][index] = blue;
}

namespace {

#ifdef TESSIVANE_X86
// For output byte j of part k (of three 64-byte parts), 3 channels of 64 pixels: the pixel is
// (64k + j) / 3 and the channel (64k + j) % 3.
struct WeaveOrder {
    std::array<std::array<std::uint8_t, 64>, 3> firstTwo{};  // from first (0..63) or second (64..)
    std::array<std::array<std::uint8_t, 64>, 3> third{};     // pixel of third, where it goes
    std::array<std::uint64_t, 3> thirdLanes{};
};
// Example: part 1, byte 0 is output byte 64, so pixel 64 / 3 = 21 of channel 64 % 3 = 1, stored as
// 64 + 21 = 85. Byte 1 belongs to the third channel: pixel 21 goes into third and bit 1 of
// thirdLanes is set. Its firstTwo entry stays 0, which does no harm because weave64 overwrites
// that byte.
constexpr WeaveOrder makeWeaveOrder() {
    WeaveOrder w{};
    for (int part = 0; part < 3; ++part)
        for (int j = 0; j < 64; ++j) {
            const int at = 64 * part + j;
            const auto pixel = static_cast<std::uint8_t>(at / 3);
            switch (at % 3) {
                case 0:
                    w.firstTwo[part][j] = pixel;
                    break;
                case 1:
                    w.firstTwo[part][j] = static_cast<std::uint8_t>(64 + pixel);
                    break;
                default:
                    w.third[part][j] = pixel;
                    w.thirdLanes[part] |= std::uint64_t{1} << j;
            }
        }
    return w;
}
constexpr WeaveOrder kWeave = makeWeaveOrder();

// Lets these functions use AVX-512 while the rest of the file is built for the baseline processor.
// They may run only once kHaveAvx512 has been found true.
#define TESSIVANE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Weave512 {
    __m512i firstTwo[3];
    __m512i third[3];
};

TESSIVANE_AVX512 inline Weave512 loadWeave() {
    Weave512 w;
    for (int part = 0; part < 3; ++part) {
        w.firstTwo[part] = _mm512_loadu_si512(kWeave.firstTwo[part].data());
        w.third[part] = _mm512_loadu_si512(kWeave.third[part].data());
    }
    return w;
}

// Writes 192 bytes, 64 per part. The first permute picks from a and b, with bit 6 of each index
// choosing b; the masked one then replaces just the bytes in thirdLanes with pixels of c and
// leaves the others as they were.
TESSIVANE_AVX512 inline void weave64(const Weave512& w, __m512i a, __m512i b, __m512i c,
                                     std::uint8_t* out) {
    for (int part = 0; part < 3; ++part) {
        const __m512i ab = _mm512_permutex2var_epi8(a, w.firstTwo[part], b);
        _mm512_storeu_si512(out + 64 * part, _mm512_mask_permutexvar_epi8(
                                                 ab, kWeave.thirdLanes[part], w.third[part], c));
    }
}

TESSIVANE_AVX512 std::size_t interleaveAvx512(const std::uint8_t* first, const std::uint8_t* second,
                                              const std::uint8_t* third, std::uint8_t* out,
                                              std::size_t width) {
    const Weave512 w = loadWeave();
    std::size_t x = 0;
    // Only full blocks are read and written, so nothing past the row is touched: a width of 150
    // stops at x = 128 and leaves 22 pixels to the caller.
    for (; x + 64 <= width; x += 64)
        weave64(w, _mm512_loadu_si512(first + x), _mm512_loadu_si512(second + x),
                _mm512_loadu_si512(third + x), out + 3 * x);
    return x;
}

// A 256-entry byte table as four registers, looked up 64 indices at a time: two 128-entry
// lookups, the index's top bit choosing between them.
struct Table512 {
    __m512i part[4];
};

TESSIVANE_AVX512 inline Table512 loadTable(const std::array<std::uint8_t, 256>& table) {
    Table512 t;
    for (int i = 0; i < 4; ++i) t.part[i] = _mm512_loadu_si512(table.data() + 64 * i);
    return t;
}

// Each permute uses only the low 7 bits of an index, so both halves are looked up and `high`, the
// indices' top bits, picks the right one. Index 200 gives 200 - 128 = 72 in the upper half, which
// is byte 8 of part[3], table entry 200.
TESSIVANE_AVX512 inline __m512i lookUp(const Table512& t, __m512i indices, __mmask64 high) {
    const __m512i low = _mm512_permutex2var_epi8(t.part[0], indices, t.part[1]);
    const __m512i upper = _mm512_permutex2var_epi8(t.part[2], indices, t.part[3]);
    return _mm512_mask_blend_epi8(high, low, upper);
}

TESSIVANE_AVX512 std::size_t indicesToRgbAvx512(const std::uint8_t* in, std::uint8_t* out,
                                                std::size_t count, const PaletteTables& palette) {
    const Weave512 w = loadWeave();
    const Table512 red = loadTable(palette.channel[0]);
    const Table512 green = loadTable(palette.channel[1]);
    const Table512 blue = loadTable(palette.channel[2]);
    std::size_t x = 0;
    for (; x + 64 <= count; x += 64) {
        const __m512i indices = _mm512_loadu_si512(in + x);
        // The top bits depend on the indices alone, so one mask serves all three channels.
        const __mmask64 high = _mm512_movepi8_mask(indices);
        weave64(w, lookUp(red, indices, high), lookUp(green, indices, high),
                lookUp(blue, indices, high), out + 3 * x);
    }
    return x;
}

// Sixteen pixels per step with byte shuffles: [part][plane][byte] says which byte of the plane
// goes to that byte of the part, or none.
constexpr std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> makeShuffles() {
    std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> masks{};
    for (int part = 0; part < 3; ++part)
        for (int plane = 0; plane < 3; ++plane)
            for (int p = 0; p < 16; ++p) {
                const int j = 16 * part + p;
                // The byte shuffle writes 0 where the mask's top bit is set, as in -128, so the
                // three shuffled planes can be joined with OR. Part 1, byte 0 is j = 16: 16 % 3 =
                // 1 and 16 / 3 = 5, so it takes byte 5 of the second plane and zero from the
                // others.
                masks[part][plane][p] = static_cast<std::int8_t>(j % 3 == plane ? j / 3 : -128);
            }
    return masks;
}
constexpr auto kShuffles = makeShuffles();

__attribute__((target("ssse3"))) std::size_t interleaveSsse3(const std::uint8_t* first,
                                                             const std::uint8_t* second,
                                                             const std::uint8_t* third,
                                                             std::uint8_t* out, std::size_t width) {
    __m128i masks[3][3];
    for (int part = 0; part < 3; ++part)
        for (int plane = 0; plane < 3; ++plane)
            masks[part][plane] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles[part][plane].data()));
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(third + x));
        for (int part = 0; part < 3; ++part) {
            const __m128i woven = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, masks[part][0]),
                                                            _mm_shuffle_epi8(b, masks[part][1])),
                                               _mm_shuffle_epi8(c, masks[part][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16 * part), woven);
        }
    }
    return x;
}

#ifndef TESSIVANE_NO_AVX512
// All three are needed: the byte permutes are VBMI instructions, the byte masks and blends belong
// to BW, and the loads and stores to F.
const bool kHaveAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi");
#else
// A constant false keeps the calls below compiling; interleavePlanes can still use SSSE3.
constexpr bool kHaveAvx512 = false;
#endif
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void interleavePlanes(const std::uint8_t* first, const std::uint8_t* second,
                      const std::uint8_t* third, std::uint8_t* out, std::size_t width) {
    std::size_t x = 0;
#ifdef TESSIVANE_X86
    if (kHaveAvx512)
        x = interleaveAvx512(first, second, third, out, width);
    else if (kHaveSsse3)
        x = interleaveSsse3(first, second, third, out, width);
#endif
    // Finishes the pixels after the last full block, or does the whole row when no vector form
    // ran.
    for (; x < width; ++x) {
        out[3 * x] = first[x];
        out[3 * x + 1] = second[x];
        out[3 * x + 2] = third[x];
    }
}

void indicesToRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  const PaletteTables& palette) {
    std::size_t x = 0;
#ifdef TESSIVANE_X86
    if (kHaveAvx512) x = indicesToRgbAvx512(in, out, count, palette);
#endif
    // Each copy also writes the spare byte, which the next pixel's red then overwrites, so the
    // loop must run upwards. The last pixel has no successor, so its spare byte lands on out[3 *
    // count].
    for (; x < count; ++x) std::memcpy(out + 3 * x, &palette.rgbOf[in[x]], 4);
}

}  // namespace tessivane
