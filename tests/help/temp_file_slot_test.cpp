/*
 * Checks the holder of one temporary file: write puts a buffer into a newly named file under
 * TMPDIR and remembers its path, and the next write, discard or the destructor deletes that file.
 * Each test first sets up a TmpdirScope, so the files land in a folder of its own where leftovers
 * can be counted. Where a slot is used, it is declared after the scope and so is destroyed first,
 * while the folder still exists.
 */
#include "help/temp_file_slot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using test::TmpdirScope;

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string, so the comparison with the expected text fails.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TempFileSlot, NamesCarryThePrefixLettersAndTheExtension) {
    struct Case {
        const char* prefix;
        const char* extension;
        const char* start;
    };
    // Only three letters of the prefix are kept, so "splsh" gives "spl". A slash would split the
    // name into a folder and a file, so it becomes an underscore.
    for (const Case c :
         {Case{"hlp", ".rtf", "hlp"}, Case{"splsh", ".bmp", "spl"}, Case{"a/b", ".txt", "a_b"}}) {
        TmpdirScope dir;
        TempFileSlot slot(c.prefix, c.extension);
        const auto path = slot.write(bytesOf("{\\rtf1 hello}"));
        ASSERT_TRUE(path) << c.prefix;
        EXPECT_EQ(*path, slot.currentPath());
        const fs::path file(*path);
        EXPECT_EQ(file.parent_path(), fs::path(dir.path()));
        const std::string name = file.filename().string();
        EXPECT_EQ(name.rfind(c.start, 0), 0u) << name;
        EXPECT_EQ(file.extension(), c.extension) << name;
        // The name must be longer than prefix and extension together, which leaves room for the
        // part that makes it unique.
        EXPECT_GT(name.size(), std::string(c.start).size() + std::string(c.extension).size());
        EXPECT_EQ(contents(*path), "{\\rtf1 hello}");
        struct stat info {};
        ASSERT_EQ(::stat(path->c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by the user alone";
    }
}

TEST(TempFileSlot, EveryWriteGetsAFreshNameAndReplacesTheSlotsFile) {
    TmpdirScope dir;
    TempFileSlot first("hlp", ".rtf");
    // Same prefix, extension and folder as the first slot, so only the generated part can keep the
    // two names apart.
    TempFileSlot second("hlp", ".rtf");
    const auto a = first.write(bytesOf("one"));
    const auto b = second.write(bytesOf("two"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);

    const auto c = first.write(bytesOf("three"));
    ASSERT_TRUE(c);
    EXPECT_NE(*c, *a);
    EXPECT_FALSE(fs::exists(*a)) << "the earlier file is discarded";
    EXPECT_EQ(contents(*c), "three");
    // The two files left are "three" and the second slot's "two"; replacing a file in one slot
    // does not touch the other.
    EXPECT_EQ(dir.names().size(), 2u);
}

TEST(TempFileSlot, AnEmptyBufferLeavesTheCurrentFileAlone) {
    TmpdirScope dir;
    TempFileSlot slot("hlp", ".rtf");
    const auto path = slot.write(bytesOf("kept"));
    ASSERT_TRUE(path);
    // An empty buffer is refused before the old file is given up, so a failed write of this kind
    // costs nothing.
    EXPECT_FALSE(slot.write({}));
    EXPECT_EQ(slot.currentPath(), *path);
    EXPECT_EQ(contents(*path), "kept");
}

TEST(TempFileSlot, DiscardDeletesOnlyWhatIsThere) {
    TmpdirScope dir;
    TempFileSlot slot("splsh", ".bmp");
    const auto path = slot.write(bytesOf("BM"));
    ASSERT_TRUE(path);
    slot.discard();
    EXPECT_FALSE(fs::exists(*path));
    EXPECT_TRUE(slot.currentPath().empty());
    slot.discard();  // nothing left to do

    const auto again = slot.write(bytesOf("BM"));
    ASSERT_TRUE(again);
    fs::remove(*again);
    slot.discard();
    // The path is cleared only when discard has really deleted a file. Here there was nothing to
    // delete, so it stays.
    EXPECT_EQ(slot.currentPath(), *again) << "a file deleted by someone else keeps its path";

    // Someone put a directory where the file was: it is not ours to delete.
    fs::create_directory(*again);
    slot.discard();
    EXPECT_TRUE(fs::is_directory(*again));
    EXPECT_EQ(slot.currentPath(), *again);
}

TEST(TempFileSlot, DestructionDeletesTheFile) {
    TmpdirScope dir;
    std::string path;
    {
        TempFileSlot slot("splsh", ".bmp");
        // If the write fails, the path is empty, and the check for existence below stops the test.
        path = slot.write(bytesOf("BM")).value_or("");
        ASSERT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(dir.names().empty());
}

TEST(TempFileSlot, AMissingTemporaryDirectoryGivesNothing) {
    TmpdirScope dir;
    ::setenv("TMPDIR", (dir.path() + "/gone").c_str(), 1);
    TempFileSlot slot("hlp", ".rtf");
    // The slot does not create the missing folder; it returns no path and remembers none.
    EXPECT_FALSE(slot.write(bytesOf("text")));
    EXPECT_TRUE(slot.currentPath().empty());
}

TEST(TempFileSlot, TemporaryDirectoryFollowsTmpdir) {
    TmpdirScope dir;
    ::setenv("TMPDIR", (dir.path() + "//").c_str(), 1);
    // Trailing slashes are removed, so a path built from this folder does not get doubled
    // separators.
    EXPECT_EQ(temporaryDirectory(), dir.path());
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(temporaryDirectory(), "/tmp");
}

}  // namespace
}  // namespace tessivane
