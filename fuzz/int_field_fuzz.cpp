// The integer-field rule against a plain reference reading of the same rule.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "fontgen/int_field.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// Decimal, "+"/"-" decimal, "$" hex and "0x" hex (letters in any case), wrapping in 32 bits.
IntTextCheck reference(std::string_view typed) {
    // Lowering the case first lets one test serve both prefix forms: "0X10" becomes "0x10" and
    // reads as 16.
    const std::string t = toLowerAscii(typed);
    unsigned base = 10;
    bool negative = false;
    std::string_view digits = t;
    // Only one prefix is taken, so a sign and a hex prefix never combine: "-0x10" is read in base
    // 10 after the sign and fails at the "x".
    if (digits.starts_with("$")) {
        base = 16, digits.remove_prefix(1);
    } else if (digits.starts_with("0x")) {
        base = 16, digits.remove_prefix(2);
    } else if (digits.starts_with("+") || digits.starts_with("-")) {
        negative = digits[0] == '-', digits.remove_prefix(1);
    }
    // Unsigned arithmetic makes the wrap well defined: "4294967296" comes to 0, and "2147483648"
    // to -2147483648 after the cast.
    std::uint32_t value = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
        const int d = hexDigitValue(c);
        // The digit helper knows hex letters too, so the base has to be checked as well: in "0a"
        // the "a" gives 10, too much for base 10.
        if (d < 0 || d >= static_cast<int>(base)) {
            valid = false;
            break;
        }
        value = value * base + static_cast<std::uint32_t>(d);
    }
    if (valid) {
        if (negative) value = 0u - value;
        return {IntTextVerdict::accepted, static_cast<std::int32_t>(value)};
    }
    // Reached only by invalid texts. A bare prefix or nothing at all may still become a number,
    // while "--" or "0a" cannot.
    if (t.empty() || t == "+" || t == "-" || t == "$" || t == "0x") {
        return {IntTextVerdict::incomplete, std::nullopt};
    }
    return {IntTextVerdict::rejected, std::nullopt};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IntTextCheck got = checkIntText(text);
    const IntTextCheck want = reference(text);
    require(got.verdict == want.verdict, "verdict differs from the reference");
    require(got.value == want.value, "value differs from the reference");
    // The incomplete texts are exactly those that a trailing "0" completes.
    if (size < 64) {
        const IntTextCheck completed = checkIntText(std::string(text) + "0");
        if (got.verdict == IntTextVerdict::incomplete) {
            require(completed.verdict == IntTextVerdict::accepted, "an incomplete text stays so");
        }
    }
    return 0;
}
