#include "image/engine_pcx.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "image/pcx_reader.h"
#include "test_support.h"
#include "tests/support/font_bytes.h"

namespace tessivane {
namespace {

using test::Bytes;

using Block = test::PcxBlock;

Bytes block(const Block& b) {
    return test::pcxBlock(b);
}

// One row per rule of the engine's decoder: the pixels it gives, and whether this program's own
// reader (runs carried across line ends, the encoding byte ignored) gives the same.
TEST(EnginePcx, DecodesAsTheEngineDoes) {
    struct Row {
        const char* rule;
        Block input;
        Bytes pixels;
        bool sameAsOurs;
        std::uint64_t runsCut = 0;
    };
    const Row rows[] = {
        {"literal bytes and runs within a line",
         Block().data({1, 0xC2, 5, 0xC3, 9}),
         {1, 5, 5, 9, 9, 9},
         true},
        {"a run crossing a line end loses its rest",
         Block().lineBytes(4).data({0xC6, 7, 1, 2, 3, 0}),
         {7, 7, 7, 1, 2, 3},
         false,
         1},
        {"padding bytes at a line's end are dropped",
         Block().lineBytes(4).data({1, 2, 3, 9, 4, 5, 6, 9}),
         {1, 2, 3, 4, 5, 6},
         true},
        {"an encoding byte other than 1 takes the data unpacked",
         Block().encodingByte(0).data({0xC2, 5, 6, 7, 8, 9}),
         {0xC2, 5, 6, 7, 8, 9},
         false},
        {"the version is not looked at",
         Block().versionByte(0).data({1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 4, 5, 6},
         true},
        {"the palette is the last 768 bytes whatever the marker",
         Block().data({1, 2, 3, 4, 5, 6}).markerByte(0),
         {1, 2, 3, 4, 5, 6},
         true},
        {"fewer bytes per line than pixels fills the rows from the lines in turn",
         Block().size(4, 2).lineBytes(2).data({1, 2, 3, 4, 5, 6, 7, 8}),
         {1, 2, 3, 4, 5, 6, 7, 8},
         false},
        {"when the data runs out its last byte (here the marker) is taken again and again",
         Block().size(4, 1).data({1}).markerByte(0xC2),
         {1, 0xC2, 0xC2, 0xC2},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        const Bytes bytes = block(row.input);
        const EnginePcx engine = decodePcxAsEngine(bytes);
        ASSERT_TRUE(engine.picture) << engine.error;
        EXPECT_EQ(engine.picture->width, row.input.width);
        EXPECT_EQ(engine.picture->height, row.input.height);
        EXPECT_EQ(engine.picture->indexes, row.pixels);
        EXPECT_EQ(engine.notes.runsCut, row.runsCut);
        EXPECT_EQ(engine.picture->palette[3], (Rgb{3, 252, 7}));
        const auto ours = decodePcx(bytes);
        const bool same = ours && Bytes(ours->bytes().begin(), ours->bytes().end()) == row.pixels;
        EXPECT_EQ(same, row.sameAsOurs);

        // The comparison without the engine's picture counts as the one with it does (against
        // a blank picture where our reader refuses the file).
        const RasterImage against =
            ours ? *ours
                 : *RasterImage::create(row.input.width, row.input.height, PixelFormat::indexed8);
        const EngineComparison compared = comparePcxAsEngine(bytes, against);
        EXPECT_EQ(compared.engine.error, "");
        EXPECT_FALSE(compared.engine.picture);
        EXPECT_EQ(compared.engine.notes.runsCut, row.runsCut);
        EXPECT_EQ(compared.engine.notes.unpacked, engine.notes.unpacked);
        EXPECT_EQ(compared.engine.notes.dataRanOut, engine.notes.dataRanOut);
        EXPECT_EQ(compared.differing, pixelsDrawnDifferently(against, *engine.picture));
        if (ours) {
            EXPECT_EQ(compared.differing == 0u, row.sameAsOurs);
        }
    }
}

TEST(EnginePcx, ZeroBytesPerLineTakesTheDataUnpacked) {
    Bytes bytes = block(Block().size(2, 1).data({0xC2, 5}));
    bytes[66] = bytes[67] = 0;
    const EnginePcx engine = decodePcxAsEngine(bytes);
    ASSERT_TRUE(engine.picture) << engine.error;
    EXPECT_TRUE(engine.notes.unpacked);
    EXPECT_EQ(engine.picture->indexes, (Bytes{0xC2, 5}));
}

TEST(EnginePcx, WhatTheEngineCannotLoadIsSaid) {
    struct Row {
        const char* rule;
        Bytes bytes;
        const char* error;
    };
    Bytes noSides = block(Block().data({1, 2, 3, 4, 5, 6}));
    noSides[8] = 0xFF, noSides[9] = 0xFF;  // xmax 65535 from xmin 0: 65536 columns, 0 in 16 bits
    Bytes noData = block(Block());
    noData.erase(noData.begin() + 128);  // the marker, which is data to the engine
    // Another format's file, long enough to pass for a PCX block by its size alone.
    const auto padded = [](Bytes start) {
        start.resize(1000, 0);
        return start;
    };
    const Row rows[] = {
        {"shorter than header and palette", Bytes(895, 0), "needs at least 896"},
        {"a PNG", padded({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}),
         "the picture is a PNG picture, not a PCX; the engine loads only PCX pictures"},
        {"a JPEG", padded({0xFF, 0xD8, 0xFF, 0xE0}), "is a JPEG picture, not a PCX"},
        {"not 8 bits", block(Block().bits(4).data({0})), "only 8-bit pictures"},
        {"unpacked data too short", block(Block().encodingByte(2).data({1, 2})),
         "holds 3 of the 6 bytes"},
        {"no data, not even a marker", noData, "holds 0 of the 6 bytes"},
        {"a run of zero at the very end (the marker is data to the engine)",
         block(Block().size(4, 1).data({1}).markerByte(0xC0)), "never finishes loading it"},
        {"sides that wrap to zero", noSides, "no pixels (0 x 2)"},
        {"more pixels than a picture may hold", block(Block().size(65535, 65535).data({1})),
         "a limit of Tessivane's, not the engine's"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        const EnginePcx engine = decodePcxAsEngine(row.bytes);
        EXPECT_FALSE(engine.picture);
        EXPECT_NE(engine.error.find(row.error), std::string::npos) << engine.error;
        // The same refusal when compared with a picture of ours, alike in size or not.
        for (const std::int32_t width : {4, 5}) {
            const RasterImage ours = *RasterImage::create(width, 1, PixelFormat::indexed8);
            const EngineComparison compared = comparePcxAsEngine(row.bytes, ours);
            EXPECT_EQ(compared.engine.error, engine.error);
            EXPECT_FALSE(compared.differing);
        }
    }
}

// The one streaming pass must say all that the engine's whole decode, our reader and the count of
// differing pixels say, and hand out the engine's picture row for row.
void expectStreamAgrees(const Bytes& bytes, const PcxBlockFetch& fetch) {
    const EnginePcx engine = decodePcxAsEngine(bytes);
    const std::optional<RasterImage> ours = decodePcx(bytes);
    Bytes seen;
    std::int32_t nextRow = 0;
    const EngineStreamComparison streamed =
        streamPcxAsEngine(bytes.size(), fetch, [&](const EngineRowBand& band) {
            EXPECT_EQ(band.first, nextRow);
            nextRow += band.count;
            for (std::int32_t r = 0; r < band.count; ++r) {
                const std::uint8_t* row = band.rows + static_cast<std::size_t>(r) * band.stride;
                seen.insert(seen.end(), row, row + (engine.picture ? engine.picture->width : 0));
            }
        });
    EXPECT_EQ(streamed.engine.error, engine.error);
    EXPECT_EQ(streamed.engine.limitOfOurs, engine.limitOfOurs);
    EXPECT_EQ(streamed.engine.notes.unpacked, engine.notes.unpacked);
    EXPECT_EQ(streamed.engine.notes.encoding, engine.notes.encoding);
    EXPECT_EQ(streamed.engine.notes.runsCut, engine.notes.runsCut);
    EXPECT_EQ(streamed.engine.notes.dataRanOut, engine.notes.dataRanOut);
    EXPECT_FALSE(streamed.engine.picture);
    EXPECT_EQ(streamed.oursDecodes, ours.has_value());
    if (!engine.picture) return;
    EXPECT_EQ(streamed.width, engine.picture->width);
    EXPECT_EQ(streamed.height, engine.picture->height);
    EXPECT_EQ(seen, engine.picture->indexes);
    EXPECT_EQ(streamed.differing,
              ours ? pixelsDrawnDifferently(*ours, *engine.picture) : std::nullopt);
}

// Blocks of every shape the engine and our reader part over: runs of any length (0 among them)
// crossing line ends, padding, fewer bytes per line than pixels, other encodings, data that ends
// early or goes on past the picture, a count byte just before the palette.
TEST(EnginePcx, StreamingPassSaysWhatTheWholeDecodesSay) {
    std::mt19937 random(7);
    auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    std::map<std::string, int> met;  // that the blocks reach every path
    for (int i = 0; i < 4000; ++i) {
        SCOPED_TRACE(i);
        const int width = pick(1, 24), height = pick(1, 6);
        Block b = Block().size(width, height).lineBytes(std::max(0, width + pick(-3, 3)));
        if (pick(0, 9) == 0) b.encodingByte(static_cast<std::uint8_t>(pick(0, 2)));
        Bytes data;
        const int packed = pick(0, 2 * width * height + 8);
        while (static_cast<int>(data.size()) < packed) {
            if (pick(0, 2) == 0) {
                data.push_back(static_cast<std::uint8_t>(0xC0 + pick(0, 63)));
                data.push_back(static_cast<std::uint8_t>(pick(0, 255)));
            } else {
                data.push_back(static_cast<std::uint8_t>(pick(0, 0xBF)));
            }
        }
        if (pick(0, 3) == 0 && !data.empty()) data.back() = 0xC0 | data.back();
        b.data(data).markerByte(
            static_cast<std::uint8_t>(pick(0, 3) == 0 ? 0xC0 + pick(0, 3) : 12));
        if (pick(0, 7) == 0) b.bits(4);
        if (pick(0, 15) == 0) b.planes = 3;
        const Bytes bytes = block(b);
        expectStreamAgrees(bytes, fetchFromMemory(bytes));
        const EnginePcx engine = decodePcxAsEngine(bytes);
        const std::optional<RasterImage> ours = decodePcx(bytes);
        met["refused"] += !engine.picture;
        met["runs cut"] += engine.notes.runsCut > 0;
        met["ran out"] += engine.notes.dataRanOut;
        met["unpacked"] += engine.notes.unpacked && engine.picture;
        met["short lines"] += engine.picture && b.bytesPerLine != 0 && b.bytesPerLine < width;
        met["alike"] +=
            ours && engine.picture && pixelsDrawnDifferently(*ours, *engine.picture) == 0u;
        met["different"] +=
            ours && engine.picture && pixelsDrawnDifferently(*ours, *engine.picture) > 0u;
    }
    for (const char* path :
         {"refused", "runs cut", "ran out", "unpacked", "short lines", "alike", "different"})
        EXPECT_GT(met[path], 20) << path;
}

// A picture of several MiB, its runs crossing line ends now and then, read through a fetch that
// copies as a file read does: the pass reads it in pieces and the two decodes part midway.
TEST(EnginePcx, StreamingPassReadsALargeBlockInPieces) {
    std::mt19937 random(3);
    const int width = 3001, height = 1500;
    Bytes data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const int n = std::min(width - x, static_cast<int>(random() % 70));
            if (n >= 2) {
                data.push_back(static_cast<std::uint8_t>(0xC0 + std::min(n, 63)));
                data.push_back(static_cast<std::uint8_t>(random()));
                x += std::min(n, 63);
            } else {
                data.push_back(static_cast<std::uint8_t>(random() % 0xC0));
                ++x;
            }
        }
        if (y == 900) data.push_back(0xC5), data.push_back(9);  // into the next line
    }
    const Bytes bytes = block(Block().size(width, height).lineBytes(width).data(data));
    std::uint64_t fetched = 0;
    const PcxBlockFetch copying = [&](std::uint64_t offset, std::uint64_t count, Bytes& scratch) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, offset < bytes.size() ? bytes.size() - offset : 0));
        scratch.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
        fetched += n;
        return std::span<const std::uint8_t>(scratch);
    };
    expectStreamAgrees(bytes, copying);
    EXPECT_GT(decodePcxAsEngine(bytes).notes.runsCut, 0u);
    EXPECT_NE(pixelsDrawnDifferently(*decodePcx(bytes), *decodePcxAsEngine(bytes).picture), 0u);
}

}  // namespace
}  // namespace tessivane
