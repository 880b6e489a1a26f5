// The retry question of generate, driven in-process: the replacement of the old font is made to
// fail through the file system, since as root no permission can make it fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "base/file_system.h"
#include "cli/console.h"
#include "cli_support.h"
#include "tests/support/faulty_file_system.h"

namespace tessivane::cli {
namespace {

// Putting the new font in place of an existing one fails `stuck` times (for ever when negative).
class StuckOutputFileSystem : public PosixFileSystem {
  public:
    // Zero makes every replacement go straight to the real one, while a negative count can never
    // run out.
    explicit StuckOutputFileSystem(int stuck) : stuck_(stuck) {}
    int replace(const std::string& from, const std::string& to) override {
        // Counted before the outcome is known, so failed and successful replacements both show up
        // in the total the tests compare.
        ++attempts;
        // Only a target that already exists can be stuck; putting a file at a new path goes
        // through and uses up none of the failures.
        if (stuck_ != 0 && findOutput(to).exists) {
            if (stuck_ > 0) --stuck_;
            // Neither `from` nor `to` has been touched at this point, so the old font is intact
            // and a leftover new file is the caller's to clear away.
            return EBUSY;
        }
        return PosixFileSystem::replace(from, to);
    }
    int attempts = 0;

  private:
    int stuck_;
};

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the generate command inside the test process, with `typed` as its whole standard input. The
// caller keeps its own shared pointer to `fs`, so it can still read the counters after the run.
Outcome generate(const test::TempDir& dir, std::shared_ptr<FileSystem> fs, bool interactive,
                 const std::string& typed, bool yes) {
    const std::string strip = test::writeStrip(dir);
    std::vector<std::string> args{
        "tessivane-cli", "generate",      "--image",   strip,      "--symbols",
        "ABC",           "--split-color", "pixel:0,0", "--output", dir.file("font.fnt")};
    if (yes) args.push_back("--yes");
    // These pointers aim into the strings of `args`, so they are taken only after the optional
    // --yes is added; growing `args` later could leave them dangling.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in(typed);
    std::ostringstream out, err;
    Console console{in, out, err, interactive, std::move(fs)};
    const int status = runCli(static_cast<int>(argv.size()), argv.data(), console);
    return {status, out.str(), err.str()};
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class GenerateRetry : public ::testing::Test {
  protected:
    // The old font must be there before the run, or the stuck file system would let the first
    // replacement through.
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        test::writeText(dir.file("font.fnt"), "old font");
    }
    // Expects that generate has run, since that is what puts the strip in the folder. The count
    // takes in hidden files too, so a temporary file left there under any name would make it
    // three.
    void expectOldFontAlone() {
        EXPECT_EQ(test::readText(dir.file("font.fnt")), "old font");
        std::size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 2u) << "the strip and the old font, no temporary file";
    }
    test::TempDir dir;
};

TEST_F(GenerateRetry, WithoutTerminalOrYesItDeclines) {
    auto fs = std::make_shared<StuckOutputFileSystem>(-1);
    // The waiting "y" must not be taken: without a terminal the question is still shown, but is
    // followed by "n".
    const Outcome o = generate(dir, fs, false, "y\n", false);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(fs->attempts, 1) << "only the silent first attempt";
    EXPECT_EQ(count(o.err, "Do you want to try again? [y/N] n"), 1u) << o.err;
    EXPECT_EQ(o.out, "");
    expectOldFontAlone();
}

TEST_F(GenerateRetry, YesGivesUpAfterFiveTries) {
    auto fs = std::make_shared<StuckOutputFileSystem>(-1);
    const Outcome o = generate(dir, fs, false, "", true);
    EXPECT_EQ(o.status, 1);
    // One first attempt plus five retries. All six fail and report it, but only five questions are
    // answered "y", as the counts below check.
    EXPECT_EQ(fs->attempts, 6);
    EXPECT_EQ(count(o.err, "Cannot rewrite file!"), 6u) << o.err;
    EXPECT_EQ(count(o.err, "[y/N] y"), 5u) << o.err;
    expectOldFontAlone();
}

TEST_F(GenerateRetry, YesWritesOnceTheFileLetsGo) {
    // The count runs 3, 2, 1, 0 over three failed attempts, so the fourth one writes the font.
    auto fs = std::make_shared<StuckOutputFileSystem>(3);
    const Outcome o = generate(dir, fs, false, "", true);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs->attempts, 4);
    EXPECT_EQ(o.out, "Operation complete. File created.\n");
    EXPECT_EQ(test::readText(dir.file("font.fnt")).substr(0, 11), "ElecbyteFnt");
}

TEST_F(GenerateRetry, OnATerminalThePersonAnswers) {
    {
        auto fs = std::make_shared<StuckOutputFileSystem>(1);
        const Outcome o = generate(dir, fs, true, "y\n", false);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(count(o.err, "Do you want to try again? [y/N] "), 1u) << o.err;
    }
    // The first half replaced the font, so the old one is put back; otherwise the final check
    // would compare against the new font.
    test::writeText(dir.file("font.fnt"), "old font");
    auto fs = std::make_shared<StuckOutputFileSystem>(1);
    const Outcome o = generate(dir, fs, true, "n\n", false);
    EXPECT_EQ(o.status, 1);
    expectOldFontAlone();
}

// --yes never answers for a write-protected font; a person on the terminal may.
TEST_F(GenerateRetry, AWriteProtectedFontIsForAPersonToDecide) {
    ASSERT_EQ(::chmod(dir.file("font.fnt").c_str(), 0444), 0);
    // The plain file system is used, so nothing makes the replacement fail artificially: the
    // question comes from the file's mode alone. Both --yes and a typed "n" are given, and the "n"
    // has to win.
    const Outcome o = generate(dir, std::make_shared<PosixFileSystem>(), true, "n\n", true);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(count(o.err, "Cannot rewrite file!\n\nThe file is write-protected"), 1u) << o.err;
    EXPECT_EQ(count(o.err, "(--yes)"), 0u) << o.err;
    expectOldFontAlone();
}

// The picture is read once, by the run as it writes the font (the command looks only at its
// header and palette first), and the font carries the very bytes that were decoded and scanned.
TEST_F(GenerateRetry, ThePictureIsReadOnce) {
    auto fs = std::make_shared<test::FaultyFileSystem>();
    const Outcome o = generate(dir, fs, false, "", false);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs->imageReads, 1);
    const std::string font = test::readText(dir.file("font.fnt"));
    const std::string strip = test::readText(dir.file("strip.pcx"));
    // Stops the test before `substr`, which throws when its start lies past the end of the string.
    // The picture begins at byte 64, and more data must follow it.
    ASSERT_GT(font.size(), 64 + strip.size());
    EXPECT_EQ(font.substr(64, strip.size()), strip);
}

// The other writing commands ask too, on a terminal, before a write-protected file is replaced:
// yes replaces it and it stays write-protected; anything else, or no terminal, leaves it.
TEST(WriteProtectedOutput, IsReplacedOnlyWhenAPersonOnTheTerminalSaysYes) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string strip = test::writeStrip(dir);
    const std::string out = dir.file("out");
    const std::vector<std::vector<std::string>> commands = {
        {"decode", strip, "--output", out + ".png"},
        {"convert", strip, out + ".pcx"},
    };
    const std::string asked =
        ": The file is write-protected: its permissions do not let its owner write it. Replace "
        "it? [y/N] ";
    for (const auto& command : commands) {
        // The output path is last for convert but the value of --output, at index 3, for decode.
        // Convert has only three entries, so index 3 must not be read for it.
        const std::string& path = command.back() == out + ".pcx" ? command.back() : command[3];
        // The empty input stands for a person who ends the input without answering, which counts
        // as no. The last case has a "y" waiting but no terminal, so it must neither ask nor
        // replace.
        for (const auto& [interactive, typed, replaced] :
             {std::tuple{true, "y\n", true}, std::tuple{true, "n\n", false},
              std::tuple{true, "", false}, std::tuple{false, "y\n", false}}) {
            SCOPED_TRACE(command[0] + (interactive ? " answered " + std::string(typed) : ""));
            test::writeText(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            std::vector<const char*> argv{"tessivane-cli"};
            for (const auto& a : command) argv.push_back(a.c_str());
            std::istringstream in(typed);
            std::ostringstream outText, err;
            Console console{in, outText, err, interactive, nullptr};
            const int status = runCli(static_cast<int>(argv.size()), argv.data(), console);
            EXPECT_EQ(status, replaced ? 0 : 1) << err.str();
            EXPECT_EQ(test::readText(path) != "old", replaced);
            EXPECT_EQ(count(err.str(), path + asked), interactive ? 1u : 0u) << err.str();
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            // The mask drops the file type bits and keeps the permission bits. The same 0444 is
            // expected in all four cases, so a replaced file must take over the old one's mode.
            EXPECT_EQ(info.st_mode & 07777, 0444u);
            ::chmod(path.c_str(), 0644);
            // Each round starts from a fresh file, because the next one writes "old" to this same
            // path.
            std::filesystem::remove(path);
        }
    }
}

}  // namespace
}  // namespace tessivane::cli
