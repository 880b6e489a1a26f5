// The sheet view: the same picture as `inspect --sheet`, or in its place why there is none.
#include "fontgen/ui/specimen_sheet_view.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>

#include "fontgen/specimen_sheet.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

TEST(SpecimenSheetView, ShowsTheSheetInspectDraws) {
    const std::string font = TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt";
    QWidget owner;
    auto* view = new SpecimenSheetView(&owner);
    ASSERT_TRUE(view->showFont(QString::fromStdString(font)));
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), "Sheet of expected.fnt");
    const auto load = loadEngineFont(test::readBytes(font));
    ASSERT_TRUE(load.font);
    const SheetImage want = drawSpecimenSheet(fntSheetCells(*load.font));
    ASSERT_EQ(view->sheet().size(), QSize(want.image.width, want.image.height));
    const QImage rgba = view->sheet().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(0, std::memcmp(rgba.constBits(), want.image.rgba.data(), want.image.rgba.size()));

    test::TempDir dir;
    test::writeText(dir.file("broken.fnt"), "not a font");
    EXPECT_FALSE(view->showFont(QString::fromStdString(dir.file("broken.fnt"))));
    EXPECT_TRUE(view->sheet().isNull());
    EXPECT_TRUE(view->message().startsWith("No sheet: ")) << view->message().toStdString();
}

}  // namespace
}  // namespace tessivane
