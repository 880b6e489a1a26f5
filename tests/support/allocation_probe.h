// Counts what operator new hands out, for tests that show a hostile input is refused before
// anything big is reserved: the largest single request, and how much memory a piece of work
// needed (the peak of live operator-new bytes, exact for our own code, and the growth of the
// process's resident high-water mark, which also sees zlib, libjpeg and libpng's malloc).
#pragma once

#include <cstddef>

namespace tessivane::test {

void resetLargestAllocation();
std::size_t largestAllocation();

struct MemoryUse {
    std::size_t peakHeapBytes = 0;   // above what was live when the measurement started
    std::size_t residentGrowth = 0;  // ru_maxrss above its value when the measurement started
};

class MemoryMeasure {
  public:
    MemoryMeasure();  // starts measuring
    MemoryUse result() const;

  private:
    std::size_t liveAtStart_;
    std::size_t residentAtStart_;
};

}  // namespace tessivane::test
