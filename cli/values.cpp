/*
 * Turns option texts into numbers, number pairs and colours, with failure told by a valid flag
 * rather than a message. Apart from hex colours, the parsers build on completeNumber, so they
 * accept the same number forms. A colour taken from a pixel needs two stages: parseColor keeps
 * only the coordinates, and resolveColor checks them with pixelInside before it reads the picture.
 */
#include "cli/values.h"

#include <cstdio>

#include "base/ascii.h"
#include "fontgen/int_field.h"

namespace tessivane::cli {
namespace {

// A complete number only: the "incomplete" texts ("+", "$", "0x") are no number on a command line.
std::optional<std::int32_t> completeNumber(std::string_view text) {
    const IntTextCheck check = checkIntText(text);
    if (check.verdict != IntTextVerdict::accepted) return std::nullopt;
    return check.value;
}

}  // namespace

NumberText parseNumber(std::string_view text) {
    // Valid but without a value, unlike unreadable text, so a caller has to test both.
    if (text.empty()) return {true, std::nullopt};
    const auto value = completeNumber(text);
    if (!value) return {};
    return {true, value};
}

NumberPair parseNumberPair(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
        return {};
    }
    const NumberText first = parseNumber(text.substr(0, comma));
    const NumberText second = parseNumber(text.substr(comma + 1));
    if (!first.valid || !second.valid) return {};
    return {true, first.value, second.value};
}

ColorChoice parseColor(std::string_view text) {
    ColorChoice choice;
    if (text.starts_with('#')) {
        if (text.size() != 7) return choice;
        SplitColor rgb = 0;
        for (char c : text.substr(1)) {
            const int d = hexDigitValue(c);
            if (d < 0) return choice;
            // Each digit shifts in four bits: "#1F8040" becomes 0x1F8040, from which the bytes 1F,
            // 80 and 40 are then taken.
            rgb = (rgb << 4) | static_cast<SplitColor>(d);
        }
        choice.valid = true;
        choice.color =
            makeSplitColor(static_cast<std::uint8_t>(rgb >> 16),
                           static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
        return choice;
    }
    if (text.starts_with("pixel:")) {
        const NumberPair at = parseNumberPair(text.substr(6));
        // A pair may have an empty side, a pixel may not. Coordinates outside the picture,
        // negative ones too, pass here and are left to pixelInside.
        if (!at.valid || !at.first || !at.second) return choice;
        choice.valid = true;
        choice.fromPixel = true;
        choice.x = *at.first;
        choice.y = *at.second;
        return choice;
    }
    std::uint8_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const auto comma = text.find(',');
        // The first two parts must end in a comma and the last must not: "1,2" stops at the second
        // part, "1,2,3,4" at the third.
        if ((i < 2) == (comma == std::string_view::npos)) return choice;
        const auto value = completeNumber(text.substr(0, comma));
        // Checked before the cast, which would turn 256 into 0.
        if (!value || *value < 0 || *value > 255) return choice;
        parts[i] = static_cast<std::uint8_t>(*value);
        text = i < 2 ? text.substr(comma + 1) : std::string_view{};
    }
    choice.valid = true;
    choice.color = makeSplitColor(parts[0], parts[1], parts[2]);
    return choice;
}

bool pixelInside(const ColorChoice& choice, std::int32_t width, std::int32_t height,
                 std::string& error) {
    if (!choice.fromPixel ||
        (choice.x >= 0 && choice.y >= 0 && choice.x < width && choice.y < height))
        return true;
    error = "pixel " + std::to_string(choice.x) + "," + std::to_string(choice.y) +
            " lies outside the " + std::to_string(width) + " x " + std::to_string(height) +
            " picture";
    return false;
}

std::optional<SplitColor> resolveColor(const ColorChoice& choice, const RasterImage& picture,
                                       std::string& error) {
    // Expects a choice that parsed as valid, since the flag is not tested here.
    if (!choice.fromPixel) return choice.color;
    if (!pixelInside(choice, picture.width(), picture.height(), error)) return std::nullopt;
    return picture.pixelColor(choice.x, choice.y);
}

std::string colorName(SplitColor color) {
    // A hash, six digits and the closing null fill it exactly.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", redOf(color), greenOf(color), blueOf(color));
    return buf;
}

}  // namespace tessivane::cli
