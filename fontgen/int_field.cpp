#include "fontgen/int_field.h"

#include <string>

#include "base/ascii.h"

namespace tessivane {
namespace {

// The text is lower-cased before it gets here.
int digitValue(char c, unsigned base) {
    const int value = hexDigitValue(c);
    return value < static_cast<int>(base) ? value : -1;
}

// Digits of `base`, at least one; the value wraps around modulo 2^32 however many there are.
std::optional<std::uint32_t> digitsValue(std::string_view digits, unsigned base) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = digitValue(c, base);
        if (d < 0) return std::nullopt;
        value = value * base + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<std::uint32_t> parse(std::string_view t) {
    if (t.starts_with('$')) return digitsValue(t.substr(1), 16);
    if (t.starts_with("0x")) return digitsValue(t.substr(2), 16);
    if (t.starts_with('+')) return digitsValue(t.substr(1), 10);
    if (t.starts_with('-')) {
        const auto magnitude = digitsValue(t.substr(1), 10);
        if (!magnitude) return std::nullopt;
        return 0u - *magnitude;
    }
    return digitsValue(t, 10);
}

}  // namespace

IntTextCheck checkIntText(std::string_view text) {
    const std::string lowered = toLowerAscii(text);
    if (const auto value = parse(lowered)) {
        // The two's-complement reading of the wrapped 32 bits.
        return {IntTextVerdict::accepted, static_cast<std::int32_t>(*value)};
    }
    if (parse(lowered + "0")) return {IntTextVerdict::incomplete, std::nullopt};
    return {IntTextVerdict::rejected, std::nullopt};
}

}  // namespace tessivane
