// ASCII letters and hexadecimal digits, whatever the locale: file formats and command lines mean
// A-Z and 0-9 only, and the other bytes of 8-bit text must stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

constexpr char toLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLowerAscii(std::string_view text);

constexpr bool iequalsAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    return true;
}

// 0 to 15 for 0-9, a-f and A-F; -1 for anything else.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Upper-case hexadecimal, padded with zeros to `minDigits`: hexText(0x3B, 2) is "3B".
std::string hexText(std::uint32_t value, int minDigits = 1);

}  // namespace tessivane
