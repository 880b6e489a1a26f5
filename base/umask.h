// The file mode creation mask, which a new file's permissions follow.
#pragma once

#include <sys/types.h>

namespace tessivane {

// Read without changing it where Linux shows it (/proc/self/status), so no other thread can ever
// create a file under a changed mask; elsewhere it is set and put back at once.
mode_t currentUmask();

}  // namespace tessivane
