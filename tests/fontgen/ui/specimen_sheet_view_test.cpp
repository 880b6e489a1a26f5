// The sheet view: the same picture as `inspect --sheet`, or in its place why there is none.
#include "fontgen/ui/specimen_sheet_view.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <filesystem>

#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/specimen_sheet.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"
#include "tests/support/strips.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

// Checks the sheet view by drawing the expected sheet a second way: the font is loaded and its
// cells drawn directly, and the pixels must equal those the view holds. One test uses a .fnt, two
// use a .def with its .sff, the last with findings marked on the cells. The view reads its font
// from disk by path, so built fonts are written to a temporary folder first. When a font cannot be
// shown, showFont returns false and the view's message gives the reason.
TEST(SpecimenSheetView, ShowsTheSheetInspectDraws) {
    const std::string font = TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt";
    QWidget owner;
    // Never deleted here: the owner on the stack deletes its children when it goes.
    auto* view = new SpecimenSheetView(&owner);
    ASSERT_TRUE(view->showFont(QString::fromStdString(font)));
    // A widget with a parent is normally embedded in it; this one must be a window of its own all
    // the same.
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), "Sheet of expected.fnt");
    const auto load = loadEngineFont(test::readBytes(font));
    ASSERT_TRUE(load.font);
    const SheetImage want = drawSpecimenSheet(fntSheetCells(*load.font));
    // An ASSERT, because memcmp below reads as many bytes from the view's image as the expected
    // one has.
    ASSERT_EQ(view->sheet().size(), QSize(want.image.width, want.image.height));
    const QImage rgba = view->sheet().convertToFormat(QImage::Format_RGBA8888);
    // RGBA8888 takes four bytes a pixel, so rows have no padding and the whole image compares as
    // one block.
    EXPECT_EQ(0, std::memcmp(rgba.constBits(), want.image.rgba.data(), want.image.rgba.size()));

    test::TempDir dir;
    test::writeText(dir.file("broken.fnt"), "not a font");
    // The same view again: the sheet shown before must go, not stay beside the message.
    EXPECT_FALSE(view->showFont(QString::fromStdString(dir.file("broken.fnt"))));
    EXPECT_TRUE(view->sheet().isNull());
    EXPECT_TRUE(view->message().startsWith("No sheet: ")) << view->message().toStdString();
}

// A .def: the sheet of its sprites in every bank, as inspect --sheet draws it.
TEST(SpecimenSheetView, ShowsTheSheetOfAnFntV2Font) {
    test::TempDir dir;
    const RasterImage strip = test::makeStrip(3, 2, 4);
    std::vector<GlyphEntry> glyphs;
    for (const GlyphSpan& span : findGlyphs(strip, test::kMagenta))
        glyphs.push_back({0, span.x, span.width});
    // Three UTF-8 characters of one, two and three bytes, U+0061, U+0416 and U+3042, for the three
    // glyphs of the strip.
    const FntV2Files files =
        FntV2Writer::build(strip, glyphs, "a\xD0\x96\xE3\x81\x82", {{}, {}, {}, {}, 112}, "uni");
    ASSERT_TRUE(files.ok()) << files.error;
    test::writeText(dir.file("uni.def"), files.def);
    // Written beside the .def, where the view has to find it. The expected sheet is loaded from
    // the bytes in memory instead.
    test::writeBytes(dir.file("uni.sff"), files.sff);
    QWidget owner;
    auto* view = new SpecimenSheetView(&owner);
    ASSERT_TRUE(view->showFont(QString::fromStdString(dir.file("uni.def"))))
        << view->message().toStdString();
    const EngineFontV2Load load = loadEngineFontV2(readFontDef(files.def), files.sff);
    ASSERT_TRUE(load.font) << load.error;
    const SheetImage want = drawSpecimenSheet(v2SheetCells(*load.font));
    ASSERT_EQ(view->sheet().size(), QSize(want.image.width, want.image.height));
    const QImage rgba = view->sheet().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(0, std::memcmp(rgba.constBits(), want.image.rgba.data(), want.image.rgba.size()));

    std::filesystem::remove(dir.file("uni.sff"));
    EXPECT_FALSE(view->showFont(QString::fromStdString(dir.file("uni.def"))));
    // The .def is still there and sound, so the message has to name the file that is gone.
    EXPECT_TRUE(view->message().contains("uni.sff")) << view->message().toStdString();
}

// A sprite numbered twice is framed with its finding's number, as inspect --sheet frames it.
TEST(SpecimenSheetView, FramesTheSpritesOfAnFntV2FontsFindings) {
    test::TempDir dir;
    test::SpriteNode b;
    b.number = 'B';
    b.width = 2;
    b.format = 2;  // RLE8: one run of index 1
    // 0x42 is the run marker 0x40 plus a count of 2, so two pixels of index 1, the width of the
    // sprite.
    b.data = test::sized(2, {0x42, 1});
    test::SpriteNode a = b;
    a.number = 'A';
    const std::vector<std::uint8_t> sff =
        test::sff2({a, b, b}, {{0, 0, 256, 0, test::rampPalette(10, 0)}});
    // The File line must give the name the sprites are written under below.
    const std::string def = "[Def]\nSize = 2,1\nFile = twice.sff\n";
    test::writeText(dir.file("twice.def"), def);
    test::writeBytes(dir.file("twice.sff"), sff);
    QWidget owner;
    auto* view = new SpecimenSheetView(&owner);
    ASSERT_TRUE(view->showFont(QString::fromStdString(dir.file("twice.def"))))
        << view->message().toStdString();
    const EngineFontV2Load load = loadEngineFontV2(readFontDef(def), sff);
    ASSERT_TRUE(load.font) << load.error;
    const FntV2Report report = inspectFontV2(def, sff, "");
    // Findings are matched to cells by sprite code. Passing them here puts them into the expected
    // sheet, so a view that left them out would not match.
    auto cells = v2SheetCells(*load.font, findingsBySpriteCode(report.findings, false));
    // Three sprites but two cells: the second B gets none of its own, and its finding goes to the
    // cell of B.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(cells[0].findings.empty());
    EXPECT_FALSE(cells[1].findings.empty()) << "B";
    const SheetImage want = drawSpecimenSheet(cells);
    ASSERT_EQ(view->sheet().size(), QSize(want.image.width, want.image.height));
    const QImage rgba = view->sheet().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(0, std::memcmp(rgba.constBits(), want.image.rgba.data(), want.image.rgba.size()));
}

}  // namespace
}  // namespace tessivane
