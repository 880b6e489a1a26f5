// The text rule of the integer entry fields, shared by the desktop fields and the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessivane {

enum class IntTextVerdict {
    accepted,    // a complete integer: "$1F", "0x10", "-12", "+7", "42" (letters in any case)
    incomplete,  // not yet a number but would be with a "0" appended: "", "+", "-", "$", "0x"
    rejected,    // anything else; a field undoes such a change
};

struct IntTextCheck {
    IntTextVerdict verdict = IntTextVerdict::rejected;
    std::optional<std::int32_t> value;  // only when accepted; 32-bit wrap-around
};

IntTextCheck checkIntText(std::string_view text);

}  // namespace tessivane
