/*
 * Decodes and encodes UTF-8 one character at a time. decodeUtf8 signals ill-formed text by a
 * length of 0, and the functions that walk a string advance by that length, so they must handle 0
 * themselves: isValidUtf8 stops, shownName steps over one byte.
 */
#include "base/utf8.h"

#include <cstdint>

namespace tessivane {

Utf8Char decodeUtf8(std::string_view text) {
    if (text.empty()) return {};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t min = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 only values beyond U+10FFFF,
    // so neither range is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        return {};
    }
    // Checked before the loop, which reads `length` bytes unconditionally.
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // `min` catches the remaining overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {codePoint, length};
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char c = decodeUtf8(text);
        if (!c) return false;
        text.remove_prefix(c.length);
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 3 go into the lead, the lower 0x29 into the
        // continuation.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string shownName(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const Utf8Char c = decodeUtf8(name);
        const bool control = !c || c.codePoint < 0x20 || c.codePoint == 0x7F ||
                             (c.codePoint >= 0x80 && c.codePoint <= 0x9F);
        // An ill-formed start consumes one byte, so the loop advances and decoding resumes at the
        // next.
        const std::size_t length = c ? c.length : 1;
        if (!control) {
            out.append(name.substr(0, length));
        } else {
            // A C1 control has two bytes and both are escaped: U+0085 shows as "\xC2\x85".
            for (const char byte : name.substr(0, length)) {
                const auto value = static_cast<unsigned char>(byte);
                out += "\\x";
                out += kDigits[value >> 4];
                out += kDigits[value & 0xF];
            }
        }
        name.remove_prefix(length);
    }
    return out;
}

}  // namespace tessivane
