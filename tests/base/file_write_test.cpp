#include "base/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

const Bytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '!'};
const Bytes kNew = {'n', 'e', 'w'};

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A scope with a known umask, so that the expected permissions are known.
struct UmaskScope {
    explicit UmaskScope(mode_t mask) : saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved); }
    mode_t saved;
};

TEST(WriteFileAtomically, WritesANewFileOrReplacesTheOldOne) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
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

// Whatever fails, the old file is as it was and no temporary remains.
TEST(WriteFileAtomically, AFailureLeavesNoTraceAndSaysWhy) {
    using Failure = AtomicWriteResult::Failure;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.png");
    writeBytes(path, kOld);
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("taken.png")));

    struct Case {
        const char* name;
        std::string target;
        std::string fillerSays;
        Failure failure;
        std::string reason;
        bool fillerRunsOutOfMemory = false;
    };
    const Case cases[] = {
        {"no such folder", dir.file("gone/out.png"), "", Failure::create,
         "No such file or directory"},
        {"no path at all", "", "", Failure::create, "No such file or directory"},
        {"the filler gives up", path, "libpng ran out of memory", Failure::write,
         "libpng ran out of memory"},
        {"a folder stands at the target", dir.file("taken.png"), "", Failure::write,
         "Is a directory"},
        {"the filler runs out of memory", path, "", Failure::write, "Cannot allocate memory", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool filled = false;
        const AtomicWriteResult result =
            writeFileAtomically(c.target, [&](std::FILE* file) -> std::string {
                filled = true;
                std::fputs("half a picture", file);
                if (c.fillerRunsOutOfMemory) throw std::bad_alloc();
                return c.fillerSays;
            });
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(filled, c.failure == Failure::write);
        EXPECT_EQ(readBytes(path), kOld);
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.png")));
        EXPECT_EQ(dir.names(), (Names{"out.png", "taken.png"}));
    }
}

TEST(TemporaryFiles, AreNewHiddenAndUnpredictable) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const UmaskScope mask(022);
    const std::string longName(250, 'n');
    for (const std::string& name : {std::string("font.fnt"), longName}) {
        SCOPED_TRACE(name.size());
        const TemporaryFile a = createTemporaryBeside(dir.file(name));
        const TemporaryFile b = createTemporaryBeside(dir.file(name));
        ASSERT_EQ(a.error, 0);
        ASSERT_EQ(b.error, 0);
        EXPECT_NE(a.path, b.path);
        const std::string stem = dir.file("." + name.substr(0, 200) + ".tmp-");
        EXPECT_EQ(a.path.rfind(stem, 0), 0u) << a.path;
        EXPECT_EQ(a.path.size(), stem.size() + 6);
        EXPECT_EQ(modeOf(a.path), 0644u);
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

TEST(WriteAll, CarriesOnAfterShortWritesAndStopsOnAStall) {
    struct Case {
        const char* name;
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
        std::deque<WriteResult> script = c.script;
        Bytes got;
        int calls = 0;
        const int error = writeAll(data, [&](const std::uint8_t* p, std::size_t n) {
            ++calls;
            WriteResult r = script.front();
            if (script.size() > 1) script.pop_front();
            r.written = std::min(r.written, n);
            got.insert(got.end(), p, p + r.written);
            return r;
        });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(got, Bytes(data.begin(), data.begin() + static_cast<long>(c.delivered)));
        EXPECT_LT(calls, 20);
    }

    TempDir dir;
    const TemporaryFile file = createTemporaryBeside(dir.file("real"));
    ASSERT_EQ(file.error, 0);
    EXPECT_EQ(writeAll(file.handle, data), 0);
    EXPECT_EQ(syncFile(file.handle), 0);
    EXPECT_EQ(closeFile(file.handle), 0);
    EXPECT_EQ(readBytes(file.path), data);
}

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
