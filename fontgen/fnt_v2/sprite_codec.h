// The packings of SFF sprite data, unpacked byte for byte as the engine unpacks them (its odd
// ways with damaged data included), and the one we write.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivane {

struct UnpackedSprite {
    std::optional<std::vector<std::uint8_t>> pixels;  // `count` palette indices
    std::string failure;  // when there are none: what the engine does instead (crash, hang)
};

// Each gives exactly `count` pixels from any data but the empty (no pixels, no failure: the
// engine makes no picture of it). Damage the engine cannot get past is a failure.
UnpackedSprite unpackRle8(std::span<const std::uint8_t> data, std::size_t count);
UnpackedSprite unpackRle5(std::span<const std::uint8_t> data, std::size_t count);
UnpackedSprite unpackLz5(std::span<const std::uint8_t> data, std::size_t count);

// RLE8 as the engine reads it: runs of 2 to 63 as a count byte and the value, single bytes
// as themselves unless they would read as a count.
std::vector<std::uint8_t> packRle8(std::span<const std::uint8_t> pixels);
void packRle8(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& appendTo);

}  // namespace tessivane
