/*
 * Finds the umask in the process status, or else by setting it, since umask(2) reveals the old
 * mask only while installing a new one.
 */
#include "base/umask.h"

#include <sys/stat.h>

#include <cstdio>

namespace tessivane {

mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        // The value is octal: "0022" reads as 022.
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace tessivane
