#include "help/packed_stream.h"

#include <zlib.h>

#include <algorithm>

#include "base/byte_fields.h"

namespace tessivane {

namespace {

constexpr std::size_t kInputChunk = 65536;
// Output grows as it arrives; the first reservation never trusts the header beyond this.
constexpr std::size_t kFirstReservation = 16u * 1024u * 1024u;
constexpr std::size_t kOutputStep = 1u * 1024u * 1024u;

}  // namespace

std::optional<std::vector<uint8_t>> unpackStream(std::span<const uint8_t> packed) {
    if (packed.size() < 4) return std::nullopt;
    const std::size_t claimed = readLe32(packed);
    const std::size_t wanted = std::min(claimed, kMaxUnpackedLength);
    std::span<const uint8_t> source = packed.subspan(4);

    std::vector<uint8_t> out;
    out.reserve(std::min(wanted, kFirstReservation));

    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) return out;
    std::size_t produced = 0;
    while (produced < wanted) {
        if (z.avail_in == 0) {
            if (source.empty()) break;
            const std::size_t take = std::min(source.size(), kInputChunk);
            z.next_in = const_cast<Bytef*>(source.data());
            z.avail_in = static_cast<uInt>(take);
            source = source.subspan(take);
        }
        if (out.size() == produced) {
            // resize alone may double the capacity, past what was wanted.
            const std::size_t grown =
                std::min(wanted, produced + std::max(kOutputStep, produced / 2));
            out.reserve(grown);
            out.resize(grown);
        }
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        const int status = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        // A damaged stream, or one that cannot move although input is left, ends here with what
        // it gave so far.
        if (status == Z_STREAM_END || status == Z_NEED_DICT || status == Z_DATA_ERROR ||
            status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
            break;
        }
        if (status == Z_BUF_ERROR && z.avail_in != 0 && z.avail_out != 0) break;
    }
    inflateEnd(&z);
    out.resize(produced);
    return out;
}

std::vector<uint8_t> packStream(std::span<const uint8_t> bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(4 + size);
    writeLe32(out, 0, static_cast<uint32_t>(bytes.size()));
    if (compress2(out.data() + 4, &size, bytes.data(), static_cast<uLong>(bytes.size()), level) !=
        Z_OK) {
        return {};
    }
    out.resize(4 + size);
    return out;
}

}  // namespace tessivane
