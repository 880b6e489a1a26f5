// The preview: which files each decoder delivers, what a delivery does, and what a click reads.
#include "image/ui/picture_preview.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <random>

#include "image/ui/raster_qimage.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

using TempDir = test::UiTempDir;

// Counts deliveries and remembers whether each carried a picture.
struct DeliveryLog {
    explicit DeliveryLog(PicturePreview& preview) {
        QObject::connect(&preview, &PicturePreview::pictureLoaded,
                         [this](const RasterImage* picture) {
                             withPicture.push_back(picture != nullptr);
                             if (picture) sizes.emplace_back(picture->width(), picture->height());
                         });
    }
    std::vector<bool> withPicture;
    std::vector<QSize> sizes;
};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void writeQtImage(const QString& path, int width, int height, QColor color, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

struct ExtensionCase {
    const char* name;
    enum Kind { file, directory, nothing };
    const char* relativePath;  // what is put there: a PCX file, a folder or nothing
    Kind kind;
    int deliveries;  // after the asynchronous decoder has had its turn too
};

class PreviewExtensions : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(PreviewExtensions, OnlyRecognisedExtensionsDecodeSynchronously) {
    const ExtensionCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.relativePath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (c.kind == ExtensionCase::directory) std::filesystem::create_directories(path);
    if (c.kind == ExtensionCase::file) test::writePcx(test::makeStrip(3, 4, 9), path);
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(QString::fromStdString(path));
    settle();
    ASSERT_EQ(static_cast<int>(log.withPicture.size()), c.deliveries);
    if (c.deliveries > 0) {
        EXPECT_EQ(preview.pictureHeight(), 9);
        EXPECT_EQ(preview.pictureControl()->size(), QSize(16, 9));
    } else {
        EXPECT_EQ(preview.pictureHeight(), 0);
        EXPECT_EQ(preview.pictureControl()->size(), QSize(10, 10));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PreviewExtensions,
    ::testing::Values(ExtensionCase{"Lower_case", "font.pcx", ExtensionCase::file, 1},
                      ExtensionCase{"Capitals", "FONT.PCX", ExtensionCase::file, 1},
                      ExtensionCase{"Last_dot_wins", "font.pcx.bak", ExtensionCase::file, 0},
                      ExtensionCase{"Dot_in_folder_name", "my.files/font", ExtensionCase::file, 0},
                      ExtensionCase{"Directory", "folder.pcx", ExtensionCase::directory, 0},
                      ExtensionCase{"Missing_file", "none.pcx", ExtensionCase::nothing, 0}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) {
        return std::string(info.param.name);
    });

TEST(PicturePreview, UnreadableBitmapEmptiesThePreview) {
    TempDir dir;
    test::writePcx(test::makeStrip(2, 5, 23), dir.file("good.pcx"));
    test::writeText(dir.file("broken.bmp"), "BM but nothing after it");
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(dir.qfile("good.pcx"));
    preview.loadPicture(dir.qfile("broken.bmp"));
    settle();
    EXPECT_EQ(log.withPicture, (std::vector<bool>{true, true}));
    EXPECT_EQ(preview.pictureHeight(), 0);
    EXPECT_EQ(preview.pictureControl()->size(), QSize(0, 0));
}

TEST(PicturePreview, FailedPcxKeepsThePictureButStillReports) {
    TempDir dir;
    test::writePcx(test::makeStrip(2, 5, 23), dir.file("good.pcx"));
    test::writeText(dir.file("bad.pcx"), "this is no picture");
    PicturePreview preview;
    DeliveryLog log(preview);

    preview.loadPicture(dir.qfile("bad.pcx"));
    ASSERT_EQ(log.withPicture, std::vector<bool>{false});
    EXPECT_EQ(preview.pictureHeight(), 0);  // nothing shown yet
    EXPECT_EQ(preview.pictureControl()->size(), QSize(0, 0));

    preview.loadPicture(dir.qfile("good.pcx"));
    preview.loadPicture(dir.qfile("bad.pcx"));
    settle();
    EXPECT_EQ(log.withPicture, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(preview.pictureHeight(), 23);
    EXPECT_EQ(preview.pictureWidth(), 13);
    EXPECT_EQ(preview.pictureControl()->size(), QSize(13, 23));
    EXPECT_EQ(preview.picture().pixelColor(0, 0), test::kMagenta);
}

TEST(PicturePreview, BothDecodersDeliverABitmapSynchronousFirst) {
    TempDir dir;
    writeQtImage(dir.qfile("red.bmp"), 7, 5, QColor(255, 0, 0), "BMP");
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(dir.qfile("red.bmp"));
    ASSERT_EQ(log.withPicture.size(), 1u);  // the system decoder waits for the event loop
    settle();
    ASSERT_EQ(log.withPicture, (std::vector<bool>{true, true}));
    EXPECT_EQ(preview.picture().pixelFormat(), PixelFormat::screen);
    EXPECT_EQ(preview.picture().pixelColor(6, 4), makeSplitColor(255, 0, 0));
}

TEST(PicturePreview, UnknownExtensionComesOnlyFromTheSystemDecoder) {
    TempDir dir;
    writeQtImage(dir.qfile("blue.png"), 4, 3, QColor(0, 0, 255), "PNG");
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(dir.qfile("blue.png"));
    EXPECT_TRUE(log.withPicture.empty());
    settle();
    ASSERT_EQ(log.sizes, std::vector<QSize>{QSize(4, 3)});
    EXPECT_EQ(preview.picture().pixelColor(0, 0), makeSplitColor(0, 0, 255));
}

TEST(PicturePreview, TransparentIconPartsShowWhiteFromBothDecoders) {
    TempDir dir;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) icon.setPixelColor(x, y, QColor(200, 10, 10));
    }
    ASSERT_TRUE(icon.save(dir.qfile("half.ico"), "ICO"));
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(dir.qfile("half.ico"));
    ASSERT_EQ(log.withPicture.size(), 1u);
    EXPECT_EQ(preview.picture().pixelColor(12, 3), makeSplitColor(255, 255, 255));
    EXPECT_EQ(preview.picture().pixelColor(2, 3), makeSplitColor(200, 10, 10));
    settle();
    ASSERT_EQ(log.withPicture.size(), 2u);
    EXPECT_EQ(preview.picture().pixelColor(12, 3), makeSplitColor(255, 255, 255));
    EXPECT_EQ(preview.picture().pixelColor(2, 3), makeSplitColor(200, 10, 10));
}

TEST(PicturePreview, NewerLoadReplacesAPendingSystemDecode) {
    TempDir dir;
    writeQtImage(dir.qfile("first.png"), 40, 30, Qt::green, "PNG");
    writeQtImage(dir.qfile("second.png"), 4, 3, Qt::blue, "PNG");
    PicturePreview preview;
    DeliveryLog log(preview);
    preview.loadPicture(dir.qfile("first.png"));
    preview.loadPicture(dir.qfile("second.png"));
    settle();
    EXPECT_EQ(log.sizes, std::vector<QSize>{QSize(4, 3)});
    EXPECT_EQ(preview.pictureControl()->size(), QSize(4, 3));
}

TEST(PicturePreview, LoadingScrollsBackToTheCorner) {
    TempDir dir;
    test::writePcx(test::makeStrip(60, 9, 400), dir.file("wide.pcx"));
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    preview.loadPicture(dir.qfile("wide.pcx"));
    ASSERT_GT(preview.horizontalScrollBar()->maximum(), 0);
    ASSERT_GT(preview.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview.horizontalScrollBar()->singleStep(), 16);
    EXPECT_EQ(preview.verticalScrollBar()->singleStep(), 16);
    preview.horizontalScrollBar()->setValue(100);
    preview.verticalScrollBar()->setValue(50);
    preview.loadPicture(dir.qfile("wide.pcx"));
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
}

TEST(PicturePreview, ClickReportsWhereAndTheColorShownThere) {
    TempDir dir;
    test::writePcx(test::makeStrip(2, 5, 8), dir.file("strip.pcx"));
    PicturePreview preview;
    int clicks = 0;
    QObject::connect(&preview, &PicturePreview::pictureClicked, [&] { ++clicks; });

    // Before any picture the control shows only its background.
    QTest::mouseClick(preview.pictureControl(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(preview.displayedColorAt(preview.lastClickPosition()), preview.backgroundColor());

    preview.loadPicture(dir.qfile("strip.pcx"));
    QTest::mouseClick(preview.pictureControl(), Qt::RightButton, {}, QPoint(0, 0));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(preview.pictureControl(), Qt::LeftButton, {}, QPoint(6, 2));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(preview.lastClickPosition(), QPoint(6, 2));
    EXPECT_EQ(preview.displayedColorAt(QPoint(6, 2)), test::kMagenta);
    EXPECT_EQ(preview.displayedColorAt(QPoint(2, 2)), preview.picture().pixelColor(2, 2));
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
    EXPECT_EQ(empty.size(), QSize(10, 10));
    EXPECT_EQ(empty.pixelColor(5, 5), preview.palette().color(QPalette::Button));

    preview.loadPicture(dir.qfile("tall.pcx"));
    const QImage shown = preview.pictureControl()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(strip.width(), strip.height()));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(5, 7), QPoint(strip.width() - 1, 299), QPoint(123, 250)}) {
        const QRgb c = shown.pixel(p);
        EXPECT_EQ(makeSplitColor(qRed(c), qGreen(c), qBlue(c)), strip.pixelColor(p.x(), p.y()))
            << p.x() << "," << p.y();
    }
}

// Every pixel layout paints the colours that pixelColor reports.
class RasterToQImage : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(RasterToQImage, ConvertedPixelsMatchPixelColor) {
    const int width = 13;  // odd, so packed formats end mid-byte
    const int height = 4;
    RasterImage picture = *RasterImage::create(width, height, GetParam());
    std::mt19937 random(7);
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
    EXPECT_TRUE(toQImage(RasterImage()).isNull());

    // Painting converts only the exposed part; it starts mid-byte for the packed formats and
    // is clipped to the picture.
    const QImage part = toQImage(picture, QRect(3, 1, 40, 2));
    ASSERT_EQ(part.size(), QSize(width - 3, 2));
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb shown = part.pixel(x, y);
            EXPECT_EQ(makeSplitColor(qRed(shown), qGreen(shown), qBlue(shown)),
                      picture.pixelColor(x + 3, y + 1))
                << x << "," << y;
        }
    }
    EXPECT_TRUE(toQImage(picture, QRect(width, 0, 5, 5)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Formats, RasterToQImage,
                         ::testing::Values(PixelFormat::indexed1, PixelFormat::indexed4,
                                           PixelFormat::indexed8, PixelFormat::rgb24,
                                           PixelFormat::screen));

}  // namespace
}  // namespace tessivane
