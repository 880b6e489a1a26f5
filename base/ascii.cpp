/*
 * Makes lower-case copies and hexadecimal text byte by byte, without consulting the locale.
 */
#include "base/ascii.h"

namespace tessivane {

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLowerAscii(c);
    return out;
}

std::string hexText(std::uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Runs once even for 0, giving "0"; 0x3B puts in B, then 3 before it.
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < minDigits)
        out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    return out;
}

}  // namespace tessivane
