// The split-colour swatch: what it draws and when it reports a colour.
#include "image/ui/split_color_swatch.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

// Reads a pixel back through makeSplitColor, the same packing the expected values go through, so
// its alpha plays no part in the comparisons.
SplitColor at(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return makeSplitColor(qRed(c), qGreen(c), qBlue(c));
}

TEST(SplitColorSwatch, DrawsTheColorInsideASilverOutline) {
    SplitColorSwatch swatch;
    EXPECT_FALSE(swatch.currentSplitColor().has_value());
    QImage drawn = swatch.grab().toImage();
    ASSERT_EQ(drawn.size(), QSize(60, 20));
    EXPECT_EQ(at(drawn, 30, 10), 0u);  // black while unset
    // In a 60 by 20 image the last column is 59 and the last row 19, so these points touch all
    // four sides.
    for (const QPoint edge : {QPoint(0, 0), QPoint(59, 19), QPoint(30, 0), QPoint(0, 10)}) {
        EXPECT_EQ(at(drawn, edge.x(), edge.y()), 0x00C0C0C0u) << edge.x() << "," << edge.y();
    }

    swatch.setSplitColor(makeSplitColor(12, 34, 56));
    drawn = swatch.grab().toImage();
    // (1, 1) and (58, 18) lie one pixel in from opposite corners, which holds the outline to a
    // single pixel there.
    EXPECT_EQ(at(drawn, 1, 1), makeSplitColor(12, 34, 56));
    EXPECT_EQ(at(drawn, 58, 18), makeSplitColor(12, 34, 56));
    EXPECT_EQ(at(drawn, 59, 0), 0x00C0C0C0u);
}

TEST(SplitColorSwatch, EverySettingIsReportedAndOnlyAConfirmedDialogSets) {
    SplitColorSwatch swatch;
    test::ScriptedColors dialogs;
    swatch.setColorChooser(&dialogs);
    std::vector<SplitColor> chosen;
    QObject::connect(&swatch, &SplitColorSwatch::splitColorChosen,
                     [&](SplitColor c) { chosen.push_back(c); });

    QTest::mouseClick(&swatch, Qt::LeftButton);  // cancelled
    EXPECT_FALSE(swatch.currentSplitColor().has_value());
    dialogs.colorAnswers = {SplitColor{0}, std::nullopt};
    QTest::mouseClick(&swatch, Qt::LeftButton);  // black is a choice like any other
    QTest::mouseClick(&swatch, Qt::RightButton);
    QTest::mouseClick(&swatch, Qt::LeftButton);  // cancelled again: black stays
    swatch.setSplitColor(0x00FF00FF);
    swatch.setSplitColor(0x00FF00FF);
    // The cancelled clicks add nothing, while setting the same colour twice is reported twice.
    EXPECT_EQ(chosen, (std::vector<SplitColor>{0, 0x00FF00FF, 0x00FF00FF}));
    // One entry for each left click: the right click opens no dialog. The first two open while the
    // swatch is unset and still preselect 0, the same value as the black preselected in the third.
    EXPECT_EQ(dialogs.preselectedColors, (std::vector<SplitColor>{0, 0, 0}));
    EXPECT_EQ(swatch.currentSplitColor(), 0x00FF00FFu);
}

}  // namespace
}  // namespace tessivane
