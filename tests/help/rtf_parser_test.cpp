#include <gtest/gtest.h>

#include <string>

#include "help/rtf_document.h"

namespace tessivane {
namespace {

const RtfRun& runAt(const RtfDocument& doc, std::size_t paragraph, std::size_t item) {
    return std::get<RtfRun>(doc.paragraphs.at(paragraph).content.at(item));
}

TEST(RtfReader, ReadsTheTextOfSmallDocuments) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {R"({\rtf1 Hello}after the end)", "Hello"},
        {R"({\rtf1 one\par two\par})", "one\ntwo"},
        {R"({\rtf1 one\
two})",
         "one\ntwo"},
        {"{\\rtf1 split\r\nacross\nlines}", "splitacrosslines"},
        {R"({\rtf1 a\tab b\line c})", "a\tb\u2028c"},
        {R"({\rtf1 \{braces\} and \\ backslash})", "{braces} and \\ backslash"},
        {R"({\rtf1 nbsp\~x, opt\-hyphen, nb\_hyphen})", "nbsp\u00A0x, opthyphen, nb-hyphen"},
        {R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
         "\u2014\u2013\u2022\u2018\u2019\u201C\u201D"},
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80 \'a9})", "caf\u00E9 \u20AC \u00A9"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})",
         "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset204 Tahoma;}}\f1 \'c4\f0 \'c4})",
         "\u0414\u00C4"},
        {R"({\rtf1 \u8364?\u-4064? \uc2\u233xyz \uc0\u65A})", "\u20AC\uF020 \u00E9z AA"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
        {R"({\rtf1\ansi{\fonttbl{\f0\fswiss Verdana;}}{\colortbl;\red255\green0\blue0;})"
         R"({\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\*\generator X;}Body})",
         "Body"},
        {R"({\rtf1 a{\*\unknowndest hidden {nested} text}b{\*\bkmkstart x}c})", "abc"},
        {R"({\rtf1 a{\unknownword kept}b})", "akeptb"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link text}}})", "link text"},
        {R"({\rtf1 {\header page head}{\footer foot}{\footnote note}text})", "text"},
        {R"({\rtf1\trowd\cellx1000\cellx2000 \intbl A1\cell B1\cell\row\intbl A2\cell B2\cell\row})",
         "A1\tB1\t\nA2\tB2\t"},
        {R"({\rtf1 x\bin3 {}\y})", "xy"},
        {R"({\rtf1 shown{\v hidden}\v more\v0  again\v\plain  plain})", "shown again plain"},
        {R"({\rtf1{\*\pn\pnlvlblt{\pntxtb B}}{\pntext 1.\tab}item{\listtext -\tab}next})",
         "1.\titem-\tnext"},
        {R"({\rtf1 {\pict\pngblip 89504e47}text})", "text"},
        {"Plain words, no header at all", "Plain words, no header at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(parseRtf(c.rtf)), c.text) << c.rtf;
    }
}

TEST(RtfReader, KeepsCharacterFormats) {
    const auto doc = parseRtf(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Verdana;}{\f1\froman{\*\panose 0}Times New Roman;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green128\blue255;})"
        R"(plain {\b bold}{\i italic}{\ul under\ulnone over}\f1\fs32\cf2 big\cf0\plain reset})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& items = doc.paragraphs[0].content;
    ASSERT_EQ(items.size(), 7u);
    const RtfRun& plain = runAt(doc, 0, 0);
    EXPECT_EQ(plain.text, "plain ");
    EXPECT_EQ(plain.format.fontFamily, "Verdana") << "\\deff applies where no font is set";
    EXPECT_EQ(plain.format.halfPoints, 0);
    EXPECT_TRUE(runAt(doc, 0, 1).format.bold);
    EXPECT_FALSE(runAt(doc, 0, 1).format.italic);
    EXPECT_TRUE(runAt(doc, 0, 2).format.italic);
    EXPECT_TRUE(runAt(doc, 0, 3).format.underline);
    EXPECT_EQ(runAt(doc, 0, 4).text, "over");
    EXPECT_FALSE(runAt(doc, 0, 4).format.underline);
    const RtfRun& big = runAt(doc, 0, 5);
    EXPECT_EQ(big.text, "big");
    EXPECT_EQ(big.format.fontFamily, "Times New Roman");
    EXPECT_EQ(big.format.halfPoints, 32);
    EXPECT_EQ(big.format.color, 0x0080FFu);
    const RtfRun& reset = runAt(doc, 0, 6);
    EXPECT_EQ(reset.text, "reset");
    EXPECT_EQ(reset.format, (RtfCharFormat{false, false, false, "Verdana", 0, std::nullopt}));
}

TEST(RtfReader, KeepsParagraphFormats) {
    const auto doc = parseRtf(R"({\rtf1\pard\qc\sb120\sa240 centred\par)"
                              R"(\pard\li720\ri360\fi-360\qj justified\par)"
                              R"(\qr right {\ql inner group}\par)"
                              R"(\pard left})");
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    EXPECT_EQ(doc.paragraphs[0].format,
              (RtfParagraphFormat{RtfAlignment::center, 0, 0, 0, 120, 240}));
    EXPECT_EQ(doc.paragraphs[1].format,
              (RtfParagraphFormat{RtfAlignment::justify, 720, 360, -360, 0, 0}));
    EXPECT_EQ(doc.paragraphs[2].format.alignment, RtfAlignment::right)
        << "the properties at the \\par are the paragraph's";
    EXPECT_EQ(doc.paragraphs[3].format, RtfParagraphFormat{});
}

TEST(RtfReader, KeepsPngAndJpegPicturesWithTheirSizes) {
    const auto doc = parseRtf(
        R"({\rtf1 before{\*\shppict{\pict{\*\picprop{\sp{\sn x}{\sv 1}}}\pngblip\picw16\pich8)"
        R"(\picwgoal240\pichgoal120\picscalex50\picscaley200{\*\blipuid 0123}89 50 4e)"
        "\r\n47zz}}{\\nonshppict{\\pict\\wmetafile8 0102}}"
        R"({\pict\jpegblip\bin4 )"
        "\xFF\xD8\xFF\xE0"
        R"(}{\pict\wmetafile8 0102}{\pict\emfblip 0102}after})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& items = doc.paragraphs[0].content;
    ASSERT_EQ(items.size(), 4u);
    const auto& png = std::get<RtfPicture>(items[1]);
    EXPECT_EQ(png.kind, RtfPictureKind::png);
    EXPECT_EQ(png.bytes, (std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47}));
    EXPECT_EQ(png.width, 16);
    EXPECT_EQ(png.height, 8);
    EXPECT_EQ(png.goalWidth, 240);
    EXPECT_EQ(png.goalHeight, 120);
    EXPECT_EQ(png.scaleX, 50);
    EXPECT_EQ(png.scaleY, 200);
    const auto& jpeg = std::get<RtfPicture>(items[2]);
    EXPECT_EQ(jpeg.kind, RtfPictureKind::jpeg);
    EXPECT_EQ(jpeg.bytes, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(std::get<RtfRun>(items[3]).text, "after");
}

// A document touching most of what the reader knows, to be broken in every way below.
const std::string kRichDocument =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Verdana;}})"
    R"({\colortbl;\red0\green0\blue255;}\uc1\pard\qc\b Title\b0\par)"
    R"(\pard\li200 Caf\'e9 \u8364? {\i it}{\cf1 blue}\tab x{\*\shppict{\pict\pngblip\picw2\pich2)"
    R"(\picwgoal30\pichgoal30 89504e470d0a1a0a}}\par\trowd\intbl a\cell b\cell\row)"
    R"({\field{\*\fldinst HYPERLINK "https://example.org"}{\fldrslt https://example.org}}\bin2 ab})";

TEST(RtfReader, SurvivesEveryTruncation) {
    const std::string whole = plainText(parseRtf(kRichDocument));
    EXPECT_NE(whole.find("Caf\u00E9 \u20AC"), std::string::npos);
    for (std::size_t n = 0; n <= kRichDocument.size(); ++n) {
        const auto doc = parseRtf(std::string_view(kRichDocument).substr(0, n));
        EXPECT_LE(plainText(doc).size(), whole.size() + 4) << n;
    }
}

TEST(RtfReader, SurvivesBrokenDocuments) {
    struct Case {
        const char* what;
        std::string rtf;
        const char* mustContain;
    };
    const std::string deep =
        "{\\rtf1 start" + std::string(100000, '{') + "lost" + std::string(100000, '}') + " kept";
    const std::string manyCloses = "{\\rtf1 a" + std::string(50000, '}') + "b";
    const Case cases[] = {
        {"deep nesting", deep, "start"},
        {"unbalanced closing", manyCloses, "a"},
        {"never closed", "{\\rtf1 {{{{{ open text", "open text"},
        {"huge \\bin", "{\\rtf1 x\\bin2147483647 rest}", "x"},
        {"negative \\bin", "{\\rtf1 x\\bin-5 y}", "xy"},
        {"bad hex escapes", "{\\rtf1 a\\'zzb\\'4 c\\'", "a"},
        {"bad picture hex", "{\\rtf1 {\\pict\\pngblip xyz\\'12 q}t}", "t"},
        {"huge parameters", "{\\rtf1\\fs99999999999\\li-99999999999\\u99999999 \\uc99999 big}", ""},
        {"long control word", "{\\rtf1 \\" + std::string(10000, 'a') + "1 w}", "w"},
        {"backslash at the end", "{\\rtf1 end\\", "end"},
        {"lone surrogate", "{\\rtf1 \\u-10179?z}", "z"},
        {"colour table abuse", "{\\rtf1{\\colortbl" + std::string(10000, ';') + "}\\cf9999 c}",
         "c"},
        {"font table abuse", "{\\rtf1{\\fonttbl\\f-5 " + std::string(5000, 'n') + "}\\f-5 f}", "f"},
    };
    for (const Case& c : cases) {
        const std::string text = plainText(parseRtf(c.rtf));
        EXPECT_NE(text.find(c.mustContain), std::string::npos) << c.what << ": " << text;
        if (std::string(c.what) == "deep nesting") {
            EXPECT_EQ(text.find("lost"), std::string::npos);
            EXPECT_NE(text.find("kept"), std::string::npos);
        }
    }
}

TEST(RtfReader, SurvivesNoise) {
    // Random bytes weighted towards RTF's own characters, from a fixed seed.
    const char alphabet[] = "{}\\\\'*0123456789abcdefuxpicbinpar -;\r\n\xE9\x80";
    uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string rtf = "{\\rtf1 ";
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            rtf += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        const auto doc = parseRtf(rtf);
        EXPECT_LE(plainText(doc).size(), rtf.size() * 4) << round;
    }
}

}  // namespace
}  // namespace tessivane
