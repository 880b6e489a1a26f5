#include "image/engine_ready.h"

#include <libimagequant.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "image/pcx_writer.h"

namespace tessivane {
namespace {

constexpr std::string_view kTooLargeForPcx =
    "it is wider or taller than an engine-ready PCX can be (65534 x 65535 pixels)";

// ---------------------------------------------------------------------------------------------
// The check

unsigned le16(std::span<const std::uint8_t> data, std::size_t at) {
    return data[at] | (unsigned{data[at + 1]} << 8);
}

// How many of the first `most` bytes at `p` are below 0xC0, the bytes that stand for themselves.
// `p` holds at least one.
std::size_t singleBytes(const std::uint8_t* p, std::size_t most) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i counts = _mm_set1_epi8(static_cast<char>(0xC0));
    for (; i + 16 <= most; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, counts), v));
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(unsigned(mask)));
    }
#endif
    while (i < most && p[i] < 0xC0) ++i;
    return i;
}

// Which of 64 bytes are 0xC0 or more: a bit each, the first byte the lowest.
std::uint64_t highBytes(const std::uint8_t* p) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i counts = _mm_set1_epi8(static_cast<char>(0xC0));
    for (unsigned i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, counts), v)));
        mask |= std::uint64_t{bits} << i;
    }
#else
    for (unsigned i = 0; i < 64; ++i) mask |= std::uint64_t{p[i] >= 0xC0} << i;
#endif
    return mask;
}

// The count bytes among 64 bytes whose high ones are `high`, the first byte being a run's value
// when `afterCount`: in a row of high bytes that starts a run, every other one is a count, and
// the value after it; a byte below 0xC0 always ends a run or stands for itself.
std::uint64_t countBytes(std::uint64_t high, bool afterCount) {
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    const std::uint64_t starting = high & ~std::uint64_t{afterCount};
    const std::uint64_t starts = starting & ~(starting << 1);
    // The carry of adding a row's first bit runs through the row and clears it.
    const std::uint64_t fromEven = starting & ~(starting + (starts & kEven));
    const std::uint64_t fromOdd = starting & ~fromEven;
    return (fromEven & kEven) | (fromOdd & ~kEven);
}

// The pixels the runs of the counts in `counts` make: the sum of their low six bits.
unsigned runPixels(const std::uint8_t* p, std::uint64_t counts) {
#if defined(__SSE2__)
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i six = _mm_set1_epi8(0x3F);
    __m128i sum = _mm_setzero_si128();
    for (unsigned i = 0; i < 64; i += 16) {
        const std::uint64_t m = (counts >> i) & 0xFFFF;
        // Each bit of the mask spread over its byte.
        const __m128i spread =
            _mm_set_epi64x(static_cast<long long>((m >> 8) * 0x0101010101010101u),
                           static_cast<long long>((m & 0xFF) * 0x0101010101010101u));
        const __m128i chosen = _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        sum = _mm_add_epi64(
            sum, _mm_sad_epu8(_mm_and_si128(_mm_and_si128(v, six), chosen), _mm_setzero_si128()));
    }
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum) +
                                 _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum)));
#else
    unsigned pixels = 0;
    for (; counts != 0; counts &= counts - 1) pixels += p[std::countr_zero(counts)] & 0x3Fu;
    return pixels;
#endif
}

// Set bits, without the library call a build for every processor makes of std::popcount.
unsigned setBits(std::uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((v * 0x0101010101010101u) >> 56);
}

}  // namespace

EngineReadyCheck::EngineReadyCheck(std::uint64_t size) : size_(size) {}

void EngineReadyCheck::judgeHeader() {
    using P = PcxEngineProblem;
    const std::span<const std::uint8_t> h(header_);
    problem_ = P::notPcx;
    if (h[0] != 10) return;
    const unsigned xmin = le16(h, 4), ymin = le16(h, 6);
    const unsigned xmax = le16(h, 8), ymax = le16(h, 10);
    if (xmax < xmin || ymax < ymin) return;
    problem_ = P::notEightBitOnePlane;
    if (h[3] != 8 || h[65] != 1) return;
    problem_ = P::notRunLength;
    if (h[2] != 1) return;
    // The marker is judged once it has been read, in result().
    problem_ = P::none;
    if (size_ < 128 + 769) return;
    width_ = xmax - xmin + 1;
    height_ = ymax - ymin + 1;
    lineBytes_ = le16(h, 66);
}

// The runs walked as the engines walk them, line by line. A run may pass the end of the last
// line: both decoders stop there.
void EngineReadyCheck::add(std::span<const std::uint8_t> bytes) {
    const std::uint64_t start = offset_;
    offset_ += bytes.size();
    if (start < 128) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(128 - start, bytes.size()));
        std::memcpy(header_.data() + start, bytes.data(), n);
        if (start + n == 128) judgeHeader();
    }
    if (size_ >= 769 && start <= size_ - 769 && size_ - 769 < offset_)
        marker_ = bytes[static_cast<std::size_t>(size_ - 769 - start)];
    if (start + bytes.size() <= 128 || problem_ != PcxEngineProblem::none || lineBytes_ < width_ ||
        line_ >= height_)
        return;
    // Only the data between the header and the palette counts.
    const std::uint64_t from = std::max<std::uint64_t>(start, 128);
    const std::uint64_t to = std::min<std::uint64_t>(offset_, size_ - 769);
    if (from >= to) return;
    const std::uint8_t* p = bytes.data() + (from - start);
    const std::uint8_t* const end = bytes.data() + (to - start);
    // The state in locals: stores through `this` could alias the bytes and be reloaded.
    unsigned line = line_, k = k_, runLength = runLength_;
    bool awaiting = awaitingData_;
    const unsigned height = height_, lineBytes = lineBytes_;
    while (p < end && line < height) {
        const std::uint8_t* stop = end;
        if (end - p >= 64) {
            // 64 bytes at once, when the pixels they make stay short of the line's end: no run
            // among them can cross it then. Bytes that reach it are walked one run at a time.
            const std::uint64_t high = highBytes(p);
            const std::uint64_t counts = countBytes(high, awaiting);
            const std::uint64_t values = (counts << 1) | std::uint64_t{awaiting};
            const bool countLast = (counts >> 63) != 0;
            // A count last makes its pixels with its value, in the next bytes.
            const unsigned pixels = setBits(~(counts | values)) + (awaiting ? runLength : 0) +
                                    runPixels(p, counts & ~(std::uint64_t{1} << 63));
            if (k + pixels < lineBytes) {
                k += pixels;
                awaiting = countLast;
                if (countLast) runLength = p[63] & 0x3Fu;
                p += 64;
                continue;
            }
            stop = p + 64;
        }
        while (p < stop && line < height) {
            unsigned n;
            if (awaiting) {
                awaiting = false;
                n = runLength;
                ++p;
            } else if (*p >= 0xC0) {
                awaiting = true;
                runLength = *p & 0x3Fu;
                ++p;
                continue;
            } else {
                // Single bytes, one pixel each, as far as the line goes: none of them can cross
                // its end, so they are taken together.
                n = static_cast<unsigned>(singleBytes(
                    p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), lineBytes - k)));
                p += n;
            }
            if (k + n > lineBytes && line + 1 < height) {
                problem_ = PcxEngineProblem::runsCrossLineEnds;
                return;
            }
            k += n;
            if (k >= lineBytes) {
                k = 0;
                ++line;
            }
        }
    }
    line_ = line;
    k_ = k;
    runLength_ = runLength;
    awaitingData_ = awaiting;
}

PcxEngineCheck EngineReadyCheck::result() const {
    using P = PcxEngineProblem;
    if (offset_ < 128 || size_ < 128) return {P::notPcx};
    // Problems in the order checkEngineReady has always named them.
    if (problem_ == P::notPcx || problem_ == P::notEightBitOnePlane || problem_ == P::notRunLength)
        return {problem_};
    if (size_ < 128 + 769 || marker_ != 0x0C) return {P::noPalette};
    if (lineBytes_ < width_) return {P::shortLines};
    if (problem_ == P::none && line_ < height_) return {P::dataEndsEarly};
    return {problem_};
}

PcxEngineCheck checkEngineReady(std::span<const std::uint8_t> pcx) {
    EngineReadyCheck check(pcx.size());
    check.add(pcx);
    return check.result();
}

std::string describeEngineProblem(PcxEngineProblem problem) {
    switch (problem) {
        case PcxEngineProblem::none:
            return "it is engine-ready";
        case PcxEngineProblem::notPcx:
            return "it is not a PCX picture";
        case PcxEngineProblem::notEightBitOnePlane:
            return "it is not an 8-bit one-plane PCX picture";
        case PcxEngineProblem::notRunLength:
            return "its data is not run-length encoded (encoding 1), so the engines read it raw";
        case PcxEngineProblem::noPalette:
            return "it has no 256-colour palette (marker 12) at its end";
        case PcxEngineProblem::shortLines:
            return "its lines hold fewer bytes than it has pixels";
        case PcxEngineProblem::dataEndsEarly:
            return "its picture data ends before its last line";
        case PcxEngineProblem::runsCrossLineEnds:
            return "its runs cross line ends, so the engines draw it differently";
    }
    return {};
}

namespace {

// ---------------------------------------------------------------------------------------------
// The conversion. Pixels are handled as keys: the colour as a SplitColor (0x00BBGGRR), with
// kClearBit set for a pixel whose alpha is below 128.

constexpr std::uint32_t kClearBit = 1u << 24;
constexpr SplitColor rgbOf(std::uint32_t key) {
    return key & 0xFFFFFFu;
}

// One row of a picture of any format as keys.
class KeyReader {
  public:
    explicit KeyReader(const RasterImage& picture) : picture_(picture) {
        const auto& palette = picture.palette();
        const auto entries = std::min<std::size_t>(
            palette.size(),
            static_cast<std::size_t>(RasterImage::paletteSize(picture.pixelFormat())));
        for (std::size_t i = 0; i < entries; ++i)
            table_[i] = makeSplitColor(palette[i].red, palette[i].green, palette[i].blue);
    }

    void row(std::int32_t y, std::uint32_t* out) const {
        const std::uint8_t* in = picture_.row(y);
        const auto width = static_cast<std::size_t>(picture_.width());
        switch (picture_.pixelFormat()) {
            case PixelFormat::indexed1:
                for (std::size_t x = 0; x < width; ++x)
                    out[x] = table_[(in[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case PixelFormat::indexed4:
                for (std::size_t x = 0; x < width; ++x)
                    out[x] = table_[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case PixelFormat::indexed8:
                for (std::size_t x = 0; x < width; ++x) out[x] = table_[in[x]];
                break;
            case PixelFormat::rgb24:
                for (std::size_t x = 0; x < width; ++x, in += 3)
                    out[x] = makeSplitColor(in[2], in[1], in[0]);
                break;
            case PixelFormat::screen:
                for (std::size_t x = 0; x < width; ++x, in += 4)
                    out[x] = makeSplitColor(in[2], in[1], in[0]);
                break;
            case PixelFormat::rgba32:
                for (std::size_t x = 0; x < width; ++x, in += 4) {
                    std::uint32_t v;
                    std::memcpy(&v, in, 4);
                    if constexpr (std::endian::native == std::endian::big)
                        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
                    // B, G, R, A from the low byte up; alpha below 128 has its top bit clear.
                    out[x] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) |
                             ((~v >> 7) & kClearBit);
                }
                break;
        }
    }

    bool hasPalette() const { return RasterImage::paletteSize(picture_.pixelFormat()) > 0; }

    // Marks the palette indexes that pixels x in [from, to) of row y use.
    void markIndexes(std::int32_t y, std::int32_t from, std::int32_t to,
                     std::array<bool, 256>& used) const {
        const std::uint8_t* in = picture_.row(y);
        for (std::int32_t x = from; x < to; ++x) {
            switch (picture_.pixelFormat()) {
                case PixelFormat::indexed1:
                    used[(in[x >> 3] >> (7 - (x & 7))) & 1] = true;
                    break;
                case PixelFormat::indexed4:
                    used[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF] = true;
                    break;
                case PixelFormat::indexed8:
                    used[in[x]] = true;
                    break;
                default:
                    return;
            }
        }
    }

    // The highest palette index in `used` that holds a colour, or -1.
    int lastIndexOf(SplitColor color, const std::array<bool, 256>& used) const {
        for (int i = 255; i >= 0; --i)
            if (used[static_cast<std::size_t>(i)] && table_[static_cast<std::size_t>(i)] == color)
                return i;
        return -1;
    }

  private:
    const RasterImage& picture_;
    std::array<std::uint32_t, 256> table_{};
};

// Keys with their pixel counts, in the order they were first met; bounded, so a photograph does
// not grow it without end.
class ColorTable {
  public:
    struct Entry {
        std::uint32_t key;
        std::uint64_t count;
        std::uint8_t index;
    };

    explicit ColorTable(std::size_t limit) : limit_(limit) {
        std::size_t capacity = 16;
        while (capacity < 2 * limit) capacity *= 2;
        slots_.assign(capacity, -1);
        mask_ = capacity - 1;
        shift_ = 32 - std::countr_zero(capacity);
        entries_.reserve(std::min<std::size_t>(limit, 1024));
    }

    // The key's place in the order of first meeting; -1 when `key` is new and the table is full,
    // and nothing is added then.
    std::int32_t add(std::uint32_t key, std::uint64_t count) {
        std::size_t slot = find(key);
        if (slots_[slot] >= 0) {
            entries_[static_cast<std::size_t>(slots_[slot])].count += count;
            return slots_[slot];
        }
        if (entries_.size() >= limit_) return -1;
        slots_[slot] = static_cast<std::int32_t>(entries_.size());
        entries_.push_back({key, count, 0});
        return slots_[slot];
    }

    Entry* lookup(std::uint32_t key) {
        const std::int32_t at = slots_[find(key)];
        return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)];
    }
    bool contains(std::uint32_t key) { return lookup(key) != nullptr; }

    std::vector<Entry>& entries() { return entries_; }
    std::size_t size() const { return entries_.size(); }

    // The key with the most pixels; among equals the lowest key.
    std::optional<std::uint32_t> mostFrequent() const {
        const Entry* best = nullptr;
        for (const Entry& e : entries_)
            if (!best || e.count > best->count || (e.count == best->count && e.key < best->key))
                best = &e;
        return best ? std::optional(best->key) : std::nullopt;
    }

  private:
    std::size_t find(std::uint32_t key) const {
        std::size_t slot = (key * 0x9E3779B1u) >> shift_;
        while (slots_[slot] >= 0 && entries_[static_cast<std::size_t>(slots_[slot])].key != key)
            slot = (slot + 1) & mask_;
        return slot;
    }

    std::size_t limit_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::vector<std::int32_t> slots_;
    std::vector<Entry> entries_;
};

// Beyond this many opaque colours the picture is counted again with a bit per colour.
constexpr std::size_t kTrackedColors = 1u << 15;
constexpr std::size_t kTrackedClearColors = 4096;

// A colour one step away, for an entry that must not look like the split colour.
SplitColor nudged(SplitColor color) {
    const std::uint8_t red = redOf(color);
    return makeSplitColor(static_cast<std::uint8_t>(red == 255 ? 254 : red + 1), greenOf(color),
                          blueOf(color));
}

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

class Converter {
  public:
    Converter(const RasterImage& picture, const EngineReadyOptions& options)
        : picture_(picture),
          options_(options),
          keys_(picture),
          width_(picture.width()),
          height_(picture.height()),
          row_(static_cast<std::size_t>(picture.width())) {}

    EngineReadyResult run() {
        if (!Pcx8Encoder::fits(width_, height_))
            return {std::nullopt, std::string(kTooLargeForPcx)};
        findSeparators();
        ColorTable opaque(kTrackedColors);
        ColorTable clear(kTrackedClearColors);
        if (options_.keepImage && !makeImage()) return {std::nullopt, "not enough memory"};
        encoder_.emplace(width_, height_);
        band_.assign(static_cast<std::size_t>(width_), 0);
        const bool complete = countColors(opaque, clear);
        hasClear_ = clear.size() > 0;
        if (hasClear_) {
            clearColor_ = rgbOf(*clear.mostFrequent());
        }

        std::vector<std::uint8_t> opaqueSeen;  // one bit per colour, only when counted again
        if (!complete) opaqueSeen = censusColors();
        decideTransparency(complete ? opaque.mostFrequent() : std::nullopt, complete);

        const auto seen = [&](SplitColor c) {
            return complete ? opaque.contains(c) : ((opaqueSeen[c >> 3] >> (c & 7)) & 1) != 0;
        };
        const bool transparentSeen = transparent_ && seen(*transparent_);
        bool splitNamedTransparent = false;
        if (options_.splitColor) {
            split_ = *options_.splitColor;
            splitNamedTransparent = transparent_ && *transparent_ == split_;
            // Entry 0 then also stands for pixels of other colours made transparent by their
            // alpha; in the split colour they would turn glyph columns into separators.
            splitIsTransparent_ = splitNamedTransparent && !hasClear_;
            splitInGlyphs_ = !splitNamedTransparent && seen(split_);
            splitOwnEntry_ = !splitIsTransparent_ && !splitInGlyphs_ && hasSeparators_;
        }
        std::uint64_t distinct = complete ? opaque.size() : 0;
        if (!complete)
            for (const std::uint8_t byte : opaqueSeen) distinct += std::popcount(byte);
        sourceColors_ = distinct - (transparentSeen ? 1 : 0) + (splitOwnEntry_ ? 1 : 0);

        if (options_.transparentColor && !transparentSeen &&
            !(splitNamedTransparent && hasSeparators_)) {
            warnings_.push_back("the transparent colour " + hexName(*options_.transparentColor) +
                                " does not occur in the picture");
        }
        entry0_ = transparent_ ? *transparent_ : clearColor_;
        if (options_.splitColor && entry0_ == split_ && !splitIsTransparent_)
            entry0_ = nudged(entry0_);

        std::string failure = sourceColors_ <= 255           ? mapExactly(opaque)
                              : complete && !options_.dither ? quantizeColors(opaque)
                                                             : quantizePixels();
        if (!failure.empty()) return {std::nullopt, failure};
        palette_[0] = rgbFrom(entry0_);

        std::optional<std::vector<std::uint8_t>> pcx = encoder_->finish(palette_);
        if (!pcx) return {std::nullopt, "the picture cannot be written as a PCX"};
        EngineReadyPicture out;
        if (options_.keepImage) {
            image_.palette() = palette_;
            out.image = std::move(image_);
        }
        out.pcx = std::move(*pcx);
        out.transparency = hasClear_                   ? TransparencySource::alpha
                           : options_.transparentColor ? TransparencySource::named
                                                       : TransparencySource::mostFrequent;
        out.transparentColor = entry0_;
        out.glyphColors = glyphColors_;
        out.sourceColors = sourceColors_;
        out.quantized = quantized_;
        out.warnings = std::move(warnings_);
        return {std::move(out), {}};
    }

  private:
    static Rgb rgbFrom(SplitColor c) { return {redOf(c), greenOf(c), blueOf(c)}; }
    static std::string hexName(SplitColor c) {
        static const char digits[] = "0123456789ABCDEF";
        std::string name = "#";
        for (const std::uint8_t v : {redOf(c), greenOf(c), blueOf(c)}) {
            name += digits[v >> 4];
            name += digits[v & 15];
        }
        return name;
    }

    bool makeImage() {
        auto image = RasterImage::create(width_, height_, PixelFormat::indexed8);
        if (!image) return false;
        image_ = std::move(*image);
        return true;
    }

    // Where row y's indexes are written: the kept picture's row, or one row that is encoded
    // (by emitRow) as soon as it is complete.
    std::uint8_t* outRow(std::int32_t y) {
        return options_.keepImage ? image_.row(y) : band_.data();
    }
    void emitRow(std::int32_t y) {
        encoder_->addRow(options_.keepImage ? image_.row(y) : band_.data());
    }

    // The separator columns the caller's glyph scan found; only those in the picture count.
    void findSeparators() {
        separator_.assign(static_cast<std::size_t>(width_), 0);
        if (options_.splitColor) {
            for (const std::int32_t x : options_.separatorColumns)
                if (x >= 0 && x < width_ && !separator_[static_cast<std::size_t>(x)]) {
                    separator_[static_cast<std::size_t>(x)] = 1;
                    separatorColumns_.push_back(x);
                }
            std::sort(separatorColumns_.begin(), separatorColumns_.end());
            hasSeparators_ = !separatorColumns_.empty();
        }
        for (std::int32_t x = 0; x < width_;) {
            if (separator_[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            std::int32_t end = x;
            while (end < width_ && !separator_[static_cast<std::size_t>(end)]) ++end;
            spans_.emplace_back(x, end);
            x = end;
        }
    }

    // Counts the glyph columns' colours; false when there are more opaque ones than the table
    // holds. Transparent colours beyond its table are not counted. While there are few enough,
    // each pixel gets 255 less its colour's place in the table (transparent ones 0), so that at
    // most one pass through a lookup table finishes the picture.
    bool countColors(ColorTable& opaque, ColorTable& clear) {
        // Without a kept picture there is nowhere to note the provisional indexes.
        provisional_ = options_.keepImage;
        // Runs of equal pixels are found on the pixels themselves where they are 32-bit words,
        // and the key is made once a run.
        const PixelFormat format = picture_.pixelFormat();
        const bool words = format == PixelFormat::screen || format == PixelFormat::rgba32;
        const std::uint32_t clearMask = format == PixelFormat::rgba32 ? kClearBit : 0;
        // A few colours make most strips, a few hundred shaded ones: a direct-mapped cache in
        // front of the table spares most of its probes.
        constexpr int kBits = 10;
        std::vector<std::uint32_t> cachedKey(std::size_t{1} << kBits, ~0u);  // no key is ~0
        std::vector<std::int32_t> cachedId(std::size_t{1} << kBits, 0);
        for (std::int32_t y = 0; y < height_; ++y) {
            const std::uint8_t* in = picture_.row(y);
            if (!words) keys_.row(y, row_.data());
            const auto at = [&](std::int32_t x) {
                if (!words) return row_[static_cast<std::size_t>(x)];
                std::uint32_t v;
                std::memcpy(&v, in + 4 * static_cast<std::size_t>(x), 4);
                return v;
            };
            const auto keyOf = [&](std::uint32_t v) {
                if (!words) return v;
                if constexpr (std::endian::native == std::endian::big)
                    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
                // B, G, R, A from the low byte up; alpha below 128 has its top bit clear.
                return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) |
                       ((~v >> 7) & clearMask);
            };
            std::uint8_t* out = provisional_ ? image_.row(y) : nullptr;
            for (const auto& [from, to] : spans_) {
                std::int32_t start = from;
                std::uint32_t last = at(from);
                for (std::int32_t x = from + 1; x <= to; ++x) {
                    const std::uint32_t pixel = x < to ? at(x) : ~last;
                    if (pixel == last) continue;
                    const auto run = static_cast<std::size_t>(x - start);
                    const std::uint32_t key = keyOf(last);
                    std::uint8_t value = 0;
                    if (key & kClearBit) {
                        clear.add(key, run);
                    } else {
                        const std::size_t slot = (key * 0x9E3779B1u) >> (32 - kBits);
                        std::int32_t id;
                        if (cachedKey[slot] == key) {
                            id = cachedId[slot];
                            opaque.entries()[static_cast<std::size_t>(id)].count += run;
                        } else {
                            id = opaque.add(key, run);
                            if (id < 0) {
                                provisional_ = false;
                                return false;
                            }
                            cachedKey[slot] = key;
                            cachedId[slot] = id;
                        }
                        if (id >= 255) provisional_ = false;
                        value = static_cast<std::uint8_t>(255 - id);
                    }
                    if (provisional_) std::memset(out + start, value, run);
                    last = pixel;
                    start = x;
                }
            }
        }
        return true;
    }

    // The opaque colours of the glyph columns as one bit each, for a picture of too many colours
    // to count one by one; also finds whether any pixel is transparent.
    std::vector<std::uint8_t> censusColors() {
        std::vector<std::uint8_t> seen(std::size_t{1} << 21, 0);
        for (std::int32_t y = 0; y < height_; ++y) {
            keys_.row(y, row_.data());
            for (const auto& [from, to] : spans_) {
                for (std::int32_t x = from; x < to; ++x) {
                    const std::uint32_t key = row_[static_cast<std::size_t>(x)];
                    if (key & kClearBit) {
                        if (!hasClear_) clearColor_ = rgbOf(key);
                        hasClear_ = true;
                    } else {
                        seen[key >> 3] |= static_cast<std::uint8_t>(1u << (key & 7));
                    }
                }
            }
        }
        return seen;
    }

    void decideTransparency(std::optional<std::uint32_t> mostFrequent, bool complete) {
        if (options_.transparentColor) {
            transparent_ = *options_.transparentColor;
            return;
        }
        if (hasClear_) return;
        if (!complete) mostFrequent = countMostFrequent();
        // No glyph column at all: everything is a separator, whose colour is then the most
        // frequent.
        transparent_ = mostFrequent ? rgbOf(*mostFrequent) : options_.splitColor.value_or(0);
    }

    // The most frequent opaque colour of the glyph columns, counted with one counter per colour.
    std::optional<std::uint32_t> countMostFrequent() {
        std::vector<std::uint32_t> counts(std::size_t{1} << 24, 0);
        for (std::int32_t y = 0; y < height_; ++y) {
            keys_.row(y, row_.data());
            for (const auto& [from, to] : spans_)
                for (std::int32_t x = from; x < to; ++x)
                    ++counts[row_[static_cast<std::size_t>(x)]];
        }
        const auto best = std::max_element(counts.begin(), counts.end());
        if (*best == 0) return std::nullopt;
        return static_cast<std::uint32_t>(best - counts.begin());
    }

    bool becomesTransparent(std::uint32_t key) const {
        return (key & kClearBit) || (transparent_ && key == *transparent_);
    }

    // Writes the separator columns of row y in the split colour's index.
    void fillSeparators(std::uint8_t* out) const {
        for (const std::int32_t x : separatorColumns_) out[x] = splitIndex_;
    }

    std::string mapExactly(ColorTable& opaque) {
        // The glyph colours, in the order they take the top entries: for a palette picture its
        // own order from the top down, so a palette already laid out for the banks keeps it;
        // otherwise the order in which they first appear.
        std::vector<ColorTable::Entry*> glyph;
        for (ColorTable::Entry& e : opaque.entries())
            if (!becomesTransparent(e.key)) glyph.push_back(&e);
        if (keys_.hasPalette()) {
            std::array<bool, 256> used{};
            for (std::int32_t y = 0; y < height_; ++y)
                for (const auto& [from, to] : spans_) keys_.markIndexes(y, from, to, used);
            std::stable_sort(glyph.begin(), glyph.end(), [&](auto* a, auto* b) {
                return keys_.lastIndexOf(a->key, used) > keys_.lastIndexOf(b->key, used);
            });
        }
        auto& palette = palette_;
        int next = 255;
        for (ColorTable::Entry* e : glyph) {
            e->index = static_cast<std::uint8_t>(next);
            palette[static_cast<std::size_t>(next--)] = rgbFrom(e->key);
        }
        if (transparent_)
            if (ColorTable::Entry* t = opaque.lookup(*transparent_)) t->index = 0;
        if (splitInGlyphs_) splitIndex_ = opaque.lookup(split_)->index;
        if (splitOwnEntry_) {
            splitIndex_ = static_cast<std::uint8_t>(next);
            palette[static_cast<std::size_t>(next)] = rgbFrom(split_);
        }
        glyphColors_ = static_cast<int>(glyph.size());

        if (provisional_) {
            // The counting pass wrote 255 - (place in the table), and 0 for transparent pixels:
            // already the final index when the colours keep the order they were met in.
            std::array<std::uint8_t, 256> final{};
            bool same = true;
            for (const ColorTable::Entry& e : opaque.entries()) {
                const auto written = static_cast<std::size_t>(255 - (&e - opaque.entries().data()));
                final[written] = e.index;
                same = same && e.index == written;
            }
            for (std::int32_t y = 0; y < height_; ++y) {
                std::uint8_t* out = image_.row(y);
                if (!same)
                    for (const auto& [from, to] : spans_)
                        for (std::int32_t x = from; x < to; ++x) out[x] = final[out[x]];
                fillSeparators(out);
                emitRow(y);
            }
            return {};
        }
        mapThroughTable(opaque);
        return {};
    }

    // Every pixel to the index of its colour's table entry; transparent ones to 0.
    void mapThroughTable(ColorTable& opaque) {
        // Shaded pictures change colour at nearly every pixel: a direct-mapped cache in front of
        // the table.
        constexpr int kBits = 10;
        std::vector<std::uint32_t> cachedKey(std::size_t{1} << kBits, ~0u);
        std::vector<std::uint8_t> cachedIndex(std::size_t{1} << kBits, 0);
        for (std::int32_t y = 0; y < height_; ++y) {
            keys_.row(y, row_.data());
            std::uint8_t* out = outRow(y);
            fillSeparators(out);
            for (const auto& [from, to] : spans_) {
                for (std::int32_t x = from; x < to; ++x) {
                    const std::uint32_t key = row_[static_cast<std::size_t>(x)];
                    const std::size_t slot = (key * 0x9E3779B1u) >> (32 - kBits);
                    if (cachedKey[slot] != key) {
                        cachedKey[slot] = key;
                        cachedIndex[slot] = (key & kClearBit) ? 0 : opaque.lookup(key)->index;
                    }
                    out[x] = cachedIndex[slot];
                }
            }
            emitRow(y);
        }
    }

    std::string sayReduced() {
        warnings_.push_back("the picture has " + std::to_string(sourceColors_) +
                            " colours besides the transparent one; they were reduced to " +
                            std::to_string(glyphColors_ + (splitOwnEntry_ ? 1 : 0)) +
                            (options_.dither ? ", dithered" : ", without dithering"));
        return {};
    }

    int reductionBudget() const { return 255 - (splitInGlyphs_ || splitOwnEntry_ ? 1 : 0); }

    // A picture whose colours the table holds, without dithering: libimagequant chooses the
    // palette from the table's counts, and every colour takes its nearest entry.
    std::string quantizeColors(ColorTable& opaque) {
        quantized_ = true;
        std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
        if (!attr) return "not enough memory";
        liq_set_max_colors(attr.get(), reductionBudget());
        std::vector<liq_histogram_entry> counts;
        for (const ColorTable::Entry& e : opaque.entries()) {
            if (keptOut(e.key)) continue;
            const auto count = static_cast<unsigned>(
                std::min<std::uint64_t>(e.count, std::numeric_limits<unsigned>::max()));
            counts.push_back({{redOf(e.key), greenOf(e.key), blueOf(e.key), 255}, count});
        }
        struct HistogramDeleter {
            void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
        };
        std::unique_ptr<liq_histogram, HistogramDeleter> histogram(
            liq_histogram_create(attr.get()));
        if (!histogram) return "not enough memory";
        if (liq_histogram_add_colors(histogram.get(), attr.get(), counts.data(),
                                     static_cast<int>(counts.size()), 0) != LIQ_OK)
            return "the colours could not be reduced";
        liq_result* raw = nullptr;
        const liq_error quantized = liq_histogram_quantize(histogram.get(), attr.get(), &raw);
        std::unique_ptr<liq_result, LiqDeleter> result(raw);
        if (quantized != LIQ_OK || !result)
            return "the colours could not be reduced (libimagequant error " +
                   std::to_string(static_cast<int>(quantized)) + ")";
        const liq_palette* palette = liq_get_palette(result.get());

        std::array<int, 256> nearestOf{};
        std::array<bool, 256> used{};
        std::vector<std::uint8_t> choice(opaque.size(), 0);
        for (std::size_t i = 0; i < opaque.size(); ++i) {
            const std::uint32_t key = opaque.entries()[i].key;
            if (keptOut(key)) continue;
            choice[i] = nearestEntry(*palette, key);
            used[choice[i]] = true;
        }
        auto& ours = palette_;
        int next = 255;
        if (splitInGlyphs_) {
            splitIndex_ = static_cast<std::uint8_t>(next);
            ours[static_cast<std::size_t>(next--)] = rgbFrom(split_);
        }
        for (unsigned i = 0; i < palette->count && i < 256; ++i) {
            if (!used[i]) continue;
            const liq_color c = palette->entries[i];
            SplitColor color = makeSplitColor(c.r, c.g, c.b);
            if (options_.splitColor && color == split_) color = nudged(color);
            nearestOf[i] = next;
            ours[static_cast<std::size_t>(next--)] = rgbFrom(color);
        }
        if (splitOwnEntry_) {
            splitIndex_ = static_cast<std::uint8_t>(next);
            ours[static_cast<std::size_t>(next)] = rgbFrom(split_);
        }
        glyphColors_ = 255 - next;
        for (std::size_t i = 0; i < opaque.size(); ++i) {
            ColorTable::Entry& e = opaque.entries()[i];
            e.index = becomesTransparent(e.key) ? 0
                      : (options_.splitColor && e.key == split_)
                          ? splitIndex_
                          : static_cast<std::uint8_t>(nearestOf[choice[i]]);
        }
        mapThroughTable(opaque);
        return sayReduced();
    }

    // The opaque entry of `palette` closest to a colour.
    static std::uint8_t nearestEntry(const liq_palette& palette, SplitColor color) {
        unsigned best = 0;
        long bestDistance = std::numeric_limits<long>::max();
        for (unsigned i = 0; i < palette.count && i < 256; ++i) {
            const liq_color c = palette.entries[i];
            if (c.a < 255) continue;
            const long dr = c.r - redOf(color), dg = c.g - greenOf(color), db = c.b - blueOf(color);
            const long d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return static_cast<std::uint8_t>(best);
    }

    // Pixels libimagequant leaves alone: they get index 0 or the split colour's exact entry.
    bool keptOut(std::uint32_t key) const {
        return becomesTransparent(key) || (options_.splitColor && key == split_);
    }

    static void liqRow(liq_color rowOut[], int y, int width, void* user) {
        auto& self = *static_cast<Converter*>(user);
        // libimagequant may ask for rows from several threads: no shared buffer.
        std::vector<std::uint32_t> keys(static_cast<std::size_t>(self.width_));
        self.keys_.row(y, keys.data());
        for (int x = 0; x < width; ++x) {
            const std::uint32_t key = keys[static_cast<std::size_t>(x)];
            if (self.separator_[static_cast<std::size_t>(x)] || self.keptOut(key)) {
                rowOut[x] = {0, 0, 0, 0};
            } else {
                rowOut[x] = {redOf(key), greenOf(key), blueOf(key), 255};
            }
        }
    }

    // Any picture: libimagequant reads the pixels (those kept out as fully transparent ones) and
    // maps them, dithering if asked.
    // The one path that needs the whole indexed picture at once: libimagequant writes it.
    std::string quantizePixels() {
        quantized_ = true;
        if (image_.empty() && !makeImage()) return "not enough memory";
        std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
        if (!attr) return "not enough memory";
        liq_set_max_colors(attr.get(), reductionBudget());
        // A fraction of the default's time over millions of pixels, at a quality glyphs keep.
        liq_set_speed(attr.get(), 8);
        std::unique_ptr<liq_image, LiqDeleter> liqImage(
            liq_image_create_custom(attr.get(), liqRow, this, width_, height_, 0));
        if (!liqImage) return "the picture is too large to reduce its colours";
        liq_result* raw = nullptr;
        const liq_error quantized = liq_image_quantize(liqImage.get(), attr.get(), &raw);
        std::unique_ptr<liq_result, LiqDeleter> result(raw);
        if (quantized != LIQ_OK || !result)
            return "the colours could not be reduced (libimagequant error " +
                   std::to_string(static_cast<int>(quantized)) + ")";
        liq_set_dithering_level(result.get(), options_.dither ? 1.0f : 0.0f);
        std::vector<unsigned char*> rows(static_cast<std::size_t>(height_));
        for (std::int32_t y = 0; y < height_; ++y)
            rows[static_cast<std::size_t>(y)] = image_.row(y);
        if (liq_write_remapped_image_rows(result.get(), liqImage.get(), rows.data()) != LIQ_OK)
            return "the colours could not be reduced";
        const liq_palette* reduced = liq_get_palette(result.get());

        // Which of libimagequant's opaque entries the glyphs use; its transparent entry stands for
        // the pixels kept out and is never used.
        std::array<bool, 256> used{};
        std::array<int, 256> nearestOpaque{};
        nearestOpaque.fill(-1);
        for (std::int32_t y = 0; y < height_; ++y) {
            keys_.row(y, row_.data());
            std::uint8_t* out = image_.row(y);
            for (const auto& [from, to] : spans_) {
                for (std::int32_t x = from; x < to; ++x) {
                    if (keptOut(row_[static_cast<std::size_t>(x)])) continue;
                    std::uint8_t& v = out[x];
                    if (v >= reduced->count || reduced->entries[v].a < 255)
                        v = nearest(*reduced, v, nearestOpaque);
                    used[v] = true;
                }
            }
        }
        auto& palette = palette_;
        std::array<std::uint8_t, 256> ours{};
        int next = 255;
        if (splitInGlyphs_) {
            splitIndex_ = static_cast<std::uint8_t>(next);
            palette[static_cast<std::size_t>(next--)] = rgbFrom(split_);
        }
        for (unsigned i = 0; i < reduced->count && i < 256; ++i) {
            if (!used[i]) continue;
            const liq_color c = reduced->entries[i];
            SplitColor color = makeSplitColor(c.r, c.g, c.b);
            if (options_.splitColor && color == split_) color = nudged(color);
            ours[i] = static_cast<std::uint8_t>(next);
            palette[static_cast<std::size_t>(next--)] = rgbFrom(color);
        }
        if (splitOwnEntry_) {
            splitIndex_ = static_cast<std::uint8_t>(next);
            palette[static_cast<std::size_t>(next)] = rgbFrom(split_);
        }
        glyphColors_ = 255 - next;

        for (std::int32_t y = 0; y < height_; ++y) {
            keys_.row(y, row_.data());
            std::uint8_t* out = image_.row(y);
            fillSeparators(out);
            for (const auto& [from, to] : spans_) {
                for (std::int32_t x = from; x < to; ++x) {
                    const std::uint32_t key = row_[static_cast<std::size_t>(x)];
                    out[x] = becomesTransparent(key)                  ? 0
                             : (options_.splitColor && key == split_) ? splitIndex_
                                                                      : ours[out[x]];
                }
            }
            encoder_->addRow(out);
        }
        return sayReduced();
    }

    // The opaque entry closest to entry `v` (or to black when `v` is out of range).
    static std::uint8_t nearest(const liq_palette& palette, std::uint8_t v,
                                std::array<int, 256>& memo) {
        if (memo[v] >= 0) return static_cast<std::uint8_t>(memo[v]);
        const liq_color want = v < palette.count ? palette.entries[v] : liq_color{0, 0, 0, 255};
        int best = 0;
        long bestDistance = std::numeric_limits<long>::max();
        for (unsigned i = 0; i < palette.count; ++i) {
            const liq_color c = palette.entries[i];
            if (c.a < 255) continue;
            const long dr = c.r - want.r, dg = c.g - want.g, db = c.b - want.b;
            const long d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
        }
        memo[v] = best;
        return static_cast<std::uint8_t>(best);
    }

    const RasterImage& picture_;
    const EngineReadyOptions& options_;
    KeyReader keys_;
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint32_t> row_;
    std::vector<std::uint8_t> separator_;
    std::vector<std::int32_t> separatorColumns_;
    std::vector<std::pair<std::int32_t, std::int32_t>> spans_;  // glyph columns [from, to)
    bool hasSeparators_ = false;
    // The counting pass wrote each glyph pixel's place in the colour table.
    bool provisional_ = false;

    bool hasClear_ = false;
    SplitColor clearColor_ = 0;
    std::optional<SplitColor> transparent_;  // opaque pixels of this colour become index 0
    SplitColor entry0_ = 0;
    SplitColor split_ = 0;
    bool splitIsTransparent_ = false;
    bool splitInGlyphs_ = false;
    bool splitOwnEntry_ = false;
    std::uint8_t splitIndex_ = 0;

    RasterImage image_;  // the indexed picture, when it is kept or libimagequant writes it
    std::vector<Rgb> palette_ = std::vector<Rgb>(256);
    std::optional<Pcx8Encoder> encoder_;
    std::vector<std::uint8_t> band_;  // a row's indexes, when the picture is not kept
    std::uint64_t sourceColors_ = 0;
    int glyphColors_ = 0;
    bool quantized_ = false;
    std::vector<std::string> warnings_;
};

}  // namespace

EngineReadyResult remapToEngineReady(const RasterImage& picture,
                                     const EngineReadyOptions& options) {
    if (picture.empty()) return {std::nullopt, "the picture is empty"};
    try {
        return Converter(picture, options).run();
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "not enough memory"};
    }
}

}  // namespace tessivane
