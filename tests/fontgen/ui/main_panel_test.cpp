// The main panel: when Generate becomes usable, what the dialogs and the preview feed it, and a
// whole font made through the window compared with the command line's.
#include "fontgen/ui/main_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/glyph_findings.h"
#include "fontgen/run_messages.h"
#include "image/engine_ready.h"
#include "image/image_writer.h"
#include "image/pcx_writer.h"
#include "image/picture_formats.h"
#include "tests/support/font_cases.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

using test::ScriptedDialogs;
using test::ScriptedPrompts;
using TempDir = test::UiTempDir;

// A panel with scripted dialogs and recorded prompts, and a strip picture on disk.
struct PanelFixture {
    PanelFixture() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        auto recorded = std::make_unique<ScriptedPrompts>();
        dialogs = scripted.get();
        prompts = recorded.get();
        panel.setDialogProvider(std::move(scripted));
        panel.setRunPrompts(std::move(recorded));
        test::writePcx(test::makeStrip(4, 6, 12), dir.file("strip.pcx"));
    }

    void chooseImage(const QString& path) {
        dialogs->imageAnswers.push_back(path);
        QTest::mouseClick(panel.imageButton(), Qt::LeftButton);
    }
    void chooseOutput(const QString& path) {
        dialogs->outputAnswers.push_back(path);
        QTest::mouseClick(panel.outputButton(), Qt::LeftButton);
    }
    void chooseColor(SplitColor color) {
        dialogs->colorAnswers.push_back(color);
        QTest::mouseClick(panel.swatch(), Qt::LeftButton);
    }
    void typeSymbols(const QString& text) { QTest::keyClicks(panel.symbolsBox(), text); }

    TempDir dir;
    MainPanel panel;
    ScriptedDialogs* dialogs = nullptr;
    ScriptedPrompts* prompts = nullptr;
};

enum class Step { output, image, symbols, color };

TEST(MainPanel, GenerateWaitsForAllFourInputsInAnyOrder) {
    std::array<Step, 4> order{Step::output, Step::image, Step::symbols, Step::color};
    do {
        PanelFixture f;
        EXPECT_FALSE(f.panel.generateButton()->isEnabled());
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(f.panel.generateButton()->isEnabled()) << "before step " << i;
            switch (order[i]) {
                case Step::output:
                    f.chooseOutput(f.dir.qfile("out.fnt"));
                    break;
                case Step::image:
                    f.chooseImage(f.dir.qfile("strip.pcx"));
                    break;
                case Step::symbols:
                    f.typeSymbols("abcd");
                    break;
                case Step::color:
                    f.chooseColor(test::kMagenta);
                    break;
            }
        }
        EXPECT_TRUE(f.panel.generateButton()->isEnabled());
        EXPECT_EQ(f.panel.readiness().sum(), 4);

        // Emptying the symbols afterwards leaves Generate usable.
        f.panel.symbolsBox()->clear();
        EXPECT_TRUE(f.panel.generateButton()->isEnabled());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MainPanel, CancelledDialogsChangeNothing) {
    PanelFixture f;
    QTest::mouseClick(f.panel.imageButton(), Qt::LeftButton);
    QTest::mouseClick(f.panel.outputButton(), Qt::LeftButton);
    QTest::mouseClick(f.panel.swatch(), Qt::LeftButton);
    EXPECT_EQ(f.panel.imageFileBox()->text(), "Select");
    EXPECT_EQ(f.panel.outputFileBox()->text(), "File to save");
    EXPECT_FALSE(f.panel.swatch()->currentSplitColor().has_value());
    EXPECT_EQ(f.panel.readiness().sum(), 0);
    EXPECT_EQ(f.panel.preview()->pictureControl()->size(), QSize(10, 10));
    // Each dialog opened on the box's text, and black for the unset colour.
    EXPECT_EQ(f.dialogs->imageInitialNames, std::vector<QString>{"Select"});
    EXPECT_EQ(f.dialogs->outputInitialNames, std::vector<QString>{"File to save"});
    EXPECT_EQ(f.dialogs->preselectedColors, std::vector<SplitColor>{0});
}

TEST(MainPanel, FileBoxesTakeOnlyWhatTheDialogsChose) {
    PanelFixture f;
    EXPECT_TRUE(f.panel.imageFileBox()->isReadOnly());
    EXPECT_TRUE(f.panel.outputFileBox()->isReadOnly());
    QTest::keyClicks(f.panel.imageFileBox(), "typed");
    EXPECT_EQ(f.panel.imageFileBox()->text(), "Select");

    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseOutput(f.dir.qfile("other.fnt"));
    EXPECT_EQ(f.panel.outputFileBox()->text(), f.dir.qfile("other.fnt"));
    EXPECT_EQ(f.dialogs->outputInitialNames.back(), f.dir.qfile("out.fnt"));
    EXPECT_TRUE(f.panel.readiness().outputChosen);
}

TEST(MainPanel, SymbolsCountOnlyOnTheFirstLine) {
    PanelFixture f;
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Return);
    f.typeSymbols("abc");
    EXPECT_FALSE(f.panel.readiness().symbolsGiven);
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Home);
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Up);
    f.typeSymbols("x");
    EXPECT_TRUE(f.panel.readiness().symbolsGiven);
}

TEST(MainPanel, ChoosingTheSameImageAgainReloadsIt) {
    PanelFixture f;
    int loads = 0;
    QObject::connect(f.panel.preview(), &PicturePreview::pictureLoaded,
                     [&](const RasterImage*) { ++loads; });
    f.chooseImage(f.dir.qfile("strip.pcx"));
    EXPECT_EQ(f.panel.fontPropertiesBox()->sizeHeightField()->text(), "12");

    // Re-exported from the drawing program under the same name.
    test::writePcx(test::makeStrip(4, 6, 17), f.dir.file("strip.pcx"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(f.panel.preview()->pictureHeight(), 17);
    EXPECT_EQ(f.panel.fontPropertiesBox()->fontProperties().sizeHeight, 17);
    EXPECT_EQ(f.dialogs->imageInitialNames.back(), f.dir.qfile("strip.pcx"));
}

// Everything Generate needs, with the strip picture; the prompts are then cleared.
void makeReady(PanelFixture& f) {
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("abcd");
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());
    f.prompts->calls.clear();
}

TEST(MainPanel, RefusedPictureSaysWhyAndGenerateWritesNothingForIt) {
    // The list the picture-format table gives, pinned in its own test.
    const std::string onlyOurs =
        "Tessivane reads only " + readablePictureExtensions() + " pictures.";
    struct Case {
        const char* file;
        const char* content;  // nullptr: no such file
        const char* reason;
        const char* shown = nullptr;  // the name as the message shows it, when not `file`
    } cases[] = {
        {"bad.pcx", "not a picture", "It does not decode as a PCX picture."},
        {"esc\x1B]0;x\x07.pcx", nullptr, "No such file.", "esc\\x1B]0;x\\x07.pcx"},
        {"bad.jpg", "not a picture", "It does not decode as a JPEG picture."},
        {"gone.pcx", nullptr, "No such file."},
        {"bad.png", "not a picture", "It does not decode as a PNG picture."},
        {"strip.gif", "whatever", onlyOurs.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PanelFixture f;
        makeReady(f);
        f.panel.fontPropertiesBox()->sizeHeightField()->setText("5");
        if (c.content) test::writeText(f.dir.file(c.file), c.content);
        f.chooseImage(f.dir.qfile(c.file));
        f.panel.preview()->finishLoading();
        const std::string expected =
            "Cannot load picture <" + f.dir.file(c.shown ? c.shown : c.file) + ">:\r\n" + c.reason;
        ASSERT_EQ(f.prompts->failures, std::vector<std::string>{expected});
        EXPECT_EQ(f.panel.imageFileBox()->text(), f.dir.qfile(c.file));
        // The previous picture is gone from the preview and the scan; no delivery, so the height
        // typed stays.
        EXPECT_FALSE(f.panel.preview()->hasPicture());
        EXPECT_EQ(f.panel.fontPropertiesBox()->sizeHeightField()->text(), "5");

        QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
        EXPECT_EQ(f.prompts->failures, (std::vector<std::string>{expected, expected}));
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("out.fnt")));
    }

    // A refused file is no load: Generate stays disabled on a fresh panel.
    PanelFixture fresh;
    fresh.chooseImage(fresh.dir.qfile("gone.pcx"));
    EXPECT_FALSE(fresh.panel.readiness().imageLoaded);
}

TEST(MainPanel, PictureEditedSinceLoadingIsReloadedAndNothingWritten) {
    PanelFixture f;
    makeReady(f);
    test::writeText(f.dir.file("out.fnt"), "old font");
    // Re-exported with another glyph and another height while the window showed the old one.
    test::writePcx(test::makeStrip(5, 6, 17), f.dir.file("strip.pcx"));
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportFailure"});
    EXPECT_EQ(f.prompts->failures.front(), pictureChangedText(f.dir.file("strip.pcx")));
    EXPECT_EQ(test::readText(f.dir.file("out.fnt")), "old font");
    EXPECT_EQ(f.panel.preview()->pictureHeight(), 17);
    EXPECT_EQ(f.panel.fontPropertiesBox()->sizeHeightField()->text(), "17");

    // The next press writes the picture as it is now, with its own map.
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(f.prompts->calls.back(), "reportWritten");
    const std::string font = test::readText(f.dir.file("out.fnt"));
    EXPECT_NE(font.find("d 22 6"), std::string::npos) << font;

    // Edited into something that no longer decodes: the refusal alone says why.
    f.prompts->calls.clear();
    f.prompts->failures.clear();
    test::writeText(f.dir.file("strip.pcx"), "scribbled over");
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->failures.size(), 1u);
    EXPECT_EQ(f.prompts->failures.front().rfind("Cannot load picture <", 0), 0u);
    EXPECT_EQ(test::readText(f.dir.file("out.fnt")), font);
}

// The strip of the fixture: 4 glyphs of 6 columns, each after a magenta separator.
std::vector<ColumnBox> boxesOf(PanelFixture& f) {
    return f.panel.preview()->pictureControl()->boxes();
}

TEST(MainPanel, StatusLineFollowsThePictureTheColorAndEveryKeystroke) {
    PanelFixture f;
    StatusLine* status = f.panel.statusLine();
    EXPECT_EQ(status->text(), "Choose a picture file.");
    EXPECT_TRUE(status->accessibleName().isEmpty()) << "its text is what is read";
    f.chooseImage(f.dir.qfile("strip.pcx"));
    EXPECT_EQ(status->text(), "Pick the split color.");
    f.chooseColor(test::kMagenta);
    EXPECT_EQ(status->text(),
              "4 glyphs, 0 symbols; 4 glyphs without a symbol, at columns 1, 8, 15, 22");
    const std::vector<std::pair<const char*, const char*>> typing{
        {"a", "4 glyphs, 1 symbol; 3 glyphs without a symbol, at columns 8, 15, 22"},
        {"bc", "4 glyphs, 3 symbols; 1 glyph without a symbol, at column 22"},
        {"d", "4 glyphs, 4 symbols"},
        {"ef", "4 glyphs, 6 symbols; symbols left over: \"ef\""},
    };
    for (const auto& [typed, expected] : typing) {
        f.typeSymbols(typed);
        EXPECT_EQ(status->text(), expected) << typed;
    }
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Backspace);
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Backspace);
    EXPECT_EQ(status->text(), "4 glyphs, 4 symbols");
    // A symbol given twice is counted at once; the warning that says which follows.
    f.typeSymbols("a");
    EXPECT_EQ(status->text(), "4 glyphs, 5 symbols; symbols left over: \"a\"");
    f.panel.symbolsBox()->setPlainText("abab");
    EXPECT_EQ(status->text(), "4 glyphs, 4 symbols; 2 symbols repeated");
    f.panel.symbolsBox()->setPlainText("abcd");

    // Another split colour cuts the strip differently: black is in no column from top to bottom.
    f.chooseColor(0);
    EXPECT_EQ(status->text(), "1 glyph, 4 symbols; symbols left over: \"bcd\"");
    // A symbol the code page cannot hold says so before Generate does.
    f.chooseColor(test::kMagenta);
    f.panel.symbolsBox()->insertPlainText(QString::fromUtf8("\u0416"));
    EXPECT_EQ(status->text().toStdString(),
              "The symbol \"\u0416\" (U+0416) cannot be written in windows-1252.");
    f.panel.symbolsBox()->clear();

    test::writeText(f.dir.file("bad.pcx"), "not a picture");
    f.chooseImage(f.dir.qfile("bad.pcx"));
    EXPECT_EQ(status->text(), "No picture: It does not decode as a PCX picture.");
    EXPECT_TRUE(f.panel.glyphSpans().empty());
    EXPECT_TRUE(boxesOf(f).empty());
}

// Four white glyphs with a black stroke between magenta separators 3 columns wide, as drawn in
// a paint program before it is saved.
QImage drawnStrip() {
    QImage drawing(37, 12, QImage::Format_RGB32);
    drawing.fill(QColor(255, 0, 255));
    for (int g = 0; g < 4; ++g) {
        const int left = 3 + 9 * g;
        for (int y = 1; y < 11; ++y)
            for (int x = left; x < left + 6; ++x)
                drawing.setPixel(x, y,
                                 (x == left + 2 || y == 5) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return drawing;
}

// A JPEG moves the split colour a little, so that no column is all of it and the picture is one
// glyph: said so, whether the colour was chosen or clicked; the same drawing as a PNG is cut.
TEST(MainPanel, ASplitColorThatJpegMovedIsSaidSo) {
    PanelFixture f;
    const QString hint =
        QString::fromUtf8(kNearSplitColorText.data(), qsizetype(kNearSplitColorText.size()));
    ASSERT_TRUE(drawnStrip().save(f.dir.qfile("strip.jpg"), "JPG", 75));
    ASSERT_TRUE(drawnStrip().save(f.dir.qfile("drawn.png"), "PNG"));
    f.chooseImage(f.dir.qfile("strip.jpg"));
    f.panel.preview()->finishLoading();
    f.typeSymbols("abcd");
    f.chooseColor(test::kMagenta);
    EXPECT_EQ(f.panel.glyphSpans().size(), 1u);
    EXPECT_TRUE(f.panel.statusLine()->text().contains("; " + hint))
        << f.panel.statusLine()->text().toStdString();
    test::clickAt(f.panel.preview()->pictureControl(), QPoint(1, 6));
    EXPECT_NE(f.panel.swatch()->currentSplitColor(), test::kMagenta) << "JPEG moved it";
    EXPECT_EQ(f.panel.glyphSpans().size(), 1u);
    EXPECT_TRUE(f.panel.statusLine()->text().contains(hint))
        << f.panel.statusLine()->text().toStdString();

    f.chooseImage(f.dir.qfile("drawn.png"));
    f.chooseColor(test::kMagenta);
    EXPECT_EQ(f.panel.statusLine()->text(), "4 glyphs, 4 symbols");
}

TEST(MainPanel, GlyphBoxesCarryTheirSymbolsAndMarkTheGlyphsWithout) {
    PanelFixture f;
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("a c");
    const std::vector<ColumnBox> boxes = boxesOf(f);
    ASSERT_EQ(boxes.size(), 4u);
    const std::vector<std::tuple<int, int, QString, bool, QString>> expected{
        {1, 6, "a", false, "Symbol \"a\": x 1, width 6"},
        {8, 6, QString::fromUtf8("\u2423"), false, "Symbol \" \": x 8, width 6"},
        {15, 6, "c", false, "Symbol \"c\": x 15, width 6"},
        {22, 6, "?", true, "No symbol: x 22, width 6"},
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& [x, width, label, marked, tip] = expected[i];
        EXPECT_EQ(boxes[i].x, x) << i;
        EXPECT_EQ(boxes[i].width, width) << i;
        EXPECT_EQ(boxes[i].label, label) << i;
        EXPECT_EQ(boxes[i].marked, marked) << i;
        EXPECT_EQ(boxes[i].toolTip, tip) << i;
    }
    // The boxes are cut as the font's map is: its lines are the boxes with a symbol.
    std::string error;
    const auto inputs = f.panel.collectInputs(&error);
    ASSERT_TRUE(inputs) << error;
    const auto entries = scanGlyphs(*inputs->held()->image, inputs->symbols, inputs->splitColor);
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].x, boxes[i].x);
        EXPECT_EQ(entries[i].width, boxes[i].width);
    }
}

// Symbols without a glyph are red in the symbols box; lines after the first, which do not count,
// are greyed; and the first line stays in view whatever line the caret is on.
TEST(MainPanel, SymbolsBoxKeepsTheLineThatCountsInViewAndMarksTheRest) {
    PanelFixture f;
    f.panel.show();
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    QPlainTextEdit* box = f.panel.symbolsBox();

    box->insertPlainText("0123456789\n");  // pasted with its line end
    QApplication::processEvents();
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    EXPECT_EQ(box->cursorForPosition(QPoint(4, 4)).blockNumber(), 0) << "the top line shown";
    QList<QTextEdit::ExtraSelection> marks = box->extraSelections();
    ASSERT_FALSE(marks.isEmpty());
    // 4 glyphs: "456789" has none.
    EXPECT_EQ(marks.front().cursor.selectedText(), "456789");
    EXPECT_EQ(marks.front().format.foreground().color(), QColor(200, 0, 0));

    box->clear();
    f.typeSymbols("AB");
    QTest::keyClick(box, Qt::Key_Return);
    f.typeSymbols("CD");
    QApplication::processEvents();
    EXPECT_EQ(box->cursorForPosition(QPoint(4, 4)).blockNumber(), 0) << "the top line shown";
    EXPECT_EQ(f.panel.statusLine()->text(),
              "4 glyphs, 2 symbols; 2 glyphs without a symbol, at columns 15, 22; only the first "
              "line of symbols counts");
    marks = box->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.front().cursor.selectedText(), "CD");
    EXPECT_TRUE(marks.front().format.fontItalic());
}

// Every control of the panel where the layout puts it, at the panel's own size.
std::vector<std::pair<QWidget*, QRect>> laidOut(MainPanel& panel) {
    return {
        {panel.symbolsBox(), {5, 25, 260, 40}},          {panel.imageFileBox(), {5, 95, 240, 20}},
        {panel.imageButton(), {245, 94, 20, 20}},        {panel.preview(), {5, 120, 260, 245}},
        {panel.fontPropertiesBox(), {270, 5, 192, 203}}, {panel.swatch(), {270, 230, 60, 20}},
        {panel.outputFileBox(), {270, 285, 170, 20}},    {panel.outputButton(), {440, 284, 20, 20}},
        {panel.generateButton(), {295, 323, 125, 25}},
    };
}

TEST(MainPanel, AtItsOwnSizeTheLayoutStandsAndTheAddedControlsCoverNothing) {
    PanelFixture f;
    EXPECT_EQ(f.panel.size(), QSize(468, 370));
    for (const auto& [widget, place] : laidOut(f.panel)) {
        EXPECT_EQ(widget->geometry(), place) << widget->metaObject()->className();
    }
    QList<QRect> taken;
    for (QLabel* label : f.panel.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label != f.panel.statusLine()) taken.append(label->geometry());
    }
    for (const auto& entry : laidOut(f.panel)) taken.append(entry.second);
    for (QWidget* added :
         {static_cast<QWidget*>(f.panel.statusLine()), static_cast<QWidget*>(f.panel.zoomBox()),
          static_cast<QWidget*>(f.panel.boxesBox()), static_cast<QWidget*>(f.panel.convertBox()),
          static_cast<QWidget*>(f.panel.transparentSwatch())}) {
        EXPECT_TRUE(f.panel.rect().contains(added->geometry()));
        for (const QRect& other : taken) {
            if (other == added->geometry()) continue;
            EXPECT_FALSE(added->geometry().intersects(other))
                << added->metaObject()->className() << " at " << added->x() << "," << added->y()
                << " covers " << other.x() << "," << other.y() << " " << other.width() << "x"
                << other.height();
        }
    }
    EXPECT_FALSE(
        f.panel.convertBox()->geometry().intersects(f.panel.transparentSwatch()->geometry()));
    EXPECT_LE(f.panel.convertBox()->sizeHint().width(), f.panel.convertBox()->width())
        << "the convert box's text is cut off";
    // Screen readers and tests find the new controls by name.
    EXPECT_EQ(f.panel.preview()->pictureControl()->accessibleName(), "Picture");
    EXPECT_EQ(f.panel.swatch()->accessibleName(), "Split color");
    EXPECT_EQ(f.panel.zoomBox()->accessibleName(), "Zoom");
}

// The texts the window has always shown, misspellings included, stay: users and their guides
// know the window by them.
TEST(MainPanel, TheTextsStandAsTheyAlwaysHave) {
    PanelFixture f;
    QStringList labels;
    for (QLabel* label : f.panel.findChildren<QLabel*>()) {
        if (label != f.panel.statusLine()) labels.append(label->text());
    }
    for (const char* text :
         {"String of symbols", "Image file", "Chose split color", "File to save", "Char Size",
          "Width:", "Heght:", "Space between letters:", "Offset:", "Color Depth:"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(f.panel.imageFileBox()->text(), "Select");
    EXPECT_EQ(f.panel.outputFileBox()->text(), "File to save");
    EXPECT_EQ(f.panel.generateButton()->text(), "Generate");
    EXPECT_EQ(f.panel.imageButton()->text(), "...");
    EXPECT_EQ(f.panel.outputButton()->text(), "...");
}

TEST(MainPanel, EnlargedThePreviewTakesTheRoomAndTheRightColumnMovesAlong) {
    PanelFixture f;
    f.panel.show();
    f.panel.resize(468 + 300, 370 + 80);
    EXPECT_FALSE(f.panel.sampleTextBox()->isVisible()) << "not yet room for the sample";
    EXPECT_EQ(f.panel.preview()->geometry(), QRect(5, 120, 560, 325));
    // Taller still: the sample text takes a band across the bottom, the preview the rest.
    f.panel.resize(468 + 300, 370 + 200);
    EXPECT_TRUE(f.panel.sampleTextBox()->isVisible());
    EXPECT_EQ(f.panel.sampleTextBox()->geometry(), QRect(5, 430, 757, 135));
    EXPECT_EQ(f.panel.preview()->geometry(), QRect(5, 120, 560, 305));
    EXPECT_EQ(f.panel.symbolsBox()->geometry(), QRect(5, 25, 560, 40));
    EXPECT_EQ(f.panel.generateButton()->geometry(), QRect(595, 323, 125, 25));
    EXPECT_EQ(f.panel.fontPropertiesBox()->geometry(), QRect(570, 5, 192, 203));
    f.panel.resize(468, 370);
    for (const auto& [widget, place] : laidOut(f.panel)) EXPECT_EQ(widget->geometry(), place);
}

// Zoom 1x to 16x by the control, Ctrl+wheel and Ctrl+plus/minus; the click picks the picture pixel
// under it at any zoom, and the wheel keeps the pixel under the mouse where it is.
TEST(MainPanel, ZoomByEveryMeansAndThePickMapsThroughIt) {
    PanelFixture f;
    f.panel.show();
    test::writePcx(test::makeStrip(40, 9, 12), f.dir.file("wide.pcx"));
    f.chooseImage(f.dir.qfile("wide.pcx"));
    PicturePreview* preview = f.panel.preview();
    EXPECT_EQ(preview->zoom(), 1);
    EXPECT_EQ(f.panel.zoomBox()->currentText(), "1x");

    f.panel.zoomBox()->setCurrentIndex(4);
    EXPECT_EQ(preview->zoom(), 4);
    EXPECT_EQ(preview->pictureControl()->width(), 4 * preview->pictureWidth());
    // A click at 4x picks the picture pixel under it: (41, 5) is pixel (10, 1), a separator.
    test::clickAt(preview->pictureControl(), QPoint(41, 5));
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), test::kMagenta);
    test::clickAt(preview->pictureControl(), QPoint(44, 5));
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), preview->picture().pixelColor(11, 1));

    // Ctrl+wheel about a point: the picture pixel under it stays under it.
    QWidget* view = preview->viewport();
    const QPoint mouse(150, 20);
    const int pixelBefore = (preview->horizontalScrollBar()->value() + mouse.x()) / preview->zoom();
    QWheelEvent notch(QPointF(mouse), QPointF(view->mapToGlobal(mouse)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &notch);
    EXPECT_EQ(preview->zoom(), 6);
    EXPECT_EQ(f.panel.zoomBox()->currentText(), "6x");
    EXPECT_EQ((preview->horizontalScrollBar()->value() + mouse.x()) / preview->zoom(), pixelBefore);
    // Without Ctrl the wheel scrolls as ever.
    QWheelEvent plain(QPointF(mouse), QPointF(view->mapToGlobal(mouse)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &plain);
    EXPECT_EQ(preview->zoom(), 6);

    // Shortcuts reach only the active window.
    f.panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.panel));
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(preview->zoom(), 5);
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(preview->zoom(), 6);
    preview->setZoom(40);
    EXPECT_EQ(preview->zoom(), 16);
    preview->setZoom(0);
    EXPECT_EQ(preview->zoom(), 1);

    // A picture loads at 1x.
    preview->setZoom(3);
    f.chooseImage(f.dir.qfile("strip.pcx"));
    EXPECT_EQ(preview->zoom(), 1);
    EXPECT_EQ(f.panel.zoomBox()->currentText(), "1x");
}

// "Fit" in the zoom box and Ctrl+0 take the largest zoom that shows the whole picture; the box
// then says which. The boxes go off and on by their check box and Ctrl+B.
TEST(MainPanel, FitAndTheGlyphBoxesByTheirBoxesAndKeys) {
    PanelFixture f;
    f.panel.show();
    f.panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.panel));
    f.chooseImage(f.dir.qfile("strip.pcx"));  // 29 x 12
    f.chooseColor(test::kMagenta);
    PicturePreview* preview = f.panel.preview();
    const int fit = preview->fitZoom();
    EXPECT_GT(fit, 4) << "an 8-pixel strip is small in the preview";
    EXPECT_EQ(preview->zoom(), 1);
    QComboBox* zoom = f.panel.zoomBox();
    EXPECT_EQ(zoom->itemText(0), "Fit");
    zoom->setCurrentIndex(0);
    EXPECT_EQ(preview->zoom(), fit);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("%1x").arg(fit));
    EXPECT_FALSE(preview->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(preview->verticalScrollBar()->isVisible());
    zoom->setCurrentIndex(2);
    EXPECT_EQ(preview->zoom(), 2);
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(preview->zoom(), fit);
    EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), "") << "the key typed nothing";
    // Fit again where it is already: the box still shows the zoom, not "Fit".
    zoom->setCurrentIndex(0);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("%1x").arg(fit));

    PictureControl* control = preview->pictureControl();
    QCheckBox* boxes = f.panel.boxesBox();
    EXPECT_EQ(boxes->accessibleName(), "Glyph boxes");
    EXPECT_TRUE(boxes->isChecked());
    EXPECT_TRUE(control->boxesShown());
    boxes->setChecked(false);
    EXPECT_FALSE(control->boxesShown());
    EXPECT_EQ(control->size(), QSize(29 * fit, 12 * fit)) << "no label strip";
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(boxes->isChecked());
    EXPECT_TRUE(control->boxesShown());
    EXPECT_EQ(control->boxes().size(), 4u);
}

// A picture file dropped on the panel, even on the symbols box, is chosen as the open dialog does.
TEST(MainPanel, APictureDroppedOnTheWindowIsLoaded) {
    PanelFixture f;
    f.panel.show();
    for (QWidget* target : {static_cast<QWidget*>(&f.panel), f.panel.symbolsBox()->viewport()}) {
        SCOPED_TRACE(target->metaObject()->className());
        f.panel.imageFileBox()->setText("Select");
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(f.dir.qfile("strip.pcx"))});
        files.setText(f.dir.qfile("strip.pcx"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(f.panel.imageFileBox()->text(), f.dir.qfile("strip.pcx"));
        EXPECT_TRUE(f.panel.preview()->hasPicture());
        EXPECT_TRUE(f.panel.symbolsBox()->toPlainText().isEmpty());
    }
    // Text, or two files at once, is no picture to choose.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(&f.panel, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile("/a.pcx"), QUrl::fromLocalFile("/b.pcx")});
    QDragEnterEvent both(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, {});
    QApplication::sendEvent(&f.panel, &both);
    EXPECT_FALSE(both.isAccepted());
}

void dropFile(QWidget* target, const QString& path) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

// Fault: a dropped font was refused as a picture, and any file that failed to load cleared the
// picture loaded before. A font opens as Open font does; a bad file leaves everything as it was.
TEST(MainPanel, ADroppedFontOpensAndADroppedBadFileKeepsThePicture) {
    PanelFixture f;
    f.chooseOutput(f.dir.qfile("made.fnt"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("ABCD");
    f.panel.generate();
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});

    test::writeText(f.dir.file("broken.pcx"), "hello");
    test::writeText(f.dir.file("broken.jpg"), "hello");  // decoded on the worker
    test::writeText(f.dir.file("notes.txt"), "hello");
    for (const char* name : {"broken.pcx", "broken.jpg", "notes.txt", "missing.png"}) {
        SCOPED_TRACE(name);
        f.prompts->failures.clear();
        dropFile(&f.panel, f.dir.qfile(name));
        f.panel.preview()->finishLoading();
        ASSERT_EQ(f.prompts->failures.size(), 1u);
        EXPECT_NE(f.prompts->failures[0].find(name), std::string::npos) << f.prompts->failures[0];
        EXPECT_EQ(f.panel.imageFileBox()->text(), f.dir.qfile("strip.pcx"));
        ASSERT_TRUE(f.panel.preview()->hasPicture());
        EXPECT_EQ(f.panel.preview()->pictureWidth(), test::makeStrip(4, 6, 12).width());
        EXPECT_EQ(f.panel.glyphSpans().size(), 4u);
        EXPECT_TRUE(f.panel.statusLine()->text().startsWith("4 glyphs, 4 symbols"))
            << f.panel.statusLine()->text().toStdString();
    }

    // A second bad file while the first still decodes keeps the same picture.
    f.prompts->failures.clear();
    dropFile(&f.panel, f.dir.qfile("broken.jpg"));
    ASSERT_TRUE(f.panel.preview()->isLoading());
    dropFile(&f.panel, f.dir.qfile("broken.pcx"));
    f.panel.preview()->finishLoading();
    EXPECT_EQ(f.prompts->failures.size(), 1u);
    EXPECT_EQ(f.panel.imageFileBox()->text(), f.dir.qfile("strip.pcx"));
    EXPECT_EQ(f.panel.glyphSpans().size(), 4u);

    PanelFixture other;
    dropFile(other.panel.symbolsBox()->viewport(), f.dir.qfile("made.fnt"));
    EXPECT_TRUE(other.prompts->failures.empty());
    EXPECT_EQ(other.panel.symbolsBox()->toPlainText(), "ABCD");
    EXPECT_EQ(other.panel.outputFileBox()->text(), f.dir.qfile("made.fnt"));
    EXPECT_EQ(other.panel.imageFileBox()->text(), f.dir.qfile("made-strip.pcx"));
    EXPECT_EQ(other.panel.glyphSpans().size(), 4u);
    // With nothing loaded before, a bad file says why as the open dialog's choice does.
    PanelFixture empty;
    dropFile(&empty.panel, f.dir.qfile("broken.pcx"));
    EXPECT_EQ(empty.prompts->failures.size(), 1u);
    EXPECT_FALSE(empty.panel.preview()->hasPicture());
}

// The command line's warnings, in the status line a moment after a change and with the completion
// message at Generate; without one the message is exactly the old one.
TEST(MainPanel, TheEnginesWarningsShowInTheStatusLineAndAfterTheCompletionText) {
    PanelFixture f;
    makeReady(f);
    f.panel.flushWarnings();
    const QString sizeWarning =
        "; warning: the Size width is 0; engines use it for the width of the space";
    EXPECT_EQ(f.panel.statusLine()->text(), "4 glyphs, 4 symbols" + sizeWarning);
    // On hover, each warning on a line of its own.
    EXPECT_EQ(
        f.panel.statusLine()->toolTip(),
        "<p>4 glyphs, 4 symbols<br>warning: the Size width is 0; engines use it for the width "
        "of the space</p>");
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(
        f.prompts->warnings,
        std::vector<std::string>{"the Size width is 0; engines use it for the width of the space"});

    // A width for the space: nothing left to warn of, in the status line nor at Generate.
    f.panel.fontPropertiesBox()->sizeWidthField()->setText("6");
    f.panel.flushWarnings();
    EXPECT_EQ(f.panel.statusLine()->text(), "4 glyphs, 4 symbols");
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(f.prompts->calls.back(), "reportWritten");
    EXPECT_TRUE(f.prompts->warnings.empty());
    EXPECT_EQ(writtenText(f.prompts->warnings), "Operation complete.\r\n\r\nFile created.");

    // A symbol given twice: said before and after Generate in the words inspect uses.
    f.panel.symbolsBox()->setPlainText("abca");
    f.panel.flushWarnings();
    const std::string twice =
        "symbol \"a\" (0x61) is mapped 2 times (glyphs 1, 4); Ikemen GO uses glyph 4";
    EXPECT_TRUE(f.panel.statusLine()->text().contains(QString::fromStdString(twice)))
        << f.panel.statusLine()->text().toStdString();
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(f.prompts->warnings, std::vector<std::string>{twice});

    // Two glyphs touching: the wide one is named by its column.
    RasterImage touching = test::makeStrip(5, 6, 12);
    for (int y = 0; y < 12; ++y) touching.row(y)[14] = touching.row(y)[13];
    test::writePcx(touching, f.dir.file("touching.pcx"));
    f.chooseImage(f.dir.qfile("touching.pcx"));
    f.panel.symbolsBox()->setPlainText("abcd");
    f.panel.flushWarnings();
    EXPECT_TRUE(f.panel.statusLine()->text().contains(
        "; warning: glyph 2, at column 8, 13 pixels wide, is much wider than most (6)"))
        << f.panel.statusLine()->text().toStdString();

    // A picture the engines cannot read from a font: said before Generate.
    f.chooseImage(
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp"));
    const QString notPcx =
        "warning: the picture is not an 8-bit PCX in one plane with a 256-colour palette";
    f.panel.flushWarnings();
    EXPECT_FALSE(f.panel.statusLine()->text().contains(notPcx)) << "converted by default";
    f.panel.convertBox()->setChecked(false);
    f.panel.flushWarnings();
    EXPECT_TRUE(f.panel.statusLine()->text().contains(notPcx))
        << f.panel.statusLine()->text().toStdString();

    // A picture whose data ends early: said once in the status line, and first after Generate.
    const std::vector<std::uint8_t> whole = *encodePcx(test::makeStrip(2, 200, 100));
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 128 + (whole.size() - 897) / 2);
    cut.insert(cut.end(), whole.end() - 769, whole.end());
    test::writeBytes(f.dir.file("cut.pcx"), cut);
    f.chooseImage(f.dir.qfile("cut.pcx"));
    f.panel.flushWarnings();
    const QString status = f.panel.statusLine()->text();
    const QString cutRows = "warning: the picture's data ends early: ";
    EXPECT_EQ(status.count(cutRows), 1) << status.toStdString();
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls.back(), "reportWritten");
    ASSERT_FALSE(f.prompts->warnings.empty());
    EXPECT_EQ(f.prompts->warnings.front().rfind(cutRows.mid(9).toStdString(), 0), 0u)
        << f.prompts->warnings.front();
}

// The sample text is drawn live with the font Generate would write, as the engine draws it.
TEST(MainPanel, SampleTextIsTheFontAboutToBeWrittenAsTheEngineDrawsIt) {
    PanelFixture f;
    f.panel.show();
    f.panel.resize(468 + 200, 370 + 240);
    SampleTextBox* sample = f.panel.sampleTextBox();
    ASSERT_TRUE(sample->isVisible());
    EXPECT_EQ(sample->textBox()->accessibleName(), "Sample text");
    EXPECT_EQ(sample->message(), "Nothing drawn: there is no picture.");

    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(QString::fromStdString(TESSIVANE_SOURCE_DIR "/examples/digits.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("0123");
    FontPropertiesBox* box = f.panel.fontPropertiesBox();
    box->sizeWidthField()->setText("5");
    box->spacingXField()->setText("1");
    sample->textBox()->setText("3 210 9");  // 9 has no symbol yet: a space, as the engine does
    ASSERT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    const QImage before = sample->canvas()->image();
    ASSERT_FALSE(before.isNull());

    // What the written font draws, pixel for pixel.
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls.back(), "reportWritten");
    const EngineFontLoad written = loadEngineFont(test::readBytes(f.dir.file("out.fnt")));
    ASSERT_TRUE(written.font) << written.error;
    const RenderedText expected = renderText(*written.font, "3 210 9");
    ASSERT_TRUE(expected.image);
    EXPECT_EQ(before.size(), QSize(expected.image->width, expected.image->height));
    const QImage asRgba = before.convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(
        std::vector<std::uint8_t>(asRgba.constBits(), asRgba.constBits() + asRgba.sizeInBytes()),
        expected.image->rgba);

    // Typing the symbol for 9 draws it at once.
    f.typeSymbols("456789");
    EXPECT_NE(sample->canvas()->image(), before);
    EXPECT_GT(sample->canvas()->image().width(), before.width());

    // Several palette banks bring the chooser; the sample has a zoom of its own, 2x at first.
    EXPECT_FALSE(sample->bankBox()->isVisible());
    box->colorsField()->setText("32");
    EXPECT_TRUE(sample->bankBox()->isVisible());
    EXPECT_EQ(sample->bankBox()->maximum(), 6);
    const QSize atTwo = sample->canvas()->size();
    EXPECT_EQ(atTwo, sample->canvas()->image().size() * 2);
    f.panel.zoomBox()->setCurrentIndex(3);
    EXPECT_EQ(sample->canvas()->size(), atTwo) << "the preview's zoom is not the sample's";
    sample->zoomBox()->setValue(6);
    EXPECT_EQ(sample->canvas()->size(), atTwo * 3);
    QWidget* sampleView = sample->canvas()->parentWidget();
    QWheelEvent notch(QPointF(5, 5), QPointF(sampleView->mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(sampleView, &notch);
    EXPECT_EQ(sample->zoom(), 5);
    EXPECT_EQ(f.panel.preview()->zoom(), 3);

    // Transparency shows the checks: the top-left pixel of the digits is index 0.
    const QImage shown = sample->canvas()->grab().toImage();
    const QColor corner = shown.pixelColor(0, 0);
    EXPECT_TRUE(corner == QColor(255, 255, 255) || corner == QColor(204, 204, 204) ||
                corner == QColor(24, 24, 32) || corner == QColor(56, 56, 68))
        << corner.name().toStdString();

    // A picture the engine cannot load from a font draws nothing, and says why; its engine-ready
    // conversion draws.
    f.chooseImage(
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp"));
    EXPECT_FALSE(sample->message().startsWith("Nothing drawn")) << sample->message().toStdString();
    f.panel.convertBox()->setChecked(false);
    EXPECT_TRUE(sample->message().startsWith("Nothing drawn: the engine cannot load the picture"))
        << sample->message().toStdString();
}

// An 8-row strip of four 5-pixel glyphs in `ink` (index 1) on index 0, which the engine leaves
// transparent, between magenta (index 2) separators: the engine's own white fonts are so drawn.
RasterImage inkStrip(Rgb ink) {
    RasterImage strip = *RasterImage::create(25, 8, PixelFormat::indexed8);
    strip.palette()[0] = {0, 0, 0};
    strip.palette()[1] = ink;
    strip.palette()[2] = {255, 0, 255};
    for (std::int32_t y = 0; y < 8; ++y) {
        std::uint8_t* row = strip.row(y);
        for (int x = 0; x < 25; ++x) {
            if (x % 6 == 0)
                row[x] = 2;
            else if (y > 0 && y < 7 && (x % 6 == 1 || x % 6 == 5 || y == 1 || y == 6))
                row[x] = 1;
        }
    }
    return strip;
}

// The difference in brightness between the drawn glyph pixels and the transparent ones, as they
// show on the screen.
int sampleContrast(SampleTextBox* sample) {
    const QImage drawn = sample->canvas()->image().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = sample->canvas()->grab().toImage();
    const int z = sample->zoom();
    auto luma = [](QColor c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; };
    long ink = 0, inkCount = 0, ground = 0, groundCount = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const int l = luma(shown.pixelColor(x * z + z / 2, y * z + z / 2));
            if (qAlpha(drawn.pixel(x, y)) != 0) {
                ink += l;
                ++inkCount;
            } else {
                ground += l;
                ++groundCount;
            }
        }
    }
    if (inkCount == 0 || groundCount == 0) return -1;
    return static_cast<int>(std::abs(ink / inkCount - ground / groundCount));
}

// Light glyphs, the engine's own white fonts among them, get dark checks and dark glyphs light
// ones; Light, Dark and a colour of the user's choice stand beside the sample.
TEST(MainPanel, TheSampleBackgroundShowsLightAndDarkGlyphsAlike) {
    struct Case {
        const char* what;
        Rgb ink;
    };
    for (const Case& c :
         {Case{"white glyphs", {255, 255, 255}}, Case{"black glyphs", {0, 0, 0}},
          Case{"yellow glyphs", {255, 230, 40}}, Case{"navy glyphs", {0, 0, 128}}}) {
        PanelFixture f;
        f.panel.show();
        f.panel.resize(468, 370 + 240);
        test::writePcx(inkStrip(c.ink), f.dir.file("ink.pcx"));
        f.chooseImage(f.dir.qfile("ink.pcx"));
        f.chooseColor(test::kMagenta);
        f.typeSymbols("0123");
        SampleTextBox* sample = f.panel.sampleTextBox();
        ASSERT_TRUE(sample->isVisible());
        ASSERT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
        EXPECT_EQ(sample->backgroundBox()->currentText(), "Auto");
        EXPECT_GE(sampleContrast(sample), 100) << c.what;

        // The other checks lose one kind of glyph: that is why Auto chooses.
        const bool light = c.ink.red + c.ink.green > 300;
        sample->backgroundBox()->setCurrentIndex(light ? 1 : 2);
        emit sample->backgroundBox()->activated(light ? 1 : 2);
        EXPECT_LT(sampleContrast(sample), 60) << c.what << " on " << (light ? "light" : "dark");
        sample->backgroundBox()->setCurrentIndex(light ? 2 : 1);
        emit sample->backgroundBox()->activated(light ? 2 : 1);
        EXPECT_GE(sampleContrast(sample), 100) << c.what;
    }

    // A colour: the transparent pixels show it; a cancelled dialog keeps what was chosen.
    PanelFixture f;
    f.panel.show();
    f.panel.resize(468, 370 + 240);
    test::writePcx(inkStrip({255, 255, 255}), f.dir.file("ink.pcx"));
    f.chooseImage(f.dir.qfile("ink.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("0123");
    SampleTextBox* sample = f.panel.sampleTextBox();
    QComboBox* choice = sample->backgroundBox();
    f.dialogs->colorAnswers.push_back(makeSplitColor(0, 0, 200));
    choice->setCurrentIndex(3);
    emit choice->activated(3);
    EXPECT_EQ(sample->canvas()->grab().toImage().pixelColor(0, 0), QColor(0, 0, 200));
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    f.dialogs->colorAnswers.push_back(std::nullopt);
    choice->setCurrentIndex(3);
    emit choice->activated(3);
    EXPECT_EQ(choice->currentText(), "Dark") << "cancelled";
    EXPECT_EQ(sample->canvas()->background().kind, SampleBackground::darkChecks);
}

// A sample text that names no symbol of the font starts from the font's own symbols, and follows
// them while it is the one filled in; the user's own text that shows a glyph stays.
TEST(MainPanel, TheSampleStartsFromTheFontsOwnSymbols) {
    PanelFixture f;
    f.panel.show();
    f.panel.resize(468, 370 + 240);
    SampleTextBox* sample = f.panel.sampleTextBox();
    sample->textBox()->setText("ABC DEF TEST");
    test::writePcx(inkStrip({255, 255, 255}), f.dir.file("ink.pcx"));
    f.chooseImage(f.dir.qfile("ink.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("+");
    EXPECT_EQ(sample->textBox()->text(), "+");
    f.typeSymbols("-*/");
    EXPECT_EQ(sample->textBox()->text(), "+-*/") << "the filled text follows the symbols";
    EXPECT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    EXPECT_FALSE(sample->canvas()->image().isNull());

    sample->textBox()->setText("1+1");  // the user's, and it shows a glyph
    f.panel.symbolsBox()->setPlainText("+-*=");
    EXPECT_EQ(sample->textBox()->text(), "1+1");
    sample->textBox()->setText("xyz");           // names none of them
    f.panel.symbolsBox()->setPlainText("0 12");  // the space has no glyph to show
    EXPECT_EQ(sample->textBox()->text(), "012");

    // The box's own first text is no user's: a font of digits shows them, not a line of spaces
    // before them.
    PanelFixture digits;
    digits.panel.show();
    digits.panel.resize(468, 370 + 240);
    test::writePcx(inkStrip({255, 255, 255}), digits.dir.file("ink.pcx"));
    digits.chooseImage(digits.dir.qfile("ink.pcx"));
    digits.chooseColor(test::kMagenta);
    digits.typeSymbols("0123");
    EXPECT_EQ(digits.panel.sampleTextBox()->textBox()->text(), "0123");
}

TEST(MainPanel, ClickOnThePreviewPicksTheColorShown) {
    PanelFixture f;
    QWidget* control = f.panel.preview()->pictureControl();
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), f.panel.preview()->backgroundColor());
    EXPECT_TRUE(f.panel.readiness().colorChosen);

    f.chooseImage(f.dir.qfile("strip.pcx"));
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 4));
    const SplitColor glyph = f.panel.preview()->picture().pixelColor(3, 4);
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), glyph);

    int chosen = 0;
    QObject::connect(f.panel.swatch(), &SplitColorSwatch::splitColorChosen,
                     [&](SplitColor) { ++chosen; });
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(chosen, 1);  // the same colour again is still a choice

    // The dialog opens on the picked colour; cancelling keeps it.
    QTest::mouseClick(f.panel.swatch(), Qt::LeftButton);
    EXPECT_EQ(f.dialogs->preselectedColors, std::vector<SplitColor>{glyph});
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), glyph);
    EXPECT_EQ(chosen, 1);
}

TEST(MainPanel, SymbolsOutsideTheCodePageStopBeforeTheRun) {
    PanelFixture f;
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("ab");
    f.panel.symbolsBox()->insertPlainText(QString::fromUtf8("\u0416d"));
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls.size(), 1u);
    EXPECT_EQ(f.prompts->calls[0], "reportFailure") << f.prompts->calls[0];
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("out.fnt")));
}

TEST(MainPanel, EnterPressesGenerateOnlyWhileItIsEnabled) {
    PanelFixture f;
    QTest::keyClick(f.panel.fontPropertiesBox()->colorsField(), Qt::Key_Return);
    EXPECT_TRUE(f.prompts->calls.empty());

    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("abcd");
    QTest::keyClick(f.panel.fontPropertiesBox()->colorsField(), Qt::Key_Return);
    EXPECT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("out.fnt")));
}

TEST(MainPanel, InputsAreTheBoxesAsTheyStandAtThePress) {
    PanelFixture f;
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("wxyz");
    QTest::keyClick(f.panel.symbolsBox(), Qt::Key_Return);
    f.typeSymbols("second line");
    QTest::keyClicks(f.panel.fontPropertiesBox()->offsetXField(), "-");  // "-0": undone
    f.panel.fontPropertiesBox()->spacingYField()->setText("");
    std::string error;
    const auto inputs = f.panel.collectInputs(&error);
    ASSERT_TRUE(inputs) << error;
    EXPECT_EQ(inputs->symbols, U"wxyz");
    EXPECT_EQ(inputs->imagePath, f.dir.file("strip.pcx"));
    EXPECT_EQ(inputs->outputPath, f.dir.file("out.fnt"));
    EXPECT_EQ(inputs->splitColor, test::kMagenta);
    // Shared with the preview, not copied.
    ASSERT_TRUE(inputs->held());
    EXPECT_EQ(inputs->held()->image.get(), &f.panel.preview()->picture());
    EXPECT_EQ(inputs->held()->bytes, f.panel.preview()->pictureFileBytes());
    // Loaded before the press: the run makes sure the file still holds these bytes.
    EXPECT_EQ(inputs->held()->loadedFrom, f.panel.preview()->pictureFileBytes());
    const FontProperties expected{0, 12, 0, std::nullopt, 255, 0, 0};
    EXPECT_EQ(inputs->fontProperties, expected);
}

// The same inputs through the window and through tessivane-cli give the same bytes.
TEST(MainPanelEndToEnd, FontMatchesTheCommandLineByteForByte) {
    PanelFixture f;
    test::writePcx(test::makeStrip(5, 7, 11), f.dir.file("glyphs.pcx"));
    f.chooseImage(f.dir.qfile("glyphs.pcx"));
    f.chooseOutput(f.dir.qfile("window.fnt"));
    f.typeSymbols("A;[ %");
    f.chooseColor(test::kMagenta);
    QTest::keyClicks(f.panel.fontPropertiesBox()->sizeWidthField(), "9");  // "90"
    IntField* spacing = f.panel.fontPropertiesBox()->spacingXField();
    spacing->selectAll();
    QTest::keyClicks(spacing, "$1F");
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});

    QProcess cli;
    cli.start(QStringLiteral(TESSIVANE_BINARY_DIR "/cli/tessivane-cli"),
              {"generate", "--image", f.dir.qfile("glyphs.pcx"), "--symbols", "A;[ %",
               "--split-color", "#FF00FF", "--output", f.dir.qfile("cli.fnt"), "--size", "90,11",
               "--spacing", "$1F,0", "--colors", "255", "--offset", "0,0"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    const std::string fromWindow = test::readText(f.dir.file("window.fnt"));
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, test::readText(f.dir.file("cli.fnt")));

    // Pressing again replaces the font silently the first time.
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(f.prompts->calls, (std::vector<std::string>{"reportWritten", "reportWritten"}));
    EXPECT_EQ(test::readText(f.dir.file("window.fnt")), fromWindow);
}

// The picture block of a font file.
std::vector<std::uint8_t> embeddedPicture(const std::string& font) {
    const std::string text = test::readText(font);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const FntReport report = readFnt(bytes);
    const FntHeader& h = report.header;
    if (!report.headerComplete || h.pcxOffset + std::uint64_t{h.pcxSize} > bytes.size()) return {};
    return {bytes.begin() + h.pcxOffset, bytes.begin() + h.pcxOffset + h.pcxSize};
}

// The box shows only for a picture the engines would misread, checked for one that is no PCX.
TEST(MainPanel, ConvertBoxShowsForPicturesThatAreNotEngineReady) {
    PanelFixture f;
    const std::string bmp = TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp";
    const std::string ico = TESSIVANE_SOURCE_DIR "/tests/fonts/ico/picture.ico";
    struct Case {
        QString path;
        bool shown;
        bool checked;
    };
    // A PCX the engines misread is offered the conversion, not given it unasked.
    test::writeBytes(f.dir.file("crossing.pcx"), test::packedAcrossLines(test::makeStrip(3, 5, 6)));
    const Case cases[] = {
        {f.dir.qfile("strip.pcx"), false, false},  {f.dir.qfile("crossing.pcx"), true, false},
        {QString::fromStdString(bmp), true, true}, {QString::fromStdString(ico), true, true},
        {f.dir.qfile("strip.pcx"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        f.chooseImage(c.path);
        EXPECT_EQ(!f.panel.convertBox()->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(f.panel.convertBox()->isChecked(), c.checked);
        }
    }
    EXPECT_EQ(f.panel.convertBox()->accessibleName(), "Convert to an engine-ready PCX");
    EXPECT_EQ(f.panel.convertBox()->text(), "Convert to an engine-ready PCX");
    // Where it shows, it covers none of the layout.
    for (const auto& entry : laidOut(f.panel)) {
        EXPECT_FALSE(f.panel.convertBox()->geometry().intersects(entry.second));
    }
    EXPECT_FALSE(f.panel.convertBox()->geometry().intersects(f.panel.statusLine()->geometry()));
}

// Checked, the preview scans the conversion and Generate embeds its PCX: the same font as the
// command line's generate --convert; unchecked, the file as it is.
TEST(MainPanelEndToEnd, ConvertedPictureMatchesGenerateConvertByteForByte) {
    PanelFixture f;
    const QString bmp =
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp");
    f.chooseImage(bmp);
    ASSERT_TRUE(f.panel.convertBox()->isChecked());
    EXPECT_EQ(f.panel.preview()->picture().pixelFormat(), PixelFormat::indexed8);
    f.chooseOutput(f.dir.qfile("window.fnt"));
    f.typeSymbols("ABC");
    test::clickAt(f.panel.preview()->pictureControl(), QPoint(0, 0));
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});

    QProcess cli;
    cli.start(QStringLiteral(TESSIVANE_BINARY_DIR "/cli/tessivane-cli"),
              {"generate", "--image", bmp, "--symbols", "ABC", "--split-color", "pixel:0,0",
               "--output", f.dir.qfile("cli.fnt"), "--convert"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const std::string fromWindow = test::readText(f.dir.file("window.fnt"));
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, test::readText(f.dir.file("cli.fnt")));
    const std::vector<std::uint8_t> block = embeddedPicture(f.dir.file("window.fnt"));
    EXPECT_TRUE(checkEngineReady(block).ready());

    // Unchecked: the BMP itself, which the engines load no picture from, so nothing is written.
    f.panel.convertBox()->setChecked(false);
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    EXPECT_EQ(f.prompts->calls, (std::vector<std::string>{"reportWritten", "reportFailure"}));
    ASSERT_EQ(f.prompts->failures.size(), 1u);
    EXPECT_EQ(f.prompts->failures[0].rfind("Cannot make a font of <" + bmp.toStdString() +
                                               ">:\r\nthe engine cannot load the picture: ",
                                           0),
              0u)
        << f.prompts->failures[0];
    EXPECT_NE(f.prompts->failures[0].find("; tick \"Convert to an engine-ready PCX\".\r\n"),
              std::string::npos)
        << f.prompts->failures[0];
    EXPECT_EQ(test::readText(f.dir.file("window.fnt")), fromWindow);
}

// A converted picture whose glyphs need more colours than a bank of Colors recolours is told so,
// as the command line's generate --convert tells it, in the status line and after Generate.
TEST(MainPanel, AConversionWithMoreGlyphColoursThanABankIsToldSo) {
    PanelFixture f;
    // Two glyphs of twenty shades each on black, magenta columns between them.
    RasterImage strip = *RasterImage::create(43, 4, PixelFormat::rgb24);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 43; ++x) {
            std::uint8_t* px = strip.row(y) + 3 * x;
            if (x % 21 == 0) {
                px[0] = 255, px[1] = 0, px[2] = 255;
            } else if (y == 1) {
                px[0] = 0, px[1] = static_cast<std::uint8_t>(10 * x), px[2] = 200;
            }
        }
    const std::string png = f.dir.file("shades.png");
    ASSERT_TRUE(writePng(strip, png));
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseImage(QString::fromStdString(png));
    ASSERT_TRUE(f.panel.convertBox()->isChecked());
    f.chooseColor(test::kMagenta);
    f.typeSymbols("AB");
    const std::string warning =
        "the glyphs use 40 colours, more than the 32 a bank of Colors 20 recolours; Colors 48 "
        "keeps them in one bank";
    f.panel.fontPropertiesBox()->colorsField()->setText("20");
    f.panel.flushWarnings();
    EXPECT_TRUE(f.panel.statusLine()->text().contains(QString::fromStdString(warning)))
        << f.panel.statusLine()->text().toStdString();
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls.back(), "reportWritten");
    EXPECT_NE(std::find(f.prompts->warnings.begin(), f.prompts->warnings.end(), warning),
              f.prompts->warnings.end());

    f.panel.fontPropertiesBox()->colorsField()->setText("48");
    f.panel.flushWarnings();
    EXPECT_FALSE(f.panel.statusLine()->text().contains("a bank of Colors"));
    f.panel.convertBox()->setChecked(false);
    f.panel.fontPropertiesBox()->colorsField()->setText("20");
    f.panel.flushWarnings();
    EXPECT_FALSE(f.panel.statusLine()->text().contains("a bank of Colors")) << "not converted";
}

// Shift+click while converting names the transparent colour instead of the split colour: the
// same font as generate --convert --transparent with that colour.
TEST(MainPanelEndToEnd, ShiftClickPicksTheTransparentColorOfTheConversion) {
    PanelFixture f;
    const QString bmp =
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp");
    f.chooseImage(bmp);
    ASSERT_TRUE(f.panel.convertBox()->isChecked());
    f.chooseOutput(f.dir.qfile("window.fnt"));
    f.typeSymbols("ABC");
    test::clickAt(f.panel.preview()->pictureControl(), QPoint(0, 0));
    const auto split = f.panel.swatch()->currentSplitColor();
    QTest::mouseClick(f.panel.preview()->pictureControl(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(9, 0));
    EXPECT_EQ(f.panel.transparentColor(), makeSplitColor(200, 30, 30));
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), split) << "the split colour stays";
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});

    QProcess cli;
    cli.start(QStringLiteral(TESSIVANE_BINARY_DIR "/cli/tessivane-cli"),
              {"generate", "--image", bmp, "--symbols", "ABC", "--split-color", "pixel:0,0",
               "--output", f.dir.qfile("cli.fnt"), "--convert", "--transparent", "200,30,30"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(test::readText(f.dir.file("window.fnt")), test::readText(f.dir.file("cli.fnt")));
}

// Fault: one stray click on a glyph re-picked the split colour for good. Ctrl+Z and the menu go
// back through the split and transparent colours, anywhere but in a box that undoes its typing.
TEST(MainPanel, UndoGoesBackToTheColoursBeforeAStrayClick) {
    PanelFixture f;
    f.panel.show();
    QApplication::setActiveWindow(&f.panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.panel));
    QAction* undo = f.panel.undoColorAction();
    QWidget* control = f.panel.preview()->pictureControl();
    const auto pressUndo = [&](QWidget* where) {
        where->setFocus();
        QTest::keyClick(where, Qt::Key_Z, Qt::ControlModifier);
    };
    f.chooseImage(f.dir.qfile("strip.pcx"));
    f.chooseColor(test::kMagenta);
    EXPECT_FALSE(undo->isEnabled()) << "nothing before the first colour";
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 4));
    const SplitColor glyph = f.panel.preview()->picture().pixelColor(3, 4);
    ASSERT_EQ(f.panel.swatch()->currentSplitColor(), glyph);
    ASSERT_TRUE(undo->isEnabled());

    f.typeSymbols("AB");
    pressUndo(f.panel.symbolsBox());
    EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), "") << "the box undoes its own typing";
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), glyph);
    pressUndo(f.panel.preview());
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), test::kMagenta);
    EXPECT_EQ(f.panel.glyphSpans().size(), 4u);
    EXPECT_FALSE(undo->isEnabled());
    pressUndo(f.panel.preview());
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), test::kMagenta);

    // The transparent colour of a conversion goes back too, through the menu's action.
    f.chooseImage(
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp"));
    ASSERT_TRUE(f.panel.convertBox()->isChecked());
    EXPECT_FALSE(undo->isEnabled()) << "a new picture starts afresh";
    test::clickAt(control, QPoint(0, 0));
    const auto split = f.panel.swatch()->currentSplitColor();
    QTest::mouseClick(control, Qt::LeftButton, Qt::ShiftModifier, QPoint(9, 0));
    ASSERT_EQ(f.panel.transparentColor(), makeSplitColor(200, 30, 30));
    test::clickAt(control, QPoint(9, 0));
    ASSERT_NE(f.panel.swatch()->currentSplitColor(), split);
    undo->trigger();
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), split);
    EXPECT_EQ(f.panel.transparentColor(), makeSplitColor(200, 30, 30));
    undo->trigger();
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), split);
    EXPECT_EQ(f.panel.transparentColor(), std::nullopt);
}

// Fault: a Shift+click picked the transparent colour unseen and for good. It shows beside the
// convert box, and a click there gives back the converter's own choice.
TEST(MainPanel, TheTransparentColorShowsBesideTheConvertBoxAndResets) {
    PanelFixture f;
    f.panel.show();
    QToolButton* shown = f.panel.transparentSwatch();
    const auto faceColor = [&] { return shown->icon().pixmap(11, 11).toImage().pixelColor(5, 5); };
    f.chooseImage(f.dir.qfile("strip.pcx"));
    EXPECT_FALSE(shown->isVisible()) << "an engine-ready picture is not converted";

    f.chooseImage(
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp"));
    ASSERT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->toolTip().contains("the converter's own")) << shown->toolTip().toStdString();
    QWidget* control = f.panel.preview()->pictureControl();
    test::clickAt(control, QPoint(0, 0));
    // The split colour cannot be the transparent one: the converter takes another of its own.
    const QColor own = faceColor();
    EXPECT_EQ(own, QColor(200, 30, 30));
    QTest::mouseClick(control, Qt::LeftButton, Qt::ShiftModifier, QPoint(24, 0));
    EXPECT_EQ(faceColor(), QColor(30, 160, 40));
    EXPECT_TRUE(shown->toolTip().contains("#1EA028, picked")) << shown->toolTip().toStdString();

    QTest::mouseClick(shown, Qt::LeftButton);
    EXPECT_EQ(f.panel.transparentColor(), std::nullopt);
    EXPECT_EQ(faceColor(), own);
    f.panel.convertBox()->setChecked(false);
    EXPECT_FALSE(shown->isVisible());
}

// Fault: Tab went from the symbols to the picture button and then jumped into the Font
// Properties, skipping the boxes, the swatch, the zoom, the preview and the sample.
TEST(MainPanel, TabFollowsTheReadingOrderAndEveryStopShowsIt) {
    PanelFixture f;
    f.panel.resize(MainPanel::kWidth, MainPanel::kHeight + 200);  // the sample shows
    f.panel.show();
    QApplication::setActiveWindow(&f.panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.panel));
    f.chooseImage(
        QString::fromStdString(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp"));
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.chooseColor(test::kMagenta);
    f.typeSymbols("ABC");
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());
    FontPropertiesBox* box = f.panel.fontPropertiesBox();
    const std::vector<QWidget*> order{
        f.panel.symbolsBox(),        f.panel.imageButton(),
        f.panel.imageFileBox(),      f.panel.swatch(),
        box->sizeWidthField(),       box->sizeHeightField(),
        box->spacingXField(),        box->spacingYField(),
        box->offsetXField(),         box->offsetYField(),
        box->colorsField(),          f.panel.outputButton(),
        f.panel.outputFileBox(),     f.panel.convertBox(),
        f.panel.transparentSwatch(), f.panel.generateButton(),
        f.panel.boxesBox(),          f.panel.zoomBox(),
        f.panel.preview(),           f.panel.sampleTextBox()->textBox(),
    };
    f.panel.symbolsBox()->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(visited[i], order[i])
            << "stop " << i << ": "
            << (visited[i] ? visited[i]->metaObject()->className() : "nothing");
    }
    // The swatch is worked from the keyboard too: Space opens the colour dialog.
    f.dialogs->colorAnswers.push_back(test::kMagenta);
    f.panel.swatch()->setFocus();
    QTest::keyClick(f.panel.swatch(), Qt::Key_Space);
    EXPECT_EQ(f.dialogs->preselectedColors.size(), 2u);
    // Each stop looks different with the keyboard than without.
    for (QWidget* stop : order) {
        f.panel.setFocus();
        const QImage without = stop->grab().toImage();
        stop->setFocus();
        EXPECT_NE(stop->grab().toImage(), without)
            << stop->metaObject()->className() << " " << stop->accessibleName().toStdString();
    }
}

// The conversion is made from the decode shown; a file edited since is never converted unseen.
TEST(MainPanel, ConvertedPictureEditedSinceLoadingIsReloadedAndNothingWritten) {
    PanelFixture f;
    const std::string bmp = TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp";
    const std::string copy = f.dir.file("picture.bmp");
    test::writeText(copy, test::readText(bmp));
    f.chooseImage(QString::fromStdString(copy));
    ASSERT_TRUE(f.panel.convertBox()->isChecked());
    f.chooseOutput(f.dir.qfile("out.fnt"));
    f.typeSymbols("ABC");
    test::clickAt(f.panel.preview()->pictureControl(), QPoint(0, 0));
    test::writeText(f.dir.file("out.fnt"), "old font");
    test::writeText(copy, test::readText(bmp) + "more");
    f.prompts->calls.clear();
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportFailure"});
    EXPECT_EQ(f.prompts->failures.front(), pictureChangedText(copy));
    EXPECT_EQ(test::readText(f.dir.file("out.fnt")), "old font");
    EXPECT_TRUE(f.panel.convertBox()->isChecked()) << "still converted after the reload";
    EXPECT_EQ(f.panel.preview()->picture().pixelFormat(), PixelFormat::indexed8);
}

// The colour a case names: "#RRGGBB" or "R,G,B"; "pixel:X,Y" is picked by a click instead.
std::optional<SplitColor> namedColor(const std::string& text) {
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(text.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3 ||
        std::sscanf(text.c_str(), "%u,%u,%u", &r, &g, &b) == 3) {
        return makeSplitColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                              static_cast<std::uint8_t>(b));
    }
    return std::nullopt;
}

// Puts "A,B" of a case's option into two fields as typed text, an empty side left empty.
void typePair(const test::FontCase& c, const char* option, IntField* first, IntField* second) {
    const auto value = c.option(option);
    if (!value) return;
    const auto comma = value->find(',');
    first->setText(QString::fromStdString(value->substr(0, comma)));
    second->setText(QString::fromStdString(comma == std::string::npos ? std::string()
                                                                      : value->substr(comma + 1)));
}

// Every font case typed into the window gives the case's font byte for byte, whatever the
// picture's format: the window scans and picks the same decode as the command line.
TEST(MainPanelEndToEnd, EveryFontCaseGivesTheExpectedFont) {
    std::set<std::string> formats;
    for (const test::FontCase& c : test::fontCases()) {
        SCOPED_TRACE(c.name);
        formats.insert(c.extension());
        PanelFixture f;
        f.chooseImage(QString::fromStdString(c.picture));
        f.panel.preview()->finishLoading();
        // As the case says: its picture converted, or the file as it is.
        f.panel.convertBox()->setChecked(std::ranges::count(c.args, "--convert") > 0);
        f.chooseOutput(f.dir.qfile("window.fnt"));
        f.typeSymbols(QString::fromStdString(c.option("--symbols").value_or("")));
        const std::string color = c.option("--split-color").value_or("");
        if (const auto named = namedColor(color)) {
            f.chooseColor(*named);
        } else {
            int x = 0, y = 0;
            ASSERT_EQ(std::sscanf(color.c_str(), "pixel:%d,%d", &x, &y), 2) << color;
            test::clickAt(f.panel.preview()->pictureControl(), QPoint(x, y));
        }
        FontPropertiesBox* box = f.panel.fontPropertiesBox();
        typePair(c, "--size", box->sizeWidthField(), box->sizeHeightField());
        typePair(c, "--spacing", box->spacingXField(), box->spacingYField());
        typePair(c, "--offset", box->offsetXField(), box->offsetYField());
        if (const auto colors = c.option("--colors")) {
            box->colorsField()->setText(QString::fromStdString(*colors));
        }
        ASSERT_TRUE(f.panel.generateButton()->isEnabled());
        QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
        ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});
        EXPECT_EQ(test::readText(f.dir.file("window.fnt")), test::readText(c.expectedFont));
    }
    EXPECT_EQ(formats, (std::set<std::string>{".bmp", ".ico", ".jpg", ".pcx"}));
}

}  // namespace
}  // namespace tessivane
