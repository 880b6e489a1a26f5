#include "image/engine_pcx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_fields.h"
#include "image/pcx_reader.h"
#include "image/pcx_unpacker.h"
#include "image/picture_formats.h"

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
        // The engine reads any file as a PCX; another format's signature makes nonsense of that
        // byte, so the message names the format instead.
        const PictureFormat* format = pictureFormatOfContent(header);
        if (format && format != &pictureFormats().front()) {
            out.error = "the picture is " + std::string(format->article) +
                        ", not a PCX; the engine loads only PCX pictures";
        } else {
            out.error = "the picture has " + std::to_string(h[3]) +
                        " bits per pixel; the engine loads only 8-bit pictures";
        }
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

// The streaming pass. The engine's data is the block between the header and the palette; ours is
// what decodePcx unpacks from. Both are unpacked by the vector unpacker, the engine's a line at a
// time with the rest of a run dropped at each line end. While no run has crossed a line end and
// neither has reached the end of its data, both give the same bytes, so one unpacker serves both;
// where they part, ours goes on from that point with an unpacker of its own.

constexpr std::size_t kStreamBandBytes = 256 << 10;
constexpr std::uint64_t kFetchBytes = 1 << 20;

// A stretch [begin, end) of the block, fed to an unpacker a piece at a time.
class PackedInput {
  public:
    PackedInput(const PcxBlockFetch& fetch, std::uint64_t begin, std::uint64_t end, bool final)
        : fetch_(fetch), windowStart_(begin), end_(std::max(begin, end)), final_(final) {}

    // Starts `u` on the stretch; a run it carries goes on.
    void start(PcxUnpacker& u) { refill(u); }
    // The block's offset of the next byte `u` takes.
    std::uint64_t consumed(const PcxUnpacker& u) const {
        return window_.empty() ? windowStart_ : windowStart_ + (u.position() - window_.data());
    }
    std::uint64_t end() const { return end_; }
    void extend(std::uint64_t end) { end_ = std::max(end_, end); }
    // A count byte whose value lies past the stretch, once it is used up.
    const std::uint8_t* pendingCount(const PcxUnpacker& u) const {
        return consumed(u) < windowStart_ + window_.size() ? u.position() : nullptr;
    }
    bool readShort() const { return readShort_; }

    // Unpacks into [out, outEnd) as far as the stretch reaches; returns the end of what was
    // written, outEnd once a final stretch is used up (the rest zero).
    std::uint8_t* unpack(PcxUnpacker& u, std::uint8_t* out, std::uint8_t* outEnd) {
        for (;;) {
            out = u.unpack(out, outEnd);
            if (out == outEnd || !refill(u)) return out;
        }
    }

  private:
    // The next piece from the byte `u` stopped at (a count byte left waiting is taken again).
    bool refill(PcxUnpacker& u) {
        const std::uint64_t from = consumed(u);
        const std::uint64_t had = windowStart_ + window_.size();
        const std::uint64_t want = std::min(end_ - std::min(end_, from), kFetchBytes);
        std::span<const std::uint8_t> got;
        if (want > 0) got = fetch_(from, want, scratch_);
        if (got.size() < want) {
            end_ = from + got.size();
            readShort_ = true;
        }
        const bool last = final_ && from + got.size() >= end_;
        if (from + got.size() <= had && !(last && !fedLast_) && !window_.empty()) return false;
        if (got.empty() && window_.empty() && !last && fedOnce_) return false;
        window_ = got;
        windowStart_ = from;
        fedLast_ = last;
        fedOnce_ = true;
        u.feed(got, last);
        return true;
    }

    const PcxBlockFetch& fetch_;
    std::vector<std::uint8_t> scratch_;
    std::span<const std::uint8_t> window_;
    std::uint64_t windowStart_;
    std::uint64_t end_;
    bool final_;
    bool fedLast_ = false;
    bool fedOnce_ = false;
    bool readShort_ = false;
};

class StreamPass {
  public:
    StreamPass(std::uint64_t blockSize, const PcxBlockFetch& fetch,
               const std::function<void(const EngineRowBand&)>& visit)
        : blockSize_(blockSize), fetch_(fetch), visit_(visit) {}

    EngineStreamComparison run() {
        std::vector<std::uint8_t> scratch;
        const std::span<const std::uint8_t> header =
            fetch_(0, std::min<std::uint64_t>(blockSize_, kHeaderSize), scratch);
        std::array<std::uint8_t, kHeaderSize> head{};
        std::copy(header.begin(), header.end(), head.begin());
        EngineStreamComparison& r = result_;
        std::optional<PcxShape> ours;
        if (header.size() == kHeaderSize) ours = pcxShape(head);
        r.oursDecodes = ours.has_value();
        const std::optional<EngineLayout> l = headerLayoutAsEngine(header, blockSize_, r.engine);
        if (!l) return r;
        l_ = *l;
        dataEnd_ = blockSize_ - kPaletteBytes;
        comparing_ = ours && ours->format == PixelFormat::indexed8 && ours->width == l_.width &&
                     ours->height == l_.height;
        if (comparing_)
            oursEnd_ = kHeaderSize + std::min(blockSize_ - kHeaderSize, 2 * ours->unpackedSize);
        try {
            if (r.engine.notes.unpacked) {
                runRaw();
            } else {
                runPacked();
            }
        } catch (const std::bad_alloc&) {
            r.engine.error = "there is not enough memory to decode the picture";
        }
        if (!r.engine.error.empty()) return r;
        r.width = l_.width;
        r.height = l_.height;
        if (comparing_) r.differing = differing_;
        return r;
    }

    bool readShort() const { return readShort_; }

  private:
    std::size_t bandRows(std::size_t stride) const {
        return std::clamp<std::size_t>(kStreamBandBytes / std::max<std::size_t>(1, stride), 1,
                                       static_cast<std::size_t>(l_.height));
    }

    void compareBand(const std::uint8_t* engine, const std::uint8_t* ours, std::size_t stride,
                     std::size_t rows) {
        const auto width = static_cast<std::size_t>(l_.width);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint8_t* a = engine + r * stride;
            const std::uint8_t* b = ours + r * stride;
            if (std::memcmp(a, b, width) == 0) continue;
            for (std::size_t x = 0; x < width; ++x) differing_ += a[x] != b[x];
        }
    }

    void hand(const std::uint8_t* rows, std::size_t stride, std::int32_t first, std::size_t count) {
        if (visit_) visit_({rows, stride, first, static_cast<std::int32_t>(count)});
    }

    // Taken unpacked: the picture's pixels are the data's first width x height bytes.
    void runRaw() {
        const auto width = static_cast<std::size_t>(l_.width);
        const std::size_t rows = bandRows(width);
        std::vector<std::uint8_t> scratch, oursBand;
        PcxUnpacker oursUnpacker;
        std::optional<PackedInput> oursInput;
        if (comparing_) {
            oursBand.resize(rows * width);
            oursInput.emplace(fetch_, kHeaderSize, oursEnd_, true);
            oursInput->start(oursUnpacker);
        }
        for (std::int32_t y = 0; y < l_.height; y += static_cast<std::int32_t>(rows)) {
            const auto count = std::min<std::size_t>(rows, static_cast<std::size_t>(l_.height - y));
            const std::span<const std::uint8_t> band =
                fetch_(kHeaderSize + static_cast<std::uint64_t>(y) * width, count * width, scratch);
            if (band.size() < count * width) {
                readShort_ = true;
                return;
            }
            if (comparing_) {
                // Ours unpacks lines of bytesPerLine; its rows are their first width bytes.
                for (std::size_t r = 0; r < count; ++r) {
                    oursLine_.resize(l_.bytesPerLine);
                    oursInput->unpack(oursUnpacker, oursLine_.data(),
                                      oursLine_.data() + oursLine_.size());
                    std::memcpy(oursBand.data() + r * width, oursLine_.data(), width);
                }
                compareBand(band.data(), oursBand.data(), width, count);
            }
            hand(band.data(), width, y, count);
        }
        if (oursInput && oursInput->readShort()) readShort_ = true;
    }

    // The engine's data has ended: it repeats its last byte for every pixel still to come,
    // unless that is a run of length 0.
    bool reachEnd(std::uint8_t* p, std::uint8_t* end) {
        if (lastByte_ == 0xC0) {
            result_.engine.error =
                "the picture's data ends in a run of length 0 before the picture is full; the "
                "engine never finishes loading it";
            return false;
        }
        result_.engine.notes.dataRanOut = true;
        resting_ = true;
        std::memset(p, lastByte_, static_cast<std::size_t>(end - p));
        return true;
    }

    // The next `n` bytes of a line of bytesPerLine (n is less for the picture's last line only);
    // false once the engine gives up. `bandStart` is where the band of this line starts.
    bool engineLine(std::uint8_t* out, std::size_t n, std::uint8_t* bandStart) {
        std::uint8_t* const end = out + n;
        if (resting_) {
            std::memset(out, lastByte_, n);
            return true;
        }
        std::uint8_t* p = out;
        for (;;) {
            if (!ended_) p = input_->unpack(unpacker_, p, end);
            if (p == end) break;
            if (syncing_ && input_->end() < lastAt_ && !ended_ && !input_->readShort()) {
                // Ours reaches the end of its data first.
                fork(bandStart, p);
                input_->extend(lastAt_);
                continue;
            }
            if (input_->readShort()) readShort_ = true;
            if (syncing_) fork(bandStart, p);
            if (ended_) return reachEnd(p, end);
            ended_ = true;
            // A count byte just before the last byte takes the last byte as its value.
            if (const std::uint8_t* count = input_->pendingCount(unpacker_)) {
                const std::size_t length = *count & 0x3Fu;
                const std::size_t take = std::min(length, static_cast<std::size_t>(end - p));
                std::memset(p, lastByte_, take);
                p += take;
                if (p == end) {
                    if (length - take > l_.bytesPerLine - n) ++result_.engine.notes.runsCut;
                    return true;
                }
            }
            return reachEnd(p, end);
        }
        if (syncing_ && unpacker_.runLeft() > 0) fork(bandStart, end);
        if (unpacker_.dropRun() > l_.bytesPerLine - n) ++result_.engine.notes.runsCut;
        return true;
    }

    // Ours goes on alone from here: the band so far is the engine's, the rest of it to come.
    void fork(std::uint8_t* bandStart, std::uint8_t* at) {
        syncing_ = false;
        oursUnpacker_ = unpacker_;
        oursInput_.emplace(fetch_, input_->consumed(unpacker_), oursEnd_, true);
        oursInput_->start(oursUnpacker_);
        oursResume_ = static_cast<std::size_t>(at - bandStart);
        std::memcpy(oursBand_.data(), bandStart, oursResume_);
    }

    void runPacked() {
        const std::uint64_t lastAt = lastAt_ = dataEnd_ - 1;
        std::vector<std::uint8_t> scratch;
        const std::span<const std::uint8_t> last = fetch_(lastAt, 1, scratch);
        if (last.empty()) {
            readShort_ = true;
            return;
        }
        lastByte_ = last[0];
        syncing_ = comparing_;
        input_.emplace(fetch_, kHeaderSize, comparing_ ? std::min(lastAt, oursEnd_) : lastAt,
                       false);
        input_->start(unpacker_);
        const std::size_t bpl = l_.bytesPerLine;
        const auto width = static_cast<std::size_t>(l_.width);
        if (bpl < width) return runShortLines();
        const std::size_t rows = bandRows(bpl);
        std::vector<std::uint8_t> band(rows * bpl);
        if (comparing_) oursBand_.resize(band.size());
        for (std::int32_t y = 0; y < l_.height; y += static_cast<std::int32_t>(rows)) {
            const auto count = std::min<std::size_t>(rows, static_cast<std::size_t>(l_.height - y));
            for (std::size_t r = 0; r < count; ++r) {
                const bool lastLine = y + static_cast<std::int32_t>(r) == l_.height - 1;
                if (!engineLine(band.data() + r * bpl, lastLine ? width : bpl, band.data())) return;
            }
            if (comparing_ && !syncing_) {
                oursInput_->unpack(oursUnpacker_, oursBand_.data() + oursResume_,
                                   oursBand_.data() + count * bpl);
                oursResume_ = 0;
                compareBand(band.data(), oursBand_.data(), bpl, count);
            }
            hand(band.data(), bpl, y, count);
        }
        if (oursInput_ && oursInput_->readShort()) readShort_ = true;
    }

    // Fewer bytes per line than pixels: every line gives bytesPerLine pixels, one after another,
    // so lines and rows fall apart. Never compared (our reader refuses such a picture).
    void runShortLines() {
        const std::size_t bpl = l_.bytesPerLine;
        const auto width = static_cast<std::size_t>(l_.width);
        const std::size_t rows = bandRows(width);
        std::vector<std::uint8_t> band(rows * width), line(bpl);
        std::uint64_t left = l_.total;  // pixels still to come
        std::size_t inBand = 0;         // pixels of the band so far
        std::int32_t first = 0;
        while (left > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bpl, left));
            if (!engineLine(line.data(), n, line.data())) return;
            left -= n;
            for (std::size_t taken = 0; taken < n;) {
                const std::size_t room = rows * width - inBand;
                const std::size_t step = std::min(room, n - taken);
                std::memcpy(band.data() + inBand, line.data() + taken, step);
                inBand += step;
                taken += step;
                if (inBand == rows * width || (left == 0 && taken == n)) {
                    const std::size_t count = inBand / width;
                    hand(band.data(), width, first, count);
                    first += static_cast<std::int32_t>(count);
                    inBand = 0;
                }
            }
        }
    }

    std::uint64_t blockSize_;
    const PcxBlockFetch& fetch_;
    const std::function<void(const EngineRowBand&)>& visit_;
    EngineStreamComparison result_;
    EngineLayout l_;
    std::uint64_t dataEnd_ = 0;  // the engine's data ends at the palette
    std::uint64_t lastAt_ = 0;   // its last byte, which it never moves on from
    std::uint64_t oursEnd_ = 0;
    bool comparing_ = false;
    bool syncing_ = false;  // ours is the engine's so far
    bool ended_ = false;    // the engine's data is used up
    bool resting_ = false;  // every pixel from here on is the last byte
    bool readShort_ = false;
    std::uint8_t lastByte_ = 0;
    std::optional<PackedInput> input_, oursInput_;
    PcxUnpacker unpacker_, oursUnpacker_;
    std::vector<std::uint8_t> oursBand_, oursLine_;
    std::size_t oursResume_ = 0;
    std::uint64_t differing_ = 0;
};

}  // namespace

EngineStreamComparison streamPcxAsEngine(std::uint64_t blockSize, const PcxBlockFetch& fetch,
                                         const std::function<void(const EngineRowBand&)>& visit) {
    return StreamPass(blockSize, fetch, visit).run();
}

PcxBlockFetch fetchFromMemory(std::span<const std::uint8_t> block) {
    return [block](std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>&) {
        if (offset >= block.size()) return std::span<const std::uint8_t>{};
        return block.subspan(
            static_cast<std::size_t>(offset),
            static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size() - offset)));
    };
}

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
