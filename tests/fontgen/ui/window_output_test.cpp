// Where the window writes: Generate's font and Open font's strip replace only a regular file or
// nothing, as the command line's writers do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QTest>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "fontgen/ui/main_panel.h"
#include "tests/support/font_bytes.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/strips.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

// Puts something awkward at the path the window is about to write to, runs Generate or Open font,
// and checks that it is left as it was. stands() lists the obstacles, each with a function that
// makes it at a given path and the words expected in the refusal. Both tests walk that list, take
// an lstat snapshot before the action and compare it afterwards. Generate must refuse or ask,
// though it writes through a link to a regular file; Open font must move on to the next free strip
// name.
const std::string kNotRegular = ", not a regular file: only a regular file is replaced.";

struct Stand {
    const char* name;
    std::function<bool(const std::string& path)> make;  // false: cannot be made here
    std::string says;                                   // empty: written through the link
    bool inMissingFolder = false;
};

// The last entry keeps a reference to dir, so the list must not outlive the folder it was made
// for. Link targets are relative and so resolve in the folder that holds the link.
std::vector<Stand> stands(const test::UiTempDir& dir) {
    return {
        {"a FIFO", [](auto& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
         "It is a named pipe (FIFO)" + kNotRegular},
        {"a character device",
         [](auto& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "It is a character device" + kNotRegular},
        {"a write-protected file",
         [](auto& path) {
             test::writeText(path, "old");
             // Protected only after the text is in, since the mode would otherwise stop the test's
             // own write.
             return ::chmod(path.c_str(), 0444) == 0;
         },
         "write-protected"},
        {"a dangling link", [](auto& path) { return ::symlink("nowhere", path.c_str()) == 0; },
         "It is a link to <nowhere>, which does not exist."},
        {"a missing folder", [](auto&) { return true; }, "No such file or directory", true},
        {"a link to a regular file",
         [&dir](auto& path) {
             test::writeText(dir.file("real"), "old");
             return ::symlink("real", path.c_str()) == 0;
         },
         ""},
    };
}

struct Window {
    Window() {
        auto scripted = std::make_unique<test::ScriptedDialogs>();
        // One No is queued, for the question about the write-protected file.
        auto recorded = std::make_unique<test::ScriptedPrompts>(std::deque<bool>{false});
        dialogs = scripted.get();
        prompts = recorded.get();
        panel.setDialogProvider(std::move(scripted));
        panel.setRunPrompts(std::move(recorded));
    }
    test::UiTempDir dir;
    MainPanel panel;
    test::ScriptedDialogs* dialogs = nullptr;
    test::ScriptedPrompts* prompts = nullptr;
};

// What tells whether a path was touched. A file replaced by a rename gets another inode, even with
// equal size and mode. A path with nothing there keeps the defaults, so two absent ones compare
// equal.
struct Stat {
    bool exists = false;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    bool operator==(const Stat&) const = default;
};
// lstat and not stat: a link is described itself, not its target, so a dangling link counts as
// existing.
Stat lstatOf(const std::string& path) {
    struct stat s {};
    if (::lstat(path.c_str(), &s) != 0) return {};
    return {true, s.st_ino, s.st_mode, s.st_size};
}

// Generate onto each: refused with the reason (a write-protected font asked about, and the answer
// No kept), the thing at the output exactly as it was; a link is followed.
TEST(WindowOutput, GenerateReplacesOnlyARegularFile) {
    // Each case in a window and folder of its own.
    for (std::size_t i = 0;; ++i) {
        Window w;
        const std::vector<Stand> all = stands(w.dir);
        // The list needs a folder, and so a window, before its length is known; that is why the
        // loop ends from inside.
        if (i == all.size()) break;
        const Stand& stand = all[i];
        SCOPED_TRACE(stand.name);
        // The missing folder is never created; its make function only returns true.
        const std::string out =
            w.dir.file(std::string(stand.inMissingFolder ? "missing/" : "") + "out.fnt");
        if (!stand.make(out)) {
            // Read straight after the failed call, before anything else can change errno. A
            // failure for another reason is an error in the test, not a case to skip.
            ASSERT_EQ(errno, EPERM);  // a device node needs root
            continue;
        }
        // Four glyphs, to go with the four symbols typed below.
        test::writePcx(test::makeStrip(4, 6, 12), w.dir.file("strip.pcx"));
        w.dialogs->outputAnswers.push_back(QString::fromStdString(out));
        QTest::mouseClick(w.panel.outputButton(), Qt::LeftButton);
        w.dialogs->imageAnswers.push_back(w.dir.qfile("strip.pcx"));
        QTest::mouseClick(w.panel.imageButton(), Qt::LeftButton);
        w.panel.preview()->finishLoading();
        w.dialogs->colorAnswers.push_back(test::kMagenta);
        QTest::mouseClick(w.panel.swatch(), Qt::LeftButton);
        QTest::keyClicks(w.panel.symbolsBox(), "abcd");
        ASSERT_TRUE(w.panel.generateButton()->isEnabled());
        // Only the calls are emptied. The counts of failures and questions below take in the steps
        // above as well, which must therefore have raised none.
        w.prompts->calls.clear();
        const Stat before = lstatOf(out);
        // The names are kept along with the snapshot, so that a temporary file left behind by a
        // refused write is noticed.
        const std::vector<std::string> namesBefore = w.dir.names();

        QTest::mouseClick(w.panel.generateButton(), Qt::LeftButton);
        if (stand.says.empty()) {
            EXPECT_EQ(w.prompts->calls, std::vector<std::string>{"reportWritten"});
            // The link is still a link and the new font went into its target, whose old text is
            // gone.
            EXPECT_TRUE(std::filesystem::is_symlink(out));
            EXPECT_NE(test::readText(w.dir.file("real")), "old");
            continue;
        }
        // Told apart by name because it ends in a question, not in a failure message.
        if (std::string(stand.name) == "a write-protected file") {
            ASSERT_EQ(w.prompts->questions.size(), 1u);
            EXPECT_TRUE(w.prompts->questions[0].writeProtected);
        } else {
            ASSERT_EQ(w.prompts->failures.size(), 1u);
            EXPECT_NE(w.prompts->failures[0].find(stand.says), std::string::npos)
                << w.prompts->failures[0];
        }
        EXPECT_EQ(lstatOf(out), before);
        EXPECT_EQ(w.dir.names(), namesBefore);
    }
}

// Open font writes the font's strip beside it under a free name: whatever stands at the first
// name is left alone and the strip takes the next one.
TEST(WindowOutput, OpenFontsStripTakesAFreeNameAndTouchesNothingElse) {
    for (std::size_t i = 0;; ++i) {
        Window w;
        const std::vector<Stand> all = stands(w.dir);
        if (i == all.size()) break;
        const Stand& stand = all[i];
        if (stand.inMissingFolder) continue;  // the strip goes beside the font, in its folder
        SCOPED_TRACE(stand.name);
        // The obstacle stands at the name the strip would take first.
        const std::string taken = w.dir.file("font-strip.pcx");
        if (!stand.make(taken)) {
            ASSERT_EQ(errno, EPERM);
            continue;
        }
        test::FontBytes data;
        for (std::uint8_t b = 1; b <= 12; ++b) data.push_back(b);
        test::writeBytes(w.dir.file("font.fnt"),
                         test::fontFile(test::pcxBlock(test::PcxBlock().size(6, 2).data(data)),
                                        "[Def]\nSize = 2,2\n[Map]\nA 0 2\nB 2 2\n"));
        const Stat before = lstatOf(taken);
        // "real" is made only for the link case. Elsewhere both snapshots are of an absent file
        // and simply agree.
        const Stat real = lstatOf(w.dir.file("real"));
        w.dialogs->fontAnswers.push_back(w.dir.qfile("font.fnt"));
        w.panel.chooseFontFile();
        ASSERT_TRUE(w.prompts->failures.empty()) << w.prompts->failures.front();
        // The link to a regular file is passed over too, where Generate would have written through
        // it.
        EXPECT_EQ(w.panel.imageFileBox()->text().toStdString(), w.dir.file("font-strip-2.pcx"));
        EXPECT_TRUE(std::filesystem::is_regular_file(w.dir.file("font-strip-2.pcx")));
        EXPECT_EQ(lstatOf(taken), before);
        EXPECT_EQ(lstatOf(w.dir.file("real")), real);
    }
}

}  // namespace
}  // namespace tessivane
