// The inner loops of turning decoded rows into the red, green, blue bytes a PPM or PNG holds:
// three planes woven into byte triples, and palette indices looked up as triples. x86 vector
// forms are chosen at run time; every form gives the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessivane {

// out[3x] = first[x], out[3x + 1] = second[x], out[3x + 2] = third[x] for every x < width; writes
// nothing past out[3 * width - 1].
void interleavePlanes(const std::uint8_t* first, const std::uint8_t* second,
                      const std::uint8_t* third, std::uint8_t* out, std::size_t width);

struct PaletteTables {
    std::array<std::uint32_t, 256> rgbOf{};                  // red, green, blue, spare per index
    std::array<std::array<std::uint8_t, 256>, 3> channel{};  // red, green and blue per index
    void set(std::size_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
};

// The red, green, blue bytes of the palette entries of `count` 8-bit indices. `out` must have
// one byte more than 3 * count: the last pixel is stored as four bytes.
void indicesToRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  const PaletteTables& palette);

}  // namespace tessivane
