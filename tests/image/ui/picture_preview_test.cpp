// The preview: which files each decoder delivers, what a delivery does, and what a click reads.
#include "image/ui/picture_preview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <filesystem>
#include <random>

#include "image/picture_formats.h"
#include "image/picture_loader.h"
#include "image/ui/raster_qimage.h"
#include "tests/support/fixtures.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

using TempDir = test::UiTempDir;

// Counts deliveries and remembers whether each carried a picture.
struct DeliveryLog {
    // The connection keeps this object's address, so the log must stay where it is for as long as
    // the preview can emit. Loads made before the log is created are not counted, which tests use
    // to leave out a setup picture.
    explicit DeliveryLog(PicturePreview& preview) {
        QObject::connect(&preview, &PicturePreview::pictureLoaded,
                         [this](const RasterImage* picture) {
                             // A null picture is logged as false and adds no size, so the two
                             // lists can differ in length.
                             withPicture.push_back(picture != nullptr);
                             if (picture) sizes.emplace_back(picture->width(), picture->height());
                         });
    }
    std::vector<bool> withPicture;
    std::vector<QSize> sizes;
};

// Several rounds are run because handling one event can post another. Tests call this after a
// delivery to show that no second one follows.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The format argument, not the file's extension, decides the encoding, so a PNG can be saved as
// "blue.gif". A failed assertion here leaves just this helper; the calling test goes on.
void writeQtImage(const QString& path, int width, int height, QColor color, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// Records refusals as the main panel receives them.
struct RefusalLog {
    // The same lifetime rule holds as for DeliveryLog. Path and reason are pushed together, so
    // equal positions in the two lists belong to one refusal.
    explicit RefusalLog(PicturePreview& preview) {
        QObject::connect(&preview, &PicturePreview::pictureRefused,
                         [this](const QString& path, const QString& reason) {
                             paths.push_back(path);
                             reasons.push_back(reason.toStdString());
                         });
    }
    std::vector<QString> paths;
    std::vector<std::string> reasons;
};

struct PathCase {
    const char* name;
    // What is put on disk at the path, chosen apart from its name, so contents and extension can
    // disagree.
    enum Kind { pcx, png, junk, directory, nothing };
    const char* relativePath;
    Kind kind;
    // When set, the exact sentence expected both in the signal and from refusal().
    const char* refusal;  // nullptr: delivered
};

// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class PreviewPaths : public ::testing::TestWithParam<PathCase> {};

// What the command line refuses, the preview refuses, naming the reason; the picture shown
// before is dropped either way.
TEST_P(PreviewPaths, DeliversWhatTheCoreDecodesAndRefusesTheRest) {
    const PathCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.relativePath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    switch (c.kind) {
        case PathCase::pcx:
            // Strips have a separator column before, between and after the glyphs: 3 glyphs of 4
            // columns make 3 x 5 + 1 = 16 columns, the width expected below.
            test::writePcx(test::makeStrip(3, 4, 9), path);
            break;
        case PathCase::png:
            writeQtImage(QString::fromStdString(path), 4, 3, Qt::blue, "PNG");
            break;
        case PathCase::junk:
            // The text starts with the two letters that open a BMP file, but no header follows.
            test::writeText(path, "BM but nothing after it");
            break;
        case PathCase::directory:
            std::filesystem::create_directories(path);
            break;
        case PathCase::nothing:
            break;
    }
    // A picture is loaded first so that the test can see it go. The logs are connected after that
    // load, so they record the second one alone.
    test::writePcx(test::makeStrip(2, 5, 23), dir.file("previous.pcx"));
    PicturePreview preview;
    preview.loadPicture(dir.qfile("previous.pcx"));
    DeliveryLog log(preview);
    RefusalLog refusals(preview);
    preview.loadPicture(QString::fromStdString(path));
    // Waits for a decode that may still be running on a worker thread; the event rounds after it
    // would reveal a delivery made twice.
    preview.finishLoading();
    settle();
    if (!c.refusal) {
        EXPECT_EQ(log.withPicture, std::vector<bool>{true});
        EXPECT_TRUE(refusals.reasons.empty());
        EXPECT_EQ(preview.pictureHeight(), 9);
        EXPECT_EQ(preview.pictureControl()->size(), QSize(16, 9));
        EXPECT_TRUE(preview.hasPicture());
        return;
    }
    // A refused file emits pictureRefused and no pictureLoaded, not even one with a null picture.
    EXPECT_TRUE(log.withPicture.empty());
    ASSERT_EQ(refusals.reasons, std::vector<std::string>{c.refusal});
    EXPECT_EQ(refusals.paths.front(), QString::fromStdString(path));
    // Nothing of previous.pcx may remain: no picture, no height and a control of size zero.
    EXPECT_FALSE(preview.hasPicture());
    EXPECT_EQ(preview.pictureHeight(), 0);
    EXPECT_EQ(preview.pictureControl()->size(), QSize(0, 0));
    EXPECT_EQ(preview.refusal().toStdString(), c.refusal);
}

// The list the picture-format table gives, pinned in its own test.
const std::string kOnlyOursText =
    "Tessivane reads only " + readablePictureExtensions() + " pictures.";
// Points into the string above, which therefore has to be defined first and must not change.
// Objects at namespace scope in one source file are initialised from top to bottom, so the text
// exists by now.
const char* const kOnlyOurs = kOnlyOursText.c_str();

// The case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores, and they must differ from one another.
INSTANTIATE_TEST_SUITE_P(
    Files, PreviewPaths,
    ::testing::Values(
        PathCase{"Lower_case", "font.pcx", PathCase::pcx, nullptr},
        PathCase{"Capitals", "FONT.PCX", PathCase::pcx, nullptr},
        PathCase{"Last_dot_wins", "font.pcx.bak", PathCase::pcx, kOnlyOurs},
        PathCase{"Dot_in_folder_name", "my.files/font", PathCase::pcx, kOnlyOurs},
        PathCase{"Gif_the_command_line_refuses", "blue.gif", PathCase::png, kOnlyOurs},
        PathCase{"Broken_bitmap", "broken.bmp", PathCase::junk,
                 "It does not decode as a BMP picture."},
        PathCase{"Broken_pcx", "broken.pcx", PathCase::junk,
                 "It does not decode as a PCX picture."},
        PathCase{"Broken_icon", "broken.ico", PathCase::junk, "It does not decode as an icon."},
        PathCase{"Broken_jpeg", "broken.jpg", PathCase::junk,
                 "It does not decode as a JPEG picture."},
        PathCase{"Directory", "folder.pcx", PathCase::directory,
                 "It is a folder, not a picture file."},
        PathCase{"Missing_file", "none.pcx", PathCase::nothing, "No such file."}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(PicturePreview, AFifoNamedLikeAPictureIsRefusedWithoutWaiting) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // refusal has to come from the file's type, before an ordinary open could hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe.pcx").c_str(), 0600), 0);
    PicturePreview preview;
    RefusalLog refusals(preview);
    preview.loadPicture(dir.qfile("pipe.pcx"));
    // Checked without finishLoading or event rounds, so the refusal must already have been emitted
    // when loadPicture returns.
    EXPECT_EQ(refusals.reasons, std::vector<std::string>{"It is not a regular file."});
}

// The scan, the pick and the boxes read the same pixels as the command line: the core's decode,
// with the bytes it came from kept for Generate.
TEST(PicturePreview, ThePictureIsTheCoresDecodeOfTheFileBytes) {
    const std::string source = TESSIVANE_SOURCE_DIR "/tests/fonts/";
    for (const char* name : {"bmp_alpha/picture.bmp", "ico/picture.ico", "jpeg/picture.jpg",
                             "pcx_digits/picture.pcx"}) {
        SCOPED_TRACE(name);
        const std::string path = source + name;
        PicturePreview preview;
        DeliveryLog log(preview);
        preview.loadPicture(QString::fromStdString(path));
        preview.finishLoading();
        settle();
        ASSERT_EQ(log.withPicture, std::vector<bool>{true});
        // The core decodes the same file a second time, independently of the preview, to give the
        // expected pixels.
        const PictureDelivery core = loadPictureFile(path);
        ASSERT_TRUE(core.picture);
        EXPECT_EQ(preview.picture(), *core.picture);
        // The file bytes are handed out as a pointer, so null is ruled out before they are
        // compared.
        ASSERT_NE(preview.pictureFileBytes(), nullptr);
        EXPECT_EQ(*preview.pictureFileBytes(), test::readBytes(path));
    }
}

// The window's status line shows them; the next sound picture clears them.
TEST(PicturePreview, KeepsWhatIsWrongWithAPictureItShows) {
    TempDir dir;
    test::writePcx(test::makeStrip(3, 4, 9), dir.file("strip.pcx"));
    const std::vector<std::uint8_t> whole = test::readBytes(dir.file("strip.pcx"));
    // A PCX palette is found by a marker byte 769 bytes before the end of the file. Dropping the
    // last byte shifts that position, so the marker is missed although the pixel data is whole.
    // The picture is still shown, with a warning.
    test::writeBytes(dir.file("cut.pcx"),
                     std::vector<std::uint8_t>(whole.begin(), whole.end() - 1));
    PicturePreview preview;
    preview.loadPicture(dir.qfile("cut.pcx"));
    ASSERT_TRUE(preview.hasPicture());
    EXPECT_EQ(preview.pictureWarnings(),
              QStringList{"the picture has no 256-colour palette at its end, so every pixel "
                          "reads as black"});
    preview.loadPicture(dir.qfile("strip.pcx"));
    EXPECT_TRUE(preview.pictureWarnings().isEmpty());
}

TEST(PicturePreview, JpegDecodesOffTheUiThreadAndArrivesThroughTheEventLoop) {
    TempDir dir;
    test::writePcx(test::makeStrip(2, 5, 23), dir.file("previous.pcx"));
    PicturePreview preview;
    preview.loadPicture(dir.qfile("previous.pcx"));
    // Connected after the PCX load, so that the JPEG's delivery is the first one logged.
    DeliveryLog log(preview);
    preview.loadPicture(QString::fromStdString(test::fixture("blocks.jpg")));
    // No events have run since loadPicture, so even a worker that has already finished cannot have
    // delivered yet.
    EXPECT_TRUE(log.withPicture.empty());
    EXPECT_TRUE(preview.isLoading());
    // Nothing of the previous picture is left to scan or pick while the decode runs.
    EXPECT_FALSE(preview.hasPicture());
    EXPECT_EQ(preview.pictureWidth(), 0);
    // Stops as soon as the delivery arrives. Otherwise 200 rounds with a sleep of 5 ms give the
    // worker at least a second before the assertion below fails.
    for (int i = 0; i < 200 && log.withPicture.empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_EQ(log.withPicture, std::vector<bool>{true});
    EXPECT_FALSE(preview.isLoading());
    EXPECT_EQ(preview.pictureWidth(), 16);
    // More event rounds must not bring the same decode a second time.
    settle();
    EXPECT_EQ(log.withPicture.size(), 1u);
}

TEST(PicturePreview, NewerLoadReplacesAPendingJpeg) {
    TempDir dir;
    test::writePcx(test::makeStrip(3, 4, 9), dir.file("strip.pcx"));
    PicturePreview preview;
    DeliveryLog log(preview);
    // The JPEG is still pending when the strip is asked for; only the strip may reach the log.
    preview.loadPicture(QString::fromStdString(test::fixture("blocks.jpg")));
    preview.loadPicture(dir.qfile("strip.pcx"));
    // Gives the abandoned decode time to finish and post its result, so that the event rounds have
    // something stale to discard.
    QThread::msleep(50);
    settle();
    EXPECT_EQ(log.sizes, std::vector<QSize>{QSize(16, 9)});

    // Waiting for a decode delivers it at once, and only once.
    preview.loadPicture(QString::fromStdString(test::fixture("blocks.jpg")));
    // Delivers before returning, as the size is checked with no event rounds between. The result
    // must not come again through the event loop, so the log ends with two entries: the strip and
    // this one.
    preview.finishLoading();
    EXPECT_EQ(log.sizes.back(), QSize(16, 16));
    settle();
    EXPECT_EQ(log.sizes.size(), 2u);
}

TEST(PicturePreview, GoingAwayWhileAJpegDecodesIsSafe) {
    {
        // The inner scope destroys the preview right after the load starts, when the decode may
        // still be running. There is nothing to assert; the test passes by getting through the
        // destructor and the event rounds.
        PicturePreview preview;
        preview.loadPicture(QString::fromStdString(test::fixture("blocks.jpg")));
    }
    settle();  // the worker's posted result must find nothing to call
}

TEST(PicturePreview, LoadingScrollsBackToTheCorner) {
    TempDir dir;
    // The strip is 60 x 10 + 1 = 601 columns by 400 rows, larger both ways than the 260 x 245
    // widget.
    test::writePcx(test::makeStrip(60, 9, 400), dir.file("wide.pcx"));
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    preview.loadPicture(dir.qfile("wide.pcx"));
    // Without a scroll range setValue would be clamped to 0, and the checks at the end would pass
    // without proving anything.
    ASSERT_GT(preview.horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(preview.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview.horizontalScrollBar()->singleStep(), 16);
    EXPECT_EQ(preview.verticalScrollBar()->singleStep(), 16);
    preview.horizontalScrollBar()->setValue(100);
    preview.verticalScrollBar()->setValue(50);
    // Loading the same file again must reset the position too, though the size does not change.
    preview.loadPicture(dir.qfile("wide.pcx"));
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
}

TEST(PicturePreview, ClickReportsWhereAndTheColorShownThere) {
    TempDir dir;
    // Two glyphs of 5 columns give a picture 13 wide, with separators at columns 0, 6 and 12.
    test::writePcx(test::makeStrip(2, 5, 8), dir.file("strip.pcx"));
    PicturePreview preview;
    int clicks = 0;
    QObject::connect(&preview, &PicturePreview::pictureClicked, [&] { ++clicks; });

    // Before any picture the control shows only its background.
    QTest::mouseClick(preview.pictureControl(), Qt::LeftButton, {}, QPoint(3, 3));
    // A click is reported even with no picture loaded, so a receiver cannot take a click to mean
    // there is one.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(preview.displayedColorAt(preview.lastClickPosition()), preview.backgroundColor());

    preview.loadPicture(dir.qfile("strip.pcx"));
    // The right button must leave the count as it is.
    QTest::mouseClick(preview.pictureControl(), Qt::RightButton, {}, QPoint(0, 0));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(preview.pictureControl(), Qt::LeftButton, {}, QPoint(6, 2));
    EXPECT_EQ(clicks, 2);
    // The position at 1x is the pixel itself. Column 6 is a separator, hence the magenta expected
    // next, while column 2 lies inside the first glyph.
    EXPECT_EQ(preview.lastClickPosition(), QPoint(6, 2));
    EXPECT_EQ(preview.displayedColorAt(QPoint(6, 2)), test::kMagenta);
    EXPECT_EQ(preview.displayedColorAt(QPoint(2, 2)), preview.picture().pixelColor(2, 2));
    // Column 200 is beyond the 13 of the picture, so the background is reported rather than a
    // pixel read out of range.
    EXPECT_EQ(preview.displayedColorAt(QPoint(200, 2)), preview.backgroundColor());
}

TEST(PicturePreview, PaintsThePictureUnscaledFromTheCorner) {
    TempDir dir;
    RasterImage strip = test::makeStrip(30, 9, 300);
    test::writePcx(strip, dir.file("tall.pcx"));
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    const QImage empty = preview.pictureControl()->grab().toImage();
    // With no picture loaded the control is a plain square of 10 x 10 in the button colour.
    EXPECT_EQ(empty.size(), QSize(10, 10));
    EXPECT_EQ(empty.pixelColor(5, 5), preview.palette().color(QPalette::Button));

    preview.loadPicture(dir.qfile("tall.pcx"));
    const QImage shown = preview.pictureControl()->grab().toImage();
    // 30 glyphs of 9 columns give 301 x 300 pixels, more than the window has room for. Grabbing
    // the control renders all of it, including what is scrolled out of view, so the points below
    // can reach the far corner.
    ASSERT_EQ(shown.size(), QSize(strip.width(), strip.height()));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(5, 7), QPoint(strip.width() - 1, 299), QPoint(123, 250)}) {
        const QRgb c = shown.pixel(p);
        EXPECT_EQ(makeSplitColor(qRed(c), qGreen(c), qBlue(c)), strip.pixelColor(p.x(), p.y()))
            << p.x() << "," << p.y();
    }
}

QColor shownAt(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

// From 4x up, boxes lie over their columns with a tint and a 1-pixel outline; labels sit in a
// strip under the picture, where a click picks nothing; hovering a box shows its tool tip.
TEST(PicturePreview, BoxesOverTheColumnsLabelsUnderThemAndTheirToolTips) {
    TempDir dir;
    RasterImage strip = test::makeStrip(3, 8, 20);  // glyphs at x 1, 10, 19, 8 wide
    test::writePcx(strip, dir.file("strip.pcx"));
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    preview.loadPicture(dir.qfile("strip.pcx"));
    // The values of a box are its first column, its width in columns, its label, its tool tip and
    // whether it is marked. Columns count in picture pixels, so the boxes do not change with the
    // zoom.
    preview.setBoxes({{1, 8, "A", "Symbol \"A\": x 1, width 8", false},
                      {10, 8, "B", "Symbol \"B\": x 10, width 8", false},
                      {19, 8, "?", "No symbol: x 19, width 8", true}});
    preview.setZoom(4);
    PictureControl* control = preview.pictureControl();
    const int stripHeight = control->labelStripHeight();
    // The height must exceed 8 so that the point at y 85 further down lies within the labels,
    // which start at y 80.
    ASSERT_GT(stripHeight, 8);
    EXPECT_EQ(control->size(), QSize(4 * strip.width(), 80 + stripHeight));

    const QImage shown = control->grab().toImage();
    // Takes picture coordinates and returns the untinted colour. A point of the control is divided
    // by 4 first: (37, 41) is column 9, row 10.
    auto asColor = [&](int x, int y) {
        const SplitColor c = strip.pixelColor(x, y);
        return QColor(redOf(c), greenOf(c), blueOf(c));
    };
    // The separator between boxes is untouched; inside a box the picture is tinted, not hidden.
    EXPECT_EQ(shownAt(shown, {37, 41}), asColor(9, 10));
    // Column 5, row 10: inside the first box, which covers columns 1 to 8, or x 4 to 35 on the
    // control.
    const QColor inside = shownAt(shown, {21, 41});
    EXPECT_NE(inside, asColor(5, 10));
    EXPECT_LT(std::abs(inside.red() - asColor(5, 10).red()), 60) << "a light tint";
    // Outlines: the first box blue, the marked one red.
    EXPECT_GT(shownAt(shown, {4, 0}).blue(), 200);
    // x 76 is column 19, where the marked box begins; y 0 is its top edge.
    const QColor red = shownAt(shown, {76, 0});
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 40);
    // Neighbouring boxes have different tints.
    EXPECT_NE(shownAt(shown, {40, 0}), shownAt(shown, {4, 0}));
    // Something is written under each box.
    const QColor face = control->palette().color(QPalette::Button);
    // A box is 8 x 4 = 32 pixels wide on the control. One pixel in the strip below it that differs
    // from the button colour is enough to count as writing, whatever the font.
    for (int box : {1, 10, 19}) {
        bool ink = false;
        for (int y = 80; y < 80 + stripHeight && !ink; ++y) {
            for (int x = 4 * box; x < 4 * box + 32 && !ink; ++x)
                ink = shownAt(shown, {x, y}) != face;
        }
        EXPECT_TRUE(ink) << "label under the box at " << box;
    }

    int clicks = 0;
    QObject::connect(&preview, &PicturePreview::pictureClicked, [&] { ++clicks; });
    // The middle of the label strip picks nothing; y 79, the last row of the picture at 4x, does.
    test::clickAt(control, QPoint(20, 80 + stripHeight / 2));
    EXPECT_EQ(clicks, 0) << "a label is no pixel";
    test::clickAt(control, QPoint(20, 79));
    EXPECT_EQ(clicks, 1);

    // x 48 is column 12, within B's columns 10 to 17, and y 85 is in the label strip, so a label
    // finds its box as well. The next point is column 9, a separator, which belongs to none.
    EXPECT_EQ(control->boxAt(QPoint(48, 85))->label, "B");
    EXPECT_EQ(control->boxAt(QPoint(37, 5)), nullptr);
    // The event is sent straight to the control, so no real pointer or hover delay is involved. x
    // 80 is column 20, inside the third box.
    QHelpEvent hover(QEvent::ToolTip, QPoint(80, 3), control->mapToGlobal(QPoint(80, 3)));
    QApplication::sendEvent(control, &hover);
    EXPECT_EQ(QToolTip::text(), "No symbol: x 19, width 8");
    // The tool tip is shared by the whole application, so the test takes its own down.
    QToolTip::hideText();
}

// Below 4x a box is an outline beside its columns, so every pixel of a small glyph shows as it
// is; switched off, the picture shows bare and hovering still names the glyph.
TEST(PicturePreview, SmallZoomOutlinesBesideTheGlyphAndBoxesCanBeSwitchedOff) {
    TempDir dir;
    RasterImage strip = test::makeStrip(3, 8, 8);  // glyphs at x 1, 10, 19, 8 wide
    test::writePcx(strip, dir.file("strip.pcx"));
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    preview.loadPicture(dir.qfile("strip.pcx"));
    preview.setBoxes({{1, 8, "A", "Symbol \"A\": x 1, width 8", false},
                      {10, 8, "B", "Symbol \"B\": x 10, width 8", false},
                      {19, 8, "?", "No symbol: x 19, width 8", true}});
    PictureControl* control = preview.pictureControl();
    // Compares the control's pixels over columns from up to, but not including, to with the
    // picture pixel each was enlarged from. At zoom 3, for instance, x 30 to 32 must all show
    // column 10.
    auto untouched = [&](const QImage& shown, int zoom, int from, int to) {
        for (int x = from * zoom; x < to * zoom; ++x)
            for (int y = 0; y < strip.height() * zoom; ++y) {
                const QRgb c = shown.pixel(x, y);
                if (makeSplitColor(qRed(c), qGreen(c), qBlue(c)) !=
                    strip.pixelColor(x / zoom, y / zoom))
                    return ::testing::AssertionFailure() << "changed at " << x << "," << y;
            }
        return ::testing::AssertionSuccess();
    };
    for (int zoom : {1, 2, 3}) {
        preview.setZoom(zoom);
        const QImage shown = control->grab().toImage();
        for (const auto& [x, width] : {std::pair{1, 8}, {10, 8}, {19, 8}})
            EXPECT_TRUE(untouched(shown, zoom, x, x + width)) << "glyph at " << x << ", " << zoom;
        // The outline: the separator left of the first glyph, and the line under the picture.
        EXPECT_GT(shownAt(shown, {zoom - 1, 3}).blue(), 200) << zoom;
        // The picture ends at row height x zoom - 1, so this point is in the first row beneath it.
        EXPECT_GT(shownAt(shown, {5 * zoom, strip.height() * zoom}).blue(), 200) << zoom;
        // The last pixel of column 18, the separator left of the marked glyph. At 1x that column
        // is a single pixel between the second and third glyphs, and the red of the marked box
        // must be what shows there.
        EXPECT_GT(shownAt(shown, {19 * zoom - 1, 3}).red(), 200) << zoom;
    }

    // The zoom is still 3 from the loop, so the bare picture measures 84 x 24, with no strip for
    // labels.
    preview.setBoxesShown(false);
    EXPECT_EQ(control->labelStripHeight(), 0);
    EXPECT_EQ(control->size(), QSize(3 * strip.width(), 3 * strip.height()));
    EXPECT_TRUE(untouched(control->grab().toImage(), 3, 0, strip.width()));
    // x 35 is column 11 at 3x, inside B. The boxes are hidden, not removed, so they still answer a
    // hover and come back with their labels below.
    QHelpEvent hover(QEvent::ToolTip, QPoint(35, 3), control->mapToGlobal(QPoint(35, 3)));
    QApplication::sendEvent(control, &hover);
    EXPECT_EQ(QToolTip::text(), "Symbol \"B\": x 10, width 8");
    QToolTip::hideText();
    preview.setBoxesShown(true);
    EXPECT_GT(control->labelStripHeight(), 0);
}

// Fit: the largest whole zoom at which the picture and its labels show without scrolling.
TEST(PicturePreview, FitIsTheLargestZoomThatShowsTheWholePicture) {
    TempDir dir;
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    EXPECT_EQ(preview.fitZoom(), 1) << "nothing to fit";
    // The viewport's size as it would be without scroll bars, so bars shown at the moment do not
    // make the fit smaller.
    const QSize room = preview.maximumViewportSize();
    struct Case {
        int glyphs, height;  // glyphs 3 wide: 4 x glyphs + 1 columns
        bool boxes;
    };
    // The cases meet different bounds. The 9 x 8 picture would be 144 x 128 at 16x, so the upper
    // zoom of 16 decides; the fourth has more columns than the viewport and cannot fit even at 1x;
    // the last is a third of the height, which allows 3x but not 4x.
    for (const Case& c :
         {Case{15, 8, false}, Case{15, 8, true}, Case{2, 8, false},
          Case{room.width() / 4 + 1, 8, false}, Case{5, room.height() / 3, false}}) {
        const RasterImage picture = test::makeStrip(c.glyphs, 3, c.height);
        const int width = picture.width();
        const std::string name =
            std::to_string(width) + "x" + std::to_string(c.height) + (c.boxes ? " with boxes" : "");
        test::writePcx(picture, dir.file("fit.pcx"));
        preview.loadPicture(dir.qfile("fit.pcx"));
        ASSERT_TRUE(preview.hasPicture()) << name;
        preview.setBoxes(c.boxes ? std::vector<ColumnBox>{{1, 3, "A", "", false}}
                                 : std::vector<ColumnBox>{});
        // The round before may have left a larger zoom, which loading the next picture must put
        // back.
        EXPECT_EQ(preview.zoom(), 1) << "a picture loads at 1x";
        // Measured at 1x and then counted for each zoom tried, so the label strip is taken to keep
        // its height. It is 0 without boxes.
        const int strip = preview.pictureControl()->labelStripHeight();
        int expected = 1;
        // Finds the answer by plain search from the largest zoom down. If nothing from 16 to 2
        // fits, it stays at 1.
        for (int z = 16; z > 1; --z) {
            if (width * z <= room.width() && c.height * z + strip <= room.height()) {
                expected = z;
                break;
            }
        }
        const int fit = preview.fitZoom();
        EXPECT_EQ(fit, expected) << name;
        preview.setZoom(fit);
        if (width > room.width()) continue;  // too wide for 1x: it scrolls
        EXPECT_LE(preview.pictureControl()->width(), room.width()) << name;
        EXPECT_LE(preview.pictureControl()->height(), room.height()) << name;
    }
}

// Every pixel layout paints the colours that pixelColor reports.
class RasterToQImage : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(RasterToQImage, ConvertedPixelsMatchPixelColor) {
    const int width = 13;  // odd, so packed formats end mid-byte
    const int height = 4;
    RasterImage picture = *RasterImage::create(width, height, GetParam());
    std::mt19937 random(7);
    // Random bytes also fill padding and unused bits, which must have no effect on the colours.
    for (auto& byte : picture.bytes()) byte = static_cast<std::uint8_t>(random());
    for (auto& entry : picture.palette()) {
        entry = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())};
    }
    const QImage image = toQImage(picture);
    ASSERT_EQ(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb shown = image.pixel(x, y);
            EXPECT_EQ(makeSplitColor(qRed(shown), qGreen(shown), qBlue(shown)),
                      picture.pixelColor(x, y))
                << x << "," << y;
        }
    }
    // A picture without pixels converts to a null image.
    EXPECT_TRUE(toQImage(RasterImage()).isNull());

    // Painting converts only the exposed part; it starts mid-byte for the packed formats and
    // is clipped to the picture.
    const QImage part = toQImage(picture, QRect(3, 1, 40, 2));
    // The rectangle asks for 40 columns from column 3, but the picture ends after 13, so 10
    // remain. Column 3 is the fourth bit of its byte at one bit a pixel, and the low half of the
    // second byte at four.
    ASSERT_EQ(part.size(), QSize(width - 3, 2));
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb shown = part.pixel(x, y);
            EXPECT_EQ(makeSplitColor(qRed(shown), qGreen(shown), qBlue(shown)),
                      picture.pixelColor(x + 3, y + 1))
                << x << "," << y;
        }
    }
    // Column 13 is just past the right edge, so clipping leaves nothing and the image is null.
    EXPECT_TRUE(toQImage(picture, QRect(width, 0, 5, 5)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Formats, RasterToQImage,
                         ::testing::Values(PixelFormat::indexed1, PixelFormat::indexed4,
                                           PixelFormat::indexed8, PixelFormat::rgb24,
                                           PixelFormat::screen));

}  // namespace
}  // namespace tessivane
