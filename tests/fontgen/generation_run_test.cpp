#include "fontgen/generation_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "faulty_file_system.h"
#include "fontgen/fnt_writer.h"
#include "fontgen/run_file_system.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::FaultyFileSystem;
using test::FileSystemFaults;
using test::kAlways;
using test::readBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::writeBytes;
using Calls = std::vector<std::string>;

const std::vector<std::uint8_t> kOldFont = {'o', 'l', 'd', ' ', 'f', 'o', 'n', 't'};

std::vector<std::uint8_t> fixture(const std::string& name) {
    return readBytes(std::string(TESSIVANE_FIXTURES) + "/" + name);
}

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
        writeBytes(imagePath(), fixture("image_1000.bin"));
    }

    std::string imagePath() const { return dir.file("strip.pcx"); }
    std::string outputPath() const { return dir.file("font.fnt"); }

    GenerationInputs inputs(std::string symbols = "AB") const {
        GenerationInputs in;
        in.symbols = std::move(symbols);
        in.image = std::make_shared<const RasterImage>(twoGlyphPicture());
        in.imagePath = imagePath();
        in.splitColor = makeSplitColor(255, 0, 255);
        in.outputPath = outputPath();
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
        EXPECT_EQ(readBytes(outputPath()), fixture("font_1166.fnt")) << symbols;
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
    in.image = std::make_shared<const RasterImage>(std::move(*delivery.picture));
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
        std::make_shared<const std::vector<std::uint8_t>>(fixture("image_1000.bin"));
    GenerationRun run;
    putOldFont();
    std::vector<std::uint8_t> edited = *decoded;
    edited[500] ^= 1;
    writeBytes(imagePath(), edited);
    GenerationInputs in = inputs();
    in.decodedFrom = decoded;
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(in, prompts), RunOutcome::pictureChanged);
    EXPECT_EQ(prompts.calls, Calls{});
    EXPECT_EQ(readBytes(outputPath()), kOldFont);
    EXPECT_EQ(strayFiles(), Calls{});

    writeBytes(imagePath(), *decoded);
    EXPECT_EQ(run.run(in, prompts), RunOutcome::written);
    EXPECT_EQ(readBytes(outputPath()), fixture("font_1166.fnt"));
    EXPECT_EQ(pictureChangedText("a.pcx"),
              "The picture <a.pcx> has changed since it was loaded.\r\n\r\nIt has been loaded "
              "again: check the glyphs and press Generate again.\r\n\r\nNothing was written.");
}

TEST_F(GenerationRunTest, NoGlyphsStillWritesAFontEndingInTheMapLine) {
    GenerationRun run;
    ScriptedPrompts prompts;
    EXPECT_EQ(run.run(inputs(""), prompts), RunOutcome::written);
    const auto font = readBytes(outputPath());
    ASSERT_EQ(font.size(), 64u + 1000u + 88u);
    EXPECT_EQ(std::vector<std::uint8_t>(font.begin() + 1064, font.end()),
              fixture("text_block_fresh.txt"));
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
    EXPECT_EQ(readBytes(outputPath()), fixture("font_1166.fnt"));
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
                  c.outcome == RunOutcome::written ? fixture("font_1166.fnt") : kOldFont);
        EXPECT_EQ(strayFiles(), Calls{});
    }
}

// Failures of the image, the new file and the move: a clear message with the system's reason,
// the outcome failed, the old font (or no font) as before, and no partial file anywhere. The
// faults the system would not give root are injected; the others happen for real.
TEST_F(GenerationRunTest, FailuresLoseNothingAndSaySo) {
    // What happens on the real file system after the picture was loaded and before Generate.
    enum class Before { nothing, imageBecomesPipe, imageIsDevice, outputFolderGone };
    struct Case {
        const char* name;
        FileSystemFaults faults;
        bool outputExists;
        const char* message;
        Before before = Before::nothing;
    };
    const std::size_t fontSize = fixture("font_1166.fnt").size();
    const Case cases[] = {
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
         "Cannot write file <OUT>:\r\nDisk quota exceeded\r\n\r\nThe old file was not changed."},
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
    };
    for (const Case& c : cases) {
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
            writeBytes(imagePath(), fixture("image_1000.bin"));
        }
        GenerationInputs in = inputs();
        if (c.before == Before::imageIsDevice) in.imagePath = "/dev/zero";
        if (c.before == Before::outputFolderGone) in.outputPath = dir.file("gone/font.fnt");

        auto fs = std::make_shared<FaultyFileSystem>(c.faults);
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

TEST_F(GenerationRunTest, MissingImageIsReportedBeforeTheOutputIsTouched) {
    for (const bool vanishedByFault : {false, true}) {
        SCOPED_TRACE(vanishedByFault ? "fault" : "real");
        putOldFont();
        if (!vanishedByFault) std::remove(imagePath().c_str());
        auto fs = std::make_shared<FaultyFileSystem>(FileSystemFaults{.imageVanished = true});
        if (!vanishedByFault) fs->faults = {};
        GenerationRun run(fs);
        ScriptedPrompts prompts;
        EXPECT_EQ(run.run(inputs(), prompts), RunOutcome::failed);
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
    PosixRunFileSystem fs;
    EXPECT_EQ(fs.readFile(imagePath(), 1000).bytes.size(), 1000u);
    const FileContent tooBig = fs.readFile(imagePath(), 999);
    EXPECT_EQ(tooBig.error, EFBIG);
    EXPECT_TRUE(tooBig.bytes.empty());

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

}  // namespace
}  // namespace tessivane
