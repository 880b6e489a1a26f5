// A large PNG cut short, as a damaged download or a hostile icon holds it: the tests refuse it and
// the benchmark times the refusal.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace tessivane::test {

// The first `keptPerMille` thousandths of a PNG of `side` x `side` transparent RGBA pixels. The
// image data is real deflate data: rows of zeros (filter byte and pixels alike) packed 1 MiB at a
// time; after a full flush deflate starts afresh, so one packed MiB is repeated.
// A mebibyte of zeros packed by deflate, again and again: `first` carries the zlib header, `again`
// is every later MiB (after a full flush deflate starts afresh, so each packs the same), and
// `last` ends the stream (its checksum covers two MiB only, so a reader that checks it fails).
struct PackedZeroMiBs {
    std::vector<std::uint8_t> first, again, last;
};

inline PackedZeroMiBs packZeroMiBs() {
    constexpr std::size_t kMiB = 1 << 20;
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<std::uint8_t> zeros(kMiB, 0);
    std::vector<std::uint8_t> buffer(64 * 1024);
    auto pack = [&](int flush) {
        std::vector<std::uint8_t> out;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
        } while (z.avail_out == 0);
        return out;
    };
    PackedZeroMiBs packed;
    packed.first = pack(Z_FULL_FLUSH);
    packed.again = pack(Z_FULL_FLUSH);
    packed.last = pack(Z_FINISH);
    deflateEnd(&z);
    return packed;
}

inline std::vector<std::uint8_t> cutPngOfZeros(std::uint32_t side, unsigned keptPerMille) {
    auto be32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
    };
    constexpr std::size_t kMiB = 1 << 20;
    const PackedZeroMiBs zeros = packZeroMiBs();
    const std::vector<std::uint8_t>& first = zeros.first;
    const std::vector<std::uint8_t>& again = zeros.again;
    const std::uint64_t raw = std::uint64_t{side} * (1 + 4ull * side);
    const std::uint64_t mebibytes = (raw + kMiB - 1) / kMiB;
    const std::uint64_t packed = first.size() + (mebibytes - 1) * again.size();

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    be32(png, 13);
    const std::size_t ihdr = png.size();
    png.insert(png.end(), {'I', 'H', 'D', 'R'});
    be32(png, side);
    be32(png, side);
    png.insert(png.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, plain rows
    be32(png, static_cast<std::uint32_t>(crc32(0, png.data() + ihdr, 17)));
    be32(png, static_cast<std::uint32_t>(packed));
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    const std::size_t whole = png.size() + static_cast<std::size_t>(packed) + 4 + 12;
    const std::size_t keep = whole * keptPerMille / 1000;
    png.insert(png.end(), first.begin(), first.end());
    while (png.size() < keep) png.insert(png.end(), again.begin(), again.end());
    png.resize(keep);
    return png;
}

}  // namespace tessivane::test
