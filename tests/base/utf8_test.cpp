/*
 * Checks decoding one character from the front of a string, appending a code point as bytes, and
 * escaping names for display. decodeUtf8 gives a code point with the number of bytes it took, and
 * tests false for ill-formed input. Many cases sit where the byte count changes: 0x7F/0x80,
 * 0x7FF/0x800 and 0xFFFF/0x10000. Encoding is checked by decoding its result, so that test leans
 * on what the first one establishes.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

TEST(Utf8, DecodesWellFormedCharacters) {
    struct Case {
        const char* text;
        char32_t codePoint;
        std::size_t length;
    };
    for (const Case c :
         {Case{"A", 0x41, 1}, Case{"\x7F", 0x7F, 1}, Case{"\xC2\x80", 0x80, 2},
          Case{"\xC3\xA9!", 0xE9, 2}, Case{"\xDF\xBF", 0x7FF, 2}, Case{"\xE0\xA0\x80", 0x800, 3},
          Case{"\xE2\x82\xAC", 0x20AC, 3}, Case{"\xEF\xBF\xBF", 0xFFFF, 3},
          Case{"\xF0\x90\x80\x80", 0x10000, 4}, Case{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4}}) {
        SCOPED_TRACE(c.text);
        const Utf8Char got = decodeUtf8(c.text);
        EXPECT_EQ(got.codePoint, c.codePoint);
        EXPECT_EQ(got.length, c.length);
    }
    // NUL is a character of one byte. The explicit length is needed because a plain C string would
    // end before it and give an empty view, which is refused.
    EXPECT_EQ(decodeUtf8(std::string_view("\0", 1)).length, 1u);
}

TEST(Utf8, RefusesIllFormedSequences) {
    for (const char* text : {
             "",
             "\x80",              // a continuation byte alone
             "\xC0\x80",          // overlong NUL
             "\xC1\xBF",          // overlong 0x7F
             "\xE0\x9F\xBF",      // overlong 0x7FF
             "\xF0\x8F\xBF\xBF",  // overlong 0xFFFF
             "\xED\xA0\x80",      // a surrogate
             "\xED\xBF\xBF",      // the last surrogate
             "\xF4\x90\x80\x80",  // beyond U+10FFFF
             "\xF5\x80\x80\x80",
             "\xFF",
             "\xC3",      // cut short
             "\xE2\x82",  // cut short
             "\xC3\x41",  // a letter where a continuation byte belongs
             "\xE2\x28\xA1",
         }) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_FALSE(decodeUtf8(text));
        // The empty text is left out here: between the two "ok" it would give "okok", which is
        // valid.
        if (*text != '\0') {
            EXPECT_FALSE(isValidUtf8(std::string("ok") + text + "ok"));
        }
    }
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"));
}

TEST(Utf8, EncodingDecodesBackAndReplacesWhatUtf8CannotCarry) {
    for (const char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x20ACu, 0xD7FFu,
                              0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
        SCOPED_TRACE(static_cast<unsigned>(cp));
        // The leading "x" shows that appendUtf8 adds to the string; the decoding below skips it
        // with substr(1).
        std::string text = "x";
        appendUtf8(text, cp);
        const Utf8Char back = decodeUtf8(std::string_view(text).substr(1));
        EXPECT_EQ(back.codePoint, cp);
        EXPECT_EQ(back.length, text.size() - 1);
    }
    for (const char32_t cp : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        std::string text;
        appendUtf8(text, cp);
        EXPECT_EQ(text, "\xEF\xBF\xBD") << static_cast<unsigned>(cp);
    }
}

TEST(Utf8, ShownNamesCarryNoControlCharacters) {
    struct Case {
        std::string_view name;
        std::string_view shown;
    };
    // Each escaped byte becomes \x and two upper-case digits, while a backslash stays single.
    // Literals such as "\x9B" "31m" are split because a hex escape would otherwise swallow the
    // digits after it.
    const Case cases[] = {
        {"font.fnt", "font.fnt"},
        {"caf\xC3\xA9 \xE2\x82\xAC.pcx", "caf\xC3\xA9 \xE2\x82\xAC.pcx"},
        {"a\x1B]0;owned\x07.pcx", "a\\x1B]0;owned\\x07.pcx"},
        {"two\r\nlines\t", "two\\x0D\\x0Alines\\x09"},
        {std::string_view("nul\0.pcx", 8), "nul\\x00.pcx"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B"
         "31m",
         "c1 \\xC2\\x9B31m"},  // CSI as a character
        {"lone \x9B"
         "31m",
         "lone \\x9B31m"},  // CSI as an 8-bit byte
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace tessivane
