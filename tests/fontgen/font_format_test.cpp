#include "fontgen/font_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

// A font is read in the format its extension claims, else in the one its beginning shows.
TEST(FontFormat, AFontIsReadByItsExtensionElseByItsBeginning) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string def = "; made by hand\r\n[Def]\r\nFile = a.sff\r\n";
    const std::string fnt = std::string("ElecbyteFnt\0", 12) + "[Def]";
    struct Case {
        const char* name;
        std::string content;  // nothing written when empty
        const FontFormat* format;
    };
    const std::vector<Case> cases{
        {"missing.def", "", &fntV2Format()},
        {"upper.DEF", "", &fntV2Format()},
        {"text.fnt", def, &fntV1Format()},
        {"noname", def, &fntV2Format()},
        {"v2.font", "[FNT v2]\nfntversion = 2,00\n", &fntV2Format()},
        {"v1.font", fnt, &fntV1Format()},
        {"other.bin", "neither", &fntV1Format()},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (!c.content.empty()) test::writeBytes(path, {c.content.begin(), c.content.end()});
        EXPECT_EQ(&fontFormatOf(path), c.format) << c.name;
    }
    // A FIFO is not opened to look: that would wait for a writer.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(&fontFormatOf(fifo), &fntV1Format());
}

// FNT v2 says why it cannot build a font: a sprite is at least one pixel wide.
TEST(FontFormat, FntV2SaysWhyItCannotBuildAFont) {
    auto picture = RasterImage::create(4, 1, PixelFormat::indexed8);
    ASSERT_TRUE(picture);
    const FontProperties properties{1, 1, 0, 0, 255, 0, 0};
    const std::vector<GlyphEntry> glyphs{{'A', 0, 2}, {'B', 3, 0}};
    const FontFiles built = fntV2Format().buildFiles({properties, glyphs, &*picture, {}, "f.def"});
    EXPECT_EQ(built.error, "It cannot make an FNT v2 font: glyph 2 is 0 pixels wide.");
    EXPECT_TRUE(built.files.empty());
    const FontFiles none = fntV2Format().buildFiles({properties, glyphs, nullptr, {}, "f.def"});
    EXPECT_FALSE(none.ok());
}

}  // namespace
}  // namespace tessivane
