// The files of a test folder's fixtures/, which TESSIVANE_FIXTURES names for every test program
// (tests/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessivane::test {

inline std::string fixture(const std::string& name) {
    return std::string(TESSIVANE_FIXTURES) + "/" + name;
}

inline std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    return readBytes(fixture(name));
}

}  // namespace tessivane::test
