#include "fontgen/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessivane {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not well-formed
// (stray continuation bytes, overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t sequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string codeText(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

}  // namespace

std::string_view firstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

EncodedSymbols encodeSymbols(std::string_view utf8, std::string_view codePage) {
    const std::string name(codePage);
    const iconv_t opened = iconv_open(name.c_str(), "UTF-8");
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return {std::nullopt, "Unknown code page \"" + name + "\"."};
    }
    const IconvHandle cd(opened);

    std::string bytes;
    bytes.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = sequenceLength(utf8, codePoint);
        if (length == 0) return {std::nullopt, "The symbols are not valid UTF-8 text."};
        const std::string_view symbol = utf8.substr(0, length);
        utf8.remove_prefix(length);

        // One character at a time, so that a symbol is either exactly one byte or an error that
        // names it; a code page that needs several bytes (or shift sequences) for it cannot serve.
        std::string in(symbol);
        char out[16];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        const std::size_t converted =
            iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft);
        if (converted != static_cast<std::size_t>(-1)) {
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &outPtr, &outLeft);
        }
        // iconv counts characters it could only approximate as irreversible; they do not count.
        const std::size_t written = sizeof out - outLeft;
        if (converted != 0 || inLeft != 0 || written != 1) {
            return {std::nullopt, "The symbol \"" + std::string(symbol) + "\" (" +
                                      codeText(codePoint) + ") cannot be written in " + name + "."};
        }
        bytes += out[0];
    }
    return {std::move(bytes), {}};
}

}  // namespace tessivane
