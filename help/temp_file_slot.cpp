/*
 * Passes bytes on through a temporary file and remembers its path, deleting the previous file
 * before a new one is made and the last one on destruction.
 */
#include "help/temp_file_slot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/file_write.h"

namespace tessivane {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A slash in a name part would point the file somewhere else.
std::string withoutSlashes(std::string text) {
    for (char& c : text) {
        if (c == '/') c = '_';
    }
    return text;
}

}  // namespace

std::string temporaryDirectory() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    // The loop below stops at one character, so a path made only of slashes becomes the root and
    // not an empty string.
    std::string dir = fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

TempFileSlot::TempFileSlot(std::string prefix, std::string extension)
    : prefix_(std::move(prefix)), extension_(std::move(extension)) {}

TempFileSlot::~TempFileSlot() {
    discard();
}

std::optional<std::string> TempFileSlot::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    discard();

    // The prefix is cut to three characters, so splsh becomes spl; a shorter one is used whole.
    const TemporaryFile file = createUniqueFile(
        temporaryDirectory(), withoutSlashes(prefix_.substr(0, 3)), withoutSlashes(extension_));
    if (file.error != 0) return std::nullopt;
    const bool written = writeAll(file.handle, bytes) == 0;
    // Closed even after a failed write so the handle does not leak, and checked because closing
    // can report a delayed write error.
    const bool closed = closeFile(file.handle) == 0;
    if (!written || !closed) {
        // A half-written document is no document.
        ::unlink(file.path.c_str());
        return std::nullopt;
    }
    currentPath_ = file.path;
    if (!isRegularFile(currentPath_)) return std::nullopt;
    return currentPath_;
}

void TempFileSlot::discard() {
    if (currentPath_.empty() || !isRegularFile(currentPath_)) return;
    // The path is forgotten only once the delete succeeds, so a later call can try again.
    if (::unlink(currentPath_.c_str()) == 0) currentPath_.clear();
}

}  // namespace tessivane
