/*
 * Reads real files from a temporary folder and from the system, whole under a byte limit or in
 * pieces at an offset. A whole read gives the bytes together with an error number and its message,
 * and leaves the bytes empty when it fails. The file object opens at construction and keeps the
 * error of that open, which a later read returns. Both ways must refuse the same paths with the
 * same error.
 */
#include "base/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using test::TempDir;
using test::writeBytes;
using Bytes = std::vector<std::uint8_t>;

// The limit is inclusive: six bytes pass at 6 and fail at 5 with EFBIG, without handing over the
// part that would fit. An empty file passes even at 0.
TEST(ReadBounded, ReadsARegularFileUpToItsLimit) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The zero byte, 0xFF and the newline (10) would show any handling of the content as text.
    const Bytes content = {'P', 'C', 'X', 0, 0xFF, 10};
    writeBytes(dir.file("six"), content);
    writeBytes(dir.file("empty"), {});
    ASSERT_EQ(::symlink(dir.file("six").c_str(), dir.file("link").c_str()), 0);

    for (const char* name : {"six", "link"}) {
        const FileBytes read = readBounded(dir.file(name), 6);
        EXPECT_TRUE(read) << name << ": " << read.message;
        EXPECT_EQ(read.bytes, content) << name;
        EXPECT_EQ(read.message, "");
    }
    const FileBytes empty = readBounded(dir.file("empty"), 0);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(empty.bytes.empty());

    const FileBytes tooLarge = readBounded(dir.file("six"), 5);
    EXPECT_EQ(tooLarge.error, EFBIG);
    EXPECT_EQ(tooLarge.message, "File too large");
    EXPECT_TRUE(tooLarge.bytes.empty());
}

// Files that say they are empty, like those of /proc, are read to their end, and the limit still
// holds while they are read.
TEST(ReadBounded, TheSizeIsOnlyAHint) {
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // The precondition of this test: a reader that trusted this size would return nothing.
    ASSERT_EQ(info.st_size, 0);
    const FileBytes status = readBounded("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status) << status.message;
    EXPECT_NE(std::string(status.bytes.begin(), status.bytes.end()).find("Umask:"),
              std::string::npos);
    // The reported size of 0 is below the limit, so only counting while reading can notice the
    // excess.
    const FileBytes cut = readBounded("/proc/self/status", 10);
    EXPECT_EQ(cut.error, EFBIG);
    EXPECT_TRUE(cut.bytes.empty());
}

// Refused at the open, before a byte is read: a pipe without a writer must not block, and a
// device that never ends must not be read until memory runs out.
TEST(ReadBounded, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {dir.file("missing"), ENOENT, "No such file or directory"},
        {dir.file("missing/below"), ENOENT, "No such file or directory"},
        {dir.path(), EISDIR, "Is a directory"},
        {dir.file("pipe"), ENODEV, "No such device"},
        {"/dev/zero", ENODEV, "No such device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // With the largest possible limit, a refusal cannot come from the size.
        const FileBytes read = readBounded(c.path, UINT64_MAX);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.message, c.message);
        EXPECT_TRUE(read.bytes.empty());
        EXPECT_EQ(ReadableFile(c.path).error(), c.error);
    }
}

TEST(ReadableFile, ReadsPiecesAtAnyOffset) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    writeBytes(dir.file("f"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const ReadableFile file(dir.file("f"));
    ASSERT_EQ(file.error(), 0);
    EXPECT_EQ(file.size(), 10u);
    std::uint8_t into[8] = {};
    // From offset 7 of 10 bytes only 7, 8 and 9 remain, so asking for 8 gives 3, and that is no
    // error.
    const ReadableFile::Piece tail = file.readAt(into, 8, 7);
    EXPECT_EQ(tail.count, 3u) << "a piece stops at the end of the file";
    EXPECT_EQ(tail.error, 0);
    EXPECT_EQ(Bytes(into, into + 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(file.readAt(into, 8, 0).count, 8u);
    EXPECT_EQ(Bytes(into, into + 8), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
    // An offset past the end gives an empty piece.
    EXPECT_EQ(file.readAt(into, 8, 100).count, 0u);

    const ReadableFile missing(dir.file("missing"));
    EXPECT_EQ(missing.readAt(into, 8, 0).error, ENOENT);
}

}  // namespace
}  // namespace tessivane
