// "Open font...": a font back into the panel, ready for Generate to write it again.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/utf8.h"
#include "fontgen/engine_render.h"
#include "fontgen/ui/main_panel.h"
#include "tests/support/font_bytes.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/strips.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

using test::FontBytes;

// Opens font files in a MainPanel, with scripted answers standing in for the dialogs and prompts,
// and checks the fields it fills, the strip pictures it leaves on disk and the prompts it raises.
// The panel owns both scripted objects; the fixture keeps raw pointers to them, good only while
// the panel lives. A test queues its answers first, makes the call that uses them, then reads what
// was recorded. Font bytes are built in memory around a small picture, so a test spells out only
// the text part, and written fonts are compared by rendering them through the engine loader.
struct OpenFontFixture {
    OpenFontFixture() {
        auto scripted = std::make_unique<test::ScriptedDialogs>();
        auto recorded = std::make_unique<test::ScriptedPrompts>();
        // The raw pointers are taken before the moves below, which leave both unique_ptrs null.
        dialogs = scripted.get();
        prompts = recorded.get();
        panel.setDialogProvider(std::move(scripted));
        panel.setRunPrompts(std::move(recorded));
    }
    // Declared before the panel, so it is destroyed after it: the folder is still there while the
    // panel shuts down.
    test::UiTempDir dir;
    MainPanel panel;
    test::ScriptedDialogs* dialogs = nullptr;
    test::ScriptedPrompts* prompts = nullptr;
};

// A 6 x 2 picture, entries 1 to 6 in row 0 and 7 to 12 in row 1, in the default palette.
FontBytes fontWithMap(const std::string& text) {
    FontBytes data;
    // Pixel (x, y) holds 6y + x + 1, so (2, 1) is 9. No two pixels are alike, and a glyph cut one
    // column off shows up in a render. The values stay below 0xC0, where a PCX byte stands for one
    // pixel and needs no run marker.
    for (std::uint8_t i = 1; i <= 12; ++i) data.push_back(i);
    return test::fontFile(test::pcxBlock(test::PcxBlock().size(6, 2).data(data)), text);
}

// Reads a font from disk through the engine loader. A file that cannot be read becomes empty
// bytes, so both kinds of failure end at the one check, which prints both errors.
EngineFont load(const std::string& path) {
    const FontFileBytes file = readFontFile(path);
    EngineFontLoad loaded = loadEngineFont(file.bytes.value_or(FontBytes{}));
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a font
    // cannot do. The bare [Def] font below lets the caller go on after the failure is noted.
    EXPECT_TRUE(loaded.font) << path << ": " << file.error << loaded.error;
    return loaded.font ? std::move(*loaded.font)
                       : EngineFont(readEngineText("[Def]\n"), EnginePicture{});
}

TEST(OpenFont, FillsThePanelAndGenerateWritesTheFontBack) {
    OpenFontFixture f;
    const std::string font = f.dir.file("my font.fnt");
    // Touching and overlapping glyphs, a space glyph, two palette banks.
    const std::string text =
        "[Def]\nSize = 2,2\nSpacing = -1,4\nColors = 112\nOffset = 3,-2\n[Map]\n"
        "A 0 2\nB 2 2\n\xE9 3 3\n0x20 1 1\n";
    // Of the six columns A takes 0 to 1, B 2 to 3, the 0xE9 glyph 3 to 5 and the space column 1.
    // So A touches B, B shares column 3 with the next glyph, and the space lies inside A.
    test::writeBytes(font, fontWithMap(text));
    f.dialogs->fontAnswers.push_back(QString::fromStdString(font));
    f.panel.chooseFontFile();
    ASSERT_TRUE(f.prompts->failures.empty()) << f.prompts->failures.front();

    // Symbols follow the order of the [Map] lines. The single byte 0xE9 is read as windows-1252
    // and comes back as U+00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), QString::fromUtf8("AB\xC3\xA9 "));
    EXPECT_EQ(f.panel.imageFileBox()->text().toStdString(), f.dir.file("my font-strip.pcx"));
    // The output is the opened font itself, which is why the click on Generate below has to be
    // confirmed.
    EXPECT_EQ(f.panel.outputFileBox()->text().toStdString(), font);
    // In the order of the text: Size, Spacing, Colors, Offset. The negative values must survive
    // too.
    EXPECT_EQ(f.panel.fontPropertiesBox()->fontProperties(),
              (FontProperties{2, 2, -1, 4, 112, 3, -2}));
    EXPECT_EQ(f.panel.swatch()->currentSplitColor(), makeSplitColor(255, 0, 255));
    // One span for each [Map] line, although the glyphs overlapped in the font's own picture.
    EXPECT_EQ(f.panel.glyphSpans().size(), 4u);
    ASSERT_TRUE(f.panel.generateButton()->isEnabled());

    // Generate overwrites the font, so its bytes are copied under another name first, to have
    // something to compare with.
    const FontBytes before = test::readBytes(font);
    const std::string original = f.dir.file("original.fnt");
    test::writeBytes(original, before);
    f.prompts->replaceAnswers = {true};
    QTest::mouseClick(f.panel.generateButton(), Qt::LeftButton);
    // The question comes before the write, and the one scripted Yes is enough.
    EXPECT_EQ(f.prompts->calls,
              (std::vector<std::string>{"confirmReplaceOpened", "reportWritten"}));
    const EngineFont was = load(original);
    const EngineFont now = load(font);
    ASSERT_EQ(now.bankCount(), 2);
    // Single symbols check each glyph alone; the last string also checks the advance between
    // glyphs, with the first one repeated. The renders are compared, not the files, since the
    // written font need not match the old one byte for byte.
    for (const char* symbols : {"A", "B", "\xC3\xA9", " ", "AB\xC3\xA9 A"}) {
        for (int bank = 0; bank < 2; ++bank) {
            const RenderedText want = renderText(was, symbols, {bank, 1, false});
            const RenderedText got = renderText(now, symbols, {bank, 1, false});
            ASSERT_TRUE(want.image && got.image) << want.error << got.error;
            EXPECT_TRUE(got.image->width == want.image->width &&
                        got.image->rgba == want.image->rgba)
                << symbols << " in bank " << bank;
        }
    }
}

// Fault: every opening of the same font wrote another NAME-strip-N.pcx. A name that holds exactly
// the strip is taken again; one holding anything else is never replaced.
TEST(OpenFont, TheStripOfAnEarlierOpeningIsTakenAgain) {
    OpenFontFixture f;
    const std::string font = f.dir.file("f.fnt");
    test::writeBytes(font, fontWithMap("[Def]\n[Map]\nA 0 2\nB 2 2\n"));
    // Sorted, because a directory is listed in no particular order.
    const auto strips = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(f.dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find("-strip") != std::string::npos) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // The same panel opens the font each time; only the file name of the picture it settled on is
    // returned.
    const auto open = [&] {
        EXPECT_TRUE(f.panel.openFont(QString::fromStdString(font)));
        return std::filesystem::path(f.panel.imageFileBox()->text().toStdString()).filename();
    };
    EXPECT_EQ(open(), "f-strip.pcx");
    // Kept as the reference: these are the bytes a name must hold to be taken again.
    const FontBytes strip = test::readBytes(f.dir.file("f-strip.pcx"));
    EXPECT_EQ(open(), "f-strip.pcx");
    EXPECT_EQ(strips(), std::vector<std::string>{"f-strip.pcx"});

    // Edited by the user: kept, and the strip goes beside it; that one is then taken again.
    FontBytes edited = strip;
    // One bit of the last byte: the length stays the same, so only a comparison of the whole
    // content can tell the two apart.
    edited.back() ^= 1;
    test::writeBytes(f.dir.file("f-strip.pcx"), edited);
    EXPECT_EQ(open(), "f-strip-2.pcx");
    EXPECT_EQ(test::readBytes(f.dir.file("f-strip.pcx")), edited);
    EXPECT_EQ(open(), "f-strip-2.pcx");
    // A later name that holds it is found past a free one.
    std::filesystem::rename(f.dir.file("f-strip-2.pcx"), f.dir.file("f-strip-3.pcx"));
    // Now the first name holds the edited picture, -2 is free and -3 holds the strip. Stopping at
    // the first free name would have written a needless copy to -2.
    EXPECT_EQ(open(), "f-strip-3.pcx");
    // A link to the very bytes is not taken: it could change under the font.
    std::filesystem::remove(f.dir.file("f-strip.pcx"));
    std::filesystem::remove(f.dir.file("f-strip-3.pcx"));
    test::writeBytes(f.dir.file("elsewhere.pcx"), strip);
    std::filesystem::create_symlink(f.dir.file("elsewhere.pcx"), f.dir.file("f-strip.pcx"));
    // Read through the link, the first name holds the right bytes, yet a new file is written at
    // -2.
    EXPECT_EQ(open(), "f-strip-2.pcx");
    // "-2" sorts first because '-' comes before '.' in ASCII. The link is listed under its own
    // name; its target has no "-strip" in it.
    EXPECT_EQ(strips(), (std::vector<std::string>{"f-strip-2.pcx", "f-strip.pcx"}));
    EXPECT_TRUE(f.prompts->failures.empty());
}

// Fault: after Open font, loading another picture and typing other symbols, Generate silently
// replaced the opened font. It asks once; the save dialog's choice asks nothing more.
TEST(OpenFont, GenerateAsksOnceBeforeReplacingTheOpenedFont) {
    struct Case {
        const char* name;
        std::function<void(OpenFontFixture&)> after;  // between opening and Generate
        // Whether Generate must ask before it writes.
        bool asked;
    };
    const std::vector<Case> cases{
        {"as opened", [](OpenFontFixture&) {}, true},
        {"another picture and symbols",
         [](OpenFontFixture& f) {
             // Three glyphs for the three symbols typed below, so Generate stays enabled. Neither
             // step touches the output, which is still the opened font.
             test::writePcx(test::makeStrip(3, 5, 9), f.dir.file("other.pcx"));
             f.dialogs->imageAnswers.push_back(f.dir.qfile("other.pcx"));
             f.panel.chooseImageFile();
             f.panel.symbolsBox()->setPlainText("xyz");
         },
         true},
        {"chosen in the save dialog",
         [](OpenFontFixture& f) {
             // The very path that was opened. What lifts the question is that it was chosen in the
             // save dialog, not that the path differs.
             f.dialogs->outputAnswers.push_back(f.dir.qfile("f.fnt"));
             f.panel.chooseOutputFile();
         },
         false},
        {"another output, then the font again by the dialog",
         [](OpenFontFixture& f) {
             f.dialogs->outputAnswers = {f.dir.qfile("g.fnt"), f.dir.qfile("f.fnt")};
             f.panel.chooseOutputFile();
             f.panel.chooseOutputFile();
         },
         false},
        {"font gone from disk",
         [](OpenFontFixture& f) { std::filesystem::remove(f.dir.file("f.fnt")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh panel and folder for each case, so an earlier Yes or save choice cannot carry
        // over.
        OpenFontFixture f;
        const std::string font = f.dir.file("f.fnt");
        const FontBytes original = fontWithMap("[Def]\nSize = 2,2\n[Map]\nA 0 2\nB 2 2\n");
        test::writeBytes(font, original);
        ASSERT_TRUE(f.panel.openFont(QString::fromStdString(font)));
        c.after(f);
        ASSERT_TRUE(f.panel.generateButton()->isEnabled());
        if (!c.asked) {
            f.panel.generate();
            EXPECT_EQ(f.prompts->calls, std::vector<std::string>{"reportWritten"});
            continue;
        }
        // No writes nothing, and asks again at the next press.
        f.prompts->replaceAnswers = {false, false, true};
        for (int press = 0; press < 2; ++press) {
            f.panel.generate();
            EXPECT_EQ(test::readBytes(font), original) << "press " << press;
        }
        EXPECT_EQ(f.prompts->replacePaths, (std::vector<std::string>(2, font)));
        EXPECT_EQ(f.prompts->calls, std::vector<std::string>(2, "confirmReplaceOpened"));
        // Yes replaces it, and is not asked again.
        f.prompts->calls.clear();
        f.panel.generate();
        f.panel.generate();
        EXPECT_EQ(f.prompts->calls, (std::vector<std::string>{"confirmReplaceOpened",
                                                              "reportWritten", "reportWritten"}));
        // Generate's bytes differ from the hand-built font even with nothing changed in the panel,
        // so a difference proves that the write took place.
        EXPECT_NE(test::readBytes(font), original);
    }
}

TEST(OpenFont, AFontThatCannotBeOpenedSaysWhyAndChangesNothing) {
    OpenFontFixture f;
    test::writeText(f.dir.file("notes.fnt"), "hello");
    test::writeBytes(f.dir.file("wide.fnt"), fontWithMap("[Def]\n[Map]\n0x263A 0 1\n"));
    // windows-1252 has no character for 0x81; a text box turns a no-break space into a space.
    test::writeBytes(f.dir.file("undefined.fnt"), fontWithMap("[Def]\n[Map]\nA 0 1\n0x81 1 1\n"));
    test::writeBytes(f.dir.file("nbsp.fnt"), fontWithMap("[Def]\n[Map]\n0xA0 0 1\n"));
    // Values set beforehand, so that a refused font which cleared or half filled the panel would
    // be noticed.
    f.panel.symbolsBox()->setPlainText(QStringLiteral("xyz"));
    f.panel.setOutputPath(f.dir.qfile("out.fnt"));
    const FontProperties fields = f.panel.fontPropertiesBox()->fontProperties();

    // Pieces of the messages, looked up with find, so that the folder's path in front does not
    // matter. missing.fnt is never written.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.fnt", "missing.fnt: no such file"},
        {"notes.fnt", "notes.fnt: the engine cannot load this font: it is not an Elecbyte font"},
        {"wide.fnt", "the symbol 0x263A on text line 3 is beyond one byte"},
        {"undefined.fnt", "the symbol 0x81 has no character in windows-1252"},
        {"nbsp.fnt", "the symbol 0xA0 cannot stand in the symbols box"},
    };
    for (const auto& [name, says] : cases) {
        // Emptied for each font, so the count of one below belongs to this opening alone.
        f.prompts->failures.clear();
        f.dialogs->fontAnswers.push_back(f.dir.qfile(name));
        f.panel.chooseFontFile();
        ASSERT_EQ(f.prompts->failures.size(), 1u) << name;
        EXPECT_NE(f.prompts->failures[0].find(says), std::string::npos) << f.prompts->failures[0];
        EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), "xyz") << name;
        EXPECT_EQ(f.panel.imageFileBox()->text(), "Select") << name;
        EXPECT_EQ(f.panel.outputFileBox()->text(), f.dir.qfile("out.fnt")) << name;
        EXPECT_EQ(f.panel.fontPropertiesBox()->fontProperties(), fields) << name;
        EXPECT_FALSE(f.panel.swatch()->currentSplitColor()) << name;
    }
    // Some of these fonts have a good picture and fail only over a symbol, so this also shows that
    // no strip is left behind by a refusal.
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
        EXPECT_EQ(entry.path().string().find("-strip"), std::string::npos) << entry.path();

    // Cancelled, the dialog changes nothing either.
    f.prompts->failures.clear();
    // The answers queued in the loop are used up; with none left the scripted dialog acts as
    // cancelled.
    f.panel.chooseFontFile();
    EXPECT_TRUE(f.prompts->failures.empty());
    EXPECT_EQ(f.panel.symbolsBox()->toPlainText(), "xyz");
}

}  // namespace
}  // namespace tessivane
