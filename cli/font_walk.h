// The fonts under a folder, for `inspect --recursive`: found one at a time, so that a folder of
// any size costs memory for the names of one folder's fonts and subfolders, never for reports.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace tessivane::cli {

struct FoundFont {
    std::string path;      // as it can be opened: the root, "/", the names below it
    std::string relative;  // below the root ("fonts/big.fnt")
};

struct FontWalkEvents {
    std::function<void(const FoundFont&)> font;
    // A folder that cannot be read, and the system's reason.
    std::function<void(const std::string& folder, const std::string& why)> unreadable;
    // A link to a folder already looked into (a loop, or a second way to the same fonts): not
    // looked into again.
    std::function<void(const std::string& link)> seenBefore;
};

// Depth first, each folder's names in byte order, links followed; every folder is looked into
// once, so a link loop ends. `isFontName` picks the files by name.
void walkFonts(FileSystem& fs, const std::string& root,
               const std::function<bool(std::string_view)>& isFontName,
               const FontWalkEvents& events);

}  // namespace tessivane::cli
