#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

// Only A-Z and a-z change: the neighbours of the letter ranges and 8-bit letters stay as they are,
// whatever the locale says of them.
TEST(Ascii, LowerCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(toLowerAscii("AZaz@[`{09 .PCX \xC4\xE4"), "azaz@[`{09 .pcx \xC4\xE4");
    const std::string all = [] {
        std::string s;
        for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
        return s;
    }();
    for (const char c : all) {
        const bool upper = c >= 'A' && c <= 'Z';
        EXPECT_EQ(toLowerAscii(c), upper ? c + 32 : c) << int(c);
    }
}

TEST(Ascii, IequalsFoldsAsciiCaseOnly) {
    EXPECT_TRUE(iequalsAscii("STREAM0", "stream0"));
    EXPECT_TRUE(iequalsAscii("", ""));
    EXPECT_FALSE(iequalsAscii("stream0", "stream"));
    EXPECT_FALSE(iequalsAscii("@", "`"));
    EXPECT_FALSE(iequalsAscii("\xC4", "\xE4"));  // Latin-1 A and a with diaeresis
}

TEST(Ascii, HexDigits) {
    struct Case {
        char c;
        int value;
    };
    for (const Case c : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'f', 15}, Case{'A', 10},
                         Case{'F', 15}, Case{'g', -1}, Case{'G', -1}, Case{'/', -1}, Case{':', -1},
                         Case{'@', -1}, Case{'`', -1}, Case{'x', -1}, Case{'\0', -1}}) {
        EXPECT_EQ(hexDigitValue(c.c), c.value) << c.c;
    }
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(0x3B, 2), "3B");
    EXPECT_EQ(hexText(7, 2), "07");
    EXPECT_EQ(hexText(0xE9, 4), "00E9");
    EXPECT_EQ(hexText(0x1F600, 4), "1F600");
    EXPECT_EQ(hexText(0xFFFFFFFF), "FFFFFFFF");
}

}  // namespace
}  // namespace tessivane
