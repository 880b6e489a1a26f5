// tessivane-cli as scripts use it: the built program run in a private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli_support.h"
#include "engine_fonts.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "image/image_writer.h"
#include "image/pcx_writer.h"
#include "image/png_codec.h"
#include "tests/support/fixtures.h"
#include "tests/support/strips.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;
using Json = nlohmann::json;

// Fails the test, and gives null, for output that is not JSON or not UTF-8.
Json parseJson(const std::string& text) {
    // The null callback and the final false make the parser return a discarded value instead of
    // throwing, so bad output shows up as a test failure with the text printed.
    Json json = Json::parse(text, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << text;
    return json.is_discarded() ? Json() : json;
}

// Joins the messages of the findings, one per line, so a test can look for part of a message
// without knowing which finding holds it. The json must be an object with a "findings" array,
// since a const subscript cannot add a missing key.
std::string messages(const Json& json) {
    std::string out;
    for (const Json& f : json["findings"]) out += f["message"].get<std::string>() + "\n";
    return out;
}

// The text block of a font file, as lines without their CR LF.
std::vector<std::string> textLines(const std::string& font) {
    // Reads four bytes with the lowest first, starting from the highest: 40 01 00 00 gives 0x140,
    // or 320. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the
    // rest of the value.
    const auto le32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(font[at + i]);
        return v;
    };
    std::vector<std::string> lines;
    // The header is 64 bytes long. Returning early on anything shorter keeps the reads at 24 to 31
    // inside the string.
    if (font.size() < 64) return lines;
    // The header holds the offset of the text block at byte 24 and its size at byte 28. substr
    // shortens a size that reaches past the end, but throws for an offset beyond it.
    std::string text = font.substr(le32(24), le32(28));
    // Each pass takes the text before the next CR LF and erases both. Blank lines are kept as
    // empty strings, so they count in the indexes; text after the last CR LF is dropped.
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2)) {
        lines.push_back(text.substr(0, end));
    }
    return lines;
}

// What generate says of its default Size, 0 wide.
constexpr char kSizeWarning[] =
    "tessivane-cli generate: warning: the Size width is 0; engines use it for the width of the "
    "space\n";

std::string line(const std::string& font, std::size_t index) {
    const auto lines = textLines(font);
    return index < lines.size() ? lines[index] : "<missing>";
}

// Gives each test its own temporary folder with the test strip in it. The strip is 13 x 5 pixels;
// magenta fills columns 0, 4, 7 and 12, which leaves glyphs at columns 1-3, 5-6 and 8-11. Most
// expected map lines in the tests below follow from these columns. The strip and font members are
// paths that generate() reads when called, so a test can assign another path first to change the
// picture or the output.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on a folder that
        // could not be made.
        ASSERT_TRUE(dir.ok());
        strip = writeStrip(dir);
        font = dir.file("font.fnt");
    }
    // generate on the strip with `extra` options after the four required ones.
    CliResult generate(const Args& extra = {}, const std::string& symbols = "A;C") {
        // The default symbols fit the three glyphs, and the ";" among them is written to the map
        // as 0x3B. Status, standard output and standard error come back together, for the test to
        // judge.
        Args args{"generate",      "--image", strip,      "--symbols", symbols,
                  "--split-color", "#FF00FF", "--output", font};
        // The extra options go last, so the required words stay the same in each run.
        args.insert(args.end(), extra.begin(), extra.end());
        return runCliBinary(dir, args);
    }
    CliResult run(const Args& args) { return runCliBinary(dir, args); }

    TempDir dir;
    std::string strip;
    std::string font;
};

TEST_F(Cli, GenerateWritesTheFontAndInspectReadsItBack) {
    const CliResult made = generate();
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "Operation complete. File created.\n");
    EXPECT_EQ(made.err, kSizeWarning);

    const std::string bytes = readText(font);
    const std::string pcx = readText(strip);
    // The picture block follows directly after the 64-byte header, so comparing from byte 64 over
    // the strip's length shows that the file was embedded without being encoded again.
    EXPECT_EQ(bytes.substr(64, pcx.size()), pcx) << "the picture file, byte for byte";
    EXPECT_EQ(textLines(bytes),
              (std::vector<std::string>{"[Def]", "Size = 0,5", "Spacing = 0,0", "Colors = 255",
                                        "Offset = 0,0", "Type = Variable", "", "[Map]", "A 1 3",
                                        "0x3B 5 2", "C 8 4"}));

    const CliResult shown = run({"inspect", font});
    EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("picture     13 x 5, 8 bits per pixel, 1 plane, PCX version 5, "
                             "256-colour palette, decodes"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("  0x3B 5 2\n"), std::string::npos) << shown.out;
    // A warning does not change the verdict: the width of 0 is reported, yet the font counts as
    // readable and the exit status stays 0.
    EXPECT_NE(shown.out.find("warning: Size width is 0"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("readable font"), std::string::npos) << shown.out;

    const CliResult shownJson = run({"inspect", font, "--json"});
    EXPECT_EQ(shownJson.status, 0);
    const Json json = parseJson(shownJson.out);
    // The whole object is compared, so an added or missing key fails too. The "line" value counts
    // from 1: [Def] is 1, [Map] is 8, "A 1 3" is 9 and "0x3B 5 2" is 10, one more than the index
    // line() would take.
    EXPECT_EQ(json["map"][1],
              Json::parse(R"({"code": 59, "symbol": ";", "written": "0x3B", "x": 5, "width": 2,
                              "line": 10})"));
    EXPECT_EQ(json["def"]["size"], Json::parse("[0, 5]"));
    EXPECT_EQ(json["def"]["banks"], 1);
    EXPECT_EQ(json["readable"], true);
}

TEST_F(Cli, NumbersTakeTheFieldFormsAndEmptyIsNoValue) {
    // The line is the index that line() takes, chosen to match the field the options change.
    struct Case {
        Args options;
        std::size_t line;
        const char* expected;
    };
    // "$" and "0x" both mark hexadecimal, so $1F,0X10 is written as 31,16. An empty side of a pair
    // stays empty and is not turned into 0. A value that begins with a minus sign is accepted
    // after a space as well as after "=". Large numbers wrap to signed 32 bits: 4294967296 is 2 to
    // the 32nd and becomes 0, and 2147483648 becomes -2147483648.
    const Case cases[] = {
        {{}, 1, "Size = 0,5"},  // the height follows the picture
        {{"--size", ",8"}, 1, "Size = ,8"},
        {{"--size", "7,"}, 1, "Size = 7,"},
        {{"--size", "$1F,0X10"}, 1, "Size = 31,16"},
        {{"--spacing=-12,+7"}, 2, "Spacing = -12,7"},
        {{"--spacing", "-12,+7"}, 2, "Spacing = -12,7"},
        {{"--colors", ""}, 3, "Colors = "},
        {{"--colors", "0x10"}, 3, "Colors = 16"},
        {{"--offset", "4294967296,2147483648"}, 4, "Offset = 0,-2147483648"},
    };
    for (const Case& c : cases) {
        const CliResult made = generate(c.options);
        ASSERT_EQ(made.status, 0) << c.expected << ": " << made.err;
        EXPECT_EQ(line(readText(font), c.line), c.expected);
    }
}

TEST_F(Cli, EveryColorFormNamesTheSameSeparator) {
    // This run uses #FF00FF and sets the reference. Its bytes must be read before the loop,
    // because the later runs write to the same path.
    ASSERT_EQ(generate().status, 0);
    const std::string expected = readText(font);
    // Pixel coordinates count from 0, so 12,4 is the last column and row of the 13 x 5 strip. Both
    // pixels lie in separator columns and therefore name the same magenta as the numeric forms.
    for (const char* color : {"#ff00ff", "255,0,255", "$FF,0,0xff", "pixel:0,0", "pixel:12,4"}) {
        const CliResult made = runCliBinary(dir, {"generate", "--image", strip, "--symbols", "A;C",
                                                  "--split-color", color, "--output", font});
        EXPECT_EQ(made.status, 0) << color << ": " << made.err;
        EXPECT_EQ(readText(font), expected) << color;
    }
    // Black (pixel 1,0) separates other columns.
    const CliResult black = runCliBinary(dir, {"generate", "--image", strip, "--symbols", "AB",
                                               "--split-color", "pixel:1,0", "--output", font});
    EXPECT_EQ(black.status, 0);
    // With black as the separator, the magenta column 0 is itself a glyph. It ends where the black
    // column 1 begins, which gives "A 0 1".
    EXPECT_EQ(line(readText(font), 8), "A 0 1");
}

// A font the engines would load no picture from is refused, not reported as made; where a
// conversion would mend it, --convert is offered, and works.
TEST_F(Cli, APictureEnginesCannotLoadIsRefusedAndConvertMakesItAFont) {
    // A 3 x 2 picture in 24-bit colour has no 256-colour palette, and its PCX file is far smaller
    // than the 896 bytes the message asks for.
    auto rgb = RasterImage::create(3, 2, PixelFormat::rgb24);
    ASSERT_TRUE(rgb);
    strip = dir.file("colour.pcx");
    ASSERT_TRUE(writePcxFile(*rgb, strip));
    const CliResult refused = generate({}, "A");
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.out, "");
    // The size in the message is taken from the file on disk, so the test does not depend on how
    // many bytes the encoder needs. Comparing all of standard error also shows that no size
    // warning was printed for the refused font.
    EXPECT_EQ(refused.err,
              "tessivane-cli generate: Cannot make a font of <" + strip +
                  ">:\nthe engine cannot load the picture: the picture block is " +
                  std::to_string(std::filesystem::file_size(strip)) +
                  " bytes; the engine needs at least 896 (the 128-byte header and the 768-byte "
                  "palette); add --convert to embed an engine-ready copy.\n\nNo file was "
                  "written.\n");
    EXPECT_FALSE(std::filesystem::exists(font));

    // A picture held whole (a PNG carried as it is) is refused the same way, its advice said once
    // and no warning about a font that is not written.
    strip = dir.file("colour.png");
    ASSERT_TRUE(writePng(*rgb, strip));
    const CliResult png = generate({}, "A");
    EXPECT_EQ(png.status, 1) << png.err;
    EXPECT_EQ(png.err.find("warning"), std::string::npos) << png.err;
    // rfind with position 0 can match at the very start alone, so this checks how the output
    // begins.
    EXPECT_EQ(png.err.rfind("tessivane-cli generate: Cannot make a font of <", 0), 0u) << png.err;
    // The first and the last place of the text are the same, so the advice is not repeated.
    EXPECT_EQ(png.err.find("add --convert"), png.err.rfind("add --convert")) << png.err;
    EXPECT_FALSE(std::filesystem::exists(font));

    // Cut off after 200 bytes: no palette. The old font at the output stays as it was.
    strip = dir.file("cut.pcx");
    // The strip has five glyphs, 6 wide and 40 high. The 200 bytes kept are the 128-byte header
    // and 72 bytes of what follows it, well short of the 896 the engine needs.
    const std::vector<std::uint8_t> whole = *encodePcx(test::makeStrip(5, 6, 40));
    writeBytes(strip, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 200));
    // Three recognisable bytes take the place of an earlier font, so any write during the refused
    // run would show in the comparison below.
    writeBytes(font, std::vector<std::uint8_t>{'o', 'l', 'd'});
    const CliResult cut = generate({}, "AB");
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("The old file was not changed."), std::string::npos) << cut.err;
    EXPECT_EQ(readText(font), "old");
    // The cut picture can still be decoded as far as it goes, so --convert has pixels from which
    // to build a complete copy. This run does replace the three old bytes.
    const CliResult converted = generate({"--convert"}, "AB");
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(run({"inspect", font}).status, 0) << "a font the engines load";
}

// Both runs give a Size width of 4, which keeps the warning about a width of 0 out of the output.
// The second run can then compare standard error as a whole.
TEST_F(Cli, GenerateWarnsOfWhatTheEngineWillShowWrongAndStillWritesTheFont) {
    const CliResult made = generate({"--size", "4,5"}, "A\x80");  // U+0080, byte 0x80 in Latin-1
    EXPECT_EQ(made.status, 1) << "not in windows-1252: " << made.err;
    // C2 80 is U+0080 in UTF-8, which ISO-8859-1 holds as the single byte 0x80. With "A" that
    // makes two symbols for three glyphs, and the glyph left without one starts at column 8.
    const CliResult latin1 = generate({"--size", "4,5", "--codepage", "ISO-8859-1"}, "A\xC2\x80");
    EXPECT_EQ(latin1.status, 0) << latin1.err;
    EXPECT_EQ(latin1.out, "Operation complete. File created.\n");
    EXPECT_EQ(latin1.err,
              "tessivane-cli generate: warning: 3 glyphs, 2 symbols: 1 glyph without a symbol, the "
              "first at column 8\n"
              "tessivane-cli generate: warning: symbol 0x80 can never be drawn from text: Ikemen "
              "GO looks each character of a text up by its Unicode code point, and "
              "U+0080 to U+009F are control codes, not the characters these bytes stand for in "
              "ISO-8859-1\n");
    // The last map line holds the symbol as its code page byte, paired with the second glyph:
    // column 5, 2 wide.
    EXPECT_EQ(textLines(readText(font)).back(), "\x80 5 2");
}

TEST_F(Cli, OnlyTheFirstLineOfTheSymbolsCounts) {
    // Were the "C" after the line break counted, it would take the third glyph and add the line "C
    // 8 4".
    ASSERT_EQ(generate({}, "AB\nC").status, 0);
    const auto lines = textLines(readText(font));
    // The first eight lines are [Def], its fields, the blank line and [Map]; the symbols start at
    // index 8.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"A 1 3", "B 5 2"}));
    // A symbols file is read as the text of --symbols would be.
    writeText(dir.file("symbols.txt"), "\xC3\xA9;\r\nC\n");
    const CliResult fromFile =
        run({"generate", "--image", strip, "--symbols-file", dir.file("symbols.txt"),
             "--split-color", "#FF00FF", "--output", font});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const auto again = textLines(readText(font));
    // The character from the file is two bytes in UTF-8 and one byte, E9, in the font. The CR
    // before the line end is not a symbol either, or it would have taken the third glyph.
    EXPECT_EQ(std::vector<std::string>(again.begin() + 8, again.end()),
              (std::vector<std::string>{"\xE9 1 3", "0x3B 5 2"}));
}

TEST_F(Cli, AnExistingFontIsReplacedWithoutAQuestion) {
    // Each run is a new process, so the first, silent replacement applies every time.
    writeText(font, "old font");
    // The width of 4 avoids the warning about a width of 0, so empty standard error proves that
    // nothing at all was asked or said.
    const CliResult made = generate({"--size", "4,5"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "") << "no question, and no warning either";
    // These 11 bytes are the signature at the start of a font file, so the old text has been
    // replaced.
    EXPECT_EQ(readText(font).substr(0, 11), "ElecbyteFnt");
}

// The file a command writes is -o or --output in every command (extract's --image and
// convert's second word stay), and both spellings of an option work where there are two.
TEST_F(Cli, OneNamePerRoleAcrossCommands) {
    // The font is made first because the render and extract runs below read it. The command also
    // covers the short -o and the second spelling of the split colour option.
    ASSERT_EQ(run({"generate", "--image", strip, "--symbols", "ABC", "--split-colour", "#FF00FF",
                   "-o", font})
                  .status,
              0);
    // Each run writes to a file name of its own, so the check after the loop can tell which
    // spelling failed to produce its file. scan has no output file and is judged by its status.
    const Args runs[] = {
        {"decode", strip, "-o", dir.file("a.png")},
        {"convert", strip, "-o", dir.file("b.pcx")},
        {"convert", strip, dir.file("c.pcx")},
        {"render", font, "--text", "AB", "-o", dir.file("d.png"), "--honor-type"},
        {"extract", font, "-o", dir.file("e.pcx")},
        {"extract", font, "--image", dir.file("f.pcx")},
        {"scan", strip, "--symbols", "ABC", "--split-colour", "255,0,255"},
    };
    for (const Args& args : runs) {
        const CliResult r = run(args);
        // The failure text uses the third word to tell runs of the same command apart, so a run
        // added to the list needs at least three words.
        EXPECT_EQ(r.status, 0) << args[0] << " " << args[2] << "\n" << r.err;
    }
    for (const char* written : {"a.png", "b.pcx", "c.pcx", "d.png", "e.pcx", "f.pcx"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(written))) << written;
    // The second word of convert and -o fill the same role. Giving both is a usage error, status
    // 2, even though either one would work alone.
    const CliResult both = run({"convert", strip, dir.file("g.pcx"), "-o", dir.file("h.pcx")});
    EXPECT_EQ(both.status, 2) << both.err;
}

TEST_F(Cli, RenderReadsALongTextFromAFile) {
    ASSERT_EQ(generate({"--size", "2,5"}).status, 0);
    // The line break at the end of the file is the point of the test: the picture drawn from the
    // file must match the one drawn from "ABCA" typed without it.
    writeText(dir.file("sample.txt"), "ABCA\n");
    const CliResult fromFile =
        run({"render", font, "--text-file", dir.file("sample.txt"), "-o", dir.file("f.png")});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const CliResult typed = run({"render", font, "--text", "ABCA", "-o", dir.file("t.png")});
    ASSERT_EQ(typed.status, 0) << typed.err;
    // Both pictures come from the same program, so equal drawings can be compared as whole files.
    EXPECT_EQ(readBytes(dir.file("f.png")), readBytes(dir.file("t.png")))
        << "the file's one line end is not part of the text";
    const CliResult missing =
        run({"render", font, "--text-file", dir.file("none.txt"), "-o", dir.file("n.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.txt: no such file"), std::string::npos) << missing.err;
    const CliResult neither = run({"render", font, "-o", dir.file("n.png")});
    // A command line without any text is a usage error with status 2, while the named file that
    // does not exist, just above, is a failure with status 1.
    EXPECT_EQ(neither.status, 2);
    EXPECT_NE(neither.err.find("--text or --text-file is missing"), std::string::npos);
}

// A JPEG moves the split colour off the columns drawn in it: #FF00FF fills none of the bundled
// JPEG strip's separators (they decode as #FF00FE), so scan and generate say why there is one
// glyph; the colour the picture really has cuts three and says nothing of it.
TEST_F(Cli, AJpegsBlurredSplitColourIsExplained) {
    // The picture comes from the source tree and not from the test's folder. It has to be a real
    // JPEG, because the slight change of colour that the compression caused is what the test is
    // about.
    const std::string jpeg = std::string(TESSIVANE_SOURCE_DIR) + "/tests/fonts/jpeg/picture.jpg";
    const std::string hint = "the split colour fills no whole column; JPEG changes colours";
    const CliResult blurred = run({"scan", jpeg, "--symbols", "ABC", "--split-color", "#FF00FF"});
    EXPECT_NE(blurred.err.find("tessivane-cli scan: warning: " + hint), std::string::npos)
        << blurred.err;
    // generate gives the same explanation under its own name, and still makes a font with status
    // 0.
    const CliResult made = run({"generate", "--image", jpeg, "--symbols", "ABC", "--split-color",
                                "#FF00FF", "--convert", "-o", font});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("tessivane-cli generate: warning: " + hint), std::string::npos)
        << made.err;
    // pixel:0,0 takes the colour as it was decoded, which does fill the separator columns.
    // Comparing all of standard error shows that the hint is gone and leaves just the count.
    const CliResult exact = run({"scan", jpeg, "--symbols", "ABC", "--split-color", "pixel:0,0"});
    EXPECT_EQ(exact.err, "tessivane-cli scan: 3 glyphs, 3 symbols\n");
}

// Prepares one file for each kind of failure, then runs a long table of commands that must all be
// refused. Two outputs are watched: new.fnt, which must not appear, and the old font, which must
// keep its content.
TEST_F(Cli, BadUsageAndFailuresGiveOneClearLine) {
    writeText(dir.file("notes.txt"), "hello");
    writeText(dir.file("broken.pcx"), "not a picture at all");
    // Pictures that cannot be read at all, in the system's words.
    std::filesystem::create_symlink("loop.pcx", dir.file("loop.pcx"));
    // Opening a FIFO to read normally waits for a writer. The file type has to be noticed before
    // such an open, or the run would hang.
    ASSERT_EQ(mkfifo(dir.file("pipe.pcx").c_str(), 0600), 0);
    writeText(dir.file("locked.pcx"), "secret");
    // With no permission bits, an ordinary user cannot open the file. Root can, and then its
    // content is found not to be a picture, which is why the last case picks its message by
    // geteuid().
    std::filesystem::permissions(dir.file("locked.pcx"), std::filesystem::perms::none);
    // A header asking for 65536 x 1 pixels, one more column than the engines can place.
    std::string wide(128 + 64, '\0');
    // The fields of a PCX header: the mark 10, version 5, run-length encoding, 8 bits per pixel
    // and, at byte 65, one plane.
    wide[0] = 10, wide[1] = 5, wide[2] = 1, wide[3] = 8, wide[65] = 1;
    // Bytes 8 and 9 hold the last column, lowest byte first. As the first column is 0, FF FF means
    // 65535 - 0 + 1 = 65536 columns. The first and last rows are both 0, which makes one row.
    // Bytes 66 and 67 give the bytes per line.
    wide[8] = wide[9] = wide[66] = wide[67] = '\xFF';
    writeText(dir.file("wide.pcx"), wide);
    writeText(font, "old font");
    const std::string missing = dir.file("missing.pcx");
    // The cases built on these words write to new.fnt, a file that does not exist at the start, so
    // one that wrongly succeeded would leave a trace.
    const Args base{"--image", strip, "--output", dir.file("new.fnt")};
    // Builds a generate command that is complete but for --split-color. Leaving that out lets one
    // case test its absence, while the others put it among the words in more, followed by the
    // words under test.
    auto gen = [&](Args more, const std::string& symbols = "ABC") {
        Args args{"generate", "--symbols", symbols};
        args.insert(args.end(), base.begin(), base.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Each case has the words, the exit status and a part of the message. Status 2 means the
    // command line itself is wrong; status 1 means it was understood but could not be carried out.
    // Pixel 13,0 is refused because the columns end at 12. Long values are shortened to 60
    // characters and their full length: 1000 nines and an "x" are reported as 1001 characters.
    // /dev/zero has no end, so it must be refused by its type and not by reading it.
    const std::vector<test::Refusal> cases = {
        {{},
         2,
         "a command is required: generate, scan, decode, inspect, render, convert, extract or "
         "rasterize"},
        {{"--bogus"}, 2, "--bogus"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\"; the commands are generate, scan"},
        {gen({"--split-color", "#FF00FF", "--bogus"}), 2, "unknown option --bogus"},
        {gen({"--split-color", "#FF00FF", "stray"}), 2, "unexpected argument \"stray\""},
        {gen({"--split-color", "#FF00FF", "--size"}), 2, "--size needs a value"},
        {gen({"--split-color", "#FF00FF", "--size", "1,2", "--size", "3,4"}), 2,
         "--size is given more than once"},
        {{"generate"}, 2, "--output is missing"},
        {{"generate", "--symbols", "a", "-o", "x.fnt"}, 2, "--image or --font is missing"},
        {gen({}), 2, "--split-color is missing"},
        {gen({"--split-color", "pink"}), 2, "--split-color \"pink\""},
        {gen({"--split-color", "#FF00FF", "--size", "abc"}), 2, "--size \"abc\""},
        {gen({"--split-color", "#FF00FF", "--size", "8"}), 2, "--size \"8\""},
        {gen({"--split-color", "#FF00FF", "--offset", "+,1"}), 2, "--offset \"+,1\""},
        {gen({"--split-color", "#FF00FF", "--colors", "$"}), 2, "--colors \"$\""},
        {gen({"--split-color", "pixel:13,0"}), 1, "pixel 13,0 lies outside the 13 x 5 picture"},
        {gen({"--split-color", "#FF00FF"}, "A\xE6\xBC\xA2"), 1,
         "cannot be written in windows-1252"},
        {gen({"--split-color", "#FF00FF", "--codepage", "no-such-page"}), 1, "no-such-page"},
        {{"generate", "--split-color", "#FF00FF", "--image", strip, "--output", font},
         2,
         "--symbols or --symbols-file is missing"},
        {gen({"--split-color", "#FF00FF", "--symbols-file", dir.file("notes.txt")}), 2,
         "--symbols and --symbols-file cannot be given together"},
        {{"generate", "--symbols-file", missing, "--split-color", "#FF00FF", "--image", strip,
          "--output", font},
         1,
         "missing.pcx: no such file"},
        {{"generate", "--symbols-file", dir.path(), "--split-color", "#FF00FF", "--image", strip,
          "--output", font},
         1,
         ": not a regular file"},
        {{"generate", "--image", missing, "--output", font, "--symbols", "A", "--split-color",
          "#FF00FF"},
         1,
         "missing.pcx: no such file"},
        {{"generate", "--image", dir.file("broken.pcx"), "--output", font, "--symbols", "A",
          "--split-color", "#FF00FF"},
         1,
         "broken.pcx: it does not decode as a PCX picture"},
        {{"scan", dir.file("wide.pcx"), "--symbols", "A", "--split-color", "#FF00FF"},
         1,
         "wide.pcx: it is too large: wider than 65535 pixels"},
        {{"generate", "--image", dir.file("notes.txt"), "--output", font, "--symbols", "A",
          "--split-color", "#FF00FF"},
         1,
         "not a picture file tessivane reads (extension \".txt\")"},
        {{"scan", missing, "--symbols", "A", "--split-color", "#FF00FF"}, 1, "no such file"},
        {{"scan", strip, "--symbols", "A", "--split-color", "1,2"}, 2, "--split-color \"1,2\""},
        {{"decode", strip, "--output", dir.file("x.bmp")}, 1, "name it .png or .ppm"},
        {{"decode", missing, "--output", dir.file("x.png")}, 1, "no such file"},
        {{"decode", strip}, 2, "--output is missing"},
        {{"inspect"}, 2, "FONT is missing"},
        {{"inspect", missing}, 1, "no such file"},
        {{"inspect", dir.path()}, 1, "not a regular file"},
        {{"inspect", font, "--xml"}, 2, "--xml"},
        {{"render", font, "--output", dir.file("x.png")}, 2, "--text or --text-file is missing"},
        {{"render", font, "--text", "A", "--output", dir.file("x.png"), "--bank", "x"},
         2,
         "--bank: \"x\" is not a whole number"},
        {{"render", font, "--text", "A", "--output", dir.file("x.png"), "--bank",
          std::string(1000, '9') + "x"},
         2,
         "--bank: \"" + std::string(60, '9') + "... (1001 characters)\" is not a whole number"},
        {{"inspect", font, "--codepage", std::string(100000, 'c')},
         1,
         "Unknown code page \"" + std::string(60, 'c') + "... (100000 characters)\""},
        {{"decode", dir.file("loop.pcx"), "--output", dir.file("x.png")},
         1,
         "loop.pcx: Too many levels of symbolic links"},
        {{"decode", dir.file("pipe.pcx"), "--output", dir.file("x.png")},
         1,
         "pipe.pcx: is not a regular file"},
        {{"scan", "/dev/zero", "--symbols", "A", "--split-color", "1,2,3"},
         1,
         "/dev/zero: is not a regular file"},
        {{"generate", "--image", dir.file("locked.pcx"), "--output", font, "--symbols", "A",
          "--split-color", "#FF00FF"},
         1,
         geteuid() == 0 ? "locked.pcx: it does not decode as a PCX picture"  // root reads it
                        : "locked.pcx: Permission denied"},
    };
    // The first function runs the program for a case, and the second holds the check that new.fnt
    // has not appeared.
    test::expectRefusals(
        cases, [&](const Args& args) { return run(args); },
        [&] { EXPECT_FALSE(std::filesystem::exists(dir.file("new.fnt"))); });
    // Several of the refused commands name this font as their output, so its content shows that
    // they stopped before replacing it.
    EXPECT_EQ(readText(font), "old font") << "a failed run leaves the old font alone";
}

// The warnings about the font come once its picture has been read into it, so a font that cannot
// even be begun gets the reason alone.
TEST_F(Cli, AFontThatCannotBeWrittenIsAFailureWithTheSystemsReason) {
    // The folder in this path is not created, so the system refuses the file with the reason "No
    // such file or directory". generate() picks up the new path because it reads the member when
    // called.
    font = dir.file("no-such-folder/font.fnt");
    const CliResult made = generate();
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.out, "");
    // The comparison covers all of standard error, so the warning that the default Size would
    // otherwise bring must be absent.
    EXPECT_EQ(made.err, "tessivane-cli generate: Cannot create file <" + font +
                            ">:\nNo such file or directory\n\nNo file was written.\n");
}

// What stands at an output that is not a font to replace stays as it is: refused before anything
// is written, with the reason, exit status 1.
TEST_F(Cli, OnlyARegularFileAtTheOutputIsReplaced) {
    // All cases use this one path. It ends in .png, an extension that decode accepts, so the
    // refusal comes from what stands at the path and not from its name.
    const std::string node = dir.file("out.png");
    const std::string notRegular = ", not a regular file: only a regular file is replaced.";
    // make puts the obstacle at the output path, args is the command run against it, and says
    // lists texts that must appear in standard error.
    struct Case {
        const char* name;
        std::function<void()> make;
        Args args;
        std::vector<std::string> says;
    };
    // Making a character device needs a privilege that ordinary users lack on Linux, so those
    // cases depend on who runs the test. The link has a relative target, which is resolved in the
    // folder that holds the link, and so leads to the strip. Root may write to a file with mode
    // 0444, so that refusal has to rest on the permission bits and not on a failed open. Even
    // --yes does not override it.
    const Case cases[] = {
        {"generate onto a device node",
         [&] { ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         {"generate", "--image", strip, "--symbols", "A", "--split-color", "#FF00FF", "--output",
          node},
         {"Cannot create file <" + node + ">:\nIt is a character device" + notRegular +
          "\n\nNo file was written.\n"}},
        {"decode onto a device node",
         [&] { ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         {"decode", strip, "--output", node},
         {"tessivane-cli decode: Cannot create file <" + node + ">: It is a character device" +
          notRegular + "\n"}},
        {"decode onto a FIFO",
         [&] { ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0); },
         {"decode", strip, "--output", node},
         {"tessivane-cli decode: Cannot create file <" + node + ">: It is a named pipe (FIFO)" +
          notRegular + "\n"}},
        {"generate onto its own picture through a link",
         [&] { ASSERT_EQ(::symlink("strip.pcx", node.c_str()), 0); },
         {"generate", "--image", strip, "--symbols", "A", "--split-color", "#FF00FF", "--output",
          node},
         {"Cannot create file <" + node + ">:\nIt is the picture itself"}},
        {"generate with --yes onto a write-protected font",
         [&] {
             writeText(node, "old font");
             ASSERT_EQ(::chmod(node.c_str(), 0444), 0);
         },
         {"generate", "--image", strip, "--symbols", "A", "--split-color", "#FF00FF", "--output",
          node, "--yes"},
         {"Cannot rewrite file!\n\nThe file is write-protected: its permissions do not let its "
          "owner write it.\n\nDo you want to try again? [y/N] n (a write-protected file stays "
          "as it is; give its owner write permission to replace it)\n"}},
        {"decode onto a write-protected picture",
         [&] {
             writeText(node, "old font");
             ASSERT_EQ(::chmod(node.c_str(), 0444), 0);
         },
         {"decode", strip, "--output", node},
         {"tessivane-cli decode: Cannot create file <" + node +
          ">: The file is write-protected: its permissions do not let its owner write it.\n"}},
    };
    // Read once before the cases, because one of them aims the output at this very file.
    const std::string picture = readText(strip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the path after the previous case. For a symbolic link this removes the link and
        // not the strip it leads to; on the first pass there is nothing to remove, which is not an
        // error.
        std::filesystem::remove(node);
        // An ASSERT inside make leaves that function and not the test. If the obstacle could not
        // be made, the lstat below finds nothing at the path and ends the test.
        c.make();
        struct stat before {};
        // lstat describes a link itself where stat would follow it, so the link case compares the
        // link and not the strip.
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        for (const std::string& part : c.says)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        struct stat after {};
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        // An equal inode number shows that no new file was moved into place. Mode and size then
        // show that the old one was not altered where it stood.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(readText(strip), picture);
        // The exact list of names also catches a temporary file left behind by a refused run.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.png", "strip.pcx"}));
    }
}

TEST_F(Cli, HelpAndVersion) {
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tessivane-cli 0.5b\n");
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Spot checks that the help names the commands; convert and rasterize are not in this list.
    for (const char* command : {"generate", "scan", "decode", "inspect", "render", "extract"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const CliResult generateHelp = run({"generate", "--help"});
    EXPECT_EQ(generateHelp.status, 0);
    EXPECT_NE(generateHelp.out.find("--split-color"), std::string::npos);
}

// The examples under --help are the manual page's too: each runs as printed, on the example strip.
TEST_F(Cli, HelpExamplesRunAsPrinted) {
    // The help text is the source of the script. What follows the heading is run to its end, so
    // the examples have to be the last section of the help and consist of valid shell lines.
    const CliResult help = run({"--help"});
    const std::string heading = "\nExamples:\n";
    const auto start = help.out.find(heading);
    ASSERT_NE(start, std::string::npos) << help.out;
    std::filesystem::copy_file(TESSIVANE_SOURCE_DIR "/examples/digits.pcx", dir.file("digits.pcx"));
    // The folder of the built program goes to the front of PATH, so the program name in the
    // examples finds this build before an installed one.
    const std::string cliDir = std::filesystem::path(TESSIVANE_CLI).parent_path().string();
    // set -e stops the script at the first command that fails, so its status covers all the
    // examples and not just the last. The folder is set in single quotes, so its name must not
    // contain one.
    writeText(dir.file("examples.sh"), "set -e\nPATH='" + cliDir + "':\"$PATH\"\n" +
                                           help.out.substr(start + heading.size()));
    // The examples name their files without a folder and therefore run inside the temporary one.
    // Both output streams go to a log, which is printed if the script fails.
    const std::string command = "cd '" + dir.path() + "' && sh examples.sh >examples.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readText(dir.file("examples.log"));
    // A zero status alone would also come from a script that did nothing, so the files the
    // examples make are looked for too.
    for (const char* made : {"digits.fnt", "digits.png"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(made))) << made;
    }
}

// Map lines go to standard output and the count to standard error, so a script can take the lines
// without the remark. A mismatch between glyphs and symbols is reported in either direction but
// leaves the status at 0.
TEST_F(Cli, ScanPrintsTheMapLinesAndHowGlyphsAndSymbolsPairUp) {
    struct Case {
        std::string symbols;
        const char* lines;
        const char* summary;
    };
    // The strip has three glyphs throughout. Pairing stops at the shorter side: "ABCDE" leaves
    // "DE" over, and "A" prints one line and leaves two glyphs without a symbol. Leftover symbols
    // are printed in UTF-8, as they were given.
    const Case cases[] = {
        {"A;C", "A 1 3\n0x3B 5 2\nC 8 4\n", "3 glyphs, 3 symbols\n"},
        {"ABCDE", "A 1 3\nB 5 2\nC 8 4\n", "3 glyphs, 5 symbols; symbols left over: \"DE\"\n"},
        {"ABC\xC3\xA9", "A 1 3\nB 5 2\nC 8 4\n",
         "3 glyphs, 4 symbols; symbols left over: \"\xC3\xA9\"\n"},
        {"A", "A 1 3\n", "3 glyphs, 1 symbol; 2 glyphs without a symbol\n"},
        {"AB", "A 1 3\nB 5 2\n", "3 glyphs, 2 symbols; 1 glyph without a symbol\n"},
        {"", "", "3 glyphs, 0 symbols; 3 glyphs without a symbol\n"},
    };
    for (const Case& c : cases) {
        const CliResult r =
            run({"scan", strip, "--symbols", c.symbols, "--split-color", "pixel:0,0"});
        EXPECT_EQ(r.status, 0) << c.symbols << r.err;
        EXPECT_EQ(r.out, c.lines) << c.symbols;
        EXPECT_EQ(r.err, "tessivane-cli scan: " + std::string(c.summary)) << c.symbols;
    }
    // Byte for byte what generate writes, in the code page too.
    ASSERT_EQ(generate({}, "\xC3\xA9;C").status, 0);
    const auto lines = textLines(readText(font));
    const CliResult r = run({"scan", strip, "--symbols", "\xC3\xA9;C", "--split-color", "#FF00FF"});
    // generate's first three map lines, at indexes 8 to 10, are what scan must print for the same
    // symbols and split colour.
    EXPECT_EQ(r.out, lines[8] + "\n" + lines[9] + "\n" + lines[10] + "\n");
    // The character arrives as two UTF-8 bytes and is written as the one byte E9.
    EXPECT_EQ(lines[8], "\xE9 1 3");
}

// A PCX is scanned as it is read, a band at a time; a PNG whole. A pixel's colour may come from a
// row far below the first band, and both ways cut the same glyphs.
TEST_F(Cli, ScanTakesThePixelsColourFromAnyRowOfATallPicture) {
    // Columns 0-3 green, the rest magenta but for pixel (5, 25000), which is green.
    const std::int32_t height = 30000;
    RasterImage tall = *RasterImage::create(12, height, PixelFormat::indexed8);
    tall.palette()[1] = {255, 0, 255};
    tall.palette()[2] = {0, 255, 0};
    for (std::int32_t y = 0; y < height; ++y) {
        // Index 2 is green and index 1 magenta, so columns 0-3 start out green and columns 4-11
        // magenta in all 30000 rows.
        for (std::int32_t x = 0; x < 12; ++x) tall.row(y)[x] = x < 4 ? 2 : 1;
    }
    // This one pixel makes column 5 no longer wholly magenta. A scan that decided from the first
    // rows would take the column for a separator.
    tall.row(25000)[5] = 2;
    const std::string pcx = dir.file("tall.pcx"), png = dir.file("tall.png");
    ASSERT_TRUE(writePcxFile(tall, pcx));
    ASSERT_TRUE(writePicture(tall, png));
    // With green as the separator, columns 0-3 separate and columns 4-11 are one glyph: "A 4 8".
    // The single green pixel does not make column 5 a separator, because a separator must have the
    // colour in all its rows. With magenta, columns 0-3 are a glyph 4 wide, column 4 separates,
    // and column 5 is a glyph 1 wide: "A 0 4" and "B 5 1". Pixel 5,25000 is green while 5,0 in the
    // same column is magenta.
    const struct {
        const char* color;
        const char* lines;
    } cases[] = {
        {"pixel:5,25000", "A 4 8\n"},
        {"#00FF00", "A 4 8\n"},
        {"pixel:5,0", "A 0 4\nB 5 1\n"},
        {"pixel:11,29999", "A 0 4\nB 5 1\n"},
    };
    for (const auto& c : cases) {
        for (const std::string& picture : {pcx, png}) {
            const CliResult r = run({"scan", picture, "--symbols", "AB", "--split-color", c.color});
            EXPECT_EQ(r.status, 0) << picture << " " << c.color << r.err;
            EXPECT_EQ(r.out, c.lines) << picture << " " << c.color;
        }
    }
    // Rows run from 0 to 29999, so row 30000 is the first one outside. Both ways of reading must
    // notice it and give the same message.
    for (const std::string& picture : {pcx, png}) {
        const CliResult r =
            run({"scan", picture, "--symbols", "AB", "--split-color", "pixel:0,30000"});
        EXPECT_EQ(r.status, 1) << picture;
        EXPECT_EQ(r.err,
                  "tessivane-cli scan: --split-color pixel 0,30000 lies outside the 12 x 30000 "
                  "picture\n")
            << picture;
    }
}

TEST_F(Cli, InspectTellsReadableFontsFromDamagedOnes) {
    ASSERT_EQ(generate().status, 0);
    const std::string good = readText(font);
    // Writes the bytes to the same file each time and inspects it, so each damaged font is judged
    // alone.
    auto inspectBytes = [&](const std::string& bytes, const Args& more = {}) {
        writeText(dir.file("t.fnt"), bytes);
        Args args{"inspect", dir.file("t.fnt")};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    };
    // The text block ends the file. Without its last 5 bytes it is shorter than the header says,
    // which is an error and not just a warning.
    const CliResult truncated = inspectBytes(good.substr(0, good.size() - 5));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_NE(truncated.out.find("error: text block (offset"), std::string::npos) << truncated.out;
    EXPECT_NE(truncated.out.find("not a readable font"), std::string::npos);

    std::string outside = good;
    // The PCX size is stored lowest byte first in bytes 20 to 23. Setting the highest to 0x7F
    // makes it at least 0x7F000000, more than two thousand million bytes.
    outside[23] = '\x7F';  // the PCX size now reaches far past the end
    const CliResult shown = inspectBytes(outside, {"--json"});
    EXPECT_EQ(shown.status, 1);
    const Json json = parseJson(shown.out);
    EXPECT_EQ(json["findings"][0]["severity"], "error");
    EXPECT_EQ(
        json["findings"][0]["message"].get<std::string>().rfind("PCX block (offset 64, size", 0),
        0u)
        << shown.out;
    EXPECT_EQ(json["readable"], false);

    // 30 bytes are less than the 64-byte header. The output must still be valid JSON, with null in
    // place of the header's values.
    const CliResult header = inspectBytes(good.substr(0, 30), {"--json"});
    EXPECT_EQ(header.status, 1);
    EXPECT_TRUE(parseJson(header.out)["header"].is_null()) << header.out;

    // Hand-made in the style of other tools: lower-case keys, comments, 0xHH, Type = Fixed. Its
    // Colors = 32 makes seven banks, which leave the strip's colours 1 and 2 as they are.
    const CliResult other = run({"inspect", test::fixture("other_tool.fnt")});
    EXPECT_EQ(other.status, 0) << other.out;
    // The banks replace the top 32 of the 256 palette entries, indexes 224 to 255. The glyph
    // pixels use 1 and 2, so a change of bank would not recolour them.
    EXPECT_NE(
        other.out.find("findings\n  #1 warning: glyph pixels use palette indexes 1, 2, outside "
                       "the top 32 entries that the 7 palette banks replace"),
        std::string::npos)
        << other.out;
    EXPECT_NE(other.out.find("  0x20 8 4  (fixed width)\n"), std::string::npos) << other.out;
}

// Fonts the engine loads but draws otherwise, or not at all: what inspect, render and extract
// say of them, and a [Def] value too long to print whole.
TEST_F(Cli, FontsTheEngineLoadsButDrawsOtherwise) {
    const std::string noMap = dir.file("no_map.fnt");
    // The text has no [Map] at all, and a Name of 5000 bytes to test how long values are cut.
    writeBytes(noMap, fontFile(stripePicture(4, 2),
                               "[Def]\nSize = 2,2\nName = " + std::string(5000, 'n') + "\n"));
    const CliResult text = run({"inspect", noMap});
    EXPECT_EQ(text.status, 1);
    // The first 100 bytes are shown, followed by the full size.
    EXPECT_NE(text.out.find("  Name = " + std::string(100, 'n') + "... (5000 bytes)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nthe engine loads it, but draws it otherwise\n"), std::string::npos)
        << text.out;
    const Json json = parseJson(run({"inspect", noMap, "--json"}).out);
    // "loads" and "readable" are separate answers: the engine accepts the file, but it will not be
    // drawn as written. The exit status follows "readable".
    EXPECT_EQ(json["loads"], true);
    EXPECT_EQ(json["readable"], false);
    // The lines of [Def] count from 0, so index 1 is Name, after Size. The size given is that of
    // the whole value, not of a shortened one.
    EXPECT_EQ(json["def"]["lines"][1]["valueSize"], 5000);

    const std::string trueType = dir.file("truetype.fnt");
    writeBytes(trueType, fontFile(stripePicture(4, 2),
                                  "[Def]\nSize = 2,2\nType = TrueType\n[Map]\n"
                                  "ABCDEFGHIJKLMNOPQRST 0 2\n"));
    const CliResult shown = run({"inspect", trueType});
    // The symbol is the 20 letters A to T, of which the first 15, up to O, are shown with the full
    // size.
    EXPECT_NE(shown.out.find("\n  ABCDEFGHIJKLMNO... (20 bytes) 0 2\n"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("\nthe engine loads it, but draws it otherwise\n"), std::string::npos);
    const CliResult drawn = run({"render", trueType, "--text", "A", "--output", dir.file("a.png")});
    // render refuses to draw such a font, but extract below still succeeds with a note, because
    // the picture block is present whatever the Type says.
    EXPECT_EQ(drawn.status, 1);
    EXPECT_NE(drawn.err.find("its Type is TrueType"), std::string::npos) << drawn.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
    const CliResult extracted = run({"extract", trueType, "--image", dir.file("strip.pcx")});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_NE(extracted.err.find("note: the font's Type is TrueType"), std::string::npos)
        << extracted.err;
    EXPECT_EQ(parseJson(run({"inspect", trueType, "--json"}).out)["loads"], true);

    // More symbols than Tessivane keeps: drawn all the same, with one line that says so.
    std::string many = "[Def]\nSize = 2,2\n[Map]\nA 0 2\n";
    // The six digits after "0x" differ on each line, so each line names a new symbol. "A" and
    // kMaxMapSymbols more make one too many, which is the "1 line" of the warning. The 131072 in
    // the expected text has to follow that constant if it changes.
    for (std::size_t i = 0; i < kMaxMapSymbols; ++i)
        many += "0x" + std::to_string(100000 + i) + "\n";
    const std::string manyFont = dir.file("many.fnt");
    writeBytes(manyFont, fontFile(stripePicture(4, 2), many));
    const CliResult manyDrawn =
        run({"render", manyFont, "--text", "A", "--output", dir.file("many.png")});
    EXPECT_EQ(manyDrawn.status, 0) << manyDrawn.err;
    EXPECT_NE(manyDrawn.err.find("warning: " + manyFont +
                                 ": Tessivane keeps the first 131072 different symbols of [Map], "
                                 "and 1 line names others"),
              std::string::npos)
        << manyDrawn.err;
    // One line break means that the warning is a single line and nothing else was printed.
    EXPECT_EQ(std::count(manyDrawn.err.begin(), manyDrawn.err.end(), '\n'), 1);
}

TEST_F(Cli, InspectJudgesFontsShapedLikeRealOnesAsTheEngineReadsThem) {
    for (const EngineFontCase& c : engineShapedFonts()) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        writeBytes(path, c.bytes);
        const CliResult text = run({"inspect", path});
        // A font that is not readable gives status 1, with the text form and with --json alike.
        EXPECT_EQ(text.status, c.readable ? 0 : 1) << text.out << text.err;
        const CliResult shown = run({"inspect", path, "--json"});
        EXPECT_EQ(shown.status, text.status);
        const Json json = parseJson(shown.out);
        EXPECT_EQ(json["readable"], c.readable);
        std::vector<ExpectedCut> cuts;
        // The code, position and width of each map entry are gathered in file order, so the
        // comparison also checks the order.
        for (const Json& e : json["map"]) cuts.push_back({e["code"], e["x"], e["width"]});
        EXPECT_TRUE(cuts == c.cuts) << shown.out;
        // The exact count catches findings the font should not have; the loop below checks just
        // the messages listed for it. Each must appear in the JSON and in the text form.
        EXPECT_EQ(json["findings"].size(), c.findingCount) << messages(json);
        for (const std::string& part : c.findings) {
            EXPECT_NE(messages(json).find(part), std::string::npos) << part << "\n"
                                                                    << messages(json);
            EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
        }
    }
}

TEST_F(Cli, InspectJsonNamesSymbolsInTheCodePageAndKeepsTextUtf8) {
    const auto fonts = engineShapedFonts();
    // The first of the shared fonts must be the fixed-width one, since the grid expected below
    // belongs to it.
    const std::string fixed = dir.file(fonts[0].file);
    writeBytes(fixed, fonts[0].bytes);
    const Json grid = parseJson(run({"inspect", fixed, "--json"}).out);
    EXPECT_EQ(grid["fixed"], true);
    // The third entry is written as "2 0 0", but a fixed-width font places glyph i at i times the
    // width: 2 x 6 = 12. Both the written and the effective values are reported, and "line" again
    // counts from 1.
    EXPECT_EQ(grid["map"][2], Json::parse(R"({"code": 50, "symbol": "2", "written": "2", "x": 12,
                                               "width": 6, "writtenX": 0, "writtenWidth": 0,
                                               "line": 9})"));
    const CliResult gridText = run({"inspect", fixed});
    EXPECT_NE(gridText.out.find("[Map]       10 entries, fixed width: glyph i at i x 6, 6 wide\n"
                                "  0 0 6  (fixed width; written 0 0)\n"),
              std::string::npos)
        << gridText.out;

    // A UTF-8 name stays as it is, a Latin-1 one is escaped; a symbol byte names its character.
    const FontBytes accented = fontFile(
        stripePicture(9, 8), "[Def]\nSize = 3,8\nColors = 255\n[Map]\n\xE9 0 3\n\x01x 3 3\n");
    // The same font bytes are stored under two names, one in UTF-8 and one with a lone E9 byte.
    // Differences in the output then come from the name alone.
    const std::string utf8Name = dir.file("caf\xC3\xA9.fnt");
    const std::string latin1Name = dir.file("caf\xE9.fnt");
    writeBytes(utf8Name, accented);
    writeBytes(latin1Name, accented);
    const Json utf8 = parseJson(run({"inspect", utf8Name, "--json"}).out);
    EXPECT_EQ(utf8["file"], utf8Name);
    EXPECT_EQ(utf8["map"][0]["code"], 0xE9);
    // "symbol" is the character the byte stands for in the code page, given in UTF-8, while
    // "written" shows the byte itself in escaped form.
    EXPECT_EQ(utf8["map"][0]["symbol"], "\xC3\xA9");
    EXPECT_EQ(utf8["map"][0]["written"], "\\xE9");
    // The second symbol is written as the byte 01 and an "x"; the character reported for it is the
    // first of the two.
    EXPECT_EQ(utf8["map"][1]["symbol"], "\x01");
    const Json cyrillic =
        parseJson(run({"inspect", utf8Name, "--json", "--codepage", "ISO-8859-5"}).out);
    EXPECT_EQ(cyrillic["map"][0]["symbol"], "\xD1\x89") << "0xE9 is \u0449 in ISO-8859-5";
    const Json latin1 = parseJson(run({"inspect", latin1Name, "--json"}).out);
    // JSON has to be UTF-8, where a lone E9 byte is not allowed, so the name is given with the
    // byte spelled out.
    EXPECT_EQ(latin1["file"], dir.file("caf\\xE9.fnt"));

    // The text form escapes what would not print, in the map and in the findings alike.
    const CliResult text = run({"inspect", latin1Name});
    EXPECT_NE(text.out.find("file        " + dir.file("caf\\xE9.fnt")), std::string::npos);
    EXPECT_NE(text.out.find("  \\x01x 3 3\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("symbol \"\\x01x\" is more than one character"), std::string::npos)
        << text.out;
    // Counts the control characters other than line breaks. The cast matters where char is signed:
    // bytes from 0x80 up would be negative there and be counted too.
    EXPECT_EQ(
        std::count_if(text.out.begin(), text.out.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
        0);
    EXPECT_EQ(run({"inspect", utf8Name, "--codepage", "no-such-page"}).err,
              "tessivane-cli inspect: Unknown code page \"no-such-page\".\n");
}

TEST_F(Cli, RenderDrawsTextAsTheEngineDoes) {
    const std::string fontPath = dir.file("render.fnt");
    writeBytes(fontPath, renderTestFont());
    // The drawings are compared as decoded pixels, so a different compression of the same picture
    // does not fail the test. A file that does not decode gives a result that tests false.
    auto pixels = [](const std::string& path) {
        const std::string bytes = readText(path);
        return decodePngRgba({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    };
    // Spacing after every character, a space and a missing character both the Size width.
    for (const auto& [bank, expected] :
         {std::pair{"0", "render_bank0.png"}, std::pair{"1", "render_bank1.png"}}) {
        SCOPED_TRACE(bank);
        // Both banks write to the same file, so the second run also replaces the first one's
        // picture.
        const std::string out = dir.file("text.png");
        const CliResult r =
            run({"render", fontPath, "--text", "A BZA", "--output", out, "--bank", bank});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto drawn = pixels(out);
        const auto want = pixels(test::fixture(expected));
        ASSERT_TRUE(drawn && want);
        EXPECT_EQ(drawn->width, want->width);
        EXPECT_EQ(drawn->height, want->height);
        EXPECT_TRUE(drawn->rgba == want->rgba) << "pixel for pixel";
    }
    // --scale 2 doubles every pixel of the same drawing.
    const CliResult scaled = run(
        {"render", fontPath, "--text", "A BZA", "--output", dir.file("big.png"), "--scale", "2"});
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    const auto big = pixels(dir.file("big.png"));
    const auto small = pixels(test::fixture("render_bank0.png"));
    ASSERT_TRUE(big && small);
    ASSERT_EQ(big->width, 2 * small->width);
    // Heights are compared first, and the loops run just while same holds, so a picture of the
    // wrong height is not read past its end. The width has already been asserted.
    bool same = big->height == 2 * small->height;
    for (std::int32_t y = 0; same && y < big->height; ++y)
        for (std::int32_t x = 0; same && x < big->width; ++x)
            same = std::equal(big->rgba.begin() + 4 * (y * big->width + x),
                              big->rgba.begin() + 4 * (y * big->width + x) + 4,
                              small->rgba.begin() + 4 * ((y / 2) * small->width + x / 2));
    EXPECT_TRUE(same);

    writeText(dir.file("junk.fnt"), "not a font");
    const std::string png = dir.file("x.png");
    // The banks are numbered 0 to 14, so 15 is the first that does not exist. In the last case the
    // drawing is 1199 x 4 pixels before scaling; times 64 that is 76736 x 256, and the width
    // passes the limit of 65535.
    const std::vector<test::Refusal> cases = {
        {{"render", fontPath, "--text", "", "--output", png}, 2, "--text is empty"},
        {{"render", fontPath, "--text", "A", "--output", png, "--bank", "15"},
         1,
         "the font has 15 palette banks (0 to 14); bank 15 is not one of them"},
        {{"render", fontPath, "--text", "A", "--output", png, "--scale", "0"}, 2, "--scale 0"},
        {{"render", fontPath, "--text", "A", "--output", dir.file("x.bmp")},
         1,
         "name the output .png"},
        {{"render", dir.file("junk.fnt"), "--text", "A", "--output", png},
         1,
         "junk.fnt: the engine cannot load this font: it is not an Elecbyte font"},
        {{"render", dir.file("none.fnt"), "--text", "A", "--output", png},
         1,
         "none.fnt: no such file"},
        {{"render", fontPath, "--text", std::string(300, 'A'), "--output", png, "--scale", "64"},
         1,
         "the image would be 76736 x 256 pixels, more than 65535 on a side"},
    };
    // The cases share one output path or have an output that is refused by its name; after these
    // refusals x.png must not exist.
    test::expectRefusals(
        cases, [&](const Args& args) { return run(args); },
        [&] { EXPECT_FALSE(std::filesystem::exists(png)) << "nothing written"; });
}

// The engines place glyphs with 16-bit positions: a strip may be that wide.
TEST_F(Cli, AStripWiderThan16384PixelsMakesAFont) {
    // Replaces the fixture's strip with one of 1000 glyphs, each 19 wide and set 20 columns apart,
    // so that it passes 16384 columns.
    writePcxFile(makeStrip(1000, 19, 64), strip);
    std::string symbols;
    // The letters repeat after Z. Glyph 999 gets "L", because 999 leaves 11 when divided by 26 and
    // L is 11 letters after A.
    for (int i = 0; i < 1000; ++i) symbols += static_cast<char>('A' + i % 26);
    const CliResult made = generate({}, symbols);
    ASSERT_EQ(made.status, 0) << made.err;
    const auto lines = textLines(readText(font));
    // Ends the test if the map is far too short, before the last line is looked at. A complete
    // font has 8 lines before its 1000 symbols.
    ASSERT_GE(lines.size(), 1000u);
    // The first glyph starts at column 1, after a separator, so glyph 999 starts at 999 x 20 + 1 =
    // 19981.
    EXPECT_EQ(lines.back(), "L 19981 19");  // glyph 999 starts after 999 glyphs of 20 columns
}

// A name is shown with its control characters escaped: an ESC must not reach the terminal.
TEST_F(Cli, FileNamesInMessagesCarryNoControlCharacters) {
    // The name holds ESC and BEL, the characters that begin and end a sequence by which a program
    // sets a terminal's title.
    const std::string name = "esc\x1B]0;owned\x07";
    const std::string shown = "esc\\x1B]0;owned\\x07";
    // The name is used once for a missing input and twice for a missing folder in an output path,
    // as these reach the user through different messages.
    const struct {
        Args args;
        std::string says;
    } cases[] = {
        {{"scan", dir.file(name + ".pcx"), "--symbols", "A", "--split-color", "#FF00FF"},
         dir.file(shown + ".pcx") + ": no such file"},
        {{"decode", strip, "--output", dir.file(name + "/x.png")},
         dir.file(shown + "/x.png") + ": cannot be created"},
        {{"generate", "--image", strip, "--symbols", "A", "--split-color", "#FF00FF", "--output",
          dir.file(name + "/font.fnt")},
         "Cannot create file <" + dir.file(shown + "/font.fnt") + ">:"},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Besides finding the escaped form, the test looks for either raw byte anywhere in the
        // output, since a second mention of the name could still carry it.
        EXPECT_EQ(r.err.find_first_of("\x1B\x07"), std::string::npos) << r.err;
    }
}

TEST_F(Cli, DecodeWritesThePixelsAsTheProgramSeesThem) {
    const CliResult ppm = run({"decode", strip, "--output", dir.file("strip.ppm")});
    ASSERT_EQ(ppm.status, 0) << ppm.err;
    const std::string image = readText(dir.file("strip.ppm"));
    // The PPM header: the binary format P6, width and height, and 255 as the highest value. After
    // it come 13 x 5 pixels of three bytes, 195 in all, with nothing in between.
    const std::string head = "P6\n13 5\n255\n";
    ASSERT_EQ(image.size(), head.size() + 13 * 5 * 3);
    EXPECT_EQ(image.substr(0, head.size()), head);
    const RasterImage picture = stripPicture();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Pixels are stored row by row from the top. Pixel 2,1 starts 3 x (13 x 1 + 2) = 45
            // bytes after the header.
            const std::size_t at = head.size() + 3 * (13 * y + x);
            const SplitColor c = picture.pixelColor(x, y);
            // Red must be the first byte of the three and blue the last, so a picture written with
            // the two exchanged fails here.
            EXPECT_EQ(static_cast<unsigned char>(image[at]), redOf(c)) << x << "," << y;
            EXPECT_EQ(static_cast<unsigned char>(image[at + 2]), blueOf(c)) << x << "," << y;
        }
    }
    // The upper-case extension checks that the output format is chosen without regard to letter
    // case.
    const CliResult png = run({"decode", strip, "--output", dir.file("strip.PNG")});
    ASSERT_EQ(png.status, 0) << png.err;
    // The eight bytes that begin a PNG file, which show that the name really selected that format.
    EXPECT_EQ(readText(dir.file("strip.PNG")).substr(0, 8), "\x89PNG\r\n\x1A\n");

    // "-" pipes the same PPM out on standard output.
    const CliResult piped = run({"decode", strip, "--output", "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Nothing but the picture may be printed: standard output has to match the file byte for byte,
    // and a remark mixed into it would damage the image for the next program in the pipe.
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, image);
}

}  // namespace
}  // namespace tessivane::test
