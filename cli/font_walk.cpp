/*
 * Walks a folder tree with a stack of frames in place of recursion, each frame holding one
 * folder's sorted entries and the index of the next. `enter` pushes a folder unless it was seen
 * before or cannot be listed. The loop takes one entry at a time from the top frame, reports a
 * font or enters a subfolder, and pops the frame once its entries run out.
 */
#include "cli/font_walk.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace tessivane::cli {
namespace {

struct Frame {
    std::string path;
    std::string relative;  // "" for the root, else ending in "/"
    std::vector<FolderEntry> entries;
    std::size_t next = 0;
};

}  // namespace

void walkFonts(FileSystem& fs, const std::string& root,
               const std::function<bool(std::string_view)>& isFontName,
               const FontWalkEvents& events) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<Frame> stack;
    const auto enter = [&](const std::string& path, const std::string& relative) {
        // Recorded before the listing, so an unreadable folder met again counts as seen. A folder
        // without an identity is not checked.
        if (const auto id = fs.identify(path); id && !seen.insert({id->device, id->inode}).second) {
            events.seenBefore(path);
            return;
        }
        FolderListing listing = fs.listFolder(path, isFontName);
        if (listing.error != 0) {
            events.unreadable(path, std::strerror(listing.error));
            return;
        }
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
        stack.push_back({path, relative, std::move(listing.entries), 0});
    };
    enter(root, "");
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const FolderEntry entry = std::move(top.entries[top.next++]);
        // Adds no second slash: "/" gives "/a.fnt", "fonts" gives "fonts/a.fnt".
        const std::string path =
            top.path + (top.path.empty() || top.path.back() == '/' ? "" : "/") + entry.name;
        const std::string relative = top.relative + entry.name;
        // `top` may move once enter() pushes; only copies are used from here on.
        if (entry.folder) {
            enter(path, relative + "/");
        } else {
            events.font({path, relative});
        }
    }
}

}  // namespace tessivane::cli
