/*
 * Builds small SFF 1 and SFF 2 files in memory and checks what reading and decoding make of them.
 * Sprite and palette nodes go through a builder into one byte vector, readSff turns that into
 * either a parsed file or an error, and decodeSprite then takes the parsed file, the same bytes
 * and a sprite index. Because decoding needs those bytes again, each test keeps them alive beside
 * the parsed result. A structural fault shows as a missing file with an error, while a fault in
 * one sprite's data shows only when that sprite is decoded.
 */
#include "fontgen/fnt_v2/sff_file.h"

#include <gtest/gtest.h>

#include "base/file_read.h"
#include "fontgen/fnt_v2/sprite_codec.h"
#include "image/png_codec.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PaletteNode;
using test::sized;
using test::SpriteNode;

const Bytes kPixels = {0, 1, 2, 3, 1, 0};  // 3 x 2

// Width and height are fixed at 3 x 2 to fit kPixels, so raw 8-bit data needs exactly 6 bytes,
// 24-bit 18 and 32-bit 24. Tests that need a link or another size set it on the returned node.
SpriteNode node(std::int16_t number, std::uint8_t format, Bytes data, std::uint8_t depth = 8) {
    SpriteNode s;
    s.number = number;
    s.width = 3;
    s.height = 2;
    s.format = format;
    s.depth = depth;
    s.data = std::move(data);
    return s;
}

// Four palette entries are enough because the highest index in kPixels is 3.
Bytes png8() {
    IndexedPixels p;
    p.width = 3;
    p.height = 2;
    p.indices = kPixels;
    p.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    return sized(6, *encodePngIndexedBytes(p));
}

TEST(SffFile, EverySpriteFormatGivesThePicture) {
    // All five entries must decode to kPixels. In the RLE5 data, 0 and 0x85 mean a run of one with
    // a colour byte and five packets following; the colour is 0, and the packets 0x01, 0x02, 0x03,
    // 0x01, 0x00 add one pixel each, giving 0 1 2 3 1 0. In the LZ5 data the control byte 0x00
    // marks literals, and 0x20 to 0x23 each hold a count of 1 in the top three bits and the colour
    // below.
    const std::vector<SpriteNode> sprites = {
        node(1, 0, kPixels),
        node(2, 2, sized(6, packRle8(kPixels))),
        node(3, 3, sized(6, {0, 0x85, 0, 0x01, 0x02, 0x03, 0x01, 0x00})),
        node(4, 4, sized(6, {0x00, 0x20, 0x21, 0x22, 0x23, 0x21, 0x20})),
        node(5, 10, png8()),
    };
    const Bytes file = test::sff2(sprites, {{0, 0, 256, 0, test::rampPalette(0, 0)}});
    const SffRead read = readSff(file);
    ASSERT_TRUE(read.file) << read.error;
    EXPECT_EQ(read.file->versionText(), "2.01");
    ASSERT_EQ(read.file->sprites.size(), sprites.size());
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const SpritePicture p = decodeSprite(*read.file, file, i);
        EXPECT_TRUE(p.failure.empty()) << i << ": " << p.failure;
        EXPECT_EQ(p.kind, SpriteKind::indexed) << i << ": " << p.note;
        EXPECT_EQ(p.pixels, kPixels) << sffFormatName(sprites[i].format, 2);
    }
}

TEST(SffFile, TrueColourSpritesKeepEveryColourAndAlpha) {
    RgbaPixels rgba;
    rgba.width = 3;
    rgba.height = 2;
    rgba.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0,   0,   255, 1,
                 9,   8, 7, 0,   1, 2,   3, 254, 200, 100, 50,  255};
    Bytes raw24;
    // Copies three of every four bytes, leaving alpha out: for i = 5 it takes bytes 20 to 22, and
    // the end pointer at 23 is still inside the vector.
    for (std::size_t i = 0; i < 6; ++i)
        raw24.insert(raw24.end(), &rgba.rgba[i * 4], &rgba.rgba[i * 4 + 3]);
    const Bytes file = test::sff2({node(1, 12, sized(24, *encodePngRgbaBytes(rgba)), 32),
                                   node(2, 0, rgba.rgba, 32), node(3, 0, raw24, 24)},
                                  {});
    const SffRead read = readSff(file);
    ASSERT_TRUE(read.file) << read.error;
    for (std::size_t i = 0; i < 2; ++i) {
        const SpritePicture p = decodeSprite(*read.file, file, i);
        ASSERT_EQ(p.kind, SpriteKind::rgba) << i << p.failure << p.note;
        EXPECT_EQ(p.pixels, rgba.rgba) << i;
    }
    const SpritePicture rgb = decodeSprite(*read.file, file, 2);
    ASSERT_EQ(rgb.kind, SpriteKind::rgba);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rgb.pixels[i * 4], rgba.rgba[i * 4]);
        // 24-bit data carries no alpha, so the decoder has to supply 255 itself.
        EXPECT_EQ(rgb.pixels[i * 4 + 3], 255);
    }
}

TEST(SffFile, LinksRepeatsAndPalettesAsTheEngineKeepsThem) {
    SpriteNode linked = node(2, 0, {});
    linked.link = 0;
    linked.width = 40;  // a linked sprite takes its source's size
    SpriteNode forward = node(3, 0, {});
    // Sprite 2 names sprite 3, which comes after it. The target exists and has pixels, yet a link
    // ahead counts as bad and gives no picture.
    forward.link = 3;
    const Bytes file =
        test::sff2({node(1, 0, kPixels), linked, forward, node(1, 0, {9, 9, 9, 9, 9, 9})},
                   {{0, 0, 256, 0, test::rampPalette(1, 0)},
                    {0, 1, 256, 0, {}},  // linked to palette 0
                    {0, 0, 256, 0, test::rampPalette(2, 0)}},
                   0);
    const SffRead read = readSff(file);
    ASSERT_TRUE(read.file) << read.error;
    const SffFile& f = *read.file;
    EXPECT_EQ(f.sprites[1].source, 0u);
    EXPECT_EQ(f.sprites[1].width, 3);
    EXPECT_EQ(decodeSprite(f, file, 1).pixels, kPixels);
    EXPECT_TRUE(f.sprites[2].badLink);
    EXPECT_EQ(decodeSprite(f, file, 2).kind, SpriteKind::none);
    EXPECT_FALSE(f.sprites[3].kept);  // (0,1) again: the first one counts
    // SFF 2.00 palettes: alpha 0 at index 0, opaque elsewhere, whatever is written.
    EXPECT_EQ(f.palettes[0][0] >> 24, 0u);
    // The low byte is the entry number, 5, and the next one is the 1 passed to rampPalette; the
    // top byte is the forced opaque alpha.
    EXPECT_EQ(f.palettes[0][5], 0xFF000105u);
    EXPECT_EQ(f.palettes[1], f.palettes[0]);
    EXPECT_TRUE(f.paletteNodes[2].repeated);
    // Palettes 0 and 2 are both (0,0); the table must keep pointing at the first.
    EXPECT_EQ(f.paletteTable.at({0, 0}), 0u);
    EXPECT_FALSE(f.notes.empty());
}

TEST(SffFile, Sff1SpritesWithTheirPalettesAndLinks) {
    test::V1Sprite a;
    a.number = 65;
    a.width = 3;
    a.height = 2;
    a.axisX = 1;
    a.pixels = kPixels;
    a.paletteGreen = 7;
    // Copying keeps the size, axis and pixels, so b differs from a only in its number and in
    // sharing the palette before it.
    test::V1Sprite b = a;
    b.number = 66;
    b.samePalette = true;
    test::V1Sprite c;
    c.number = 67;
    c.link = 0;
    const Bytes file = test::sff1({a, b, c});
    const SffRead read = readSff(file);
    ASSERT_TRUE(read.file) << read.error;
    const SffFile& f = *read.file;
    EXPECT_EQ(f.major(), 1);
    ASSERT_EQ(f.sprites.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const SpritePicture p = decodeSprite(f, file, i);
        EXPECT_EQ(p.pixels, kPixels) << i << p.failure << p.note;
        // The linked sprite c must end up with the palette of its source as well as its pixels.
        EXPECT_EQ(f.sprites[i].paletteIndex, f.sprites[0].paletteIndex) << i;
    }
    EXPECT_EQ(f.sprites[0].axisX, 1);
    EXPECT_EQ(f.palettes[static_cast<std::size_t>(f.sprites[0].paletteIndex)][2], 0xFF000702u);
}

TEST(SffFile, DamagedFilesAreRefusedWithAReason) {
    const Bytes good = test::sff2({node(1, 2, sized(6, packRle8(kPixels)))},
                                  {{0, 0, 256, 0, test::rampPalette(0, 0)}});
    // The undamaged file has to read first; otherwise the rows below could be refused for a reason
    // they do not test.
    ASSERT_TRUE(readSff(good).file);
    struct Row {
        const char* what;
        Bytes file;
    };
    // Each call patches a fresh copy, so a row carries a single wrong field. The offsets rely on
    // the builder's layout: the one sprite record starts at 512 and takes 28 bytes, so the palette
    // record starts at 540 and its field at +8 is at 548.
    const auto with = [&](std::size_t at, std::uint32_t value) {
        Bytes b = good;
        writeLe32(b, at, value);
        return b;
    };
    Bytes version3 = good;
    version3[15] = 3;
    Bytes format7 = good;
    format7[512 + 14] = 7;
    Bytes depth5raw = good;
    // The format is switched from 2 to raw as well, so that the depth of 5 is judged as that of
    // raw pixels.
    depth5raw[512 + 14] = 0;
    depth5raw[512 + 15] = 5;
    const Row rows[] = {
        {"empty", {}},
        {"another signature", Bytes(600, 'x')},
        {"cut header", Bytes(good.begin(), good.begin() + 40)},
        {"version 3", version3},
        {"sprites beyond the file", with(40, 0xFFFFFFFF)},
        {"palettes beyond any font", with(48, 1000000)},
        {"palette list beyond the file", with(44, 0xFFFFFF00)},
        {"palette colours beyond the file", with(512 + 28 + 8, 0x7FFFFFFF)},
        {"palette linked ahead", test::sff2({}, {{0, 0, 256, 40, {}}})},
        {"unknown format", format7},
        {"raw of unknown depth", depth5raw},
        {"packed data beyond the file", with(512 + 20, 0xFFFFFF)},
        {"SFF 1 claiming millions of sprites",
         [] {
             Bytes b = test::sff1({});
             // The count is raised while the file holds no sprite at all, so the claim must be
             // checked against the file's real size.
             writeLe32(b, 20, 5000000);
             return b;
         }()},
    };
    for (const Row& r : rows) {
        const SffRead read = readSff(r.file);
        EXPECT_FALSE(read.file) << r.what;
        EXPECT_FALSE(read.error.empty()) << r.what;
    }
}

TEST(SffFile, SpritesTheEngineStopsOnFailWhenDecoded) {
    // The first sprite's control byte 0x01 makes its first packet a copy, with no pixel yet to
    // copy from. The second has only the start of a PNG signature, and the third has 3 bytes where
    // 3 x 2 needs 6. Their records are well formed, so readSff accepts the file.
    const Bytes file = test::sff2(
        {node(1, 4, sized(6, {0x01, 0x02, 0x05})),
         node(2, 12, sized(24, {0x89, 'P', 'N', 'G', 1, 2, 3}), 32), node(3, 0, {1, 2, 3})},
        {});
    const SffRead read = readSff(file);
    ASSERT_TRUE(read.file) << read.error;
    EXPECT_FALSE(decodeSprite(*read.file, file, 0).failure.empty());
    EXPECT_FALSE(decodeSprite(*read.file, file, 1).failure.empty());
    // Raw 8-bit data of the wrong length: no picture, but the engine goes on.
    const SpritePicture shortRaw = decodeSprite(*read.file, file, 2);
    EXPECT_TRUE(shortRaw.failure.empty());
    EXPECT_EQ(shortRaw.kind, SpriteKind::none);
}

// Found by fuzzing: a sprite linked to one that links to nothing has no picture either.
TEST(SffFile, ALinkToASpriteWithoutPictureGivesNone) {
    SpriteNode toNothing = node(1, 0, {});
    // The file has two sprites, so index 5 does not exist.
    toNothing.link = 5;
    toNothing.depth = 0;
    SpriteNode again = node(2, 0, {});
    again.link = 0;
    const Bytes made = test::sff2({toNothing, again}, {});
    const FileBytes found = readBounded(TESSIVANE_FIXTURES "/sff_linked_to_nothing.sff", 1 << 20);
    ASSERT_TRUE(found) << found.message;
    for (const Bytes& file : {made, found.bytes}) {
        const SffRead read = readSff(file);
        ASSERT_TRUE(read.file) << read.error;
        for (std::size_t i = 0; i < read.file->sprites.size(); ++i) {
            const SpritePicture p = decodeSprite(*read.file, file, i);
            // The sprites in the fixture may decode to anything; what must hold is that an RGBA
            // result has four bytes for each pixel of its stated size.
            if (p.kind == SpriteKind::rgba) {
                EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * std::size_t(p.height) * 4);
            }
        }
    }
    // The loop has already asserted that these same bytes can be read, so the result is used here
    // without another check.
    const SffRead read = readSff(made);
    // Sprite 0 exists and comes earlier, so the link is bad only because its target has no picture
    // to give.
    EXPECT_TRUE(read.file->sprites[1].badLink);
    EXPECT_EQ(decodeSprite(*read.file, made, 1).kind, SpriteKind::none);
}

}  // namespace
}  // namespace tessivane
