// Turning typed symbols (UTF-8) into the bytes of the font's 8-bit code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

inline constexpr std::string_view kDefaultCodePage = "windows-1252";

struct EncodedSymbols {
    std::optional<std::string> bytes;  // one byte per symbol, when every symbol fits
    std::string error;  // otherwise a message naming the first character that does not
};

// Only the text up to the first line break counts as symbols.
std::string_view firstLine(std::string_view text);

// The character a byte stands for in the code page, as UTF-8; none when the code page leaves the
// byte undefined or is unknown.
std::optional<std::string> decodeSymbol(std::uint8_t byte,
                                        std::string_view codePage = kDefaultCodePage);

// Every byte of `bytes` as the character it stands for in the code page, as UTF-8; none when the
// code page leaves one of them undefined or is unknown.
std::optional<std::string> decodeSymbols(std::string_view bytes,
                                         std::string_view codePage = kDefaultCodePage);

EncodedSymbols encodeSymbols(std::string_view utf8, std::string_view codePage = kDefaultCodePage);

}  // namespace tessivane
