// Starting the disk on what a long write has put in the file so far, so the flush at its end
// waits for the last few MiB only.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace tessivane {

inline constexpr std::uint64_t kWritebackBytes = 8 << 20;  // how much to hand on at a time

// Asks for the bytes `from` to `from + count` of the open file `handle` to go to the disk, and
// returns at once. Where the system cannot, or the file is not on a disk, nothing happens.
inline void startWriteback(int handle, std::uint64_t from, std::uint64_t count) {
#ifdef __linux__
    const int kept = errno;
    ::sync_file_range(handle, static_cast<off64_t>(from), static_cast<off64_t>(count),
                      SYNC_FILE_RANGE_WRITE);
    errno = kept;
#else
    (void)handle, (void)from, (void)count;
#endif
}

}  // namespace tessivane
