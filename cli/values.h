// The texts of the command line's value options: numbers in the entry-field forms and colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/raster_image.h"

namespace tessivane::cli {

// A number in one of the entry-field forms ("42", "-12", "+7", "$1F", "0x10"), or empty text for
// no value. Anything else is not valid.
struct NumberText {
    bool valid = false;
    std::optional<std::int32_t> value;
};
NumberText parseNumber(std::string_view text);

// "A,B" with exactly one comma; either side may be empty (",8" gives no first value).
struct NumberPair {
    bool valid = false;
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> second;
};
NumberPair parseNumberPair(std::string_view text);

// "#RRGGBB", "R,G,B" (0 to 255 each, in the number forms) or "pixel:X,Y" (a picture pixel's
// colour, known only once the picture is decoded).
struct ColorChoice {
    bool valid = false;
    bool fromPixel = false;
    SplitColor color = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
ColorChoice parseColor(std::string_view text);

// Whether a pixel choice lies inside a picture of that size (a colour always does); `error` says
// why not.
bool pixelInside(const ColorChoice& choice, std::int32_t width, std::int32_t height,
                 std::string& error);

// The colour the choice stands for in `picture`; nothing, with `error` set, when the pixel lies
// outside it.
std::optional<SplitColor> resolveColor(const ColorChoice& choice, const RasterImage& picture,
                                       std::string& error);

// "#RRGGBB" of a colour, for messages.
std::string colorName(SplitColor color);

}  // namespace tessivane::cli
