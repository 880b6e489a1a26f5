// The resources as the program carries them (this test links the embedded table).
#include <gtest/gtest.h>

#include <string_view>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "help/rtf_document.h"

namespace tessivane {
namespace {

// Little-endian read without a bounds check; the tests assert a minimum size before they call it.
// Only the top byte needs the cast, as the other three cannot reach the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(EmbeddedResources, TheAboutPictureIsA24BitBmp) {
    const auto raw = loadStreamResource("STREAM0");
    // Six bytes cover the 4-byte length and the two bytes of the zlib header that are read next.
    // 0x78 0xDA is the header zlib writes at its highest compression levels.
    ASSERT_GE(raw.size(), 6u);
    EXPECT_EQ(raw[4], 0x78);
    EXPECT_EQ(raw[5], 0xDA);
    const auto bmp = unpackStream(raw);
    ASSERT_TRUE(bmp);
    // 400 x 300 pixels at 3 bytes take 360000 bytes. A row is 1200 bytes, already a multiple of 4,
    // so BMP adds no padding. The other 56 bytes are not pixels.
    ASSERT_EQ(bmp->size(), 360056u);
    EXPECT_EQ(le32(raw, 0), bmp->size());
    EXPECT_EQ((*bmp)[0], 'B');
    EXPECT_EQ((*bmp)[1], 'M');
    // In a BMP header the width is at byte 18, the height at 22 and the bits per pixel at 28.
    EXPECT_EQ(le32(*bmp, 18), 400u);
    EXPECT_EQ(le32(*bmp, 22), 300u);
    EXPECT_EQ((*bmp)[28], 24);
}

TEST(EmbeddedResources, TheGuideIsRtfWithPictures) {
    const auto raw = loadStreamResource("STREAM1");
    ASSERT_GE(raw.size(), 6u);
    EXPECT_EQ(raw[4], 0x78);
    EXPECT_EQ(raw[5], 0xDA);
    const auto rtf = unpackStream(raw);
    ASSERT_TRUE(rtf);
    EXPECT_EQ(le32(raw, 0), rtf->size());
    const std::string_view text(reinterpret_cast<const char*>(rtf->data()), rtf->size());
    ASSERT_EQ(text.substr(0, 6), "{\\rtf1");

    const RtfDocument guide = parseRtf(text);
    const std::string plain = plainText(guide);
    for (const char* part :
         {"Tessivane User Guide", "M.U.G.E.N.", "Step 5", "Generate", "without any warranty",
          "issue tracker", "trademark", "keeps no state between runs",
          "Copyright \u00A9 2026 the Tessivane developers",
          // It follows the window: its words, the boxes, the counts, the sample, the code page.
          "split colour", "box over every glyph", "status line", "Sample text", "windows-1252",
          "enabled once all four inputs have been given"}) {
        EXPECT_NE(plain.find(part), std::string::npos) << part;
    }
    std::size_t pictures = 0;
    for (const auto& paragraph : guide.paragraphs) {
        for (const auto& item : paragraph.content)
            pictures += std::holds_alternative<RtfPicture>(item);
    }
    EXPECT_GE(pictures, 10u) << "eight screenshots and two example strips";
}

TEST(EmbeddedResources, TheBitmapAndTheIconAreThere) {
    const auto bitmap = loadResource("BITMAP0", ResourceType::bitmap);
    // 54 bytes are the two standard BMP headers, 14 and 40, so all the fixed offsets read below
    // exist.
    ASSERT_GE(bitmap.size(), 54u);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(le32(bitmap, 18), 400u);
    EXPECT_EQ(le32(bitmap, 22), 300u);
    EXPECT_EQ(bitmap[28], 32);
    // No white pixel, so the About window's shape is its whole rectangle.
    const uint32_t offset = le32(bitmap, 10);
    // The pixels must fill the file exactly from the offset to the end: 480000 bytes, 4 for each
    // pixel. This also keeps the loop below in step with the pixels.
    ASSERT_EQ(bitmap.size(), offset + 400u * 300u * 4u);
    std::size_t white = 0;
    for (std::size_t at = offset; at + 3 < bitmap.size(); at += 4) {
        // Blue, green and red must all be 0xFF to count; the fourth byte is ignored.
        white += bitmap[at] == 0xFF && bitmap[at + 1] == 0xFF && bitmap[at + 2] == 0xFF;
    }
    EXPECT_EQ(white, 0u);
    const auto icon = loadResource("ICON0", ResourceType::icon);
    ASSERT_GE(icon.size(), 8u);
    // A PNG file begins with the byte 0x89 and then the letters PNG, so the P is at index 1. The
    // size check covers the whole 8-byte signature.
    EXPECT_EQ(icon[1], 'P');
}

}  // namespace
}  // namespace tessivane
