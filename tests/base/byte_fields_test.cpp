/*
 * Checks the little- and big-endian field helpers on byte buffers: fixed bytes pin down the reads,
 * then writes and appends are checked through those reads and against each other, and last the
 * bounds check is tried at its limits.
 */
#include "base/byte_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// High bytes catch fields read through a signed int (sign extension) or with a shift too few.
TEST(ByteFields, ReadsEveryWidthAndOrder) {
    const Bytes b = {0x34, 0x12, 0x78, 0x56, 0xFE, 0xFF, 0xFF, 0xFF, 0x80, 0x00};
    EXPECT_EQ(readLe16(b), 0x1234u);
    EXPECT_EQ(readLe16(b, 4), 0xFFFEu);
    EXPECT_EQ(readLe16(b, 7), 0x80FFu);
    EXPECT_EQ(readLe32(b), 0x56781234u);
    EXPECT_EQ(readLe32(b, 4), 0xFFFFFFFEu);
    EXPECT_EQ(readLe32(b, 5), 0x80FFFFFFu);
    EXPECT_EQ(readLeI32(b, 4), -2);
    // The last four bytes, FF FF 80 00: the top byte is zero, so the signed result stays positive.
    EXPECT_EQ(readLeI32(b, 6), 0x0080FFFF);
    EXPECT_EQ(readBe32(b), 0x34127856u);
    EXPECT_EQ(readBe32(b, 5), 0xFFFFFF80u);
}

TEST(ByteFields, WritesAndAppendsWhatReadsGiveBack) {
    for (const std::uint32_t value : {0u, 1u, 0x80u, 0xFFFFu, 0x12345678u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        // One guard byte, two for the 16-bit field and four for the 32-bit one fill the buffer
        // exactly, so the appended bytes can be compared whole.
        Bytes written(7, 0xAA);
        writeLe16(written, 1, static_cast<std::uint16_t>(value));
        writeLe32(written, 3, value);
        EXPECT_EQ(written.front(), 0xAA) << "a write strays before its field";
        EXPECT_EQ(readLe16(written, 1), static_cast<std::uint16_t>(value));
        EXPECT_EQ(readLe32(written, 3), value);

        Bytes appended = {0xAA};
        appendLe16(appended, static_cast<std::uint16_t>(value));
        appendLe32(appended, value);
        EXPECT_EQ(appended, Bytes(written.begin(), written.end()));
    }
}

TEST(ByteFields, HoldsChecksWithoutWrappingAround) {
    const std::array<std::uint8_t, 8> b{};
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t at, count;
        bool holds;
    };
    // An empty range may start at the end, 8, but not at 9. In 64 bits 1 + kMax wraps to 0 and
    // kMax + 2 to 1, which a plain sum would accept.
    for (const Case c : {Case{0, 8, true}, Case{8, 0, true}, Case{4, 4, true}, Case{4, 5, false},
                         Case{9, 0, false}, Case{1, kMax, false}, Case{kMax, 2, false}}) {
        EXPECT_EQ(holds(b, c.at, c.count), c.holds) << c.at << " + " << c.count;
    }
}

}  // namespace
}  // namespace tessivane
