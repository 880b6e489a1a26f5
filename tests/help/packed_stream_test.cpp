/*
 * Checks packStream and unpackStream on a format made of a 4-byte little-endian length followed by
 * a zlib stream. The tests pack generated bytes, then change the length or damage the data, and
 * compare what comes out with the original. Together they fix the rule that the length is an upper
 * limit and the data decides the rest: a result is missing only when the length itself is
 * incomplete, while damaged data still gives a result, possibly a shorter one. The generators use
 * fixed seeds, so a failure can be repeated.
 */
#include "help/packed_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessivane {
namespace {

// Text-like bytes that compress, with enough noise to need several deflate blocks.
std::vector<uint8_t> sampleBytes(std::size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // About one byte in seven is pseudo-random; the others run through the 23 letters from a
        // to w.
        bytes[i] = static_cast<uint8_t>((seed >> 16) % 7 == 0 ? seed >> 8 : 'a' + i % 23);
    }
    return bytes;
}

// Bytes that do not compress, so the packed data spans several 64 KiB input chunks.
std::vector<uint8_t> noise(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t seed = 7;
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of this kind of generator repeat after a short
        // period, which deflate could compress.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

void setLength(std::vector<uint8_t>& packed, uint32_t length) {
    // Overwrites only the length and leaves the data as it is: 1000, which is 0x3E8, becomes E8 03
    // 00 00. The vector must already hold four bytes.
    for (int i = 0; i < 4; ++i) packed[i] = static_cast<uint8_t>(length >> (8 * i));
}

TEST(PackedStream, RoundTripsAtMaximumCompression) {
    // The last sample is 1 MiB of one repeated byte, so a very small input has to grow into a
    // large output. The noise covers the opposite case.
    for (const auto& original :
         {sampleBytes(1), sampleBytes(5000), noise(300000), std::vector<uint8_t>(1 << 20, 0x41)}) {
        const std::vector<uint8_t> packed = packStream(original);
        ASSERT_GE(packed.size(), 6u);
        EXPECT_EQ(packed[4], 0x78);
        EXPECT_EQ(packed[5], 0xDA);
        const uint32_t length =
            packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<uint32_t>(packed[3]) << 24;
        EXPECT_EQ(length, original.size());
        const auto unpacked = unpackStream(packed);
        ASSERT_TRUE(unpacked);
        EXPECT_TRUE(*unpacked == original) << "size " << original.size();
    }
}

TEST(PackedStream, AnyCompressionLevelReads) {
    const auto original = sampleBytes(70000);
    // Level 0 stores the data without compression. The second header byte varies with the level,
    // so the reader must not insist on 0xDA.
    for (const int level : {0, 1, 6}) {
        const auto unpacked = unpackStream(packStream(original, level));
        ASSERT_TRUE(unpacked);
        EXPECT_TRUE(*unpacked == original) << "level " << level;
    }
}

TEST(PackedStream, FewerThanFourBytesGiveNothing) {
    for (const std::size_t size : {0u, 1u, 3u}) {
        const std::vector<uint8_t> packed(size, 0x10);
        EXPECT_FALSE(unpackStream(packed)) << size;
    }
    // Four bytes are the boundary: the length is complete, so there is a result, but with no data
    // behind it the result is empty.
    const std::vector<uint8_t> onlyLength = {10, 0, 0, 0};
    const auto unpacked = unpackStream(onlyLength);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(unpacked->empty());
}

TEST(PackedStream, LengthDecidesHowMuchIsDelivered) {
    const auto original = sampleBytes(200000);
    auto packed = packStream(original, 1);

    setLength(packed, 1000);
    auto unpacked = unpackStream(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(*unpacked == std::vector<uint8_t>(original.begin(), original.begin() + 1000));

    // A length of zero is a valid request for nothing, so the result is present and empty, not
    // missing.
    setLength(packed, 0);
    unpacked = unpackStream(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(unpacked->empty());

    // A claim beyond what the data yields gives only what it yields.
    setLength(packed, 300000);
    unpacked = unpackStream(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(*unpacked == original);
}

TEST(PackedStream, StopsAtTheStreamEndDespiteTrailingBytes) {
    const auto original = sampleBytes(4000);
    auto packed = packStream(original);
    // The claim is far above the 4000 real bytes, so the length cannot be what stops the reader.
    // Only the end of the zlib stream can keep the 5000 added bytes out.
    setLength(packed, 100000);
    packed.insert(packed.end(), 5000, 0x5A);
    const auto unpacked = unpackStream(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(*unpacked == original);
}

TEST(PackedStream, DamagedDataEndsWithAShorterDocumentOrNone) {
    // Noise hardly shrinks, so the packed data is long enough for the damage at byte 100000 to
    // fall well inside it.
    const auto original = noise(200000);
    const auto packed = packStream(original);
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> cases;
    cases.push_back({"truncated", {packed.begin(), packed.begin() + packed.size() / 2}});
    auto badHeader = packed;
    badHeader[4] = 0x00;
    cases.push_back({"bad header", badHeader});
    auto badBlock = packed;
    for (std::size_t i = 100000; i < 100064; ++i) badBlock[i] = 0xFF;
    cases.push_back({"garbage block", badBlock});
    auto badChecksum = packed;
    // A zlib stream ends with a checksum of the data, so here every data byte comes before the
    // damage.
    badChecksum.back() ^= 0xFF;
    cases.push_back({"bad checksum", badChecksum});
    std::vector<uint8_t> raw = {0x10, 0, 0, 0};
    raw.insert(raw.end(), original.begin(), original.begin() + 1000);
    cases.push_back({"no zlib at all", raw});

    for (const Damage& damage : cases) {
        const auto unpacked = unpackStream(damage.bytes);
        ASSERT_TRUE(unpacked) << damage.what;
        ASSERT_LE(unpacked->size(), original.size()) << damage.what;
        // Whatever comes out before the damage is the document's own beginning.
        const std::size_t trusted = std::min<std::size_t>(unpacked->size(), 50000);
        EXPECT_TRUE(std::equal(unpacked->begin(), unpacked->begin() + trusted, original.begin()))
            << damage.what;
    }
    // Only the truncated case must come out shorter; with a bad checksum the full length is
    // allowed.
    EXPECT_LT(unpackStream(cases[0].bytes)->size(), original.size());
}

TEST(PackedStream, AClaimOfFourGibibytesCostsOnlyWhatInflates) {
    const auto original = sampleBytes(1 << 20);
    auto packed = packStream(original, 1);
    setLength(packed, 0xFFFFFFFFu);
    const auto unpacked = unpackStream(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(*unpacked == original);
    // The data holds 1 MiB and the claim is almost 4 GiB. The limit on the capacity shows that
    // memory grows with the output and is not reserved from the claim.
    EXPECT_LT(unpacked->capacity(), std::size_t{64} << 20);
}

}  // namespace
}  // namespace tessivane
