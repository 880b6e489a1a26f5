// inspect of many fonts at once, its JSON forms and its specimen sheets, run in-process so that a
// folder can be made unreadable through the file system, which root's permissions would not do.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/console.h"
#include "image/png_codec.h"
#include "tests/cli/engine_fonts.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace tessivane::cli {
namespace {

using Json = nlohmann::json;
using Pixel = std::array<std::uint8_t, 4>;

constexpr Pixel kRed{255, 64, 64, 255};
constexpr Pixel kBackground{32, 32, 40, 255};
constexpr Pixel kLabel{224, 224, 224, 255};

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(std::vector<std::string> args, std::shared_ptr<FileSystem> fs = nullptr) {
    args.insert(args.begin(), "tessivane-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false, std::move(fs)};
    const int status = runCli(static_cast<int>(argv.size()), argv.data(), console);
    return {status, out.str(), err.str()};
}

Outcome inspect(std::vector<std::string> args, std::shared_ptr<FileSystem> fs = nullptr) {
    args.insert(args.begin(), "inspect");
    return run(std::move(args), std::move(fs));
}

const std::string kDigits = TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt";

// Four glyphs on a 12 x 4 picture: A mapped twice (the engine keeps the later line), B with no
// width, C past the picture's right edge, D as it should be.
test::FontBytes flawedFont() {
    return test::fontFile(test::stripePicture(12, 4),
                          "[Def]\nSize = 4,4\nSpacing = 0,0\nColors = 255\nOffset = 0,0\n"
                          "Type = Variable\n[Map]\nA 0 4\nB 4 0\nC 100 4\nD 4 4\nA 8 4\n");
}

void writeBytes(const std::string& path, const test::FontBytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Pixel at(const RgbaPixels& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The sheet's glyph boxes, found by their top-left corners: a pixel of the checkerboard or the
// glyph (not of a label) with the plain background to its left and above it.
struct Box {
    int x, y;
};
std::vector<Box> glyphBoxes(const RgbaPixels& sheet) {
    std::vector<Box> boxes;
    for (int y = 1; y < sheet.height; ++y) {
        for (int x = 1; x < sheet.width; ++x) {
            const Pixel p = at(sheet, x, y);
            if (p != kBackground && p != kLabel && p != kRed &&
                at(sheet, x - 1, y) == kBackground && at(sheet, x, y - 1) == kBackground)
                boxes.push_back({x, y});
        }
    }
    return boxes;
}

RgbaPixels readSheet(const std::string& path) {
    const auto decoded = decodePngRgba(test::readBytes(path));
    EXPECT_TRUE(decoded) << path;
    return decoded ? *decoded : RgbaPixels{};
}

// An FNT v2 font with B numbered twice, a sprite above U+7FFF (-3 to the engine) and A again in
// group 1, which the engine never draws.
std::string writeFlawedV2Font(const test::TempDir& dir) {
    const auto sprite = [](std::int16_t group, std::int16_t number) {
        test::SpriteNode s;
        s.group = group;
        s.number = number;
        s.width = 3;
        s.height = 3;
        s.format = 2;  // RLE8: one run of index 1
        s.data = test::sized(2, {0x49, 1});
        return s;
    };
    writeBytes(dir.file("v2/flawed.sff"), test::sff2({sprite(0, 'A'), sprite(0, 'B'), sprite(0, -3),
                                                      sprite(0, 'B'), sprite(1, 'A')},
                                                     {{0, 0, 256, 0, test::rampPalette(90, 0)}}));
    const std::string font = dir.file("v2/flawed.def");
    test::writeText(font, "[Def]\nSize = 3,3\nFile = flawed.sff\n");
    return font;
}

class Inspect : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    test::TempDir dir;
};

// The digits font drawn by the engine's rules: ten boxes, each with its symbol's label under it,
// none framed, and the PNG names the font it shows.
TEST_F(Inspect, TheSheetOfARealFontShowsEveryGlyphWithItsLabels) {
    const std::string out = dir.file("digits.png");
    const Outcome r = inspect({kDigits, "--sheet", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("readable font"), std::string::npos) << "the report is printed too";
    const RgbaPixels sheet = readSheet(out);
    const std::vector<Box> boxes = glyphBoxes(sheet);
    ASSERT_EQ(boxes.size(), 10u);
    for (const Box& box : boxes) {
        // The labels sit under the box, within the box's width.
        bool labelled = false;
        for (int y = box.y; y < sheet.height && !labelled; ++y)
            for (int x = box.x; x < box.x + 8 && x < sheet.width && !labelled; ++x)
                labelled = at(sheet, x, y) == kLabel;
        EXPECT_TRUE(labelled) << box.x << "," << box.y;
        EXPECT_NE(at(sheet, box.x - 2, box.y), kRed);
    }
    const auto texts = pngTexts(test::readBytes(out));
    EXPECT_NE(std::find(texts.begin(), texts.end(), PngText{"Source", kDigits}), texts.end());

    // Enlarged, the same ten boxes, each three times as high (the picture is 11 pixels high).
    const Outcome big = inspect({kDigits, "--sheet", out, "--scale", "3"});
    ASSERT_EQ(big.status, 0) << big.err;
    const RgbaPixels large = readSheet(out);
    EXPECT_EQ(glyphBoxes(large).size(), 10u);
    EXPECT_GE(large.height - sheet.height, 2 * 11);
}

// Mapped twice, no width, past the picture: framed in red, each with the number the report gives
// the finding; the glyph without findings is not.
TEST_F(Inspect, GlyphsWithFindingsAreFramedWithTheirNumbers) {
    const std::string font = dir.file("flawed.fnt");
    writeBytes(font, flawedFont());
    const Outcome json = inspect({font, "--json"});
    const Json report = Json::parse(json.out);
    std::map<std::uint64_t, std::vector<std::size_t>> numbersByLine;
    for (std::size_t i = 0; i < report["findings"].size(); ++i)
        for (const auto& line : report["findings"][i].value("mapLines", Json::array()))
            numbersByLine[line.get<std::uint64_t>()].push_back(i + 1);
    // A's kept line (12), B (9) and C (10) are named; D (11) and the first A (8) are not.
    EXPECT_EQ(numbersByLine.count(9), 1u) << json.out;
    EXPECT_EQ(numbersByLine.count(10), 1u) << json.out;
    EXPECT_EQ(numbersByLine.count(12), 1u) << json.out;
    EXPECT_EQ(numbersByLine.count(11), 0u) << json.out;
    EXPECT_EQ(numbersByLine.count(8), 0u) << "the A line the engine replaced is drawn nowhere";
    const Outcome text = inspect({font});
    for (const auto& [line, numbers] : numbersByLine) {
        EXPECT_NE(text.out.find("  #" + std::to_string(numbers.front()) + " warning: "),
                  std::string::npos)
            << text.out;
    }

    const std::string out = dir.file("flawed.png");
    ASSERT_EQ(inspect({font, "--sheet", out}).status, 0);
    const RgbaPixels sheet = readSheet(out);
    const std::vector<Box> boxes = glyphBoxes(sheet);
    ASSERT_EQ(boxes.size(), 4u);
    int framed = 0;
    for (const Box& box : boxes) {
        if (at(sheet, box.x - 2, box.y) != kRed) continue;
        ++framed;
        // The finding's number is written in red under the labels, inside the frame.
        int redInside = 0;
        for (int y = box.y + 4; y < sheet.height; ++y)
            for (int x = box.x; x < box.x + 10; ++x) redInside += at(sheet, x, y) == kRed;
        EXPECT_GT(redInside, 5);
    }
    EXPECT_EQ(framed, 3);
}

// The flawed FNT v2 font: --json names the sprites of each finding, and the sheet frames B and -3
// but not A, whose own glyph in group 0 is fine.
TEST_F(Inspect, AnFntV2SheetFramesTheSpritesOfItsFindings) {
    const std::string font = writeFlawedV2Font(dir);

    const Json report = Json::parse(inspect({font, "--json"}).out);
    std::map<std::string, int> numberOf;  // "group,code" to the finding's number
    for (std::size_t i = 0; i < report["findings"].size(); ++i)
        for (const auto& s : report["findings"][i].value("sprites", Json::array()))
            numberOf[std::to_string(s["group"].get<int>()) + "," +
                     std::to_string(s["code"].get<int>())] = static_cast<int>(i + 1);
    EXPECT_EQ(numberOf.size(), 3u) << report.dump(2);
    EXPECT_EQ(numberOf.count("0,66"), 1u) << "the B the engine keeps";
    EXPECT_EQ(numberOf.count("0,-3"), 1u);
    EXPECT_EQ(numberOf.count("1,65"), 1u);

    const std::string out = dir.file("v2/flawed.png");
    ASSERT_EQ(inspect({font, "--sheet", out}).status, 0);
    const RgbaPixels sheet = readSheet(out);
    const std::vector<Box> boxes = glyphBoxes(sheet);
    ASSERT_EQ(boxes.size(), 3u) << "-3, A and B";
    // The red in each cell: its frame and its finding's number, or none.
    std::vector<int> red;
    const int cellWidth = boxes[1].x - boxes[0].x;
    for (const Box& box : boxes) {
        int n = 0;
        for (int y = box.y - 3; y < sheet.height; ++y)
            for (int x = box.x - 3; x < box.x - 3 + cellWidth; ++x) n += at(sheet, x, y) == kRed;
        red.push_back(n);
    }
    EXPECT_GT(red[0], 20) << "-3";
    EXPECT_EQ(red[1], 0) << "A";
    EXPECT_GT(red[2], 20) << "B";
}

TEST_F(Inspect, ASheetIsRefusedWhereItCannotBeWritten) {
    const std::string font = dir.file("flawed.fnt");
    writeBytes(font, flawedFont());
    const Outcome notPng = inspect({font, "--sheet", dir.file("sheet.bmp")});
    EXPECT_EQ(notPng.status, 1);
    EXPECT_NE(notPng.err.find("name it .png"), std::string::npos) << notPng.err;
    EXPECT_EQ(notPng.out, "");
    const std::string namedPng = dir.file("font.png");
    writeBytes(namedPng, flawedFont());
    const Outcome itself = inspect({namedPng, "--sheet", namedPng});
    EXPECT_EQ(itself.status, 1);
    EXPECT_NE(itself.err.find("is the font itself"), std::string::npos) << itself.err;
    EXPECT_EQ(test::readBytes(namedPng), flawedFont());
    const Outcome scale = inspect({font, "--sheet", dir.file("s.png"), "--scale", "0"});
    EXPECT_EQ(scale.status, 2);
    EXPECT_EQ(inspect({font, "--scale", "2"}).status, 2) << "--scale without --sheet";

    // A font the engine cannot load has no sheet: said, and the status says so.
    const std::string broken = dir.file("broken.fnt");
    test::writeText(broken, std::string(80, 'x'));
    const Outcome none = inspect({broken, "--sheet", dir.file("broken.png")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no sheet"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("broken.png")));
}

// A folder of good and bad fonts, with a link back up and a folder that cannot be read: a line
// and the findings of each font, a summary, and status 1 for the bad ones.
TEST_F(Inspect, RecursiveChecksEveryFontUnderAFolder) {
    const std::string pack = dir.file("pack");
    writeBytes(pack + "/fonts/digits.fnt", test::readBytes(kDigits));
    writeBytes(pack + "/fonts/Flawed.FNT", flawedFont());
    writeBytes(pack + "/a/short.fnt", test::FontBytes(40, 1));
    writeBytes(pack + "/a/readme.txt", test::FontBytes(3, 'x'));
    writeBytes(pack + "/locked/hidden.fnt", test::readBytes(kDigits));
    std::filesystem::create_directory_symlink("..", pack + "/a/up");
    auto fs = std::make_shared<test::FaultyFileSystem>(
        test::FileSystemFaults{.unreadableFolder = "/locked"});

    const Outcome r = inspect({"--recursive", pack}, fs);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> fontLines;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) != 0) fontLines.push_back(line);
    EXPECT_EQ(fontLines, (std::vector<std::string>{
                             pack + "/a/short.fnt: not readable, 1 error, 0 warnings",
                             pack + "/fonts/Flawed.FNT: readable, 0 errors, 3 warnings",
                             pack + "/fonts/digits.fnt: readable, 0 errors, 1 warning",
                             "3 fonts: 2 without errors, 1 with errors; 1 error, 4 warnings in "
                             "all; 1 folder that cannot be read"}))
        << r.out;
    EXPECT_NE(r.out.find("short.fnt: not readable, 1 error, 0 warnings\n  #1 error: file is 40"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find(pack + "/locked: cannot be read (Permission denied)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(pack + "/a/up: leads to a folder already looked into"), std::string::npos)
        << r.err;

    // Good fonts alone pass; a file named among folders is checked whatever its name.
    std::filesystem::remove(pack + "/a/short.fnt");
    const Outcome good = inspect({"-r", pack + "/fonts", pack + "/a/readme.txt"});
    EXPECT_EQ(good.status, 1) << "readme.txt is no font";
    EXPECT_NE(good.out.find("readme.txt: not readable"), std::string::npos) << good.out;
    EXPECT_EQ(inspect({"-r", pack + "/fonts"}).status, 0);
    writeBytes(dir.file("empty/notes.txt"), test::FontBytes(3, 'x'));
    const Outcome empty = inspect({"-r", dir.file("empty")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("no font in it"), std::string::npos) << empty.err;
}

// A .def that is an FNT v2 font is checked and drawn with the rest; the .def files of characters
// and stages are no fonts and are passed over.
TEST_F(Inspect, RecursiveTakesFntV2FontsAndPassesOverOtherDefFiles) {
    const std::string pack = dir.file("pack");
    std::filesystem::create_directories(pack + "/chars");
    const Outcome made =
        run({"generate", "--image", TESSIVANE_SOURCE_DIR "/examples/digits.pcx", "--symbols",
             "0123456789", "--split-color", "#FF00FF", "--output", pack + "/digits.def"});
    ASSERT_EQ(made.status, 0) << made.err;
    test::writeText(pack + "/chars/kfm.def", "[Info]\nname = \"kfm\"\n[Files]\ncmd = kfm.cmd\n");
    writeBytes(pack + "/chars/fight.fnt", test::readBytes(kDigits));
    const Outcome r = inspect({"-r", pack, "--sheet", dir.file("sheets")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(pack + "/digits.def: readable, 0 errors"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("kfm.def"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 fonts: 2 without errors"), std::string::npos) << r.out;
    EXPECT_EQ(glyphBoxes(readSheet(dir.file("sheets/digits.def.png"))).size(), 10u);
    const Json array = Json::parse(inspect({"-r", pack, "--json"}).out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1]["format"], "v2");
}

// One font keeps its single object, several make an array of such objects, and a file that
// cannot be read is an object with its error, never plain text.
TEST_F(Inspect, JsonFormsAndErrorsAsJson) {
    const std::string missing = dir.file("missing.fnt");
    const Outcome alone = inspect({missing, "--json"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "");
    const Json error = Json::parse(alone.out);
    EXPECT_EQ(error["file"], missing);
    EXPECT_EQ(error["error"], missing + ": no such file");
    EXPECT_EQ(error["readable"], false);
    const Outcome folder = inspect({dir.path(), "--json"});
    EXPECT_EQ(Json::parse(folder.out)["error"], dir.path() + ": not a regular file");

    const Outcome single = inspect({kDigits, "--json"});
    EXPECT_TRUE(Json::parse(single.out).is_object());
    const Outcome many = inspect({kDigits, missing, kDigits, "--json"});
    EXPECT_EQ(many.status, 1);
    const Json array = Json::parse(many.out);
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0], Json::parse(single.out));
    EXPECT_EQ(array[1], error);
    EXPECT_EQ(array[2], array[0]);
    // --recursive always gives an array, however many fonts it finds, and [] for none.
    writeBytes(dir.file("one/digits.fnt"), test::readBytes(kDigits));
    EXPECT_TRUE(Json::parse(inspect({"-r", dir.file("one"), "--json"}).out).is_array());
    std::filesystem::create_directory(dir.file("none"));
    EXPECT_EQ(Json::parse(inspect({"-r", dir.file("none"), "--json"}).out), Json::array());
}

// Both reports are one JSON document indented by two, keys in the order they have always had,
// though the v1 map is written an entry at a time.
TEST_F(Inspect, JsonReportsKeepTheirLayout) {
    const std::string v1 = dir.file("flawed.fnt");
    writeBytes(v1, flawedFont());
    const std::string v2 = writeFlawedV2Font(dir);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {v1,
         {"file", "format", "fileSize", "header", "picture", "def", "fixed", "map", "findings",
          "moreFindings", "loads", "readable"}},
        {v2,
         {"file", "format", "sff", "def", "banks", "map", "findings", "moreFindings", "loads",
          "readable"}},
        {kDigits,
         {"file", "format", "fileSize", "header", "picture", "def", "fixed", "map", "findings",
          "moreFindings", "loads", "readable"}}};
    for (const auto& [font, keys] : cases) {
        const std::string out = inspect({font, "--json"}).out;
        const auto json = nlohmann::ordered_json::parse(out);
        EXPECT_EQ(out, json.dump(2) + "\n") << font;
        std::vector<std::string> got;
        for (const auto& [key, value] : json.items()) got.push_back(key);
        EXPECT_EQ(got, keys) << font;
        if (font != kDigits) {
            EXPECT_FALSE(json["findings"].empty()) << font;
        }
    }
}

// One sheet per font under the sheet folder, named after the font's path below the folder
// walked; a file there that is not an earlier sheet of that font is left alone.
TEST_F(Inspect, RecursiveSheetsNeverReplaceAnUnrelatedFile) {
    const std::string pack = dir.file("pack");
    writeBytes(pack + "/digits.fnt", test::readBytes(kDigits));
    writeBytes(pack + "/sub/flawed.fnt", flawedFont());
    const std::string sheets = dir.file("sheets");
    const Outcome first = inspect({"-r", pack, "--sheet", sheets});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(glyphBoxes(readSheet(sheets + "/digits.fnt.png")).size(), 10u);
    EXPECT_EQ(glyphBoxes(readSheet(sheets + "/sub/flawed.fnt.png")).size(), 4u);

    // Run again: the sheets are its own, and are replaced.
    test::writeText(sheets + "/digits.fnt.png", "not a sheet");
    const Outcome again = inspect({"-r", pack, "--sheet", sheets});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(sheets + "/digits.fnt.png: a file that is no sheet of Tessivane's "
                                      "stands there; left alone"),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.out.find("1 sheet not written"), std::string::npos) << again.out;
    EXPECT_EQ(test::readText(sheets + "/digits.fnt.png"), "not a sheet");
    EXPECT_EQ(glyphBoxes(readSheet(sheets + "/sub/flawed.fnt.png")).size(), 4u);

    // Two fonts of one name from two places: the second does not take the first one's sheet.
    writeBytes(dir.file("other/flawed.fnt"), test::readBytes(kDigits));
    const Outcome clash =
        inspect({pack + "/sub/flawed.fnt", dir.file("other/flawed.fnt"), "--sheet", sheets});
    EXPECT_NE(clash.err.find("it is the sheet of " + pack + "/sub/flawed.fnt; left alone"),
              std::string::npos)
        << clash.err;
}

}  // namespace
}  // namespace tessivane::cli
