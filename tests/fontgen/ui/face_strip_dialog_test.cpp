// "Make strip from font...": the dialog draws what rasterize draws, and its OK gives the panel
// what rasterize's printed generate line gives the command line.
#include "fontgen/ui/face_strip_dialog.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "fontgen/ui/main_panel.h"
#include "image/png_codec.h"
#include "tests/support/face_drawing.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

using test::kDejaVuSans;

// A panel whose file dialogs and prompts are scripted. The panel owns both scripts, and the raw
// pointers let a test queue answers and read the recorded calls. The folder is declared before the
// panel, so it is removed only after the panel is gone.
struct Panel {
    Panel() {
        auto scripted = std::make_unique<test::ScriptedDialogs>();
        auto recorded = std::make_unique<test::ScriptedPrompts>();
        // The pointers are taken before the moves below, which leave both unique_ptrs empty.
        dialogs = scripted.get();
        prompts = recorded.get();
        panel.setDialogProvider(std::move(scripted));
        panel.setRunPrompts(std::move(recorded));
    }
    test::UiTempDir dir;
    MainPanel panel;
    test::ScriptedDialogs* dialogs = nullptr;
    test::ScriptedPrompts* prompts = nullptr;
};

// One drawing to compare, given to the dialog by apply and to the rasterizer by optionsOf. The
// defaults at the end let a row name only what it changes, up to the last field it needs.
struct Setting {
    const char* name;
    QString face;
    QString symbols;
    int pixelSize;
    int mode;  // 0 mono, 1 gray
    SplitColor color = makeSplitColor(255, 255, 255);
    int outline = 0;
    bool shadow = false;
    int shadowX = 1;
    int shadowY = 1;
    bool skipMissing = false;
};

// Sets every control, even those a row leaves at its default, because one dialog serves all rows
// and would otherwise keep a value from the row before. The outline and shadow colors are fixed
// and must be the same as in optionsOf. The flush at the end draws at once instead of waiting for
// typing to pause.
void apply(FaceStripDialog& d, const Setting& s) {
    d.faceBox()->setText(s.face);
    d.symbolsBox()->setText(s.symbols);
    d.pixelSizeBox()->setValue(s.pixelSize);
    d.modeBox()->setCurrentIndex(s.mode);
    d.colorSwatch()->setSplitColor(s.color);
    d.outlineBox()->setValue(s.outline);
    d.outlineColorSwatch()->setSplitColor(makeSplitColor(200, 0, 40));
    d.shadowBox()->setChecked(s.shadow);
    d.shadowXBox()->setValue(s.shadowX);
    d.shadowYBox()->setValue(s.shadowY);
    d.shadowColorSwatch()->setSplitColor(makeSplitColor(0, 0, 90));
    d.skipMissingBox()->setChecked(s.skipMissing);
    d.flushPreview();
}

// The same setting as apply makes, for a direct call to the rasterizer. A field added to one of
// the two has to be added to the other. Only mode 1 gives gray and any other value gives mono, so
// a color row would not be compared correctly here.
RasterOptions optionsOf(const Setting& s) {
    RasterOptions o;
    o.pixelSize = s.pixelSize;
    o.mode = s.mode == 1 ? RasterMode::gray : RasterMode::mono;
    o.color = s.color;
    o.outline = s.outline;
    o.outlineColor = makeSplitColor(200, 0, 40);
    o.shadow = s.shadow;
    o.shadowX = s.shadowX;
    o.shadowY = s.shadowY;
    o.shadowColor = makeSplitColor(0, 0, 90);
    o.skipMissing = s.skipMissing;
    return o;
}

// toUcs4 joins surrogate pairs, so a symbol above U+FFFF becomes one element and not two.
std::u32string characters(const QString& text) {
    std::u32string out;
    for (const uint c : text.toUcs4()) out.push_back(static_cast<char32_t>(c));
    return out;
}

// The 95 characters from space to tilde; the loop stops before 0x7F, which is a control character.
QString ascii() {
    QString s;
    for (char c = 0x20; c < 0x7F; ++c) s.append(QLatin1Char(c));
    return s;
}

// The strip in the dialog is rasterize's, byte for byte and palette entry for entry, whether the
// face is a file or a family; the canvas shows it with index 0 transparent.
TEST(FaceStripDialog, PreviewIsTheStripRasterizeDraws) {
    if (auto why = test::missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    const QString file = QString::fromStdString(kDejaVuSans);
    const Setting settings[] = {
        {"mono, printable ASCII at 12", file, ascii(), 12, 0},
        {"gray at 24 with an outline", file, "Hello, World!", 24, 1, makeSplitColor(255, 204, 0),
         1},
        {"mono at 8 with a shadow, by family", "DejaVu Sans", "AbgjQ", 8, 0,
         makeSplitColor(255, 255, 255), 0, true, 2, -1},
        {"gray, a missing symbol left out", file, QString::fromUtf8("a\xE4\xB8\x80z"), 16, 1,
         makeSplitColor(90, 255, 90), 0, false, 1, 1, true},
    };
    FaceStripDialog dialog;
    // The face is always opened by its file here, so the row that names the family also shows that
    // the dialog finds the same face through the family name.
    FaceOpening face = openFaceFile(kDejaVuSans);
    ASSERT_TRUE(face.face) << face.error;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        apply(dialog, s);
        ASSERT_TRUE(dialog.strip()) << dialog.message().toStdString();
        const RasterResult expected = face.face->rasterize(characters(s.symbols), optionsOf(s));
        ASSERT_TRUE(expected.strip) << expected.error;
        const RasterStrip& got = *dialog.strip();
        const RasterStrip& want = *expected.strip;
        // In the row with a missing symbol, "a" and "z" are drawn and U+4E00 is listed as skipped;
        // both lists have to match, not just the pixels.
        EXPECT_EQ(got.symbols, want.symbols);
        EXPECT_EQ(got.skipped, want.skipped);
        EXPECT_EQ(got.splitColor, want.splitColor);
        EXPECT_EQ(got.strip.width(), want.strip.width());
        EXPECT_EQ(got.strip.height(), want.strip.height());
        EXPECT_EQ(got.strip.bytes(), want.strip.bytes());
        EXPECT_EQ(got.strip.palette(), want.strip.palette());

        const QImage& shown = dialog.canvas()->image();
        ASSERT_EQ(shown.size(), QSize(want.strip.width(), want.strip.height()));
        for (int y = 0; y < want.strip.height(); ++y) {
            for (int x = 0; x < want.strip.width(); ++x) {
                const std::uint8_t index = want.strip.row(y)[x];
                const QRgb pixel = shown.pixel(x, y);
                // For index 0 only the alpha counts, since a transparent pixel's color is not
                // seen. Every other pixel is compared by color, because the canvas holds an image
                // without the strip's indices.
                if (index == 0) {
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
                } else {
                    ASSERT_EQ(makeSplitColor(qRed(pixel), qGreen(pixel), qBlue(pixel)),
                              want.strip.pixelColor(x, y))
                        << x << "," << y;
                }
            }
        }
    }
}

// Typing is drawn once it pauses, not at every letter (a family name would ask fontconfig for
// "D", "De", ...).
TEST(FaceStripDialog, TypingIsDrawnOnceItPauses) {
    if (auto why = test::missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    FaceStripDialog dialog;
    QSignalSpy drawn(&dialog, &FaceStripDialog::previewUpdated);
    QTest::keyClicks(dialog.faceBox(), "DejaVu Sans");
    // Eleven keys have been pressed and nothing is drawn yet.
    EXPECT_EQ(drawn.count(), 0);
    // Waiting runs the event loop, which the delayed drawing needs; it returns at the first signal
    // or fails after two seconds.
    ASSERT_TRUE(drawn.wait(2000));
    // One drawing for all eleven keys: each key has put the drawing off again.
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_TRUE(dialog.strip()) << dialog.message().toStdString();
}

// The dialog's OK, then Generate, against rasterize and the generate line it prints: the same
// strip and the same font, byte for byte. The strip's first name is taken, so it takes the next.
TEST(FaceStripDialog, OkFillsThePanelAndGenerateWritesWhatTheCommandLineWrites) {
    if (auto why = test::missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    Panel p;
    const std::string font = p.dir.file("my font.fnt");
    // The strip's name comes from the font's, so "my font.fnt" asks for "my font-strip.pcx". This
    // file has other contents and must survive, which pushes the strip on to "-2".
    test::writeText(p.dir.file("my font-strip.pcx"), "mine");
    // Typed before the dialog is made, since the dialog takes the panel's symbols when it opens.
    QTest::keyClicks(p.panel.symbolsBox(), "Hello, World!");
    FaceStripDialog* dialog = p.panel.makeStripFromFace();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), p.panel.window());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->symbolsBox()->text(), "Hello, World!");
    EXPECT_EQ(dialog->message().toStdString().rfind("Choose a face file", 0), 0u);

    // The answer is queued before the click, because the click asks for the file and uses the
    // answer straight away.
    p.dialogs->faceAnswers.push_back(QString::fromStdString(kDejaVuSans));
    QTest::mouseClick(dialog->faceButton(), Qt::LeftButton);
    dialog->pixelSizeBox()->setValue(13);
    dialog->modeBox()->setCurrentIndex(1);
    dialog->outlineBox()->setValue(1);
    // The changes above may still be waiting to be drawn; without the flush, the state of OK could
    // belong to the earlier options.
    dialog->flushPreview();
    EXPECT_FALSE(dialog->okButton()->isEnabled());  // no font chosen yet
    p.dialogs->outputAnswers.push_back(QString::fromStdString(font));
    QTest::mouseClick(dialog->fontFileButton(), Qt::LeftButton);
    // With no font chosen, the name offered is made of the face's file name and the pixel size.
    ASSERT_EQ(p.dialogs->outputInitialNames, std::vector<QString>{"DejaVuSans-13.fnt"});
    dialog->flushPreview();
    ASSERT_TRUE(dialog->okButton()->isEnabled()) << dialog->message().toStdString();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());

    const std::string strip = p.dir.file("my font-strip-2.pcx");
    EXPECT_EQ(test::readText(p.dir.file("my font-strip.pcx")), "mine");
    EXPECT_EQ(p.panel.imageFileBox()->text().toStdString(), strip);
    EXPECT_EQ(p.panel.outputFileBox()->text().toStdString(), font);
    // "Hello, World!" has 13 characters; the second and third "l" and the second "o" are dropped,
    // which leaves 10, the number of glyph spans expected below.
    EXPECT_EQ(p.panel.symbolsBox()->toPlainText(), "Helo, Wrd!");  // each symbol once
    ASSERT_TRUE(p.panel.generateButton()->isEnabled());
    EXPECT_EQ(p.panel.glyphSpans().size(), 10u);
    QTest::mouseClick(p.panel.generateButton(), Qt::LeftButton);
    // The report is the only prompt allowed: a question or a failure would add another call, and
    // the first failure's text is then shown.
    ASSERT_EQ(p.prompts->calls, std::vector<std::string>{"reportWritten"})
        << (p.prompts->failures.empty() ? "" : p.prompts->failures.front());

    // The command line, in a folder of its own.
    const std::string cli = TESSIVANE_BINARY_DIR "/cli/tessivane-cli";
    QProcess rasterize;
    rasterize.setWorkingDirectory(p.dir.qfile(""));
    std::filesystem::create_directory(p.dir.file("cli"));
    // Size, mode and outline repeat what was set in the dialog. Everything left out here was left
    // alone there too, so the test also needs the dialog's defaults and the command's to agree.
    rasterize.start(QString::fromStdString(cli),
                    {"rasterize", QString::fromStdString(kDejaVuSans), "--pixel-size", "13",
                     "--symbols", "Hello, World!", "--mode", "gray", "--outline", "1", "--output",
                     p.dir.qfile("cli/strip.pcx"), "--font-output", p.dir.qfile("cli/font.fnt")});
    ASSERT_TRUE(rasterize.waitForFinished(30000));
    ASSERT_EQ(rasterize.exitCode(), 0) << rasterize.readAllStandardError().toStdString();
    // The generate line is printed last. Skipping empty parts drops the piece after the final
    // newline, so the last entry is the command itself.
    const QStringList lines =
        QString::fromUtf8(rasterize.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_TRUE(lines.back().startsWith("tessivane-cli generate ")) << lines.back().toStdString();
    QProcess generate;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The printed line names the program without a folder, so the built one is put first on the
    // PATH, ahead of any installed copy.
    environment.insert("PATH", TESSIVANE_BINARY_DIR "/cli:" + environment.value("PATH"));
    generate.setProcessEnvironment(environment);
    // The line goes through a shell as a user would paste it, so its quoting is tested too.
    generate.start("sh", {"-c", lines.back()});
    ASSERT_TRUE(generate.waitForFinished(30000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();

    EXPECT_EQ(test::readText(strip), test::readText(p.dir.file("cli/strip.pcx")));
    const std::string fromWindow = test::readText(font);
    // Two fonts that both read as empty would compare equal, so the first must have contents.
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, test::readText(p.dir.file("cli/font.fnt")));

    // Opened again, the dialog keeps its face and options and takes the panel's symbols and
    // font; the same strip made again is the one already there.
    ASSERT_EQ(p.panel.makeStripFromFace(), dialog);
    EXPECT_EQ(dialog->fontFileBox()->text().toStdString(), font);
    ASSERT_TRUE(dialog->okButton()->isEnabled()) << dialog->message().toStdString();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ(p.panel.imageFileBox()->text().toStdString(), strip);
    // Still two files and no "-3": a file that already holds exactly this strip is used again,
    // while one with other contents, like the first, is passed over.
    EXPECT_EQ(p.dir.names("my font-strip"),
              (std::vector<std::string>{"my font-strip-2.pcx", "my font-strip.pcx"}));
}

// A .def font to save takes the color mode and any Unicode symbol: OK writes an RGBA PNG strip,
// and Generate makes the FNT v2 pair of it, each glyph with its alpha.
TEST(FaceStripDialog, AColorStripForAnFntV2Font) {
    if (auto why = test::missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    Panel p;
    const std::string font = p.dir.file("glow.def");
    // The .def is set on the panel before the dialog opens, so the dialog already has its font and
    // no file has to be chosen.
    p.panel.setOutputPath(QString::fromStdString(font));
    // Three symbols, A, U+0416 and U+03A9, which is why three glyph spans are expected after OK.
    p.panel.symbolsBox()->setPlainText(QString::fromUtf8("A\xD0\x96\xCE\xA9"));
    FaceStripDialog* dialog = p.panel.makeStripFromFace();
    dialog->faceBox()->setText(QString::fromStdString(kDejaVuSans));
    dialog->pixelSizeBox()->setValue(14);
    // Index 2 of the mode box is color, which gives an rgba32 strip instead of one with a palette.
    dialog->modeBox()->setCurrentIndex(2);
    dialog->colorSwatch()->setSplitColor(makeSplitColor(250, 200, 40));
    dialog->flushPreview();
    ASSERT_TRUE(dialog->okButton()->isEnabled()) << dialog->message().toStdString();
    ASSERT_TRUE(dialog->strip());
    EXPECT_EQ(dialog->strip()->strip.pixelFormat(), PixelFormat::rgba32);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // The extension follows the kind of strip: .png for color, where the gray strip of the test
    // before became a .pcx.
    EXPECT_EQ(p.panel.imageFileBox()->text().toStdString(), p.dir.file("glow-strip.png"));
    EXPECT_EQ(p.panel.symbolsBox()->toPlainText(), QString::fromUtf8("A\xD0\x96\xCE\xA9"));
    EXPECT_FALSE(p.panel.convertBox()->isChecked());
    EXPECT_EQ(p.panel.glyphSpans().size(), 3u);
    QTest::mouseClick(p.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(p.prompts->calls, std::vector<std::string>{"reportWritten"})
        << (p.prompts->failures.empty() ? "" : p.prompts->failures.front());
    EXPECT_TRUE(std::filesystem::exists(p.dir.file("glow.sff")));
    // Anti-aliased edges stay partly clear in the sample drawn from the written sprites.
    const QImage drawn =
        p.panel.sampleTextBox()->canvas()->image().convertToFormat(QImage::Format_RGBA8888);
    // One pixel with an alpha strictly between 0 and 255 is enough: if the alpha were cut to on or
    // off on the way into the sprites, there would be none.
    bool partly = false;
    for (int y = 0; y < drawn.height() && !partly; ++y)
        for (int x = 0; x < drawn.width() && !partly; ++x)
            partly = qAlpha(drawn.pixel(x, y)) > 0 && qAlpha(drawn.pixel(x, y)) < 255;
    EXPECT_TRUE(partly);
}

// With a .fnt font to save, a color strip is refused with the reason; with a .def, Generate makes
// from the PNG strip the FNT v2 font that rasterize and its printed command make.
TEST(FaceStripDialog, AColorStripIsTheCommandLinesAndNeedsADefFont) {
    if (auto why = test::missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    Panel p;
    QTest::keyClicks(p.panel.symbolsBox(), "Hello, World!");
    FaceStripDialog* dialog = p.panel.makeStripFromFace();
    ASSERT_NE(dialog, nullptr);
    dialog->faceBox()->setText(QString::fromStdString(kDejaVuSans));
    dialog->pixelSizeBox()->setValue(14);
    dialog->modeBox()->setCurrentIndex(2);
    // Everything but the font's extension is in order here, so the refusal can come only from
    // pairing a color strip with a .fnt.
    dialog->fontFileBox()->setText(p.dir.qfile("hello.fnt"));
    dialog->flushPreview();
    EXPECT_NE(dialog->message().toStdString().find("only an FNT v2 font keeps"), std::string::npos)
        << dialog->message().toStdString();
    EXPECT_FALSE(dialog->okButton()->isEnabled());

    const std::string font = p.dir.file("hello.def");
    // Only the font's name changes, and OK comes on: the strip itself was never at fault.
    dialog->fontFileBox()->setText(QString::fromStdString(font));
    dialog->flushPreview();
    ASSERT_TRUE(dialog->okButton()->isEnabled()) << dialog->message().toStdString();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    const std::string strip = p.dir.file("hello-strip.png");
    ASSERT_EQ(p.panel.imageFileBox()->text().toStdString(), strip);
    const std::optional<RgbaPixels> written = decodePngRgba(test::readBytes(strip));
    ASSERT_TRUE(written);
    ASSERT_TRUE(dialog->strip());
    // The file is decoded and compared pixel by pixel with the strip the dialog holds, which shows
    // that the PNG keeps color and alpha exactly.
    EXPECT_EQ(written->rgba, colorStripPixels(dialog->strip()->strip).rgba);
    ASSERT_TRUE(p.panel.generateButton()->isEnabled());
    QTest::mouseClick(p.panel.generateButton(), Qt::LeftButton);
    ASSERT_EQ(p.prompts->calls, std::vector<std::string>{"reportWritten"})
        << (p.prompts->failures.empty() ? "" : p.prompts->failures.front());

    // The command line, in a folder of its own.
    std::filesystem::create_directory(p.dir.file("cli"));
    QProcess rasterize;
    rasterize.start(QString::fromStdString(TESSIVANE_BINARY_DIR "/cli/tessivane-cli"),
                    {"rasterize", QString::fromStdString(kDejaVuSans), "--pixel-size", "14",
                     "--symbols", "Hello, World!", "--mode", "color", "--output",
                     p.dir.qfile("cli/strip.png"), "--font-output", p.dir.qfile("cli/hello.def")});
    ASSERT_TRUE(rasterize.waitForFinished(30000));
    ASSERT_EQ(rasterize.exitCode(), 0) << rasterize.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(rasterize.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    QProcess generate;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", TESSIVANE_BINARY_DIR "/cli:" + environment.value("PATH"));
    generate.setProcessEnvironment(environment);
    generate.start("sh", {"-c", lines.back()});
    ASSERT_TRUE(generate.waitForFinished(30000));
    ASSERT_EQ(generate.exitCode(), 0) << generate.readAllStandardError().toStdString();
    EXPECT_EQ(test::readBytes(font), test::readBytes(p.dir.file("cli/hello.def")));
    // The .def alone says little about the glyphs; their pixels are in the .sff, so both files of
    // the pair must match.
    EXPECT_EQ(test::readBytes(p.dir.file("hello.sff")),
              test::readBytes(p.dir.file("cli/hello.sff")));
}

// What stops the strip is said under it and OK stays off; pressing OK anyway writes nothing.
TEST(FaceStripDialog, WhatCannotBeDrawnOrWrittenIsSaidAndOkIsOff) {
    test::UiTempDir dir;
    // Long enough for FreeType to look for a format rather than run out of bytes.
    test::writeText(dir.file("broken.ttf"), std::string(4096, 'x'));
    const std::string face = kDejaVuSans;
    // Without the face, the rows that do not need it still run; the test is marked as skipped only
    // after them.
    const bool dejaVu = !test::missingFace(kDejaVuSans, "fonts-dejavu-core");
    // One way to fail: what is put in, a part of the message expected, and whether a strip is
    // shown all the same.
    struct Case {
        const char* name;
        std::string face;
        QString symbols;
        std::string font;
        std::string says;
        bool drawn = false;  // a strip is shown though OK is off
        bool needsDejaVu = true;
        int mode = 0;
    };
    const std::string font = dir.file("out.fnt");
    // The first four rows fail before there is a strip, through the face or a missing glyph. The
    // others draw one, but it cannot go with the symbols box or the font chosen. U+0100 shows the
    // difference: the face has a glyph for it, yet the box cannot hold it.
    const Case cases[] = {
        {"not a font", dir.file("broken.ttf"), "A", font, "broken.ttf: unknown file format", false,
         false},
        {"no such file", dir.file("gone.ttf"), "A", font, "gone.ttf: no such file", false, false},
        {"no such family", "No Such Family Of Faces", "A", font,
         "no face of the family \"No Such Family Of Faces\" is installed", false, false},
        {"a symbol the face lacks", face, QString::fromUtf8("A\xE4\xB8\x80"), font,
         "the face has no glyph for"},
        {"a symbol the symbols box cannot hold", face, QString::fromUtf8("A\xC4\x80"), font,
         "U+0100", true},
        {"a no-break space", face, QString::fromUtf8("A\xC2\xA0"), font,
         "cannot stand in the symbols box", true},
        {"no font chosen", face, "A", "", "Choose the font the strip is for", true},
        {"a color strip for an .fnt", face, "A", font, "only an FNT v2 font keeps", true, true, 2},
        {"the font is the face", face, "A", face, "is the face itself", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDejaVu && !dejaVu) continue;
        test::ScriptedDialogs dialogs;
        FaceStripDialog dialog;
        dialog.prepare(&dialogs, c.symbols, QString::fromStdString(c.font), 255);
        dialog.faceBox()->setText(QString::fromStdString(c.face));
        dialog.modeBox()->setCurrentIndex(c.mode);
        dialog.flushPreview();
        // Only a part is looked for, since the message may also hold the folder's path, which
        // changes with each run.
        EXPECT_NE(dialog.message().toStdString().find(c.says), std::string::npos)
            << dialog.message().toStdString();
        EXPECT_EQ(dialog.strip().has_value(), c.drawn);
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        const std::vector<std::string> before = dir.names();
        // The dialog is opened first, so that being visible after accept means it refused to
        // close. accept is called directly because a click on a disabled button does nothing.
        dialog.open();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        // The same names as before show that neither a strip nor a font was left behind.
        EXPECT_EQ(dir.names(), before);
    }
    if (!dejaVu) GTEST_SKIP() << *test::missingFace(kDejaVuSans, "fonts-dejavu-core");

    // Left out, the missing symbol is said and the rest can be written.
    FaceStripDialog dialog;
    test::ScriptedDialogs dialogs;
    dialog.prepare(&dialogs, QString::fromUtf8("A\xE4\xB8\x80"), QString::fromStdString(font), 255);
    dialog.faceBox()->setText(QString::fromStdString(face));
    // The same text as in the failing row above, "A" and U+4E00, can now be written: "A" is drawn
    // and the other symbol is only reported.
    dialog.skipMissingBox()->setChecked(true);
    dialog.flushPreview();
    EXPECT_NE(dialog.message().toStdString().find("left out, for want of a glyph: U+4E00"),
              std::string::npos)
        << dialog.message().toStdString();
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // A folder that is not there: the write fails, is said, and the dialog stays open.
    dialog.prepare(&dialogs, QString(), QString::fromStdString(dir.file("missing/out.fnt")), 255);
    // OK is on although the folder does not exist: that is found out only when the strip is
    // written. No flush is needed after prepare here.
    ASSERT_TRUE(dialog.okButton()->isEnabled());
    QSignalSpy written(&dialog, &FaceStripDialog::stripWritten);
    dialog.open();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // A listener on stripWritten must not hear of a strip that is not on the disk.
    EXPECT_EQ(written.count(), 0);
    EXPECT_NE(dialog.message().toStdString().find("Cannot write the strip"), std::string::npos)
        << dialog.message().toStdString();
}

}  // namespace
}  // namespace tessivane
