// Faults in a generation run, from a real PCX file loaded the way the preview loads it: every
// fault gives the right message and outcome, keeps the old font byte for byte, and leaves neither
// a partial font nor a temporary file in the output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fontgen/faulty_file_system.h"
#include "fontgen/generation_run.h"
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
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// The zero byte and the low control codes make this a check of bytes, not of text. At 11 bytes it
// is shorter than the 64-byte header of a real font, so neither result can pass for the other.
const Bytes kOldFont = {'o', 'l', 'd', ' ', 'f', 'o', 'n', 't', 0, 1, 2};

// A 15 x 2 strip: A in columns 0 to 6, B in 8 to 13, magenta separators.
Bytes stripPcx() {
    // PixelFormat::indexed8 means the rows hold palette numbers, one byte per pixel, so the loop
    // below writes 0 and 1 rather than colours.
    RasterImage image = *RasterImage::create(15, 2, PixelFormat::indexed8);
    // Entry 1 must be the same magenta as the splitColor given to the run below, or the strip
    // would not split into the two glyphs that the map check expects.
    image.palette()[1] = {255, 0, 255};
    for (std::int32_t x = 0; x < 15; ++x) {
        image.row(0)[x] = 1;
        // Row 0 is magenta all along, and row 1 only at columns 7 and 14. That leaves columns 0 to
        // 6 for the first glyph, 7 wide, and 8 to 13 for the second, 6 wide.
        image.row(1)[x] = (x == 7 || x == 14) ? 1 : 0;
    }
    return *encodePcx(image);
}

// Reads four bytes, lowest first, with no bounds check, so the caller must first make sure that at
// + 3 lies inside the vector. The top byte is widened before its shift because a byte of 0x80 or
// more, promoted to a signed int, would not fit when moved up by 24 bits.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// What the font must hold, checked from the file itself: the picture file byte for byte where
// the header says, and the map of the two glyphs at the end.
void expectNewFont(const Bytes& font, const Bytes& pcx) {
    // This has to come first and has to be fatal: the header reads and the iterator sums below
    // would run past the end of a shorter file. It leaves only this helper, and the calling test
    // goes on.
    ASSERT_GE(font.size(), 64 + pcx.size());
    // The header holds two pairs of offset and length: bytes 16 and 20 for the picture, 24 and 28
    // for the text. Together the checks say that the picture starts at 64, the text follows it
    // without a gap, and the text reaches exactly to the end of the file.
    EXPECT_EQ(le32(font, 16), 64u);
    EXPECT_EQ(le32(font, 20), pcx.size());
    EXPECT_EQ(le32(font, 24), 64 + pcx.size());
    EXPECT_EQ(le32(font, 28), font.size() - 64 - pcx.size());
    EXPECT_EQ(Bytes(font.begin() + 64, font.begin() + 64 + static_cast<long>(pcx.size())), pcx);
    const std::string text(font.begin() + 64 + static_cast<long>(pcx.size()), font.end());
    EXPECT_TRUE(text.starts_with("[Def]\r\n")) << text;
    // Each map line gives the first column and the width, so "B 8 6" covers columns 8 to 13 of the
    // strip.
    EXPECT_TRUE(text.ends_with("[Map]\r\nA 0 7\r\nB 8 6\r\n")) << text;
}

// What happens to the disk after the picture has been loaded and before the run starts. These are
// real changes to real files, unlike the faults injected through FaultyFileSystem.
enum class Before { nothing, deleteImage, imageBecomesPipe, imageIsDevice, removeOutputFolder };
// What must be at the output path afterwards. It also decides which names may be found in the
// output folder.
enum class Expect { oldFont, newFont, noFont };

struct Case {
    const char* name;
    FileSystemFaults faults;
    // Whether an old font is put at the output path first. Where a case expects a failure message,
    // its last sentence depends on this: "The old file was not changed." with an old font, "No
    // file was written." without.
    bool oldFont;
    Before before;
    // Replies for the retry question, used from the front. The test also fails if any are left
    // over, so the list must match the number of questions exactly.
    std::deque<bool> answers;
    RunOutcome outcome;
    // The prompts expected, compared by name, order and number, so an extra or a missing message
    // fails the case.
    Names calls;
    const char* message;  // reportFailure's text, <OUT> and <IMG> for the paths
    bool retryPending;
    Expect result;
};

TEST(RunFaults, EveryFaultLosesNothingAndSaysSo) {
    const Bytes pcx = stripPcx();
    // The full size of the new font: 64 bytes of header, the picture file and 102 bytes of text.
    // The faults placed at half the size and one byte before the end are computed from it, so a
    // change to the generated text must be followed here, or the last-byte case no longer hits the
    // last byte.
    const std::size_t fontSize = 64 + pcx.size() + 102;
    // An empty faults entry injects nothing; the trouble then comes from the Before step. For the
    // case with replaceRefusals = 2, the first refusal asks and gets true, the second asks and
    // gets true, and the third try succeeds, which gives two confirmRetry calls and then
    // reportWritten.
    const Case cases[] = {
        {"replace refused, the user gives up",
         {.replaceRefusals = kAlways},
         true,
         Before::nothing,
         {false},
         RunOutcome::declined,
         {"confirmRetry"},
         nullptr,
         true,
         Expect::oldFont},
        {"replace refused twice, then allowed",
         {.replaceRefusals = 2},
         true,
         Before::nothing,
         {true, true},
         RunOutcome::written,
         {"confirmRetry", "confirmRetry", "reportWritten"},
         nullptr,
         false,
         Expect::newFont},
        {"creation refused",
         {.createError = EROFS},
         true,
         Before::nothing,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot create file <OUT>:\r\nRead-only file system\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"short writes of 7 bytes",
         {.writeChunk = 7},
         true,
         Before::nothing,
         {},
         RunOutcome::written,
         {"reportWritten"},
         nullptr,
         false,
         Expect::newFont},
        {"a write that takes nothing halfway",
         {.stallAfter = fontSize / 2},
         true,
         Before::nothing,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot write file <OUT>:\r\nInput/output error\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"disk full in the middle",
         {.writeChunk = 64, .diskFullAfter = fontSize / 2},
         true,
         Before::nothing,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"disk full in the middle, no old font",
         {.diskFullAfter = fontSize / 2},
         false,
         Before::nothing,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nNo file was written.",
         false,
         Expect::noFont},
        {"disk full on the very last byte",
         {.diskFullAfter = fontSize - 1},
         true,
         Before::nothing,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot write file <OUT>:\r\nNo space left on device\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"the image vanishes between load and Generate",
         {},
         true,
         Before::deleteImage,
         {},
         RunOutcome::failed,
         {"reportImageMissing"},
         nullptr,
         false,
         Expect::oldFont},
        {"a named pipe takes the image's place",
         {},
         true,
         Before::imageBecomesPipe,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot read file <IMG>:\r\nNo such device\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"the image path names an endless device",
         {},
         true,
         Before::imageIsDevice,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot read file <IMG>:\r\nNo such device\r\n\r\nThe old file was not changed.",
         false,
         Expect::oldFont},
        {"the output folder vanishes",
         {},
         false,
         Before::removeOutputFolder,
         {},
         RunOutcome::failed,
         {"reportFailure"},
         "Cannot create file <OUT>:\r\nNo such file or directory\r\n\r\nNo file was written.",
         false,
         Expect::noFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that nothing left by one case can satisfy or spoil the
        // next.
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        std::string imagePath = dir.file("strip.pcx");
        const std::string folder = dir.file("out");
        const std::string outputPath = folder + "/font.fnt";
        writeBytes(imagePath, pcx);
        std::filesystem::create_directory(folder);
        if (c.oldFont) writeBytes(outputPath, kOldFont);

        // The picture is loaded while the disk is still in order. Every change to the image comes
        // later, so the run starts with a good decoded picture and a path that may no longer lead
        // to it.
        PictureDelivery delivery = loadPictureFile(imagePath);
        ASSERT_TRUE(delivery.delivered && delivery.picture);
        GenerationInputs inputs;
        inputs.symbols = "AB";
        inputs.image = std::make_shared<const RasterImage>(*delivery.picture);
        inputs.imagePath = imagePath;
        inputs.splitColor = makeSplitColor(255, 0, 255);
        inputs.outputPath = outputPath;

        if (c.before == Before::deleteImage) std::remove(imagePath.c_str());
        // Chosen in the open dialog after a good picture, which keeps Generate enabled.
        if (c.before == Before::imageBecomesPipe) {
            // mkfifo fails if the name is already taken, so the image has to go first. Opening a
            // pipe that has no writer normally blocks, so a run that simply opened it for reading
            // would hang here instead of failing.
            std::remove(imagePath.c_str());
            ASSERT_EQ(::mkfifo(imagePath.c_str(), 0600), 0);
        }
        // Both variables change: the run reads inputs.imagePath, and imagePath later fills <IMG>
        // in the expected message. Reading this device never reaches an end, so the run has to
        // refuse it rather than read until the end of file.
        if (c.before == Before::imageIsDevice) imagePath = inputs.imagePath = "/dev/zero";
        if (c.before == Before::removeOutputFolder) std::filesystem::remove_all(folder);

        auto fs = std::make_shared<FaultyFileSystem>(c.faults);
        GenerationRun run(fs);
        ScriptedPrompts prompts(c.answers);
        EXPECT_EQ(run.run(inputs, prompts), c.outcome);
        EXPECT_EQ(prompts.calls, c.calls);
        // A leftover answer means that the run asked fewer times than the case foresees.
        EXPECT_TRUE(prompts.answers.empty()) << "a scripted answer was not asked for";
        EXPECT_EQ(run.retryPending(), c.retryPending);
        if (c.before == Before::deleteImage) {
            EXPECT_EQ(prompts.missingPath, imagePath);
        }
        // The check for an empty list only protects front(). A failure that was never reported has
        // already been caught by the comparison of the calls.
        if (c.message != nullptr && !prompts.failures.empty()) {
            std::string want = c.message;
            for (const auto& [key, path] : {std::pair{"<OUT>", outputPath}, {"<IMG>", imagePath}}) {
                // Both keys are 5 characters long, which is the length replaced. The angle
                // brackets belong to the real message, so they are put back around the path. Each
                // search starts again from the front, and the loop ends because the inserted path
                // does not contain the key.
                for (std::size_t at; (at = want.find(key)) != std::string::npos;)
                    want.replace(at, 5, "<" + path + ">");
            }
            EXPECT_EQ(prompts.failures.front(), want);
        }

        switch (c.result) {
            case Expect::oldFont:
                EXPECT_EQ(readBytes(outputPath), kOldFont);
                break;
            case Expect::newFont:
                expectNewFont(readBytes(outputPath), pcx);
                break;
            case Expect::noFont:
                EXPECT_FALSE(std::filesystem::exists(outputPath));
                break;
        }
        // Nothing but the font itself in the output folder: no temporary, no partial file; and a
        // vanished folder is not brought back.
        if (c.before == Before::removeOutputFolder) {
            EXPECT_FALSE(std::filesystem::exists(folder));
        } else {
            Names names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            // The order of a directory listing is unspecified, but at most one name is expected,
            // so the lists can be compared without sorting.
            EXPECT_EQ(names, c.result == Expect::noFont ? Names{} : Names{"font.fnt"});
        }
    }
}

}  // namespace
}  // namespace tessivane
