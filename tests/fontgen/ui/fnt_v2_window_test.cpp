// The window and FNT v2 fonts: the save dialog's second format, Unicode symbols, the sample drawn
// from the sprites, and opening a .def font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/ui/main_panel.h"
#include "image/png_codec.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

const QString kFnt = QStringLiteral("Elecbyte font (*.fnt)");
const QString kDef = QStringLiteral("FNT v2 font (*.def)");

// The format is read from the name's extension without regard to case, and a name without a known
// one, such as the "File to save" text, falls back to .fnt.
TEST(SaveDialog, OffersBothFormatsAndGivesANameTheChosenOnesExtension) {
    EXPECT_EQ(outputDialogFilters(), (QStringList{kFnt, kDef}));
    EXPECT_EQ(outputFilterFor(QStringLiteral("File to save")), kFnt);
    EXPECT_EQ(outputFilterFor(QStringLiteral("/a/b.DEF")), kDef);
    EXPECT_EQ(outputFilterFor(QStringLiteral("/a/b.fnt")), kFnt);
    const struct {
        const char* chosen;
        const QString& filter;
        const char* named;
    } cases[] = {
        {"/f/font", kFnt, "/f/font.fnt"},
        {"/f/font", kDef, "/f/font.def"},
        {"/f/font.", kDef, "/f/font.def"},
        // A name with an extension of its own keeps it, whatever the filter.
        {"/f/font.fnt", kDef, "/f/font.fnt"},
        {"/f/font.v2.def", kFnt, "/f/font.v2.def"},
        {"/f.d/font", kDef, "/f.d/font.def"},
    };
    // The less plain rows: "/f/font." gets "def" after its own dot rather than a second dot, and
    // the dot in the directory of "/f.d/font" does not count as an extension.
    for (const auto& c : cases)
        EXPECT_EQ(withFilterExtension(QString::fromUtf8(c.chosen), c.filter), c.named) << c.chosen;
}

// The platform's dialog itself: the filter chosen in it names the file typed without extension,
// and it starts on the format of the name in the box.
TEST(SaveDialog, TheRealDialogAppendsTheChosenFiltersExtension) {
    test::UiTempDir dir;
    QWidget owner;
    QtDialogProvider dialogs;
    // Schedules the answer before the dialog exists. chooseOutputFile blocks in the dialog's own
    // event loop, so the zero timer fires there, once the dialog is the active modal widget. The
    // captures are copies because this call has returned by then; startedOn must point to a string
    // that outlives the dialog.
    const auto answer = [](const QString& filter, const QString& name, QString* startedOn) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *startedOn = dialog->selectedNameFilter();
            // These are the object names inside Qt's own widget-based file dialog; a native
            // platform dialog would have no such children to find.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(types && edit);
            const int index = types->findText(filter);
            types->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user. The dialog applies a new filter on that signal, so it is emitted by hand.
            emit types->activated(index);
            edit->setText(name);
            // accept() is protected in QFileDialog; calling it by name through the meta-object
            // gets round the access check.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    QString startedOn;
    answer(kDef, QStringLiteral("font"), &startedOn);
    const auto chosen = dialogs.chooseOutputFile(&owner, dir.qfile("File to save"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(startedOn, kFnt);
    EXPECT_EQ(chosen->toStdString(), dir.file("font.def"));

    // The second round answers with the opposite format, so the starting filter can only come from
    // the .def name passed in and the .fnt ending only from the filter chosen here.
    answer(kFnt, QStringLiteral("other"), &startedOn);
    const auto again = dialogs.chooseOutputFile(&owner, *chosen);
    ASSERT_TRUE(again);
    EXPECT_EQ(startedOn, kDef) << "the box held a .def";
    EXPECT_EQ(again->toStdString(), dir.file("other.fnt"));
}

// A panel whose dialogs and prompts are scripted. The panel takes ownership of both scripts, and
// the raw pointers are kept so that a test can queue answers and read what was reported.
struct V2Fixture {
    V2Fixture() {
        auto scripted = std::make_unique<test::ScriptedDialogs>();
        auto recorded = std::make_unique<test::ScriptedPrompts>();
        // The pointers have to be taken before the moves below, which leave the unique_ptrs empty.
        dialogs = scripted.get();
        prompts = recorded.get();
        panel.setDialogProvider(std::move(scripted));
        panel.setRunPrompts(std::move(recorded));
    }
    // Brings the panel to the state in which the tests start: picture loaded, magenta as split
    // colour, output named. Finishing the load here means the later steps do not depend on
    // background work. `picture` is a name inside dir, while `output` is a full path.
    void ready(const std::string& picture, const QString& output) {
        panel.setImagePath(dir.qfile(picture));
        panel.preview()->finishLoading();
        panel.swatch()->setSplitColor(test::kMagenta);
        panel.setOutputPath(output);
    }
    QString status() const { return panel.statusLine()->text(); }

    // Declared before the panel so that it is destroyed after it: the directory is still there
    // while the panel shuts down.
    test::UiTempDir dir;
    MainPanel panel;
    // Not owned; valid for as long as the panel keeps the objects handed to it in the constructor.
    test::ScriptedDialogs* dialogs = nullptr;
    test::ScriptedPrompts* prompts = nullptr;
};

TEST(FntV2Window, ADefOutputTakesAnyUnicodeSymbolAndCountsCodePoints) {
    V2Fixture f;
    // Four glyphs 6 wide and 12 high, each after a one-pixel separator, so they start at columns
    // 1, 8, 15 and 22. The status texts below name these columns.
    test::writePcx(test::makeStrip(4, 6, 12), f.dir.file("strip.pcx"));
    f.ready("strip.pcx", f.dir.qfile("out.fnt"));
    // Seven bytes of UTF-8, four UTF-16 units with the emoji: three symbols either way.
    const QString typed = QString::fromUtf8("\xC3\x89\xD0\x96\xE3\x81\x82");
    f.panel.symbolsBox()->setPlainText(typed);
    // The first symbol, U+00C9, exists in windows-1252, so the message names the second one, the
    // first that does not fit.
    EXPECT_EQ(f.status().toStdString(),
              "The symbol \"\xD0\x96\" (U+0416) cannot be written in windows-1252.");

    // Only the output name changes; the symbols typed before are judged again under the rules of
    // the new format.
    f.panel.setOutputPath(f.dir.qfile("out.def"));
    EXPECT_EQ(f.status(), "4 glyphs, 3 symbols; 1 glyph without a symbol, at column 22");
    EXPECT_TRUE(f.panel.sampleTextBox()->message().isEmpty())
        << f.panel.sampleTextBox()->message().toStdString();
    // A repeated symbol still uses up a glyph: four symbols for four glyphs leave none without a
    // symbol, and the repetition is merely reported.
    f.panel.symbolsBox()->setPlainText(typed + QString::fromUtf8("\xE3\x81\x82"));
    EXPECT_EQ(f.status(), "4 glyphs, 4 symbols; 1 symbol repeated");

    // The engines look a sprite up by a signed 16-bit number.
    const std::pair<const char*, const char*> refused[] = {
        {"AB\xE8\x80\x80", "symbol 3 \"\xE8\x80\x80\" (U+8000) is above U+7FFF"},
        {"A\xF0\x9F\x98\x80", "symbol 2 \"\xF0\x9F\x98\x80\" (U+1F600) is above U+7FFF"},
    };
    // Positions count code points from 1. U+8000 is 32768, one more than a signed 16-bit number
    // can hold, and the emoji is symbol 2 although it takes two UTF-16 units. The sample has to
    // show a message as well, since there is no font to draw from.
    for (const auto& [symbols, says] : refused) {
        f.panel.symbolsBox()->setPlainText(QString::fromUtf8(symbols));
        EXPECT_TRUE(f.status().startsWith("The symbols cannot make an FNT v2 font: "))
            << f.status().toStdString();
        EXPECT_TRUE(f.status().contains(QString::fromUtf8(says))) << f.status().toStdString();
        EXPECT_FALSE(f.panel.sampleTextBox()->message().isEmpty());
    }
    // U+7FFF is the last the engines can find.
    f.panel.symbolsBox()->setPlainText(QString::fromUtf8("\xE7\xBF\xBF"));
    EXPECT_EQ(f.status(), "4 glyphs, 1 symbol; 3 glyphs without a symbol, at columns 8, 15, 22");

    // Back to .fnt, the code page holds again.
    f.panel.symbolsBox()->setPlainText(typed);
    f.panel.setOutputPath(f.dir.qfile("out.fnt"));
    EXPECT_TRUE(f.status().contains("cannot be written in windows-1252"));
}

// An RGBA strip: two glyphs two columns wide between magenta columns, pixels of every alpha.
RgbaPixels rgbaStrip() {
    // Zero-filled, so a pixel not set below is fully transparent: (5,0), (2,1) and (4,1). A pixel
    // starts at byte (y * 7 + x) * 4; (1,1), for example, starts at byte 32.
    RgbaPixels strip{7, 2, std::vector<std::uint8_t>(7 * 2 * 4, 0)};
    const auto set = [&](int x, int y, std::array<std::uint8_t, 4> c) {
        std::copy(c.begin(), c.end(), strip.rgba.begin() + (y * 7 + x) * 4);
    };
    // Columns 0, 3 and 6 are the separators, which leaves the glyphs at columns 1-2 and 4-5.
    for (int y = 0; y < 2; ++y)
        for (int x : {0, 3, 6}) set(x, y, {255, 0, 255, 255});
    set(1, 0, {200, 10, 20, 255});
    set(2, 0, {10, 200, 30, 128});
    set(1, 1, {0, 0, 250, 1});
    set(4, 0, {250, 250, 0, 64});
    set(5, 1, {30, 30, 30, 255});
    return strip;
}

TEST(FntV2Window, TheSampleDrawsTrueColourSpritesWithTheirAlpha) {
    V2Fixture f;
    test::writeBytes(f.dir.file("alpha.png"), *encodePngRgbaBytes(rgbaStrip()));
    f.panel.resize(MainPanel::kWidth, MainPanel::kHeight + 200);
    f.ready("alpha.png", f.dir.qfile("out.def"));
    f.panel.symbolsBox()->setPlainText(QString::fromUtf8("\xC3\xA9\xD0\x96"));
    // Without extra spacing the two glyphs touch, and this gives the 4 by 2 canvas expected below.
    f.panel.fontPropertiesBox()->spacingXField()->setText("0");
    SampleTextBox* sample = f.panel.sampleTextBox();
    ASSERT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    // The box fills itself with the font's symbols, by code point.
    EXPECT_EQ(sample->textBox()->text(), QString::fromUtf8("\xC3\xA9\xD0\x96"));
    // This format is not premultiplied, so pixelColor gives the colour and alpha of a
    // half-transparent pixel separately, in the form the strip stores them.
    const QImage drawn = sample->canvas()->image().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(drawn.size(), QSize(4, 2));
    const RgbaPixels want = rgbaStrip();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Maps a canvas column back to the strip, skipping the separators: 0 and 1 come from
            // columns 1 and 2, while 2 and 3 come from 4 and 5.
            const int from = (x < 2 ? 1 + x : 2 + x);
            const std::uint8_t* w = want.rgba.data() + (y * 7 + from) * 4;
            const QColor got = drawn.pixelColor(x, y);
            // The colour behind a fully transparent pixel cannot be seen, so only its alpha is
            // compared.
            if (w[3] == 0) {
                EXPECT_EQ(got.alpha(), 0) << x << "," << y;
                continue;
            }
            EXPECT_EQ(got, QColor(w[0], w[1], w[2], w[3])) << x << "," << y;
        }
    }
    // isVisibleTo asks whether the box would show if the sample did. Plain isVisible would also be
    // false merely because the window was never shown.
    EXPECT_FALSE(sample->bankBox()->isVisibleTo(sample)) << "true colour has no banks";

    // The same strip as an FNT v1 font cannot be drawn: the engine reads only an 8-bit PCX.
    f.panel.setOutputPath(f.dir.qfile("out.fnt"));
    EXPECT_FALSE(sample->message().isEmpty());
}

// The v1 font and the v2 font of one 8-bit strip draw alike in every bank.
TEST(FntV2Window, TheSampleOfAnEightBitStripDrawsAsTheFntDoesInEveryBank) {
    V2Fixture f;
    // Glyphs in the top entries, which the banks recolour; every entry a colour of its own.
    RasterImage strip = test::makeStrip(3, 2, 4);
    // The red channel equals the index, so no two entries match and a pixel drawn through a wrong
    // entry shows up as a different colour.
    for (int k = 0; k < 256; ++k)
        strip.palette()[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k),
                                                        static_cast<std::uint8_t>(255 - k),
                                                        static_cast<std::uint8_t>(k / 2)};
    // Entry 1 has to be the split colour that ready() sets. No other entry equals it: the nearest,
    // 255, is (255, 0, 127).
    strip.palette()[1] = {255, 0, 255};
    for (std::int32_t y = 0; y < strip.height(); ++y)
        for (std::int32_t x = 0; x < strip.width(); ++x)
            if (strip.row(y)[x] > 1) strip.row(y)[x] = static_cast<std::uint8_t>(248 + x % 7);
    test::writePcx(strip, f.dir.file("strip.pcx"));
    f.ready("strip.pcx", f.dir.qfile("out.def"));
    f.panel.symbolsBox()->setPlainText(QStringLiteral("abc"));
    f.panel.fontPropertiesBox()->colorsField()->setText("112");
    SampleTextBox* sample = f.panel.sampleTextBox();
    ASSERT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    // Blocks of 112 colours fit twice into 256 entries (224), while a third would need 336. That
    // makes banks 0 and 1.
    EXPECT_EQ(sample->bankBox()->maximum(), 1);
    EXPECT_TRUE(sample->bankBox()->isVisibleTo(sample));
    std::vector<QImage> v2;
    for (int bank = 0; bank < 2; ++bank) {
        sample->bankBox()->setValue(bank);
        v2.push_back(sample->canvas()->image());
    }
    // Guards the comparison that follows: if the bank had no effect, the two formats could agree
    // without any recolouring being tested.
    EXPECT_NE(v2[0], v2[1]) << "bank 1 recolours the glyphs";
    // The same panel now redraws the same strip and symbols as a v1 font, so any difference in the
    // images comes from the format.
    f.panel.setOutputPath(f.dir.qfile("out.fnt"));
    ASSERT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    for (int bank = 0; bank < 2; ++bank) {
        sample->bankBox()->setValue(bank);
        EXPECT_EQ(sample->canvas()->image(), v2[static_cast<std::size_t>(bank)]) << bank;
    }
}

// The files of an FNT v2 font made from `picture` as Generate makes them.
void writeFontV2(const test::UiTempDir& dir, const std::string& name, const RasterImage& picture,
                 const std::string& symbols, const FontProperties& properties) {
    // The strip must use magenta as its split colour, since the glyph spans are found by it.
    // ASSERT_TRUE below needs a function returning void and ends only this helper, not the test
    // that called it.
    const std::vector<GlyphSpan> spans = findGlyphs(picture, test::kMagenta);
    std::vector<GlyphEntry> glyphs;
    for (const GlyphSpan& span : spans) glyphs.push_back({0, span.x, span.width});
    // The base name goes into the build as well as into the file names, so it has to match the
    // name the .sff is saved under.
    const FntV2Files files = FntV2Writer::build(picture, glyphs, symbols, properties, name);
    ASSERT_TRUE(files.ok()) << files.error;
    test::writeText(dir.file(name + ".def"), files.def);
    test::writeBytes(dir.file(name + ".sff"), files.sff);
}

TEST(FntV2Window, OpenFontOpensADefFontWithItsStripSymbolsAndValues) {
    V2Fixture f;
    const std::string symbols = "A\xC3\x89\xD0\x96\xE3\x81\x82";
    // The seven values differ from one another and one is negative, so a field swapped or read
    // without its sign would fail the comparison below.
    writeFontV2(f.dir, "uni", test::makeStrip(4, 3, 6), symbols, {3, 6, 1, 2, 32, -1, 4});
    f.dialogs->fontAnswers.push_back(f.dir.qfile("uni.def"));
    f.panel.chooseFontFile();
    ASSERT_TRUE(f.prompts->failures.empty()) << f.prompts->failures.front();
    EXPECT_EQ(f.panel.symbolsBox()->toPlainText().toStdString(), symbols);
    // The panel works from a picture file, so opening a font extracts its sprites into a strip
    // next to the .def. The output is set to the opened .def itself.
    EXPECT_EQ(f.panel.imageFileBox()->text().toStdString(), f.dir.file("uni-strip.pcx"));
    EXPECT_EQ(f.panel.outputFileBox()->text().toStdString(), f.dir.file("uni.def"));
    EXPECT_TRUE(f.panel.fntV2Output());
    EXPECT_EQ(f.panel.fontPropertiesBox()->fontProperties(),
              (FontProperties{3, 6, 1, 2, 32, -1, 4}));
    ASSERT_TRUE(f.panel.swatch()->currentSplitColor());
    EXPECT_EQ(f.panel.glyphSpans().size(), 4u);
    EXPECT_EQ(f.status(), "4 glyphs, 4 symbols");

    // Opened again (dropped this time), the same strip serves; a file of that name that holds
    // something else is never written over.
    const auto strip = test::readBytes(f.dir.file("uni-strip.pcx"));
    // The strip on disk already equals the one that would be extracted, so it is used again and no
    // numbered copy appears.
    ASSERT_TRUE(f.panel.openFile(f.dir.qfile("uni.def")));
    EXPECT_EQ(f.panel.imageFileBox()->text().toStdString(), f.dir.file("uni-strip.pcx"));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("uni-strip-2.pcx")));
    // With other content under that name, the strip goes to the next free name, "-2", with the
    // same bytes as before. The four bytes of "mine" must survive.
    test::writeText(f.dir.file("uni-strip.pcx"), "mine");
    ASSERT_TRUE(f.panel.openFont(f.dir.qfile("uni.def")));
    EXPECT_EQ(f.panel.imageFileBox()->text().toStdString(), f.dir.file("uni-strip-2.pcx"));
    EXPECT_EQ(test::readBytes(f.dir.file("uni-strip-2.pcx")), strip);
    EXPECT_EQ(test::readBytes(f.dir.file("uni-strip.pcx")).size(), 4u);
}

TEST(FntV2Window, ATrueColourFontOpensAsAPngStripKeepingItsAlpha) {
    V2Fixture f;
    const RgbaPixels rgba = rgbaStrip();
    test::writeBytes(f.dir.file("alpha.png"), *encodePngRgbaBytes(rgba));
    // Loads the PNG only to get a RasterImage from the preview for writeFontV2; nothing is
    // generated to this output.
    f.ready("alpha.png", f.dir.qfile("unused.def"));
    writeFontV2(f.dir, "glass", f.panel.preview()->picture(), "xy", {});
    ASSERT_TRUE(f.panel.openFont(f.dir.qfile("glass.def")))
        << (f.prompts->failures.empty() ? "" : f.prompts->failures.front());
    EXPECT_EQ(f.panel.imageFileBox()->text().toStdString(), f.dir.file("glass-strip.png"));
    // Reads the strip back from disk rather than from the preview, so the comparison covers what
    // was actually saved.
    const auto written = decodePngRgba(test::readBytes(f.dir.file("glass-strip.png")));
    ASSERT_TRUE(written);
    // The glyphs' columns keep every colour and alpha; the split colour between them is the
    // extraction's own.
    const RasterImage& shown = f.panel.preview()->picture();
    ASSERT_EQ(f.panel.glyphSpans().size(), 2u);
    for (int g = 0; g < 2; ++g) {
        // The extracted strip may place its glyphs at other columns than the source, so the
        // position comes from the spans found in it.
        const GlyphSpan span = f.panel.glyphSpans()[static_cast<std::size_t>(g)];
        ASSERT_EQ(span.width, 2);
        for (int y = 0; y < 2; ++y) {
            for (int dx = 0; dx < 2; ++dx) {
                // Source glyph g starts at column 1 + 3g. For g = 1, dx = 1, y = 1 the index is 7
                // + 1 + 3 + 1 = 12, which is column 5 of row 1.
                const std::uint8_t* want = rgba.rgba.data() + (y * 7 + 1 + g * 3 + dx) * 4;
                const std::uint8_t* got =
                    written->rgba.data() + (y * written->width + span.x + dx) * 4;
                if (want[3] == 0) {
                    EXPECT_EQ(got[3], 0);
                    continue;
                }
                EXPECT_TRUE(std::equal(want, want + 4, got)) << g << " " << dx << "," << y;
            }
        }
    }
    EXPECT_EQ(shown.width(), written->width);
}

TEST(FntV2Window, ADefFontThatCannotBeOpenedSaysWhyAndChangesNothing) {
    V2Fixture f;
    // A complete font that then loses its sprite file, so the .def can be read and the failure has
    // to name the .sff.
    writeFontV2(f.dir, "lost", test::makeStrip(2, 2, 3), "ab", {});
    std::filesystem::remove(f.dir.file("lost.sff"));
    // A text box turns a no-break space into a space.
    writeFontV2(f.dir, "nbsp", test::makeStrip(2, 2, 3), "a\xC2\xA0", {});
    test::writeText(f.dir.file("junk.def"), "[Def]\nfile = junk.sff\n");
    test::writeText(f.dir.file("junk.sff"), "not sprites");
    // A known state for the loop to compare with: after each refusal the symbols and the output
    // must still be these.
    f.panel.symbolsBox()->setPlainText(QStringLiteral("xyz"));
    f.panel.setOutputPath(f.dir.qfile("out.fnt"));
    const std::pair<const char*, const char*> cases[] = {
        {"missing.def", "missing.def"},
        {"lost.def", "lost.sff"},
        {"junk.def", "junk.def: the engine cannot load this font"},
        {"nbsp.def", "the symbol U+00A0 cannot stand in the symbols box"},
    };
    for (const auto& [name, says] : cases) {
        // Cleared on each pass, so a size of 1 means that this one attempt reported exactly one
        // failure.
        f.prompts->failures.clear();
        EXPECT_FALSE(f.panel.openFont(f.dir.qfile(name))) << name;
        ASSERT_EQ(f.prompts->failures.size(), 1u) << name;
        EXPECT_NE(f.prompts->failures[0].find(says), std::string::npos) << f.prompts->failures[0];
        EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), "xyz");
        EXPECT_EQ(f.panel.outputFileBox()->text().toStdString(), f.dir.file("out.fnt"));
    }
    // A refused font must not leave an extracted strip behind, even when its sprites could be
    // read.
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("nbsp-strip.pcx")));
}

// Generate with a .def output writes NAME.def beside NAME.sff, the very files the core builds
// for these inputs; an old pair is replaced whole, or not at all when the second file fails.
TEST(FntV2Window, GenerateWritesThePairAndReplacesItTogether) {
    V2Fixture f;
    const RasterImage strip = test::makeStrip(4, 3, 6);
    test::writePcx(strip, f.dir.file("strip.pcx"));
    f.ready("strip.pcx", f.dir.qfile("uni.def"));
    const std::string symbols = "A\xC3\x89\xD0\x96\xE3\x81\x82";
    f.panel.symbolsBox()->setPlainText(QString::fromStdString(symbols));
    f.panel.fontPropertiesBox()->colorsField()->setText("32");
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    // The whole list is compared: with no old files in the directory, the run asks nothing and
    // only reports success.
    ASSERT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"})
        << (f.prompts->failures.empty() ? "" : f.prompts->failures.front());

    // Builds the expected files from the strip and the panel's current properties, without going
    // through Generate. The name "uni" has to match the output's base name for the bytes to agree.
    std::vector<GlyphEntry> glyphs;
    for (const GlyphSpan& span : findGlyphs(strip, test::kMagenta))
        glyphs.push_back({0, span.x, span.width});
    const FntV2Files want = FntV2Writer::build(
        strip, glyphs, symbols, f.panel.fontPropertiesBox()->fontProperties(), "uni");
    ASSERT_TRUE(want.ok()) << want.error;
    EXPECT_EQ(test::readText(f.dir.file("uni.def")), want.def);
    EXPECT_EQ(test::readBytes(f.dir.file("uni.sff")), want.sff);
    // Equal bytes show only that both paths agree; loading the pair with the engine's reader shows
    // that it works as a font. U+3042 is the last symbol typed, and 32 colours give seven banks,
    // 224 entries.
    const FontV2Files read = readFontV2Files(f.dir.file("uni.def"));
    ASSERT_TRUE(read.sff) << read.sffError;
    const EngineFontV2Load loaded = loadEngineFontV2(readFontDef(read.defText), *read.sff);
    ASSERT_TRUE(loaded.font) << loaded.error;
    EXPECT_TRUE(loaded.font->glyph(0, 0x3042));
    EXPECT_EQ(loaded.font->banks().size(), 7u);

    // The second file cannot be moved into place, or the disk fills within it: both old files
    // stay as they were.
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    test::FileSystemFaults locked;
    // The first move into place succeeds and later ones are refused, so the run fails with one new
    // file already in position and has to bring the old one back.
    locked.replacesBeforeRefusals = 1;
    locked.replaceRefusals = test::kAlways;
    test::FileSystemFaults full;
    full.diskFullAfter = want.def.size() + want.sff.size() / 2;
    // Different symbols make the next output differ from `want`, which the last check of the test
    // relies on.
    f.panel.symbolsBox()->setPlainText(QString::fromUtf8("\xE3\x81\x82\xD0\x96"));
    for (const auto& faults : {locked, full}) {
        test::writeBytes(f.dir.file("uni.def"), old);
        test::writeBytes(f.dir.file("uni.sff"), old);
        // Each pass gets a new faulty file system, so its count of replacements or bytes starts
        // afresh. The old pair is written anew just before for the same reason.
        f.panel.setFileSystem(std::make_shared<test::FaultyFileSystem>(faults));
        f.prompts->calls.clear();
        // Queues false for up to four questions, so the run ends in a reported failure instead of
        // waiting for an answer.
        f.prompts->answers.assign(4, false);
        f.panel.generate();
        EXPECT_EQ(f.prompts->calls.back(), "reportFailure");
        EXPECT_EQ(test::readBytes(f.dir.file("uni.def")), old);
        EXPECT_EQ(test::readBytes(f.dir.file("uni.sff")), old);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator returns entries in no fixed order, so the names are sorted before
        // they are compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"strip.pcx", "uni.def", "uni.sff"}))
            << "no temporary left";
    }
    // On the real disk again, both are replaced.
    f.panel.setFileSystem(nullptr);
    f.prompts->calls.clear();
    f.panel.generate();
    EXPECT_EQ(f.prompts->calls.back(), "reportWritten");
    EXPECT_NE(test::readBytes(f.dir.file("uni.def")), old);
    EXPECT_NE(test::readBytes(f.dir.file("uni.sff")), old);
    // Shows that the files come from the new symbols and are not the first run's output put back.
    EXPECT_NE(test::readBytes(f.dir.file("uni.sff")), want.sff);
}

}  // namespace
}  // namespace tessivane
