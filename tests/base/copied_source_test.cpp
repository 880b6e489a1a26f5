#include "base/copied_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes in memory, with no descriptor for the system to copy from; a read that takes byte
// `badByte` gives the bytes before it and EIO.
class MemorySource final : public FileSource {
  public:
    explicit MemorySource(Bytes bytes, std::uint64_t badByte = ~std::uint64_t{0})
        : bytes_(std::move(bytes)), bad_(badByte) {}
    std::uint64_t size() const override { return bytes_.size(); }
    ReadPiece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const override {
        if (offset >= bytes_.size()) return {};
        std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
        const bool bad = offset <= bad_ && bad_ < offset + n;
        if (bad) n = static_cast<std::size_t>(bad_ - offset);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, into);
        return {n, bad ? EIO : 0};
    }

  private:
    Bytes bytes_;
    std::uint64_t bad_;
};

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

Bytes fileBytes(const std::string& path) {
    const FileBytes read = readBounded(path, 1 << 30);
    return read.bytes;
}

class CopyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    // A new output that holds `before` already, its position after them.
    int output(const Bytes& before = {}) {
        const int handle = ::open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(writeAll(handle, before), 0);
        return handle;
    }
    test::TempDir dir;
};

// The system's copy and the copy by reading and writing put the same bytes after what the output
// held, and move its position past them; the end of the source and the failures on either side
// are told apart.
TEST_F(CopyTest, TheFileSystemCopiesARangeToTheOutputsPosition) {
    const Bytes content = pattern((3 << 20) + 12345);
    test::writeBytes(dir.file("in"), content);
    PosixFileSystem fs;
    for (const bool bySystem : {true, false}) {
        SCOPED_TRACE(bySystem ? "copy_file_range" : "read and write");
        const std::unique_ptr<const FileSource> from =
            bySystem
                ? std::unique_ptr<const FileSource>(std::make_unique<ReadableFile>(dir.file("in")))
                : std::make_unique<MemorySource>(content);
        ASSERT_EQ(from->handle() >= 0, bySystem);
        const int handle = output({1, 2, 3});
        const CopyResult middle = fs.copy(*from, 100, handle, (2 << 20) + 1);
        EXPECT_EQ(middle.copied, (2u << 20) + 1);
        EXPECT_EQ(middle.readError, 0);
        EXPECT_EQ(middle.writeError, 0);
        // Asked past the end: what there is, and no error.
        const CopyResult end = fs.copy(*from, content.size() - 10, handle, 100);
        EXPECT_EQ(end.copied, 10u);
        EXPECT_EQ(end.readError, 0);
        EXPECT_EQ(end.writeError, 0);
        EXPECT_EQ(writeAll(handle, Bytes{9}), 0);
        ASSERT_EQ(::close(handle), 0);
        Bytes expected = {1, 2, 3};
        expected.insert(expected.end(), content.begin() + 100,
                        content.begin() + 100 + (2 << 20) + 1);
        expected.insert(expected.end(), content.end() - 10, content.end());
        expected.push_back(9);
        EXPECT_EQ(fileBytes(dir.file("out")), expected);
    }

    const MemorySource bad(content, 5000);
    const int handle = output();
    const CopyResult failedRead = fs.copy(bad, 1000, handle, 10000);
    EXPECT_EQ(failedRead.copied, 4000u);
    EXPECT_EQ(failedRead.readError, EIO);
    EXPECT_EQ(failedRead.writeError, 0);
    ::close(handle);

    // An output open only for reading: the system refuses, and so does the write after it.
    const int readOnly = ::open(dir.file("out").c_str(), O_RDONLY);
    const ReadableFile in(dir.file("in"));
    const CopyResult failedWrite = fs.copy(in, 0, readOnly, 1000);
    EXPECT_EQ(failedWrite.copied, 0u);
    EXPECT_EQ(failedWrite.readError, 0);
    EXPECT_EQ(failedWrite.writeError, EBADF);
    ::close(readOnly);
}

// What is read through the copy is the source's bytes, read back from the output, which then
// holds them after what the caller put there; bytes before the copy's start come from the source.
TEST_F(CopyTest, ReadsComeBackFromTheCopy) {
    const Bytes content = pattern((5 << 20) + 777);
    test::writeBytes(dir.file("in"), content);
    PosixFileSystem fs;
    const Bytes head = {'H', 'E', 'A', 'D'};
    const std::size_t start = 128;
    Bytes before = head;
    before.insert(before.end(), content.begin(), content.begin() + start);
    const int handle = output(before);
    CopiedSource source(std::make_unique<ReadableFile>(dir.file("in")));
    Bytes early(start);
    ASSERT_EQ(source.readAt(early.data(), start, 0).count, start);
    source.startCopy(fs, start, handle, before.size());
    Bytes read(content.size());
    ASSERT_EQ(source.readAt(read.data(), start, 0).count, start);
    for (std::uint64_t at = start; at < content.size();) {
        const std::size_t piece = std::min<std::size_t>(333333, content.size() - at);
        const ReadPiece got = source.readAt(read.data() + at, piece, at);
        ASSERT_EQ(got.error, 0);
        ASSERT_EQ(got.count, piece);
        at += piece;
    }
    EXPECT_EQ(source.readAt(read.data(), 10, content.size()).count, 0u);
    EXPECT_EQ(read, content);
    const CopyResult copied = source.stopCopy();
    EXPECT_EQ(copied.copied, content.size() - start);
    EXPECT_EQ(copied.readError, 0);
    EXPECT_EQ(copied.writeError, 0);
    ::close(handle);
    Bytes expected = head;
    expected.insert(expected.end(), content.begin(), content.end());
    EXPECT_EQ(fileBytes(dir.file("out")), expected);
}

// A failed read of the source is the reader's, after the bytes before it; a failed write cuts the
// reads short without an error of theirs, and stopCopy tells it. A copy stopped early writes
// nothing more.
TEST_F(CopyTest, FailuresOfTheCopyReachTheReader) {
    const Bytes content = pattern(3 << 20);
    struct Case {
        const char* name;
        std::uint64_t badByte = ~std::uint64_t{0};
        test::FileSystemFaults faults = {};
        int readError = 0, writeError = 0;
        std::size_t readable;
    };
    const Case cases[] = {
        {"bad byte", 2000000, {}, EIO, 0, 2000000},
        {"disk full", ~std::uint64_t{0}, {.diskFullAfter = 1500000}, 0, ENOSPC, 1500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FaultyFileSystem fs(c.faults);
        const int handle = output();
        CopiedSource source(std::make_unique<MemorySource>(content, c.badByte));
        source.startCopy(fs, 0, handle, 0);
        Bytes read(content.size());
        const ReadPiece got = source.readAt(read.data(), read.size(), 0);
        EXPECT_EQ(got.count, c.readable);
        EXPECT_EQ(got.error, c.readError);
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + got.count, content.begin()));
        const CopyResult copied = source.stopCopy();
        EXPECT_EQ(copied.readError, c.readError);
        EXPECT_EQ(copied.writeError, c.writeError);
        ::close(handle);
    }

    PosixFileSystem fs;
    const int handle = output();
    {
        CopiedSource source(std::make_unique<MemorySource>(pattern(40 << 20)), 2 << 20);
        source.startCopy(fs, 0, handle, 0);
        Bytes first(1000);
        ASSERT_EQ(source.readAt(first.data(), first.size(), 0).count, first.size());
        // A read of more than the lead is served all the same.
        Bytes more(5 << 20);
        ASSERT_EQ(source.readAt(more.data(), more.size(), 1000).count, more.size());
        const std::uint64_t copied = source.stopCopy().copied;
        EXPECT_LT(copied, 10u << 20) << "the copy runs only a little ahead of the reads";
        EXPECT_EQ(static_cast<std::uint64_t>(::lseek(handle, 0, SEEK_CUR)), copied);
    }
    ::close(handle);
}

}  // namespace
}  // namespace tessivane
