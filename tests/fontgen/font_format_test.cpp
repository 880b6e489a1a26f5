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

}  // namespace
}  // namespace tessivane
