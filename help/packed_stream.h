// PackedStream: a 4-byte little-endian unpacked length followed by one zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessivane {

// No document of ours comes near this; a larger claim is clipped so a forged header cannot make
// us inflate without end.
inline constexpr std::size_t kMaxUnpackedLength = 256u * 1024u * 1024u;

// Unpacks a PackedStream. Nothing for fewer than 4 bytes; otherwise at most `unpackedLength`
// bytes: fewer when the zlib data ends, runs out or is damaged before that.
std::optional<std::vector<uint8_t>> unpackStream(std::span<const uint8_t> packed);

// Packs bytes as a PackedStream at the given zlib level (9 gives the 0x78 0xDA header).
std::vector<uint8_t> packStream(std::span<const uint8_t> bytes, int level = 9);

}  // namespace tessivane
