// UTF-8, the text of command lines, the help documents and the JSON report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessivane {

struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0;  // its bytes; 0 when the text does not start with a well-formed one
    explicit operator bool() const { return length != 0; }
};

// The character at the start of `text`. Stray continuation bytes, overlong forms, surrogates,
// values beyond U+10FFFF, a sequence cut short and empty text are all ill-formed.
Utf8Char decodeUtf8(std::string_view text);

bool isValidUtf8(std::string_view text);

// Surrogates and values beyond U+10FFFF, which UTF-8 cannot carry, become U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// A file name (or any text from a file) as a message shows it: control characters (C0, DEL and
// C1) and bytes that are not well-formed UTF-8 become "\xHH", a byte at a time, so that no name can
// send a terminal an escape sequence or break a message into lines it did not have. Everything
// else, a backslash included, stays as it is: `café.fnt` shows as itself.
std::string shownName(std::string_view name);

}  // namespace tessivane
