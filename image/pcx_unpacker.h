// Run-length unpacking of PCX data, shared by this program's reader and the engine model's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace tessivane {

// As many whole 64-byte blocks as the input and the room in the output allow, the fastest way
// the processor knows; moves `in` and `out` on past what it did.
void unpackPcxBlocks(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out,
                     std::uint8_t* outEnd);

// The packed data as one continuous byte sequence, handed out in pieces: a run cut at the end of
// one piece carries on at the start of the next. The bytes may come in blocks as a file is read
// (feed); a count byte whose value is still to come waits for the next block.
class PcxUnpacker {
  public:
    PcxUnpacker() = default;
    explicit PcxUnpacker(std::span<const std::uint8_t> packed) { feed(packed, true); }

    // The input from where the last one was left (see position) on; `last` when nothing follows.
    void feed(std::span<const std::uint8_t> packed, bool last) {
        in_ = packed.data();
        inEnd_ = packed.data() + packed.size();
        last_ = last;
    }
    const std::uint8_t* position() const { return in_; }

    // The next outEnd - out unpacked bytes; those the data does not reach are zero.
    void fill(std::uint8_t* out, std::uint8_t* outEnd) { unpack(out, outEnd); }

    // As fill, as far as the input fed reaches: returns the end of what was written, outEnd once
    // the last input is fed.
    std::uint8_t* unpack(std::uint8_t* out, std::uint8_t* outEnd) {
        std::uint8_t* const start = out;
        const std::size_t carried = std::min(runLeft_, static_cast<std::size_t>(outEnd - out));
        std::memset(out, runValue_, carried);
        out += carried;
        runLeft_ -= carried;
        const std::uint8_t* in = in_;
        unpackPcxBlocks(in, inEnd_, out, outEnd);
        while (out < outEnd && in < inEnd_) {
            const std::uint8_t c = *in;
            if (c < 0xC0) {
                *out++ = c;
                ++in;
                continue;
            }
            if (in + 1 == inEnd_) {
                if (last_) ++in;  // a count byte with no data byte ends the data
                break;
            }
            const std::uint8_t v = in[1];
            in += 2;
            std::size_t n = c & 0x3F;
            const auto room = static_cast<std::size_t>(outEnd - out);
            if (n > room) {
                runValue_ = v;
                runLeft_ = n - room;
                n = room;
            }
            std::memset(out, v, n);
            out += n;
        }
        in_ = in;
        written_ += static_cast<std::uint64_t>(out - start);
        if (!last_) return out;
        // Where the data ended early this also clears what the blocks stored ahead.
        if (out < outEnd) std::memset(out, 0, static_cast<std::size_t>(outEnd - out));
        return outEnd;
    }

    // How many bytes the data itself has given so far, without the zeros after its end.
    std::uint64_t written() const { return written_; }
    // What is left of the run the last output ended in (0: none), and drops it: the engines end
    // every run at the end of a line.
    std::size_t dropRun() { return std::exchange(runLeft_, 0); }
    std::size_t runLeft() const { return runLeft_; }

  private:
    const std::uint8_t* in_ = nullptr;
    const std::uint8_t* inEnd_ = nullptr;
    bool last_ = true;
    std::uint8_t runValue_ = 0;
    std::size_t runLeft_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace tessivane
