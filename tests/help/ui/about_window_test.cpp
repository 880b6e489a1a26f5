/*
 * Drives the About window against a small resource table and checks its shape, its picture and the
 * ways it closes. The artwork goes in as STREAM0 and BITMAP0; the mask follows from the white
 * corner of BITMAP0, while the picture arrives later, by way of a temporary .bmp file that must be
 * gone once the picture is in memory. Tests that fill the table declare the directory and the
 * resources before the windows, so the windows are destroyed first. The cutting of the shape and
 * the splitting of text into lines are also checked on their own.
 */
#include "help/ui/about_window.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <filesystem>

#include "help/ui/window_shape.h"
#include "help_ui_support.h"

namespace tessivane {
namespace {

using test::encoded;
using test::FixtureResources;
using test::TmpdirScope;

const QColor kArtColor(40, 90, 160);

QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(WindowShape, CutsOutWhitePixelsRunByRun) {
    struct Case {
        const char* what;
        std::vector<const char*> rows;  // '#' coloured, '.' white
        std::vector<QRect> rects;
    };
    const Case cases[] = {
        {"no white", {"###", "###"}, {QRect(0, 0, 3, 2)}},
        {"all white", {"...", "..."}, {}},
        {"a hole",
         {"###", "#.#", "###"},
         {QRect(0, 0, 3, 1), QRect(0, 1, 1, 1), QRect(2, 1, 1, 1), QRect(0, 2, 3, 1)}},
        {"white at the row end",
         {"##..", ".#.#"},
         {QRect(0, 0, 2, 1), QRect(1, 1, 1, 1), QRect(3, 1, 1, 1)}},
    };
    for (const Case& c : cases) {
        // The first row sets the width for all rows, so the rows of one case must have equal
        // length.
        const int width = static_cast<int>(std::strlen(c.rows[0]));
        QImage bitmap = filled(width, static_cast<int>(c.rows.size()), kArtColor);
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                if (c.rows[y][x] == '.') bitmap.setPixelColor(x, y, Qt::white);
            }
        }
        // QRegion compares the area covered, so the list may split that area into rectangles in
        // another way; an empty list leaves the empty region that an all-white bitmap must give.
        QRegion expected;
        for (const QRect& r : c.rects) expected += r;
        EXPECT_EQ(opaqueRegion(bitmap), expected) << c.what;
    }
    // Near-white is not white.
    EXPECT_EQ(opaqueRegion(filled(4, 1, QColor(255, 255, 254))), QRegion(0, 0, 4, 1));
}

// The About resources: the artwork as a 24-bit BMP in STREAM0, and BITMAP0 with a white corner.
void addAboutResources(FixtureResources& resources) {
    const QImage art = filled(400, 300, kArtColor);
    resources.addStream("STREAM0", encoded(art.convertToFormat(QImage::Format_RGB888), "BMP"));
    QImage bitmap = art;
    // The temporary painter ends with this statement, so painting is finished before the bitmap is
    // encoded. It whitens columns 0 to 9 of rows 0 to 4, the 10 by 5 corner missing from the
    // expected mask.
    QPainter(&bitmap).fillRect(0, 0, 10, 5, Qt::white);
    resources.add("BITMAP0", ResourceType::bitmap, encoded(bitmap, "BMP"));
}

bool hasDarkPixels(const QImage& image, const QRect& area) {
    // bottom() and right() are inclusive: a top of 20 and a height of 11 end at row 30.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The art colour has a grey value of 83, well above 40, so plain background does not
            // count as dark and only drawn text does.
            if (qGray(image.pixel(x, y)) < 40) return true;
        }
    }
    return false;
}

TEST(AboutWindow, DrawsTheTextsOnlyIntoTheDeliveredPicture) {
    TmpdirScope dir;
    FixtureResources resources;
    addAboutResources(resources);

    // The main window makes it once, on the first About (tests/app); it only shows it again later.
    QWidget main;
    main.show();
    // The parent deletes it when main goes out of scope, which is before the resources and the
    // directory go.
    auto* about = new AboutWindow(&main);
    about->showWindow();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->size(), QSize(400, 300));
    EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about->parentWidget(), &main);
    EXPECT_TRUE(about->picture().isNull()) << "the decoder delivers after the creation";
    EXPECT_EQ(about->mask(), QRegion(0, 0, 400, 300) - QRegion(0, 0, 10, 5));
    const auto files = dir.names("spl", ".bmp");
    ASSERT_EQ(files.size(), 1u);

    // Closed before the picture arrives: it is still drawn, and shows at the next opening.
    about->close();
    EXPECT_FALSE(about->isVisible());
    // Runs the event loop until the picture is there; up to here no delivery has been waited for.
    QTRY_VERIFY(!about->picture().isNull());
    EXPECT_TRUE(dir.names("spl", ".bmp").empty()) << "the picture is in memory: its file is gone";
    // Kept for comparison after the second opening, which must neither redraw nor change the
    // picture.
    const QImage picture = about->picture();
    EXPECT_EQ(picture.size(), QSize(400, 300));
    EXPECT_EQ(picture.pixelColor(10, 10), kArtColor);
    EXPECT_EQ(picture.pixelColor(399, 160), kArtColor);
    EXPECT_TRUE(hasDarkPixels(picture, QRect(250, 20, 150, 11))) << "line 0";
    EXPECT_FALSE(hasDarkPixels(picture, QRect(250, 31, 150, 11))) << "line 1 is empty";
    EXPECT_TRUE(hasDarkPixels(picture, QRect(250, 119, 150, 22))) << "the compiler lines";
    EXPECT_TRUE(hasDarkPixels(picture, QRect(100, 285, 300, 15))) << "the notice";
    EXPECT_FALSE(hasDarkPixels(picture, QRect(0, 0, 99, 300)));

    about->showWindow();
    EXPECT_TRUE(about->isVisible());
    // The click goes to the child that covers the middle, not to the window itself, so it must
    // take effect from there too.
    QTest::mouseClick(about->childAt(200, 150), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(about->isVisible()) << "a click hides it";
    EXPECT_EQ(about->picture(), picture);
    EXPECT_TRUE(dir.names("", "").empty()) << "the picture is not written again";
}

TEST(AboutWindow, TheSlotDeletesThePictureWithTheWindow) {
    TmpdirScope dir;
    FixtureResources resources;
    addAboutResources(resources);
    {
        // The inner scope destroys the window while the directory still exists to be looked at. No
        // events run in between, so the picture's file is still waiting when the window goes.
        QWidget owner;
        AboutWindow about(&owner);
        about.showWindow();
        EXPECT_EQ(dir.names("spl", ".bmp").size(), 1u);
    }
    EXPECT_TRUE(dir.names("", "").empty());
}

TEST(AboutWindow, ShowsOnlyTheBackgroundWhenThePictureCannotBeHad) {
    TmpdirScope dir;
    FixtureResources resources;
    // The stream itself unpacks; only its content is no picture, so the failure comes at decoding.
    resources.addStream("STREAM0", test::bytesOf("not a picture at all"));
    QWidget owner;
    AboutWindow about(&owner);
    about.showWindow();
    // Gives the event loop time for the decoding to fail and the file to be removed.
    QTest::qWait(50);
    EXPECT_TRUE(about.picture().isNull());
    EXPECT_TRUE(about.mask().isEmpty()) << "no BITMAP0, no shape";
    EXPECT_TRUE(dir.names("", "").empty()) << "the file the decoder could not read is gone too";

    // With the table empty there is no artwork to write out, so the slot must not hold a path at
    // all.
    registerResourceTable({});
    AboutWindow empty(&owner);
    QTest::qWait(20);
    EXPECT_TRUE(empty.picture().isNull());
    EXPECT_TRUE(empty.slot().currentPath().empty());
}

TEST(AboutWindow, EscapeClosesIt) {
    QWidget owner;
    AboutWindow about(&owner);
    about.showWindow();
    // Qt matches window shortcuts only in the active window, so it is activated before the key is
    // sent.
    QApplication::setActiveWindow(&about);
    ASSERT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutWindow, NamesTheToolsOfThisBuild) {
    const QStringList lines = AboutWindow::textLines();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("Tessivane (v0.5b)"));
    EXPECT_EQ(lines[2], QStringLiteral("Tessivane"));
    EXPECT_EQ(lines[3], QStringLiteral("for M.U.G.E.N."));
    EXPECT_EQ(lines[5], QStringLiteral("Created with:"));
    // Compares only the first digit of the Qt version in use at run time.
    EXPECT_TRUE(
        lines[6].startsWith(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()).left(1)));
    EXPECT_EQ(lines[8], QStringLiteral("Compilator used:"));
    EXPECT_FALSE(lines[9].isEmpty());
    EXPECT_FALSE(lines[10].isEmpty());
    // A CR LF pair counts as one break and a lone CR as another; the break at the end leaves an
    // empty last line.
    EXPECT_EQ(splitTextLines(QStringLiteral("a\r\nb\rc\r\n")), (QStringList{"a", "b", "c", ""}));
}

}  // namespace
}  // namespace tessivane
