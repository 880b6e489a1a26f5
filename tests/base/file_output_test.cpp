// Files written as one set, through the file system with faults injected: a set is in place
// whole, or nothing of it changed.
#include "base/file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/system_message.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::FaultyFileSystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// The four contents differ and are 7, 9, 12 and 7 bytes long. The disk-full case below counts with
// these lengths, so changing one moves the point where its disk fills.
const Bytes kOldDef = {'o', 'l', 'd', ' ', 'd', 'e', 'f'};
const Bytes kOldSff = {'o', 'l', 'd', ' ', 's', 'f', 'f', '!', '!'};
const Bytes kNewDef = {'n', 'e', 'w', ' ', 'd', 'e', 'f', ' ', 'f', 'i', 'l', 'e'};
const Bytes kNewSff = {'n', 'e', 'w', ' ', 's', 'f', 'f'};

// What tells a file put back from one written anew: the inode is the file's identity, the mode its
// permissions.
struct Info {
    ino_t inode = 0;
    unsigned mode = 0;
};

// Follows links, as stat does, and gives zeros for a path that leads to nothing. The mask drops
// the file type and keeps the permission, set-id and sticky bits, so a mode compares directly with
// a value such as 0640.
Info infoOf(const std::string& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return {};
    return {s.st_ino, static_cast<unsigned>(s.st_mode & 07777)};
}

// The lambda holds its own copy of the bytes, so the filler stays valid after the argument is
// gone. An empty string means success; any other text is the reason for the failure.
OutputFill putting(const Bytes& bytes) {
    return [bytes](OutputStream& out) -> std::string {
        const int error = out.put(bytes);
        return error ? systemMessage(error) : "";
    };
}

// A font of two files, NAME.def and NAME.sff: whatever step of the second file fails, the first
// is as it was, old or absent, and nothing is left beside them.
TEST(WriteFileSet, AFailureAtAnyStepOfTheSecondFileLeavesTheFirstAsItWas) {
    using Faults = std::function<void(FaultyFileSystem&)>;
    // One way for the second file to fail. A hook left empty is not called, so a row names only
    // the moment at which its fault starts.
    struct Case {
        const char* name;
        // Set before the write, once the first file is filled, or in the second file's filler.
        Faults before, afterFirst, inSecond;
        // Owns its text, since one row takes it from std::strerror, whose buffer a later call may
        // overwrite.
        std::string reason;
        const char* filler = "";  // what the second filler says
        bool copies = false;      // no hard links: the old file is put back as a copy
    };
    // Declared before the table because one row's lambda captures it by reference. The rows are
    // built once, and the lambda reads the value the outer loop has set by the time it runs.
    bool oldFirst = false;
    const Case cases[] = {
        {"creating its temporary",
         {},
         [](FaultyFileSystem& fs) { fs.faults.createError = EMFILE; },
         {},
         "Too many open files"},
        {"writing it",
         {},
         {},
         [](FaultyFileSystem& fs) { fs.faults.writeError = EIO; },
         "Input/output error"},
        {"the disk is full",
         {},
         {},
         [](FaultyFileSystem& fs) { fs.faults.diskFullAfter = 0; },
         "No space left on device"},
        {"its filler gives up", {}, {}, {}, "libpng ran out of memory", "libpng ran out of memory"},
        {"flushing it",
         {},
         {},
         [](FaultyFileSystem& fs) { fs.faults.syncError = EIO; },
         "Input/output error"},
        {"closing it",
         {},
         {},
         [](FaultyFileSystem& fs) { fs.faults.closeError = EDQUOT; },
         std::strerror(EDQUOT)},
        {"keeping its old file, on a file system without hard links",
         {},
         {},
         [&](FaultyFileSystem& fs) {
             // Full while the old second file is copied, after its new content and the first's
             // copy are written.
             fs.faults.linkError = EPERM;
             // Leaves room for exactly the writes that must succeed. If 12 bytes are written when
             // the second filler starts, the limit is 12 + 7 + 7 = 26 with an old first file, or
             // 12 + 7 = 19 without one. Copying the 9 bytes of the old second file then finds no
             // room. It has to be computed inside the filler, because it builds on the bytes
             // written so far.
             fs.faults.diskFullAfter =
                 fs.bytesWritten + kNewSff.size() + (oldFirst ? kOldDef.size() : 0);
         },
         "The old file cannot be kept while the files are replaced: No space left on device"},
        {"moving it into place",
         [](FaultyFileSystem& fs) {
             // Lets one replacement through and refuses the next. The first file is then already
             // in place when the second fails, so its old state has to be restored, not merely
             // left alone. With just one refusal, later replacements work again.
             fs.faults.replacesBeforeRefusals = 1;
             fs.faults.replaceRefusals = 1;
         },
         {},
         {},
         "Device or resource busy"},
        {"moving it into place, on a file system without hard links",
         [](FaultyFileSystem& fs) {
             // Without links the old first file can only be kept as a copy, so what comes back has
             // the old bytes and mode but another inode.
             fs.faults.linkError = EPERM;
             fs.faults.replacesBeforeRefusals = 1;
             fs.faults.replaceRefusals = 1;
         },
         {},
         {},
         "Device or resource busy",
         "",
         true},
    };
    // A new first file must vanish again after the failure; an old one must come back.
    for (const bool firstIsNew : {false, true}) {
        oldFirst = !firstIsNew;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (firstIsNew ? ", the first file new" : ""));
            TempDir dir;
            ASSERT_TRUE(dir.ok());
            const std::string def = dir.file("font.def"), sff = dir.file("font.sff");
            if (!firstIsNew) {
                writeBytes(def, kOldDef);
                // Set explicitly, so the mode expected later does not depend on the umask of
                // whoever runs the test.
                ASSERT_EQ(::chmod(def.c_str(), 0640), 0);
            }
            writeBytes(sff, kOldSff);
            // Taken before the write, as the state to which everything must return.
            const Info defBefore = infoOf(def), sffBefore = infoOf(sff);
            const Names namesBefore = dir.names();

            // Fresh for each case, so faults and byte counts do not carry over. Both fillers and
            // the write itself share it, which is how a filler can switch on a fault in the middle
            // of the set.
            FaultyFileSystem fs;
            if (c.before) c.before(fs);
            const OutputFile files[] = {
                {def,
                 [&](OutputStream& out) -> std::string {
                     const int error = out.put(kNewDef);
                     // Runs once the first content has been put, so a fault on creating a
                     // temporary hits the second file's and not the first's.
                     if (c.afterFirst) c.afterFirst(fs);
                     return error ? systemMessage(error) : "";
                 }},
                {sff,
                 [&](OutputStream& out) -> std::string {
                     // Runs before the second content is put, so the faults on writing, flushing
                     // and closing strike this file while the first is already filled.
                     if (c.inSecond) c.inSecond(fs);
                     const int error = out.put(kNewSff);
                     // The filler reports its own failure even though the put worked. With the
                     // default empty text this is skipped and the error of the put decides.
                     if (*c.filler) return c.filler;
                     return error ? systemMessage(error) : "";
                 }},
            };
            const AtomicWriteResult result = writeFileSet(files, {&fs, {}});
            EXPECT_FALSE(result);
            // The result names the file that failed, not the first of the set.
            EXPECT_EQ(result.path, sff);
            EXPECT_EQ(result.reason, c.reason);
            if (firstIsNew) {
                // There was no old file to put back, so undoing means removing the new one.
                EXPECT_FALSE(std::filesystem::exists(def));
            } else {
                EXPECT_EQ(readBytes(def), kOldDef);
                // The same inode shows that the old file itself returned. A copy is a different
                // file, so this is checked only where links work.
                if (!c.copies) {
                    EXPECT_EQ(infoOf(def).inode, defBefore.inode)
                        << "the old file itself, put back";
                }
                EXPECT_EQ(infoOf(def).mode, 0640u);
            }
            EXPECT_EQ(readBytes(sff), kOldSff);
            // Holds for the rows without links too: the second file never gets replaced, so there
            // is nothing to restore.
            EXPECT_EQ(infoOf(sff).inode, sffBefore.inode);
            EXPECT_EQ(dir.names(), namesBefore) << "a temporary or a kept old file was left";
        }
    }
}

// The set mixes a file that exists, font.def, with one that does not, font.sff, and runs both ways
// of keeping an old file: by link, and by copy when linking gives EPERM.
TEST(WriteFileSet, PutsEveryFileInPlaceKeepingTheOldModes) {
    for (const int linkError : {0, EPERM}) {
        SCOPED_TRACE(linkError ? "without hard links" : "with hard links");
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        const std::string def = dir.file("font.def"), sff = dir.file("font.sff");
        writeBytes(def, kOldDef);
        // A mode that a usual umask would not produce: 022 gives a new file 0644. Finding 0604
        // afterwards means it was carried over from the old file.
        ASSERT_EQ(::chmod(def.c_str(), 0604), 0);
        FaultyFileSystem fs;
        fs.faults.linkError = linkError;
        const OutputFile files[] = {{def, putting(kNewDef)}, {sff, putting(kNewSff)}};
        const AtomicWriteResult result = writeFileSet(files, {&fs, {}});
        EXPECT_TRUE(result) << result.reason;
        EXPECT_EQ(readBytes(def), kNewDef);
        EXPECT_EQ(readBytes(sff), kNewSff);
        EXPECT_EQ(infoOf(def).mode, 0604u);
        // On success the kept old file has to go as well as the temporaries.
        EXPECT_EQ(dir.names(), (Names{"font.def", "font.sff"}));
    }
}

// Refused before anything is written: two outputs that are one file, and a write-protected file
// nobody agreed to replace.
TEST(WriteFileSet, RefusesBeforeWritingAnything) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string def = dir.file("font.def"), locked = dir.file("locked.sff");
    writeBytes(def, kOldDef);
    writeBytes(locked, kOldSff);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    // The target is relative to the link's own folder, so again.def leads to the same file as
    // font.def under a different path.
    ASSERT_EQ(::symlink("font.def", dir.file("again.def").c_str()), 0);

    // Shared by all cases and never reset: a single call of the filler fails the case at hand and
    // those after it.
    bool filled = false;
    const OutputFill fill = [&](OutputStream&) -> std::string {
        filled = true;
        return "";
    };
    // Collects the questions of all cases, so that their total can be checked after the loop.
    std::vector<std::string> asked;
    // Makes a callback with a fixed answer. The answer is captured by value because the callback
    // outlives this call, while the list is captured by reference so that each question reaches
    // it.
    const auto answer = [&](bool yes) {
        return [&asked, yes](const std::string& path) {
            asked.push_back(path);
            return yes;
        };
    };
    struct Case {
        const char* name;
        std::vector<OutputFile> files;
        // Left empty where there is nobody to ask, which counts as a refusal.
        std::function<bool(const std::string&)> ask;
        std::string failedPath, reason;
    };
    const Case cases[] = {
        {"one file twice",
         {{def, fill}, {def, fill}},
         {},
         def,
         "It is also where <" + def + "> goes."},
        {"one file through a link",
         {{def, fill}, {dir.file("again.def"), fill}},
         {},
         dir.file("again.def"),
         "It is also where <" + def + "> goes."},
        {"write-protected, nobody to ask",
         {{def, fill}, {locked, fill}},
         {},
         locked,
         kWriteProtectedReason},
        {"write-protected, the answer is no",
         {{def, fill}, {locked, fill}},
         answer(false),
         locked,
         kWriteProtectedReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOptions options;
        options.replaceWriteProtected = c.ask;
        const AtomicWriteResult result = writeFileSet(c.files, options);
        // A refusal is reported as a failure to create, the kind that comes before any filler
        // runs.
        EXPECT_EQ(result.failure, AtomicWriteResult::Failure::create);
        EXPECT_EQ(result.path, c.failedPath);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_FALSE(filled);
        EXPECT_EQ(readBytes(def), kOldDef);
        EXPECT_EQ(readBytes(locked), kOldSff);
        EXPECT_EQ(dir.names(), (Names{"again.def", "font.def", "locked.sff"}));
    }
    // Only the last row has somebody to ask, and it asks once, about the locked file and not about
    // font.def. This has to be checked before the yes below adds another question.
    EXPECT_EQ(asked, Names{locked});

    // Yes replaces it, and it stays write-protected.
    WriteOptions yes;
    yes.replaceWriteProtected = answer(true);
    ASSERT_TRUE(writeFileAtomically(locked, kNewSff, yes));
    EXPECT_EQ(readBytes(locked), kNewSff);
    // Agreeing to the replacement covers the content only; the mode of the old file passes to the
    // new one.
    EXPECT_EQ(infoOf(locked).mode, 0444u);
}

// A library that writes to a FILE says "Write Error"; the user is told what the system said.
TEST(WriteFileAtomically, TheSystemsReasonWinsOverALibrarysWords) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    FaultyFileSystem fs;
    // The content is 1,048,576 bytes, far beyond this limit, so the disk fills however stdio
    // splits the writes.
    fs.faults.diskFullAfter = 100;
    const std::string big(1 << 20, 'x');
    const AtomicWriteResult result =
        writeFileAtomically(dir.file("out.png"),
                            [&](OutputStream& out) -> std::string {
                                // The count is not looked at here. Like a library, the filler
                                // knows only that something went wrong, and the expected reason
                                // has to come from the failed write underneath.
                                std::fwrite(big.data(), 1, big.size(), out.file());
                                return std::fflush(out.file()) == 0 ? "" : "Write Error";
                            },
                            {&fs, {}});
    EXPECT_EQ(result.failure, AtomicWriteResult::Failure::write);
    EXPECT_EQ(result.reason, "No space left on device");
    EXPECT_EQ(dir.names(), Names{});
}

}  // namespace
}  // namespace tessivane
