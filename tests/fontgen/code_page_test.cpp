/*
 * Turns UTF-8 text into single bytes of a named code page and back, and cuts a text down to its
 * first line. An encoding result carries either bytes with an empty error or no bytes with a full
 * sentence, and the two table tests hold one side of that rule each. Decoding works on one byte
 * and answers with UTF-8 text or with nothing at all.
 */
#include "fontgen/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

TEST(CodePage, FirstLineEndsAtTheFirstLineBreak) {
    EXPECT_EQ(firstLine("ABC\r\nDEF"), "ABC");
    EXPECT_EQ(firstLine("ABC\nDEF"), "ABC");
    // A lone carriage return ends the line as well, and the space inside the line stays. No break
    // at all means the whole text comes back, trailing space included.
    EXPECT_EQ(firstLine("A B\rC"), "A B");
    EXPECT_EQ(firstLine("\nDEF"), "");
    EXPECT_EQ(firstLine("no break at all "), "no break at all ");
}

TEST(CodePage, EncodesEverySymbolAsOneByte) {
    struct Case {
        std::string utf8, codePage, bytes;
    };
    // The last row gives its length of 3 explicitly, because a literal alone would end at the zero
    // byte. An empty text encodes to empty bytes, which is still a success.
    const Case cases[] = {
        {"0123456789", "windows-1252", "0123456789"},
        {" ;[%", "windows-1252", " ;[%"},
        {"\xC3\xA9\xE2\x82\xAC\xC3\xBF", "windows-1252", "\xE9\x80\xFF"},  // é € ÿ
        {"\xD0\x96", "ISO-8859-5", "\xB6"},                                // Ж
        {"\xD0\x96", "CP1251", "\xC6"},
        {"", "windows-1252", ""},
        {std::string("a\0b", 3), "windows-1252", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        const EncodedSymbols encoded = encodeSymbols(c.utf8, c.codePage);
        ASSERT_TRUE(encoded.bytes) << c.utf8 << " in " << c.codePage << ": " << encoded.error;
        EXPECT_EQ(*encoded.bytes, c.bytes) << c.utf8 << " in " << c.codePage;
        EXPECT_TRUE(encoded.error.empty());
    }
    EXPECT_EQ(encodeSymbols("\xC3\xA9").bytes, std::string("\xE9"))
        << "windows-1252 is the default";
}

TEST(CodePage, RefusesWhatCannotBeOneByte) {
    struct Case {
        std::string utf8, codePage, error;
    };
    // The error names the symbol that fails, not the whole text: for "AB" and the bytes D0 96 it
    // quotes the third symbol alone.
    const Case cases[] = {
        {"AB\xD0\x96", "windows-1252",
         "The symbol \"\xD0\x96\" (U+0416) cannot be written in windows-1252."},
        {"\xF0\x9F\x98\x80", "windows-1252",
         "The symbol \"\xF0\x9F\x98\x80\" (U+1F600) cannot be written in windows-1252."},
        {"\xC3\xA9", "ISO-8859-5",
         "The symbol \"\xC3\xA9\" (U+00E9) cannot be written in ISO-8859-5."},
        {"A", "UTF-16", "The symbol \"A\" (U+0041) cannot be written in UTF-16."},  // two bytes
        {"A", "no-such-page", "Unknown code page \"no-such-page\"."},
        {"A\xC3", "windows-1252", "The symbols are not valid UTF-8 text."},         // cut short
        {"\xC0\xAF", "windows-1252", "The symbols are not valid UTF-8 text."},      // overlong
        {"\xED\xA0\x80", "windows-1252", "The symbols are not valid UTF-8 text."},  // surrogate
        {"\xF4\x90\x80\x80", "windows-1252",
         "The symbols are not valid UTF-8 text."},  // > U+10FFFF
        {"\x80", "windows-1252", "The symbols are not valid UTF-8 text."},
        {"\xE9", "windows-1252", "The symbols are not valid UTF-8 text."},  // Latin-1, not UTF-8
    };
    for (const Case& c : cases) {
        const EncodedSymbols encoded = encodeSymbols(c.utf8, c.codePage);
        EXPECT_FALSE(encoded.bytes) << c.error;
        EXPECT_EQ(encoded.error, c.error);
    }
}

TEST(CodePage, DecodesOneByteToItsCharacter) {
    EXPECT_EQ(decodeSymbol('A'), "A");
    EXPECT_EQ(decodeSymbol(0x80), "\xE2\x82\xAC") << "the euro sign in windows-1252";
    EXPECT_EQ(decodeSymbol(0xE9), "\xC3\xA9");
    EXPECT_EQ(decodeSymbol(0x81), std::nullopt) << "undefined in windows-1252";
    // The same byte 0x80 gives U+0080, written C2 80 in UTF-8, so the result depends on the page
    // passed and not on the default.
    EXPECT_EQ(decodeSymbol(0x80, "ISO-8859-1"), "\xC2\x80");
    EXPECT_EQ(decodeSymbol('A', "no-such-page"), std::nullopt);
}

}  // namespace
}  // namespace tessivane
