// Asks for huge pages on large buffers that are about to be filled from start to end.
#pragma once

#include <cstddef>

namespace tessivane {

// A 4096 x 4096 picture filled right after it is made takes thousands of page faults on small
// pages and a few dozen on huge ones. Only the 2 MiB-aligned part can use them; a hint, never a
// failure.
void adviseHugePages(void* data, std::size_t size);

}  // namespace tessivane
