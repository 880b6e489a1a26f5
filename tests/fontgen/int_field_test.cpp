/*
 * Runs a table of typed texts through checkIntText and checks the verdict on each: accepted with a
 * 32-bit value, incomplete while more typing could still complete it, or rejected.
 */
#include "fontgen/int_field.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

TEST(IntField, TextRule) {
    using V = IntTextVerdict;
    struct Case {
        std::string text;
        V verdict;
        std::int32_t value = 0;
    };
    // Accepted numbers wrap modulo 2^32 instead of being refused: 2147483648 becomes the lowest
    // value, and -4294967297 is the negative of 1 after wrapping, so -1. That lowest value is
    // spelt -2147483647 - 1 because 2147483648 does not fit a 32-bit int literal. Signs go with
    // decimal digits only, so "-$1" is rejected.
    const Case cases[] = {
        {"0", V::accepted, 0},
        {"255", V::accepted, 255},
        {"007", V::accepted, 7},
        {"$1F", V::accepted, 31},
        {"$ff", V::accepted, 255},
        {"0X10", V::accepted, 16},
        {"0xAbC", V::accepted, 0xABC},
        {"-12", V::accepted, -12},
        {"+7", V::accepted, 7},
        {"-0", V::accepted, 0},
        {"2147483647", V::accepted, 2147483647},
        {"2147483648", V::accepted, -2147483647 - 1},
        {"4294967295", V::accepted, -1},
        {"4294967296", V::accepted, 0},
        {"-4294967297", V::accepted, -1},
        {"99999999999999999999", V::accepted, static_cast<std::int32_t>(0x630FFFFFu)},  // mod 2^32
        {"$FFFFFFFF", V::accepted, -1},
        {"$100000005", V::accepted, 5},
        {"0x80000000", V::accepted, -2147483647 - 1},
        {"", V::incomplete},
        {"+", V::incomplete},
        {"-", V::incomplete},
        {"$", V::incomplete},
        {"0x", V::incomplete},
        {"0X", V::incomplete},
        {"0a", V::rejected},
        {"--", V::rejected},
        {"+-1", V::rejected},
        {"-$1", V::rejected},
        {"-0x1", V::rejected},
        {"$0x1", V::rejected},
        {"1f", V::rejected},
        {"$1g", V::rejected},
        {" 1", V::rejected},
        {"1 ", V::rejected},
        {"1,5", V::rejected},
        {"x", V::rejected},
        {"0x1 ", V::rejected},
        {"\xEF\xBC\x91", V::rejected},  // a full-width digit
    };
    for (const Case& c : cases) {
        const IntTextCheck check = checkIntText(c.text);
        EXPECT_EQ(check.verdict, c.verdict) << '"' << c.text << '"';
        if (c.verdict == V::accepted) {
            EXPECT_EQ(check.value, c.value) << '"' << c.text << '"';
        } else {
            // Text that is not accepted must leave a value that tests false, so no partly read
            // number, such as the 1 of "1f", gets out.
            EXPECT_FALSE(check.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace tessivane
