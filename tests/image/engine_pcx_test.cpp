#include "image/engine_pcx.h"

#include <gtest/gtest.h>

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
    const Row rows[] = {
        {"shorter than header and palette", Bytes(895, 0), "needs at least 896"},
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

}  // namespace
}  // namespace tessivane
