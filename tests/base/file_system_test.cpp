// Listing a folder: what each name leads to, links followed, and only the files asked for.
#include "base/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

TEST(FileSystem, ListsFoldersAndTheFilesAskedForLinksFollowed) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directory(dir.file("sub"));
    test::writeText(dir.file("a.fnt"), "x");
    test::writeText(dir.file("b.txt"), "x");
    std::filesystem::create_symlink("a.fnt", dir.file("link.fnt"));
    std::filesystem::create_directory_symlink("sub", dir.file("subLink"));
    std::filesystem::create_symlink("nowhere.fnt", dir.file("broken.fnt"));
    PosixFileSystem fs;
    FolderListing listing =
        fs.listFolder(dir.path(), [](std::string_view name) { return name.ends_with(".fnt"); });
    ASSERT_EQ(listing.error, 0);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::vector<std::string> seen;
    for (const FolderEntry& e : listing.entries)
        seen.push_back(e.name + (e.folder ? "/" : "") + (e.regularFile ? "" : "?"));
    // b.txt is not asked for, and the broken link leads to nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.fnt", "link.fnt", "sub/?", "subLink/?"}));

    EXPECT_EQ(fs.listFolder(dir.file("none"), [](std::string_view) { return true; }).error, ENOENT);
    EXPECT_EQ(fs.listFolder(dir.file("a.fnt"), [](std::string_view) { return true; }).error,
              ENOTDIR);
}

}  // namespace
}  // namespace tessivane
