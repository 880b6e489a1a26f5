/*
 * Converts between UTF-8 and an 8-bit code page through iconv, in both directions. Each conversion
 * opens its own descriptor and closes it on every way out, so calls share no state. The first
 * symbol that fails ends the conversion, and the caller gets no partial result.
 */
#include "fontgen/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "base/ascii.h"
#include "base/utf8.h"

namespace tessivane {
namespace {

// A unique_ptr skips its deleter only for null, while iconv_open reports failure as -1. The result
// must therefore be compared with -1 before it goes into a handle, or iconv_close would be called
// on it.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

}  // namespace

std::string_view firstLine(std::string_view text) {
    // Without a line break the search gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find_first_of("\r\n"));
}

std::optional<std::string> decodeSymbol(std::uint8_t byte, std::string_view codePage) {
    const std::string name(codePage);
    const iconv_t opened = iconv_open("UTF-8", name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const IconvHandle cd(opened);
    char in[1] = {static_cast<char>(byte)};
    char out[16];
    char* inPtr = in;
    std::size_t inLeft = 1;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Only 0 is a full success: -1 is an error, and a positive result counts characters that were
    // merely approximated.
    if (iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft) != 0 ||
        inLeft != 0)
        return std::nullopt;
    // The length is the space used up: byte 0x80 of windows-1252 is the euro sign, three bytes in
    // UTF-8, so outLeft falls from 16 to 13.
    return std::string(out, sizeof out - outLeft);
}

std::optional<std::string> decodeSymbols(std::string_view bytes, std::string_view codePage) {
    const std::string name(codePage);
    const iconv_t opened = iconv_open("UTF-8", name.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const IconvHandle cd(opened);
    std::string out;
    out.reserve(bytes.size() * 2);
    // One byte at a time, so that a byte the code page leaves undefined fails instead of being
    // skipped or replaced.
    for (const char byte : bytes) {
        char in[1] = {byte};
        char buffer[16];
        char* inPtr = in;
        std::size_t inLeft = 1;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft) != 0 ||
            inLeft != 0)
            return std::nullopt;
        out.append(buffer, sizeof buffer - outLeft);
    }
    return out;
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
        const Utf8Char character = decodeUtf8(utf8);
        if (!character) return {std::nullopt, "The symbols are not valid UTF-8 text."};
        const std::string_view symbol = utf8.substr(0, character.length);
        // Only the view moves on; symbol still points into the caller's text and can be quoted in
        // the error below.
        utf8.remove_prefix(character.length);

        // One character at a time, so that a symbol is either exactly one byte or an error that
        // names it; a code page that needs several bytes (or shift sequences) for it cannot serve.
        std::string in(symbol);
        char out[16];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        // Puts the descriptor back in its initial shift state, so nothing an earlier symbol left
        // behind affects this one.
        iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        const std::size_t converted =
            iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft);
        if (converted != static_cast<std::size_t>(-1)) {
            // Writes out whatever the descriptor still holds, including a closing shift sequence,
            // so that those bytes count in written too.
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &outPtr, &outLeft);
        }
        // iconv counts characters it could only approximate as irreversible; they do not count.
        const std::size_t written = sizeof out - outLeft;
        // In windows-1252, U+00E9 gives the one byte E9 and passes; U+0416 has no place there, so
        // converted is -1 and the error names it.
        if (converted != 0 || inLeft != 0 || written != 1) {
            return {std::nullopt, "The symbol \"" + std::string(symbol) + "\" (" + "U+" +
                                      hexText(character.codePoint, 4) + ") cannot be written in " +
                                      name + "."};
        }
        bytes += out[0];
    }
    return {std::move(bytes), {}};
}

}  // namespace tessivane
