#include "fontgen/generation_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "base/file_system.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "fontgen/font_format.h"
#include "fontgen/generation_warnings.h"
#include "fontgen/run_messages.h"
#include "fontgen/run_preparation.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/strips.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::FaultyFileSystem;
using test::FileSystemFaults;
using test::fixtureBytes;
using test::kAlways;
using test::readBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::writeBytes;
using Calls = std::vector<std::string>;

const std::vector<std::uint8_t> kOldFont = {'o', 'l', 'd', ' ', 'f', 'o', 'n', 't'};

// A 15 x 2 strip whose glyphs are A at column 0 (7 columns) and B at column 8 (6 columns).
RasterImage twoGlyphPicture() {
    auto image = RasterImage::create(15, 2, PixelFormat::indexed8);
    image->palette()[1] = {255, 0, 255};
    for (std::int32_t x = 0; x < 15; ++x) {
        image->row(0)[x] = 1;
        image->row(1)[x] = (x == 7 || x == 14) ? 1 : 0;
    }
    return *image;
}

class GenerationRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        writeBytes(imagePath(), fixtureBytes("image_1000.bin"));
    }

    std::string imagePath() const { return dir.file("strip.pcx"); }
    std::string outputPath() const { return dir.file("font.fnt"); }

    GenerationInputs inputs(std::string symbols = "AB") const {
        GenerationInputs in;
        in.symbols = bytesAsSymbols(symbols);
        in.picture = HeldPicture{std::make_shared<const RasterImage>(twoGlyphPicture()), {}, {}};
        in.imagePath = imagePath();
        in.splitColor = makeSplitColor(255, 0, 255);
        in.outputPath = outputPath();
        return in;
    }

    // The run reads the picture itself, as a PCX, as it copies it into the font.
    GenerationInputs streamedInputs(std::string symbols = "AB") const {
        GenerationInputs in = inputs(std::move(symbols));
        in.picture = StreamedPcx{};
        return in;
    }

    void putOldFont() const { writeBytes(outputPath(), kOldFont); }
    bool outputExists() const {
        struct stat info {};
        return ::stat(outputPath().c_str(), &info) == 0;
    }
    // Anything in the folder besides the picture and the font, such as a left-over temporary.
    Calls strayFiles() const {
        Calls stray;
        for (const std::string& name : dir.names()) {
            if (name != "strip.pcx" && name != "font.fnt") stray.push_back(name);
        }
        return stray;
    }
    // <OUT> and <IMG> in a message become the paths of `in`, in angle brackets.
    std::string expand(std::string text, const GenerationInputs& in) const {
        for (const auto& [key, value] : {std::pair{std::string("<OUT>"), in.outputPath},
                                         std::pair{std::string("<IMG>"), in.imagePath}}) {
            for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
                text.replace(at, key.size(), "<" + value + ">");
            }
        }
        return text;
    }
    std::string expand(std::string text) const { return expand(std::move(text), inputs()); }

    TempDir dir;
};

TEST_F(GenerationRunTest, WritesTheGoldenFontOnTheRealFileSystem) {
    GenerationRun run;
    for (const char* symbols : {"AB", "AB\r\nXY"}) {  // only the first line counts
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(inputs(symbols), prompts), RunOutcome::written);
        EXPECT_EQ(prompts.calls, Calls{"reportWritten"});
        EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt")) << symbols;
        EXPECT_FALSE(run.retryPending());
        EXPECT_EQ(strayFiles(), Calls{});
    }
}

// A real PCX loaded as the preview loads it: the font holds that file byte for byte where its
// header says, and the map of the glyphs the loaded picture shows.
TEST_F(GenerationRunTest, APictureLoadedAsThePreviewDoesBecomesTheFont) {
    const std::vector<std::uint8_t> pcx = *encodePcx(twoGlyphPicture());
    writeBytes(imagePath(), pcx);
    PictureDelivery delivery = loadPictureFile(imagePath());
    ASSERT_TRUE(delivery.delivered && delivery.picture);
    GenerationInputs in = inputs();
    in.picture =
        HeldPicture{std::make_shared<const RasterImage>(std::move(*delivery.picture)), {}, {}};
    GenerationRun run;
    ScriptedPrompts prompts;
    ASSERT_EQ(run.run(in, prompts), RunOutcome::written);

    const std::vector<std::uint8_t> font = readBytes(outputPath());
    ASSERT_GE(font.size(), 64 + pcx.size());
    EXPECT_EQ(readLe32(font, 16), 64u);
    EXPECT_EQ(readLe32(font, 20), pcx.size());
    EXPECT_EQ(readLe32(font, 24), 64 + pcx.size());
    EXPECT_EQ(readLe32(font, 28), font.size() - 64 - pcx.size());
    const auto pictureEnd = font.begin() + 64 + static_cast<long>(pcx.size());
    EXPECT_EQ(std::vector<std::uint8_t>(font.begin() + 64, pictureEnd), pcx);
    const std::string text(pictureEnd, font.end());
    EXPECT_TRUE(text.starts_with("[Def]\r\n")) << text;
    EXPECT_TRUE(text.ends_with("[Map]\r\nA 0 7\r\nB 8 6\r\n")) << text;
}

// The map is cut from the bytes that were decoded: a file edited since is neither written with
// the old map nor reported; the caller reloads it and tells the user.
TEST_F(GenerationRunTest, PictureFileThatChangedSinceItWasDecodedIsNotWritten) {
    const auto decoded =
        std::make_shared<const std::vector<std::uint8_t>>(fixtureBytes("image_1000.bin"));
    GenerationRun run;
    putOldFont();
    GenerationInputs in = inputs();
    auto& held = std::get<HeldPicture>(in.picture);
    held.bytes = held.loadedFrom = decoded;
    const std::vector<std::uint8_t>& was = *decoded;
    std::vector<std::uint8_t> edited = was, grown = was, cut = was;
    edited[500] ^= 1;
    grown.push_back(0);
    cut.pop_back();
    std::vector<std::uint8_t> large(200000, 7), largeEdited = large;
    largeEdited[150000] = 8;  // beyond the first piece the comparison reads
    const std::pair<const char*, std::vector<std::uint8_t>> changes[] = {
        {"one bit", edited},
        {"a byte more", grown},
        {"a byte less", cut},
        {"emptied", {}},
        {"a large file changed far in", largeEdited}};
    for (const auto& [name, now] : changes) {
        SCOPED_TRACE(name);
        if (std::string(name) == "a large file changed far in") {
            held.bytes = held.loadedFrom = std::make_shared<const std::vector<std::uint8_t>>(large);
        }
        writeBytes(imagePath(), now);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(in, prompts), RunOutcome::pictureChanged);
        EXPECT_EQ(prompts.calls, Calls{});
        EXPECT_EQ(readBytes(outputPath()), kOldFont);
        EXPECT_EQ(strayFiles(), Calls{});
    }
    held.bytes = held.loadedFrom = decoded;
    ScriptedPrompts prompts;

    writeBytes(imagePath(), *decoded);
    EXPECT_EQ(run.run(in, prompts), RunOutcome::written);
    EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
    EXPECT_EQ(pictureChangedText("a.pcx"),
              "The picture <a.pcx> has changed since it was loaded.\r\n\r\nIt has been loaded "
              "again: check the glyphs and press Generate again.\r\n\r\nNothing was written.");
    // A control character in the name reaches no terminal or message box raw.
    EXPECT_EQ(pictureChangedText("a\x1b[2J.pcx").find('\x1b'), std::string::npos);
}

TEST_F(GenerationRunTest, NoGlyphsStillWritesAFontEndingInTheMapLine) {
    GenerationRun run;
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(""), prompts), RunOutcome::written);
    const auto font = readBytes(outputPath());
    ASSERT_EQ(font.size(), 64u + 1000u + 88u);
    EXPECT_EQ(std::vector<std::uint8_t>(font.begin() + 1064, font.end()),
              fixtureBytes("text_block_fresh.txt"));
}

TEST_F(GenerationRunTest, NewFontGetsThePermissionsOfANewFile) {
    const mode_t saved = ::umask(027);
    GenerationRun run;
    ScriptedPrompts prompts;
    const RunOutcome outcome = run.run(inputs(), prompts);
    ::umask(saved);
    ASSERT_EQ(outcome, RunOutcome::written);
    struct stat info {};
    ASSERT_EQ(::stat(outputPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(GenerationRunTest, ShortWritesAreCarriedOnToTheEnd) {
    auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.writeChunk = 7});
    GenerationRun run(fs);
    ScriptedPrompts prompts;
    putOldFont();
    EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::written);
    EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
}

// Every transition of the retry state, replacing the old font by renaming the new one over it.
TEST_F(GenerationRunTest, RetryStateTransitions) {
    struct Case {
        const char* name;
        bool outputExists;
        bool startPending;
        int replaceRefusals;
        std::deque<bool> answers;
        RunOutcome outcome;
        Calls calls;
        int replaceAttempts;
    };
    const Case cases[] = {
        {"no output file", false, false, 0, {}, RunOutcome::written, {"reportWritten"}, 1},
        {"old file replaced silently",
         true,
         false,
         0,
         {},
         RunOutcome::written,
         {"reportWritten"},
         1},
        {"first replace refused, Yes",
         true,
         false,
         1,
         {true},
         RunOutcome::written,
         {"confirmRetry", "reportWritten"},
         2},
        {"first replace refused, No",
         true,
         false,
         kAlways,
         {false},
         RunOutcome::declined,
         {"confirmRetry"},
         1},
        {"refused twice, Yes, Yes",
         true,
         false,
         2,
         {true, true},
         RunOutcome::written,
         {"confirmRetry", "confirmRetry", "reportWritten"},
         3},
        {"pending: asks before any attempt, No",
         true,
         true,
         0,
         {false},
         RunOutcome::declined,
         {"confirmRetry"},
         0},
        {"pending: Yes once the lock is gone",
         true,
         true,
         0,
         {true},
         RunOutcome::written,
         {"confirmRetry", "reportWritten"},
         1},
        {"pending: refused again, then No",
         true,
         true,
         kAlways,
         {true, false},
         RunOutcome::declined,
         {"confirmRetry", "confirmRetry"},
         1},
        {"pending: no output file", false, true, 0, {}, RunOutcome::written, {"reportWritten"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fs = std::make_shared<FaultyFileSystem>();
        GenerationRun run(fs);
        if (c.startPending) {  // a declined run leaves the question pending
            putOldFont();
            fs->faults.replaceRefusals = kAlways;
            ScriptedPrompts no({false});
            ASSERT_EQ(run.run(inputs(), no), RunOutcome::declined);
            ASSERT_TRUE(run.retryPending());
        }
        if (c.outputExists) {
            putOldFont();
        } else {
            std::remove(outputPath().c_str());
        }
        fs->faults.replaceRefusals = c.replaceRefusals;
        fs->replaceAttempts = 0;

        ScriptedPrompts prompts(c.answers);
        EXPECT_EQ(run.run(inputs(), prompts), c.outcome);
        EXPECT_EQ(prompts.calls, c.calls);
        EXPECT_TRUE(prompts.answers.empty()) << "not every scripted answer was asked for";
        EXPECT_EQ(fs->replaceAttempts, c.replaceAttempts);
        EXPECT_EQ(run.retryPending(), c.outcome != RunOutcome::written);
        EXPECT_EQ(readBytes(outputPath()),
                  c.outcome == RunOutcome::written ? fixtureBytes("font_1166.fnt") : kOldFont);
        EXPECT_EQ(strayFiles(), Calls{});
    }
}

// Failures of the image, the new file and the move: a clear message with the system's reason,
// the outcome failed, the old font (or no font) as before, and no partial file anywhere. The
// faults the system would not give root are injected; the others happen for real.
// Each case runs twice: with the picture decoded before the run, and with the run reading it
// itself as it writes the font (a PCX of the two glyphs then, a little larger than the font of
// the other picture). The last cases happen only to a picture read while the font is written.
TEST_F(GenerationRunTest, FailuresLoseNothingAndSaySo) {
    // What happens on the real file system after the picture was loaded and before Generate, or
    // while the run reads it.
    enum class Before {
        nothing,
        imageBecomesPipe,
        imageIsDevice,
        outputFolderGone,
        imageIsNoPcx,
        imageShrinksWhileRead,
        paletteChangesWhileRead,
    };
    struct Case {
        const char* name;
        FileSystemFaults faults;
        bool outputExists;
        const char* message;
        Before before = Before::nothing;
        bool streamedOnly = false;
    };
    const std::vector<std::uint8_t> pcx = *encodePcx(test::makeStrip(30, 9, 40));
    const auto casesFor = [&](std::size_t fontSize) -> std::vector<Case> {
        return {
            {"image unreadable",
             {.imageReadError = EACCES},
             true,
             "Cannot read file <IMG>:\r\nPermission denied\r\n\r\nThe old file was not changed."},
            {"image read error, no old font",
             {.imageReadError = EIO},
             false,
             "Cannot read file <IMG>:\r\nInput/output error\r\n\r\nNo file was written."},
            {"create refused",
             {.createError = EACCES},
             true,
             "Cannot create file <OUT>:\r\nPermission denied\r\n\r\nThe old file was not changed."},
            {"output folder vanished",
             {.outputFolderVanished = true},
             false,
             "Cannot create file <OUT>:\r\nNo such file or directory\r\n\r\nNo file was written."},
            {"disk full after 100 bytes",
             {.diskFullAfter = 100},
             true,
             "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nThe old file was not "
             "changed."},
            {"disk full, no old font",
             {.diskFullAfter = 1100},
             false,
             "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nNo file was written."},
            {"disk full on the very last byte",
             {.diskFullAfter = fontSize - 1},
             true,
             "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nThe old file was not "
             "changed."},
            {"write stalls after 500 bytes",
             {.stallAfter = 500},
             true,
             "Cannot write file <OUT>:\r\nInput/output error\r\n\r\nThe old file was not changed."},
            {"flush to disk fails",
             {.syncError = EIO},
             true,
             "Cannot write file <OUT>:\r\nInput/output error\r\n\r\nThe old file was not changed."},
            {"close fails",
             {.closeError = EDQUOT},
             true,
             "Cannot write file <OUT>:\r\nDisk quota exceeded\r\n\r\nThe old file was not "
             "changed."},
            {"move into place refused",
             {.replaceRefusals = kAlways, .replaceError = EACCES},
             false,
             "Cannot create file <OUT>:\r\nPermission denied\r\n\r\nNo file was written."},
            // Chosen in the open dialog after a good picture, which keeps Generate enabled.
            {"a named pipe takes the image's place",
             {},
             true,
             "Cannot read file <IMG>:\r\nNo such device\r\n\r\nThe old file was not changed.",
             Before::imageBecomesPipe},
            {"the image path names an endless device",
             {},
             true,
             "Cannot read file <IMG>:\r\nNo such device\r\n\r\nThe old file was not changed.",
             Before::imageIsDevice},
            {"the output folder is gone",
             {},
             false,
             "Cannot create file <OUT>:\r\nNo such file or directory\r\n\r\nNo file was written.",
             Before::outputFolderGone},
            {"a read fails half way",
             {.imageBadByte = 1000},
             true,
             "Cannot read file <IMG>:\r\nInput/output error\r\n\r\nThe old file was not changed.",
             Before::nothing,
             true},
            {"the header's sizes cannot be written",
             {.headerWriteError = EIO},
             true,
             "Cannot write file <OUT>:\r\nInput/output error\r\n\r\nThe old file was not changed.",
             Before::nothing,
             true},
            {"no PCX picture",
             {},
             false,
             "Cannot read file <IMG>:\r\nIt is not a PCX picture Tessivane can decode.\r\n\r\nNo "
             "file was written.",
             Before::imageIsNoPcx,
             true},
            {"the picture is cut short while it is read",
             {},
             true,
             "Cannot read file <IMG>:\r\nThe file changed while it was being read.\r\n\r\nThe old "
             "file was not changed.",
             Before::imageShrinksWhileRead,
             true},
            {"its palette is changed while it is read",
             {},
             true,
             "Cannot read file <IMG>:\r\nThe file changed while it was being read.\r\n\r\nThe old "
             "file was not changed.",
             Before::paletteChangesWhileRead,
             true},
        };
    };
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "read by the run" : "decoded before");
        std::size_t fontSize = fixtureBytes("font_1166.fnt").size();
        if (streamed) {
            writeBytes(imagePath(), pcx);
            GenerationRun run;
            ScriptedPrompts prompts;
            ASSERT_EQ(run.run(streamedInputs(), prompts), RunOutcome::written);
            fontSize = readBytes(outputPath()).size();
            ASSERT_GT(pcx.size(), 1500u);
        }
        for (const Case& c : casesFor(fontSize)) {
            if (c.streamedOnly && !streamed) continue;
            SCOPED_TRACE(c.name);
            if (c.outputExists) {
                putOldFont();
            } else {
                std::remove(outputPath().c_str());
            }
            std::remove(imagePath().c_str());
            if (c.before == Before::imageBecomesPipe) {
                ASSERT_EQ(::mkfifo(imagePath().c_str(), 0600), 0);
            } else {
                writeBytes(imagePath(), streamed && c.before != Before::imageIsNoPcx
                                            ? pcx
                                            : fixtureBytes("image_1000.bin"));
            }
            GenerationInputs in = streamed ? streamedInputs() : inputs();
            if (c.before == Before::imageIsDevice) in.imagePath = "/dev/zero";
            if (c.before == Before::outputFolderGone) in.outputPath = dir.file("gone/font.fnt");

            auto fs = std::make_shared<FaultyFileSystem>(c.faults);
            // Another program at work on the picture once the run has begun reading it.
            if (c.before == Before::imageShrinksWhileRead) {
                fs->beforeImageRead = [&](std::uint64_t offset) {
                    if (offset == 128) {
                        ASSERT_EQ(::truncate(imagePath().c_str(), 300), 0);
                    }
                };
            } else if (c.before == Before::paletteChangesWhileRead) {
                fs->beforeImageRead = [&](std::uint64_t offset) {
                    if (offset != 128) return;
                    std::vector<std::uint8_t> other = pcx;
                    other[other.size() - 1] ^= 0xFF;
                    writeBytes(imagePath(), other);
                };
            }
            GenerationRun run(fs);
            ScriptedPrompts prompts;
            EXPECT_EQ(run.run(in, prompts), RunOutcome::failed);
            EXPECT_EQ(prompts.calls, Calls{"reportFailure"});
            if (!prompts.failures.empty()) {
                EXPECT_EQ(prompts.failures[0], expand(c.message, in));
            }
            EXPECT_FALSE(run.retryPending());
            if (c.outputExists) {
                EXPECT_EQ(readBytes(outputPath()), kOldFont);
            } else {
                EXPECT_FALSE(outputExists());
            }
            EXPECT_EQ(strayFiles(), Calls{});
        }
    }
}

// A PCX that the run reads itself as it writes the font gives, byte for byte, the font and the
// warnings of the same file decoded beforehand, whatever the engines make of it.
TEST_F(GenerationRunTest, APictureReadAsTheFontIsWrittenGivesTheSameFontAndWarnings) {
    const RasterImage strip = test::makeStrip(5, 6, 40);
    const std::vector<std::uint8_t> ready = *encodePcx(strip);
    const auto withByte = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    std::vector<std::uint8_t> raw(ready.begin(), ready.begin() + 128);
    raw[2] = 0;
    raw.insert(raw.end(), strip.bytes().begin(), strip.bytes().end());
    raw.insert(raw.end(), ready.end() - 769, ready.end());
    std::vector<std::uint8_t> cutShort(ready.begin(), ready.begin() + 300);
    cutShort.insert(cutShort.end(), ready.end() - 769, ready.end());
    RasterImage rgb = *RasterImage::create(strip.width(), strip.height(), PixelFormat::rgb24);
    for (std::int32_t y = 0; y < strip.height(); ++y)
        for (std::int32_t x = 0; x < strip.width(); ++x) {
            const Rgb c = strip.palette()[strip.row(y)[x]];
            std::uint8_t* px = rgb.row(y) + 3 * x;
            px[0] = c.blue, px[1] = c.green, px[2] = c.red;
        }
    RasterImage black = *RasterImage::create(33, 8, PixelFormat::indexed1);
    for (std::int32_t y = 0; y < 8; ++y) black.row(y)[1] = 0x0F;
    RasterImage huge = *RasterImage::create(4200, 4200, PixelFormat::indexed8);
    huge.palette()[1] = {255, 0, 255};
    for (std::int32_t y = 0; y < huge.height(); ++y) huge.row(y)[2000] = 1;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> pcx;
        std::string symbols = "ABCDE";
        SplitColor split = test::kMagenta;
        const char* warned = nullptr;  // a warning that must be among them
        std::string refused = {};      // the reason nothing is written
    };
    const Case cases[] = {
        {"engine-ready", ready},
        {"odd width, lines padded", *encodePcx(test::makeStrip(4, 6, 40)), "ABCD"},
        {"more symbols than glyphs", ready, "ABCDEFG", test::kMagenta, "2 symbols without"},
        {"a split colour that never occurs", ready, "A", makeSplitColor(0, 255, 0), "never occurs"},
        {"runs across line ends", test::packedAcrossLines(strip), "ABCDE", test::kMagenta,
         "runs cross line ends"},
        // The engines and we both take it as it stands: no warning, though not engine-ready.
        {"raw data", raw},
        {"data that ends early", cutShort, "ABCDE", test::kMagenta, "differently"},
        // What the reader found wrong comes first, as the window's status line says it.
        {"data that ends early, said first", cutShort, "ABCDE", test::kMagenta,
         "{ \"the picture's data ends early: "},
        {"marker 10", withByte(ready, ready.size() - 769, 10), "ABCDE", test::kMagenta,
         "not an 8-bit PCX"},
        {"24-bit", *encodePcx(rgb), "ABCDE", test::kMagenta, "not an 8-bit PCX"},
        // The engines load only 8-bit pictures: a font of it would show nothing.
        {"1-bit, black palette", *encodePcx(black), "AB", 0, nullptr,
         ">:\r\nthe engine cannot load the picture: the picture block is 160 bytes; the engine "
         "needs at least 896 (the 128-byte header and the 768-byte palette); ADVICE.\r\n\r\nNo "
         "file was written."},
        {"a symbol twice", ready, "ABCDA", test::kMagenta,
         "is mapped 2 times (glyphs 1, 5); Ikemen GO uses glyph 5"},
        {"a large picture, which the engine model takes as well", *encodePcx(huge), "AB",
         test::kMagenta},
        {"as large, runs across line ends", test::packedAcrossLines(huge), "AB", test::kMagenta,
         "runs cross line ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(imagePath(), c.pcx);
        const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(c.pcx);
        std::vector<std::string> damage;
        std::optional<RasterImage> decoded = decodePcx(*bytes, nullptr, &damage);
        ASSERT_TRUE(decoded);
        RunRequest request;
        request.typedSymbols = c.symbols;
        request.imagePath = imagePath();
        request.outputPath = outputPath();
        request.splitColor = c.split;
        request.pictureAdvice = "ADVICE";
        ASSERT_TRUE(streamsPicture(request));
        const PreparedRun held =
            prepareRun(request, {std::make_shared<const RasterImage>(std::move(*decoded)), bytes,
                                 false, nullptr, damage});
        ASSERT_TRUE(held.inputs);
        GenerationRun run;
        ScriptedPrompts heldPrompts;
        const RunOutcome heldOutcome = run.run(*held.inputs, heldPrompts);
        const std::vector<std::uint8_t> heldFont = readBytes(outputPath());

        std::vector<std::string> warned;
        const PreparedRun streamed =
            prepareStreamedRun(request, 0, [&](const std::vector<std::string>& w) { warned = w; });
        ASSERT_TRUE(streamed.inputs);
        auto fs = std::make_shared<FaultyFileSystem>();
        GenerationRun streaming(fs);
        ScriptedPrompts prompts;
        EXPECT_EQ(streaming.run(*streamed.inputs, prompts), heldOutcome);
        EXPECT_EQ(prompts.failures, heldPrompts.failures);
        EXPECT_EQ(strayFiles(), Calls{});
        if (!c.refused.empty()) {
            // Nothing written either way, and the same words for why.
            EXPECT_EQ(heldOutcome, RunOutcome::failed);
            ASSERT_EQ(prompts.failures.size(), 1u);
            EXPECT_EQ(prompts.failures[0], "Cannot make a font of <" + imagePath() + c.refused);
            EXPECT_FALSE(outputExists());
            continue;
        }
        ASSERT_EQ(heldOutcome, RunOutcome::written);
        EXPECT_EQ(readBytes(outputPath()), heldFont);
        EXPECT_EQ(warned, held.inputs->warnings);
        EXPECT_EQ(prompts.warnings, held.inputs->warnings);
        if (c.warned) {
            const std::string all = ::testing::PrintToString(warned);
            EXPECT_NE(all.find(c.warned), std::string::npos) << all;
        }
        std::remove(outputPath().c_str());
    }
}

TEST_F(GenerationRunTest, MissingImageIsReportedBeforeTheOutputIsTouched) {
    for (const auto& [vanishedByFault, streamed] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(vanishedByFault ? "fault" : "real") +
                     (streamed ? ", read by the run" : ""));
        putOldFont();
        if (!vanishedByFault) std::remove(imagePath().c_str());
        auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.imageVanished = true});
        if (!vanishedByFault) fs->faults = {};
        GenerationRun run(fs);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(streamed ? streamedInputs() : inputs(), prompts), RunOutcome::failed);
        EXPECT_EQ(prompts.calls, Calls{"reportImageMissing"});
        EXPECT_EQ(prompts.missingPath, imagePath());
        EXPECT_EQ(fs->temporariesCreated, 0);
        EXPECT_EQ(fs->replaceAttempts, 0);
        EXPECT_EQ(readBytes(outputPath()), kOldFont);
        EXPECT_EQ(strayFiles(), Calls{});
    }
}

TEST_F(GenerationRunTest, FoldersCountAsNoFile) {
    // An image path naming a folder is a missing image.
    GenerationInputs in = inputs();
    in.imagePath = dir.path();
    GenerationRun run;
    ScriptedPrompts missing;
    EXPECT_EQ(run.run(in, missing), RunOutcome::failed);
    EXPECT_EQ(missing.calls, Calls{"reportImageMissing"});

    // A folder at the output path is no old font to replace, and it cannot become one.
    ASSERT_EQ(::mkdir(outputPath().c_str(), 0755), 0);
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::failed);
    ASSERT_EQ(prompts.failures.size(), 1u);
    EXPECT_EQ(prompts.failures[0],
              expand("Cannot create file <OUT>:\r\nIs a directory\r\n\r\nNo file was written."));
    EXPECT_FALSE(run.retryPending());
    EXPECT_TRUE(std::filesystem::is_directory(outputPath()));
    EXPECT_EQ(strayFiles(), Calls{});
}

TEST_F(GenerationRunTest, ReadingStopsAtTheLargestPictureAFontCanCarry) {
    PosixFileSystem fs;
    EXPECT_EQ(fs.readFile(imagePath(), 1000).bytes.size(), 1000u);
    const FileContent tooBig = fs.readFile(imagePath(), 999);
    EXPECT_EQ(tooBig.error, EFBIG);
    EXPECT_TRUE(tooBig.bytes.empty());

    // A picture read by the run is judged by its size before a byte of it is read: a sparse file
    // of 4 GiB costs nothing here.
    {
        const int fd = ::open(imagePath().c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);
        ::close(fd);
        auto counting = std::make_shared<FaultyFileSystem>();
        std::uint64_t read = 0;
        counting->beforeImageRead = [&](std::uint64_t) { ++read; };
        GenerationRun run(counting);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(streamedInputs(), prompts), RunOutcome::failed);
        ASSERT_EQ(prompts.failures.size(), 1u);
        EXPECT_EQ(prompts.failures[0],
                  expand("Cannot read file <IMG>:\r\nThe picture is too large for a font file (at "
                         "most 4 GiB).\r\n\r\nNo file was written."));
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(counting->temporariesCreated, 0);
    }

    auto faulty = std::make_shared<FaultyFileSystem>(FileSystemFaults{.imageReadError = EFBIG});
    GenerationRun run(faulty);
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::failed);
    ASSERT_EQ(prompts.failures.size(), 1u);
    EXPECT_EQ(prompts.failures[0],
              expand("Cannot read file <IMG>:\r\nThe picture is too large for a font file (at most "
                     "4 GiB).\r\n\r\nNo file was written."));
}

TEST_F(GenerationRunTest, AFailureKeepsAPendingQuestionPending) {
    auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.replaceRefusals = kAlways});
    GenerationRun run(fs);
    putOldFont();
    ScriptedPrompts no({false});
    ASSERT_EQ(run.run(inputs(), no), RunOutcome::declined);
    fs->faults = {.diskFullAfter = 10};
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::failed);
    EXPECT_TRUE(run.retryPending());
    EXPECT_EQ(readBytes(outputPath()), kOldFont);
}

TEST_F(GenerationRunTest, SameInputsTwiceGiveIdenticalFiles) {
    GenerationRun run;
    GenerationInputs in = inputs("A B");
    in.fontProperties.offsetX = -1;
    in.fontProperties.colors = std::nullopt;
    ScriptedPrompts first, second;
    ASSERT_EQ(run.run(in, first), RunOutcome::written);
    const auto once = readBytes(outputPath());
    ASSERT_EQ(run.run(in, second), RunOutcome::written);  // replaces the first one silently
    EXPECT_EQ(second.calls, Calls{"reportWritten"});
    EXPECT_EQ(readBytes(outputPath()), once);
    const std::string text(once.begin() + 1064, once.end());
    EXPECT_NE(text.find("Colors = \r\nOffset = -1,0\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Map]\r\nA 0 7\r\n0x20 8 6\r\n"), std::string::npos);
}

// What lstat sees of a node, to tell that it was left exactly as it was.
struct NodeState {
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t device = 0;
    off_t size = 0;
    bool operator==(const NodeState&) const = default;
};

NodeState nodeAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    return {info.st_ino, info.st_mode, info.st_rdev, info.st_size};
}

// Only a regular file, or nothing, is replaced: whatever else stands at the output, and the
// picture itself by any path, is refused before anything is written and stays as it was.
TEST_F(GenerationRunTest, NothingButARegularFileIsEverReplaced) {
    int sock = -1;
    const std::string notRegular = ", not a regular file: only a regular file is replaced.";
    const std::string picture =
        "It is the picture itself: the font would take its place. Choose "
        "another name for the font.";
    struct Case {
        const char* name;
        std::function<void()> make;  // puts something at outputPath()
        std::string reason;
        bool oldFileKept = false;
        std::string output = {};  // another path to write to, when given
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(outputPath().c_str(), 0666), 0); },
         "It is a named pipe (FIFO)" + notRegular},
        {"device node",
         [&] {
             ASSERT_EQ(::mknod(outputPath().c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
                 << "making a device node needs root";
         },
         "It is a character device" + notRegular},
        {"socket",
         [&] {
             sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, outputPath().c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                       0);
         },
         "It is a socket" + notRegular},
        {"dangling link", [&] { ASSERT_EQ(::symlink("gone/font.fnt", outputPath().c_str()), 0); },
         "It is a link to <gone/font.fnt>, which does not exist."},
        {"link to the picture", [&] { ASSERT_EQ(::symlink("strip.pcx", outputPath().c_str()), 0); },
         picture, true},
        {"hard link to the picture",
         [&] { ASSERT_EQ(::link(imagePath().c_str(), outputPath().c_str()), 0); }, picture, true},
        {"the picture's own path, spelt otherwise", [] {}, picture, true,
         dir.path() + "/./strip.pcx"},
    };
    const std::vector<std::uint8_t> pictureBytes = readBytes(imagePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(outputPath().c_str());
        c.make();
        GenerationInputs in = inputs();
        if (!c.output.empty()) in.outputPath = c.output;
        const NodeState before = nodeAt(in.outputPath);
        auto fs = std::make_shared<FaultyFileSystem>();
        GenerationRun run(fs);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(in, prompts), RunOutcome::failed);
        ASSERT_EQ(prompts.calls, Calls{"reportFailure"});
        EXPECT_EQ(prompts.failures[0],
                  "Cannot create file <" + in.outputPath + ">:\r\n" + c.reason + "\r\n\r\n" +
                      (c.oldFileKept ? "The old file was not changed." : "No file was written."));
        EXPECT_EQ(fs->temporariesCreated, 0);
        EXPECT_EQ(nodeAt(in.outputPath), before);
        EXPECT_EQ(readBytes(imagePath()), pictureBytes);
        EXPECT_EQ(strayFiles(), Calls{});
        if (sock >= 0) ::close(sock), sock = -1;
    }
}

// A link at the output leads to the font the user keeps elsewhere: that file is replaced, in its
// own folder, keeping its permissions, and the link stays. A failure there names where it led.
TEST_F(GenerationRunTest, ALinkAtTheOutputHasItsFileReplacedAndStays) {
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("fonts")));
    const std::string kept = dir.file("fonts/kept.fnt");
    writeBytes(kept, kOldFont);
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    ASSERT_EQ(::symlink("fonts/kept.fnt", outputPath().c_str()), 0);

    // The folder the link leads into refuses the new file (as a folder the user cannot write
    // does; root is never refused, so the refusal is injected).
    auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.createError = EACCES});
    GenerationRun run(fs);
    ScriptedPrompts refused;
    EXPECT_EQ(run.run(inputs(), refused), RunOutcome::failed);
    ASSERT_EQ(refused.failures.size(), 1u);
    const std::string real = std::filesystem::canonical(kept).string();
    EXPECT_EQ(refused.failures[0], expand("Cannot create file <OUT>:\r\nPermission denied\r\nIt is "
                                          "a link to <" +
                                          real + ">.\r\n\r\nThe old file was not changed."));
    EXPECT_EQ(readBytes(kept), kOldFont);

    fs->faults = {};
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::written);
    EXPECT_TRUE(std::filesystem::is_symlink(outputPath()));
    EXPECT_EQ(readBytes(kept), fixtureBytes("font_1166.fnt"));
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(strayFiles(), (Calls{"fonts"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("fonts")),
                            std::filesystem::directory_iterator()),
              1);
}

// The replaced font keeps its permission bits, its owner and its group.
TEST_F(GenerationRunTest, TheReplacedFontKeepsItsPermissionsAndOwner) {
    const mode_t saved = ::umask(022);
    putOldFont();
    ASSERT_EQ(::chmod(outputPath().c_str(), 0660), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(outputPath().c_str(), 1234, 5678), 0);
    }
    GenerationRun run;
    ScriptedPrompts prompts;
    const RunOutcome outcome = run.run(inputs(), prompts);
    ::umask(saved);
    ASSERT_EQ(outcome, RunOutcome::written);
    EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
    struct stat info {};
    ASSERT_EQ(::stat(outputPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    if (root) {
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
    }
}

// Prompts that do something while the retry question is open, as a person might.
class ActingPrompts : public ScriptedPrompts {
  public:
    ActingPrompts(std::deque<bool> answers, std::function<void()> act)
        : ScriptedPrompts(std::move(answers)), act_(std::move(act)) {}
    bool confirmRetry(const RetryQuestion& question) override {
        act_();
        return ScriptedPrompts::confirmRetry(question);
    }

  private:
    std::function<void()> act_;
};

// A font whose owner took away its write permission is a font that cannot be rewritten, for root
// too: the retry question is asked and says why, and Yes tries again, which succeeds only once
// the permission is back. Mode bits are read, so this runs on real files.
TEST_F(GenerationRunTest, AWriteProtectedFontIsNotReplacedUnasked) {
    putOldFont();
    ASSERT_EQ(::chmod(outputPath().c_str(), 0444), 0);
    GenerationRun run;
    ScriptedPrompts no({false});
    EXPECT_EQ(run.run(inputs(), no), RunOutcome::declined);
    EXPECT_EQ(no.calls, Calls{"confirmRetry"});
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(no.questions[0].reason, kWriteProtectedReason);
    EXPECT_TRUE(no.questions[0].writeProtected);
    EXPECT_EQ(retryText(no.questions[0].reason),
              "Cannot rewrite file!\r\n\r\nThe file is write-protected: its permissions do not let "
              "its owner write it.\r\n\r\nDo you want to try again?");
    EXPECT_EQ(readBytes(outputPath()), kOldFont);
    EXPECT_EQ(strayFiles(), Calls{});

    // Still pending: asked at once. Yes while still protected asks again; then the user gives the
    // permission back and answers Yes: the font is replaced and keeps the mode it has now.
    int asked = 0;
    ActingPrompts mended({true, true}, [&] {
        if (++asked == 2) ::chmod(outputPath().c_str(), 0644);
    });
    EXPECT_EQ(run.run(inputs(), mended), RunOutcome::written);
    EXPECT_EQ(mended.calls, (Calls{"confirmRetry", "confirmRetry", "reportWritten"}));
    EXPECT_TRUE(mended.questions[0].writeProtected);
    EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
    struct stat info {};
    ASSERT_EQ(::stat(outputPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(strayFiles(), Calls{});

    // A refusal with a known reason says it in place of the guess; without one the guess stays.
    auto fs = std::make_shared<FaultyFileSystem>(
        FileSystemFaults{.replaceRefusals = kAlways, .replaceError = EBUSY});
    GenerationRun locked(fs);
    ScriptedPrompts busy({false});
    EXPECT_EQ(locked.run(inputs(), busy), RunOutcome::declined);
    ASSERT_EQ(busy.questions.size(), 1u);
    EXPECT_EQ(busy.questions[0].reason, "Device or resource busy");
    EXPECT_FALSE(busy.questions[0].writeProtected);
    EXPECT_EQ(retryText(""), kRetryText);
}

// A run killed while writing leaves the old font and its own temporary file, nothing else; a
// later run to the same output clears that file away once it is an hour old.
TEST_F(GenerationRunTest, AKilledRunLeavesOnlyItsTemporaryWhichALaterRunClears) {
    putOldFont();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.killedAfter = 500});
        GenerationRun run(fs);
        ScriptedPrompts prompts;
        run.run(inputs(), prompts);
        ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readBytes(outputPath()), kOldFont);
    const Calls left = strayFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".font.fnt.tmp-") && left[0].size() == 20) << left[0];
    EXPECT_EQ(readBytes(dir.file(left[0])).size(), 500u);

    GenerationRun run;
    ScriptedPrompts young;
    EXPECT_EQ(run.run(inputs(), young), RunOutcome::written);
    EXPECT_EQ(strayFiles(), left) << "a younger one may be a run still going on";

    const std::time_t hourAndMore = std::time(nullptr) - 3601;
    const utimbuf times{hourAndMore, hourAndMore};
    ASSERT_EQ(::utime(dir.file(left[0]).c_str(), &times), 0);
    ScriptedPrompts old;
    EXPECT_EQ(run.run(inputs(), old), RunOutcome::written);
    EXPECT_EQ(strayFiles(), Calls{});
    EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
}

// Bytes read for this very run (the command line) are taken as the file's: the run does not read
// the file again, and the font carries exactly the bytes the map was cut from.
TEST_F(GenerationRunTest, BytesReadForThisRunAreNotReadAgain) {
    const auto decoded =
        std::make_shared<const std::vector<std::uint8_t>>(fixtureBytes("image_1000.bin"));
    writeBytes(imagePath(), std::vector<std::uint8_t>(10, 0));  // replaced after the read
    for (const bool justNow : {true, false}) {
        SCOPED_TRACE(justNow ? "read just now" : "read at loading");
        GenerationInputs in = inputs();
        in.picture = HeldPicture{std::get<HeldPicture>(in.picture).image, decoded,
                                 justNow ? nullptr : decoded};
        auto fs = std::make_shared<FaultyFileSystem>();
        GenerationRun run(fs);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(in, prompts), justNow ? RunOutcome::written : RunOutcome::pictureChanged);
        EXPECT_EQ(fs->imageReads, justNow ? 0 : 1);
        if (justNow) {
            EXPECT_EQ(readBytes(outputPath()), fixtureBytes("font_1166.fnt"));
        }
    }
}

// A format of two files, as NAME.def beside NAME.sff: its own map text and the picture file.
class TwoFileFormat final : public FontFormat {
  public:
    std::string_view name() const override { return "two files"; }
    std::vector<std::string> outputFiles(const std::string& outputPath) const override {
        const std::string stem = outputPath.substr(0, outputPath.rfind('.'));
        return {stem + ".def", stem + ".sff"};
    }
    FontSymbols encodeSymbols(std::string_view typed, std::string_view codePage) const override {
        return fntV1Format().encodeSymbols(typed, codePage);
    }
    FontFiles buildFiles(const FontContent& content) const override {
        std::string map;
        for (const GlyphEntry& glyph : content.glyphs)
            map += FntWriter::renderMapLine(glyph) + "\n";
        return {
            {{map.begin(), map.end()}, {content.pictureFile.begin(), content.pictureFile.end()}},
            {}};
    }
    FontLoad load(std::span<const std::vector<std::uint8_t>>) const override { return {}; }
    FontLoad loadFile(const std::string&) const override { return {}; }
};

// A format's files are written as one set: a failed write or move of the second leaves the old
// first one as it was.
TEST_F(GenerationRunTest, AFormatOfTwoFilesWritesBothOrChangesNeither) {
    const TwoFileFormat format;
    GenerationInputs in = inputs();
    in.format = &format;
    const std::string def = dir.file("font.def"), sff = dir.file("font.sff");
    GenerationRun run;
    ScriptedPrompts prompts;
    ASSERT_EQ(run.run(in, prompts), RunOutcome::written);
    EXPECT_EQ(test::readText(def), "A 0 7\nB 8 6\n");
    EXPECT_EQ(readBytes(sff), fixtureBytes("image_1000.bin"));

    writeBytes(def, kOldFont);
    writeBytes(sff, kOldFont);
    auto fs = std::make_shared<FaultyFileSystem>();
    // The map is 18 bytes: the disk fills up within the second file.
    fs->faults.diskFullAfter = 18 + 10;
    GenerationRun failing(fs);
    ScriptedPrompts told;
    in.symbols = U"BA";
    EXPECT_EQ(failing.run(in, told), RunOutcome::failed);
    EXPECT_EQ(told.calls, Calls{"reportFailure"});
    EXPECT_EQ(readBytes(def), kOldFont);
    EXPECT_EQ(readBytes(sff), kOldFont);
    EXPECT_EQ(strayFiles(), (Calls{"font.def", "font.sff"}));

    // The second file cannot be moved into place: the first is put back as it was.
    auto locked = std::make_shared<FaultyFileSystem>();
    locked->faults.replacesBeforeRefusals = 1;
    locked->faults.replaceRefusals = kAlways;
    GenerationRun refused(locked);
    ScriptedPrompts saidWhy;
    EXPECT_EQ(refused.run(in, saidWhy), RunOutcome::failed);
    EXPECT_EQ(saidWhy.calls, Calls{"reportFailure"});
    EXPECT_EQ(readBytes(def), kOldFont);
    EXPECT_EQ(readBytes(sff), kOldFont);
    EXPECT_EQ(strayFiles(), (Calls{"font.def", "font.sff"}));
}

// An FNT v2 font is its .def and its .sff: a failure anywhere in the second file, written or
// moved into place, leaves both old files as they were and no temporary behind.
TEST_F(GenerationRunTest, AnFntV2FontIsReplacedWholeOrNotAtAll) {
    GenerationInputs in = inputs();
    in.format = &fntV2Format();
    in.outputPath = dir.file("font.def");
    const std::string def = dir.file("font.def"), sff = dir.file("font.sff");
    {
        GenerationRun run;
        ScriptedPrompts prompts;
        ASSERT_EQ(run.run(in, prompts), RunOutcome::written);
    }
    const std::vector<std::uint8_t> newDef = readBytes(def), newSff = readBytes(sff);
    ASSERT_GT(newSff.size(), 40u);
    const FontLoad load =
        fntV2Format().load(std::vector<std::vector<std::uint8_t>>{newDef, newSff});
    ASSERT_TRUE(load.fontV2) << load.error;
    EXPECT_TRUE(load.fontV2->glyph(0, 'A'));
    EXPECT_TRUE(load.fontV2->glyph(0, 'B'));

    const auto old = [&] {
        writeBytes(def, kOldFont);
        writeBytes(sff, kOldFont);
    };
    struct Case {
        const char* what;
        FileSystemFaults faults;
    };
    std::vector<Case> cases;
    for (const std::size_t into :
         {std::size_t{0}, std::size_t{1}, newSff.size() / 2, newSff.size() - 1}) {
        FileSystemFaults full;
        full.diskFullAfter = newDef.size() + into;
        cases.push_back({"the disk fills up within the .sff", full});
    }
    FileSystemFaults locked;
    locked.replacesBeforeRefusals = 1;
    locked.replaceRefusals = kAlways;
    cases.push_back({"the .sff cannot be moved into place", locked});
    for (const Case& c : cases) {
        old();
        auto fs = std::make_shared<FaultyFileSystem>(c.faults);
        GenerationRun run(fs);
        ScriptedPrompts told;
        in.symbols = U"BA";
        EXPECT_EQ(run.run(in, told), RunOutcome::failed) << c.what;
        EXPECT_EQ(told.calls, Calls{"reportFailure"}) << c.what;
        EXPECT_EQ(readBytes(def), kOldFont) << c.what;
        EXPECT_EQ(readBytes(sff), kOldFont) << c.what;
        EXPECT_EQ(strayFiles(), (Calls{"font.def", "font.sff"})) << c.what;
    }
}

// A format that cannot build the font says why, in its own words.
class RefusingFormat final : public FontFormat {
  public:
    std::string_view name() const override { return "refusing"; }
    std::vector<std::string> outputFiles(const std::string& outputPath) const override {
        return {outputPath};
    }
    FontSymbols encodeSymbols(std::string_view typed, std::string_view codePage) const override {
        return fntV1Format().encodeSymbols(typed, codePage);
    }
    FontFiles buildFiles(const FontContent&) const override {
        return {{}, "It cannot make this font: glyph 2 is 70000 pixels wide."};
    }
    FontLoad load(std::span<const std::vector<std::uint8_t>>) const override { return {}; }
    FontLoad loadFile(const std::string&) const override { return {}; }
};

// What a format refuses to build is said as the format says it, not as a picture too large,
// and the old font stays as it was.
TEST_F(GenerationRunTest, AFormatThatCannotBuildTheFontSaysWhy) {
    const RefusingFormat format;
    GenerationInputs in = inputs();
    in.format = &format;
    putOldFont();
    GenerationRun run;
    ScriptedPrompts told;
    EXPECT_EQ(run.run(in, told), RunOutcome::failed);
    ASSERT_EQ(told.failures.size(), 1u);
    EXPECT_EQ(told.failures[0], expand("Cannot make a font of <IMG>:\r\nIt cannot make this font: "
                                       "glyph 2 is 70000 pixels wide.\r\n\r\nThe old file was "
                                       "not changed."));
    EXPECT_EQ(readBytes(outputPath()), kOldFont);
    EXPECT_EQ(strayFiles(), Calls{});
}

}  // namespace
}  // namespace tessivane
