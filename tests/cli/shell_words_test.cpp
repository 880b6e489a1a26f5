/*
 * Checks that words quoted for the shell come back unchanged. Each table word goes through
 * shellWord, is compared with its exact spelling where one is given, and is then printed by a real
 * /bin/sh, whose output must match the original bytes. A word with a NUL or a line feed yields no
 * value, and shellCommand refuses a line feed too.
 */
#include "cli/shell_words.h"

#include <gtest/gtest.h>

#include "cli_support.h"

namespace tessivane::cli {
namespace {

TEST(ShellWords, EveryWordReachesTheProgramAsItWas) {
    struct Case {
        std::string word;
        const char* written;  // nullptr: any form, as long as the shell gives the word back
    };
    // Bytes that may not stand in quotes go through printf in octal: a tab is 011, and the lone
    // byte 0xE9 is 351 (3*64 + 5*8 + 1 = 233). The valid UTF-8 pair C3 A9 stays as it is.
    const Case cases[] = {
        {"plain-word_1.pcx", "plain-word_1.pcx"},
        {"", "''"},
        {"$HOME", "'$HOME'"},
        {"it's", "'it'\\''s'"},
        {"'", "\\'"},
        {"a b\tc", "'a b'\"$(printf '\\011')\"'c'"},
        {"#FF00FF", "'#FF00FF'"},
        {"~user", "'~user'"},
        {"*?[]{}()<>|&;!\"`\\", nullptr},
        {"-x", "-x"},
        {"caf\xC3\xA9", "'caf\xC3\xA9'"},
        {"caf\xE9", "'caf'\"$(printf '\\351')\""},
        {"\x1B[31m\r\x7F", nullptr},
        {"\xC2\x9B\xC2\xA0\xE2\x80\xAE\xEF\xBB\xBF", nullptr},
        {"trailing\r", nullptr},
    };
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case& c : cases) {
        const std::optional<std::string> written = shellWord(c.word);
        ASSERT_TRUE(written) << c.word;
        if (c.written) {
            EXPECT_EQ(*written, c.written);
        }
        // Where char is signed, bytes from 0x80 up are negative; the ch >= 0 test keeps them from
        // counting as control characters.
        for (const char ch : *written)
            EXPECT_FALSE((ch >= 0 && ch < 0x20) || ch == 0x7F)
                << "prints on one line: " << *written;
        // The x follows outside the quotes, so an unclosed quote or a lost last byte shows up; the
        // empty word prints just x.
        const test::CliResult r =
            test::runProgram(dir, {"/bin/sh", "-c", "printf %s " + *written + "x"});
        EXPECT_EQ(r.out, c.word + "x") << *written << "\n" << r.err;
    }
    // The length 3 keeps the NUL in the string; without it the constructor would stop after the a.
    EXPECT_FALSE(shellWord(std::string("a\0b", 3)));
    EXPECT_FALSE(shellWord("a\nb"));
    EXPECT_EQ(shellCommand({"generate", "--symbols", "A B"}), "generate --symbols 'A B'");
    EXPECT_FALSE(shellCommand({"generate", "--image", "a\nb"}));
}

}  // namespace
}  // namespace tessivane::cli
