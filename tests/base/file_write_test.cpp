/*
 * Exercises replacing a file in one step on a real file system: the new content goes to a hidden
 * temporary in the target's folder, which then takes the target's place. Tests of the whole write
 * check content, permissions, links and refusals, and that each failure leaves the old file and
 * the folder's list of names as they were. The later tests take the parts singly: clearing old
 * leftovers, naming temporaries, writing through short writes, and the final move. Expected
 * permissions depend on the umask, which is shared by the whole process, so tests that need a
 * known one set it for their own scope.
 */
#include "base/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "base/file_output.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// The new content is shorter than the old, 3 bytes against 9, so writing over the old file without
// cutting it would leave a visible tail.
const Bytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '!'};
const Bytes kNew = {'n', 'e', 'w'};

// Follows links, and gives 0 for a path that cannot be looked up, which differs from each mode
// expected here.
unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A scope with a known umask, so that the expected permissions are known.
struct UmaskScope {
    // umask can only be read by setting it, so one call both installs the new mask and yields the
    // one to restore.
    explicit UmaskScope(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved); }
    mode_t saved;
};

TEST(WriteFileAtomically, WritesANewFileOrReplacesTheOldOne) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // A new file's usual 0666 without the bits of 027 is 0640, the mode expected below.
    const UmaskScope mask(027);
    for (const bool oldFile : {false, true}) {
        SCOPED_TRACE(oldFile ? "over an old file" : "new file");
        const std::string path = dir.file("out.ppm");
        if (oldFile) writeBytes(path, kOld);
        const AtomicWriteResult result = writeFileAtomically(path, kNew);
        EXPECT_TRUE(result) << result.reason;
        EXPECT_EQ(readBytes(path), kNew);
        EXPECT_EQ(modeOf(path), 0640u) << "the permissions of a new file, not a private 0600";
        EXPECT_EQ(dir.names(), Names{"out.ppm"}) << "a temporary was left behind";
    }
}

// A replaced file keeps its permissions, and its owner and group; a new one gets a new file's.
TEST(WriteFileAtomically, AReplacedFileKeepsItsPermissionsAndOwner) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const UmaskScope mask(027);
    const std::string path = dir.file("out.ppm");
    // The umask of 027 would turn 0604 into 0600 and 0664 into 0640, so a mode passed through it
    // instead of set outright would be noticed.
    for (const unsigned mode : {0604u, 0600u, 0664u}) {
        writeBytes(path, kOld);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(writeFileAtomically(path, kNew));
        EXPECT_EQ(modeOf(path), mode);
    }
    // The permissions are checked by now, and only the part about the owner is left out for other
    // users.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    ASSERT_TRUE(writeFileAtomically(path, kOld));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(readBytes(path), kOld);
}

// A link at the path: the file it leads to is replaced, in its own folder, and the link stays.
TEST(WriteFileAtomically, FollowsALinkAndKeepsIt) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("kept")));
    writeBytes(dir.file("kept/real.png"), kOld);
    ASSERT_EQ(::chmod(dir.file("kept/real.png").c_str(), 0640), 0);
    // A relative target counts from the link's folder, not from the working directory of the test.
    ASSERT_EQ(::symlink("kept/real.png", dir.file("link.png").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(dir.file("link.png"), kNew));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
    EXPECT_EQ(readBytes(dir.file("kept/real.png")), kNew);
    EXPECT_EQ(modeOf(dir.file("kept/real.png")), 0640u);
    // Nothing may remain beside the link either, although the write was asked for at that path.
    EXPECT_EQ(dir.names(), (Names{"kept", "link.png"}));
    EXPECT_EQ(std::filesystem::directory_iterator(dir.file("kept"))->path().filename(), "real.png");

    const WriteTarget target = findWriteTarget(dir.file("link.png"));
    EXPECT_TRUE(target.linked);
    EXPECT_TRUE(target.exists);
    // Compared with the canonical path, since the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(target.path, std::filesystem::canonical(dir.file("kept/real.png")).string());
    EXPECT_EQ(target.id, fileIdOf(dir.file("kept/real.png")));
}

// A device node, a FIFO, a socket, a folder, a dangling link or a write-protected file at the path
// is refused before anything is written, and stays exactly as it was.
TEST(WriteFileAtomically, ReplacesNothingButARegularFile) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << "making a device node needs root";
    // Binding is what creates the socket's node in the folder; nobody needs to listen on it.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the array holds keeps the last zero of the cleared
    // address as the terminator.
    std::strncpy(address.sun_path, dir.file("sock").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder")));
    ASSERT_EQ(::symlink("nowhere/font.png", dir.file("dangling").c_str()), 0);
    writeBytes(dir.file("locked"), kOld);
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0444), 0);

    const std::string notRegular = ", not a regular file: only a regular file is replaced.";
    // What stands at each name, and the reason expected for refusing it. The folder gets the
    // system's own words, while the dangling link is described by the target it names.
    const std::pair<const char*, std::string> cases[] = {
        {"fifo", "It is a named pipe (FIFO)" + notRegular},
        {"null", "It is a character device" + notRegular},
        {"sock", "It is a socket" + notRegular},
        {"folder", "Is a directory"},
        {"dangling", "It is a link to <nowhere/font.png>, which does not exist."},
        {"locked", kWriteProtectedReason},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        struct stat before {};
        // lstat looks at the entry itself. stat would follow the dangling link and fail.
        ASSERT_EQ(::lstat(dir.file(name).c_str(), &before), 0);
        bool filled = false;
        const AtomicWriteResult result =
            writeFileAtomically(dir.file(name), [&](OutputStream&) -> std::string {
                filled = true;
                return "";
            });
        EXPECT_EQ(result.failure, AtomicWriteResult::Failure::create);
        EXPECT_EQ(result.reason, reason);
        EXPECT_FALSE(filled);
        struct stat after {};
        ASSERT_EQ(::lstat(dir.file(name).c_str(), &after), 0);
        // The same inode, type, mode and device number mean the node was neither replaced nor
        // altered.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(dir.names(), (Names{"dangling", "fifo", "folder", "locked", "null", "sock"}));
    }
    EXPECT_EQ(readBytes(dir.file("locked")), kOld);
    ::close(sock);
}

// Only what a killed write to exactly this path left, and only once it is an hour old.
TEST(RemoveStaleTemporaries, RemovesOnlyOldLeftoversOfThatPath) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::time_t now = std::time(nullptr);
    // A leftover is named with a dot, the file's name, ".tmp-" and exactly six letters or digits.
    // The rows miss this one step at a time: five or seven characters, a dot among them, something
    // after them, another file's name, no leading dot. For age, 3601 seconds is just past the hour
    // and goes, while 3000 stays.
    const struct {
        const char* name;
        long ageSeconds;
        bool removed;
    } cases[] = {
        {".font.fnt.tmp-Ab3xZ9", 2 * 3600, true},
        {".font.fnt.tmp-000000", 3601, true},
        {".font.fnt.tmp-young1", 3000, false},  // may be a write going on
        {".font.fnt.tmp-Ab3xZ", 2 * 3600, false},
        {".font.fnt.tmp-Ab3xZ99", 2 * 3600, false},
        {".font.fnt.tmp-Ab.xZ9", 2 * 3600, false},
        {".font.fnt.tmp-Ab3xZ9.bak", 2 * 3600, false},
        {".other.fnt.tmp-Ab3xZ9", 2 * 3600, false},
        {"font.fnt.tmp-Ab3xZ9", 2 * 3600, false},
        {"font.fnt", 2 * 3600, false},
    };
    for (const auto& c : cases) {
        writeBytes(dir.file(c.name), kOld);
        // Sets access and modification time alike, both counted back from the one moment taken
        // above.
        const utimbuf times{now - c.ageSeconds, now - c.ageSeconds};
        ASSERT_EQ(::utime(dir.file(c.name).c_str(), &times), 0);
    }
    // A folder and a link of the pattern are no left-over files.
    ASSERT_TRUE(std::filesystem::create_directory(dir.file(".font.fnt.tmp-folder")));
    // Both names fit the pattern, "folder" and "linked" having six letters. The link leads to
    // font.fnt, a regular file two hours old, so code that followed it would take it for a
    // leftover.
    ASSERT_EQ(::symlink("font.fnt", dir.file(".font.fnt.tmp-linked").c_str()), 0);

    removeStaleTemporaries(dir.file("font.fnt"));
    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(".font.fnt.tmp-folder")));
    // Asks about the link itself, not about the file it leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(".font.fnt.tmp-linked")));

    // writeFileAtomically clears them too.
    writeBytes(dir.file(".out.png.tmp-qwerty"), kOld);
    // Two hours old, well past the hour, so the sweep that comes with a write must take it.
    const utimbuf old{now - 7200, now - 7200};
    ASSERT_EQ(::utime(dir.file(".out.png.tmp-qwerty").c_str(), &old), 0);
    ASSERT_TRUE(writeFileAtomically(dir.file("out.png"), kNew));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".out.png.tmp-qwerty")));
}

// Whatever fails, the old file is as it was and no temporary remains.
TEST(WriteFileAtomically, AFailureLeavesNoTraceAndSaysWhy) {
    using Failure = AtomicWriteResult::Failure;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.png");
    writeBytes(path, kOld);
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("taken.png")));

    // One way for a write to fail. The filler either returns its text as the reason or, with the
    // flag set, throws in the middle of its work.
    struct Case {
        const char* name;
        std::string target;
        std::string fillerSays;
        Failure failure;
        std::string reason;
        bool fillerRunsOutOfMemory = false;
    };
    // The rows that fail as create never reach the filler; those that fail as write do.
    const Case cases[] = {
        {"no such folder", dir.file("gone/out.png"), "", Failure::create,
         "No such file or directory"},
        {"no path at all", "", "", Failure::create, "No such file or directory"},
        {"the filler gives up", path, "libpng ran out of memory", Failure::write,
         "libpng ran out of memory"},
        {"a folder stands at the target", dir.file("taken.png"), "", Failure::create,
         "Is a directory"},
        {"the filler runs out of memory", path, "", Failure::write, "Cannot allocate memory", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool filled = false;
        const AtomicWriteResult result =
            writeFileAtomically(c.target, [&](OutputStream& out) -> std::string {
                filled = true;
                // Leaves content in the unfinished file before the failure, so that there is
                // something to discard.
                std::fputs("half a picture", out.file());
                // The exception must not escape from the write: it comes back as an ordinary
                // failure with the system's words for lack of memory.
                if (c.fillerRunsOutOfMemory) throw std::bad_alloc();
                return c.fillerSays;
            });
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.reason, c.reason);
        // Ties the kind of failure to the order of steps: the filler has run exactly when the
        // failure is one of writing.
        EXPECT_EQ(filled, c.failure == Failure::write);
        EXPECT_EQ(readBytes(path), kOld);
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.png")));
        EXPECT_EQ(dir.names(), (Names{"out.png", "taken.png"}));
    }
}

// Two temporaries for one name exist at the same time, so the second cannot reuse the first's
// name.
TEST(TemporaryFiles, AreNewHiddenAndUnpredictable) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const UmaskScope mask(022);
    // With the dot, ".tmp-" and six characters, 250 would grow to 262, over the usual limit of 255
    // for a name. Cut to 200 it comes to 1 + 200 + 5 + 6 = 212.
    const std::string longName(250, 'n');
    for (const std::string& name : {std::string("font.fnt"), longName}) {
        SCOPED_TRACE(name.size());
        const TemporaryFile a = createTemporaryBeside(dir.file(name));
        const TemporaryFile b = createTemporaryBeside(dir.file(name));
        ASSERT_EQ(a.error, 0);
        ASSERT_EQ(b.error, 0);
        EXPECT_NE(a.path, b.path);
        const std::string stem = dir.file("." + name.substr(0, 200) + ".tmp-");
        // Searching backwards from position 0 can match only there, so this tests that the path
        // starts with the stem.
        EXPECT_EQ(a.path.rfind(stem, 0), 0u) << a.path;
        EXPECT_EQ(a.path.size(), stem.size() + 6);
        // The umask of 022 alone would have allowed 0644, so the private mode has to be asked for
        // when the file is created.
        EXPECT_EQ(modeOf(a.path), 0600u) << "private until it is complete";
        EXPECT_EQ(closeFile(a.handle), 0);
        EXPECT_EQ(closeFile(b.handle), 0);
        ::unlink(a.path.c_str());
        ::unlink(b.path.c_str());
    }

    const TemporaryFile document = createUniqueFile(dir.path(), "hlp", ".rtf");
    ASSERT_EQ(document.error, 0);
    EXPECT_EQ(document.path.rfind(dir.file("hlp"), 0), 0u);
    EXPECT_TRUE(document.path.ends_with(".rtf"));
    EXPECT_EQ(modeOf(document.path), 0600u) << "a document is its owner's alone";
    EXPECT_NE(::fcntl(document.handle, F_GETFD) & FD_CLOEXEC, 0) << "would leak into children";
    closeFile(document.handle);

    EXPECT_EQ(createUniqueFile(dir.file("gone"), "hlp", ".rtf").error, ENOENT);
}

// Drives the writing loop with scripted results in place of a real file. A short write must
// continue with the rest, an error ends the loop and is returned, and a write that takes nothing
// without an error becomes EIO, as the loop would otherwise never end.
TEST(WriteAll, CarriesOnAfterShortWritesAndStopsOnAStall) {
    struct Case {
        const char* name;
        // For "a byte at a time" the single entry serves ten calls. For "disk full halfway" the
        // first call takes 5 bytes and the second reports ENOSPC, so 5 are delivered.
        std::deque<WriteResult> script;  // what each write gives; the last one repeats
        int error;
        std::size_t delivered;
    };
    const Case cases[] = {
        {"one write", {{10, 0}}, 0, 10},
        {"a byte at a time", {{1, 0}}, 0, 10},
        {"short, then the rest", {{3, 0}, {7, 0}}, 0, 10},
        {"disk full halfway", {{5, 0}, {0, ENOSPC}}, ENOSPC, 5},
        {"a write that takes nothing", {{4, 0}, {0, 0}}, EIO, 4},
    };
    const Bytes data = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the rows are constant and the script is used up as it plays.
        std::deque<WriteResult> script = c.script;
        Bytes got;
        int calls = 0;
        const int error = writeAll(data, [&](const std::uint8_t* p, std::size_t n) {
            ++calls;
            WriteResult r = script.front();
            if (script.size() > 1) script.pop_front();
            // A scripted count may exceed what is left to write, and a real write never takes more
            // than it is offered.
            r.written = std::min(r.written, n);
            got.insert(got.end(), p, p + r.written);
            return r;
        });
        EXPECT_EQ(error, c.error);
        // What arrived must be the start of the data, with no byte skipped or repeated between the
        // calls.
        EXPECT_EQ(got, Bytes(data.begin(), data.begin() + static_cast<long>(c.delivered)));
        // The longest row needs ten calls, so this leaves room for them and still catches needless
        // retries.
        EXPECT_LT(calls, 20);
    }

    TempDir dir;
    const TemporaryFile file = createTemporaryBeside(dir.file("real"));
    ASSERT_EQ(file.error, 0);
    // The same loop on a real file, in the order a finished temporary needs: write all, flush to
    // the disk, close. Each step can report an error of its own.
    EXPECT_EQ(writeAll(file.handle, data), 0);
    EXPECT_EQ(syncFile(file.handle), 0);
    EXPECT_EQ(closeFile(file.handle), 0);
    EXPECT_EQ(readBytes(file.path), data);
}

// Success uses up the source name and leaves only the target. With a missing source the target
// must keep its content, so it may not be removed before the move.
TEST(ReplaceFile, MovesInOneStepOrChangesNothing) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    writeBytes(dir.file("new"), kNew);
    writeBytes(dir.file("old"), kOld);
    EXPECT_EQ(replaceFile(dir.file("new"), dir.file("old")), 0);
    EXPECT_EQ(readBytes(dir.file("old")), kNew);
    EXPECT_EQ(dir.names(), Names{"old"});

    EXPECT_EQ(replaceFile(dir.file("missing"), dir.file("old")), ENOENT);
    EXPECT_EQ(readBytes(dir.file("old")), kNew);
}

}  // namespace
}  // namespace tessivane
