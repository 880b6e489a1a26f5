/*
 * Unpacks three packings of sprite data into palette indices and packs pixels as RLE8. Each
 * unpacker returns early on empty data, allocates all `count` bytes at once, then reads packets
 * through a Cursor until the output is full, so the pixel count ends the loop and not the end of
 * the data. The pixels move into the result only after that; a failure returns without them.
 */
#include "fontgen/fnt_v2/sprite_codec.h"

#include <new>

namespace tessivane {
namespace {

// The engine's reading position: it stops on the last byte and reads that one again and again.
class Cursor {
  public:
    // `data` must hold at least one byte, as byte() reads without a check; the unpackers return on
    // empty data first.
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t byte() const { return data_[at_]; }
    void advance() {
        if (at_ + 1 < data_.size()) ++at_;
    }
    bool atLast() const { return at_ + 1 == data_.size(); }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

bool allocate(std::vector<std::uint8_t>& p, std::size_t count) {
    try {
        p.assign(count, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

UnpackedSprite noMemory() {
    return {std::nullopt, "there is not enough memory for its pixels"};
}

}  // namespace

UnpackedSprite unpackRle8(std::span<const std::uint8_t> data, std::size_t count) {
    UnpackedSprite out;
    if (data.empty()) return out;
    std::vector<std::uint8_t> p;
    if (!allocate(p, count)) return noMemory();
    Cursor c(data);
    std::size_t j = 0;
    while (j < count) {
        // Taken before the advance, which may only now reach the last byte. Data ending in 0x40
        // 0x05 uses 0x05 as the value of an empty run, then repeats it as a single pixel; a final
        // 0x40 would be read for ever.
        const bool stuck = c.atLast();
        std::size_t n = 1;
        std::uint8_t d = c.byte();
        c.advance();
        if ((d & 0xC0) == 0x40) {
            n = d & 0x3F;
            d = c.byte();
            c.advance();
        }
        // On its last byte a zero-length run never ends.
        if (n == 0 && stuck) {
            out.failure =
                "its RLE8 data ends in an empty run, where the engine's decoder never "
                "stops";
            return out;
        }
        for (; n > 0 && j < count; --n) p[j++] = d;
    }
    out.pixels = std::move(p);
    return out;
}

UnpackedSprite unpackRle5(std::span<const std::uint8_t> data, std::size_t count) {
    UnpackedSprite out;
    if (data.empty()) return out;
    std::vector<std::uint8_t> p;
    if (!allocate(p, count)) return noMemory();
    Cursor c(data);
    std::size_t j = 0;
    while (j < count) {
        // A packet is a run length, a count of short runs whose top bit announces a colour byte,
        // then the short runs, each with three length bits above five colour bits. Lengths are one
        // less than drawn: 02 81 07 43 gives 7 7 7 3 3 3.
        int rl = c.byte();
        c.advance();
        int dl = c.byte() & 0x7F;
        std::uint8_t colour = 0;
        if (c.byte() >> 7) {
            c.advance();
            colour = c.byte();
        }
        c.advance();
        for (;;) {
            if (j < count) p[j++] = colour;
            if (--rl < 0) {
                if (--dl < 0) break;
                colour = c.byte() & 0x1F;
                rl = c.byte() >> 5;
                c.advance();
            }
            // Past the end the engine only counts down what is left of the runs.
            if (j == count) break;
        }
    }
    out.pixels = std::move(p);
    return out;
}

UnpackedSprite unpackLz5(std::span<const std::uint8_t> data, std::size_t count) {
    UnpackedSprite out;
    if (data.empty()) return out;
    std::vector<std::uint8_t> p;
    if (!allocate(p, count)) return noMemory();
    Cursor c(data);
    std::size_t j = 0;
    // Each bit of `ct`, lowest first, gives the kind of one packet: set for a copy of earlier
    // pixels, clear for a run.
    std::uint8_t ct = c.byte();
    unsigned cts = 0;
    std::uint8_t rb = 0;
    unsigned rbc = 0;
    c.advance();
    while (j < count) {
        int d = c.byte();
        c.advance();
        int n = 0;
        if (ct & static_cast<std::uint8_t>(1u << cts)) {
            if ((d & 0x3F) == 0) {
                // The two top bits become bits 8 and 9 of the offset, which thus ranges from 1 to
                // 1024. The loop below copies n + 1 pixels.
                d = ((d << 2) | c.byte()) + 1;
                c.advance();
                n = c.byte() + 2;
                c.advance();
            } else {
                // Each short copy leaves its two top bits here, and the fourth takes the four
                // pairs as its offset instead of reading a byte: 01, 00, 10, 11 make 0x4B, so it
                // copies from 76 pixels back.
                rb |= static_cast<std::uint8_t>((d & 0xC0) >> rbc);
                rbc += 2;
                n = d & 0x3F;
                if (rbc < 8) {
                    d = c.byte() + 1;
                    c.advance();
                } else {
                    d = rb + 1;
                    rb = 0;
                    rbc = 0;
                }
            }
            for (;;) {
                if (j < count) {
                    if (static_cast<std::size_t>(d) > j) {
                        out.failure =
                            "its LZ5 data copies from before the sprite's first pixel, "
                            "which stops the engine";
                        return out;
                    }
                    // One pixel at a time, since a copy may read what it has just written: offset
                    // 1 repeats the last pixel.
                    p[j] = p[j - static_cast<std::size_t>(d)];
                    ++j;
                }
                if (--n < 0) break;
            }
        } else {
            // Long runs have 8 to 263 pixels, short ones 1 to 7: 0x65 is three pixels of 5.
            if ((d & 0xE0) == 0) {
                n = c.byte() + 8;
                c.advance();
            } else {
                n = d >> 5;
                d &= 0x1F;
            }
            for (; n > 0 && j < count; --n) p[j++] = static_cast<std::uint8_t>(d);
        }
        if (++cts >= 8) {
            ct = c.byte();
            cts = 0;
            c.advance();
        }
    }
    out.pixels = std::move(p);
    return out;
}

std::vector<std::uint8_t> packRle8(std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> out;
    packRle8(pixels, out);
    return out;
}

// `pixels` must not lie in `out`, whose storage the resize can move.
void packRle8(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& out) {
    // At most two bytes a pixel: room for all of them at once, cut to size after.
    const std::size_t start = out.size();
    out.resize(start + pixels.size() * 2);
    std::uint8_t* o = out.data() + start;
    const std::uint8_t* p = pixels.data();
    const std::uint8_t* const end = p + pixels.size();
    while (p < end) {
        const std::uint8_t v = *p;
        const std::uint8_t* q = p + 1;
        // A count has six bits, so 130 equal pixels become runs of 63, 63 and 4.
        const std::uint8_t* const limit = end - p > 63 ? p + 63 : end;
        while (q < limit && *q == v) ++q;
        const std::size_t run = static_cast<std::size_t>(q - p);
        if (run == 1 && (v & 0xC0) != 0x40) {
            *o++ = v;
        } else {
            *o++ = static_cast<std::uint8_t>(0x40 | run);
            *o++ = v;
        }
        p = q;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace tessivane
