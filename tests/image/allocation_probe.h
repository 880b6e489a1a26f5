// Records the largest single heap request made through operator new, so tests can show that a
// hostile header is refused before anything big is reserved.
#pragma once

#include <cstddef>

namespace tessivane::test {

void resetLargestAllocation();
std::size_t largestAllocation();

}  // namespace tessivane::test
