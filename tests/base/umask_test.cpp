/*
 * Checks that currentUmask reports the process's mask and leaves it unchanged.
 */
#include "base/umask.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessivane {
namespace {

TEST(Umask, ReadsTheMaskAndLeavesItAsItWas) {
    const mode_t saved = ::umask(022);
    for (const mode_t mask : {0000, 0022, 0027, 0077, 0777}) {
        ::umask(mask);
        EXPECT_EQ(currentUmask(), mask) << std::oct << mask;
        // umask returns the mask it replaces, so setting the same value reads it.
        EXPECT_EQ(::umask(mask), mask) << "the mask was changed";
    }
    ::umask(saved);
}

}  // namespace
}  // namespace tessivane
