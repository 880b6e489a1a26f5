#include "help/temp_file_slot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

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

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(done));
    }
    return true;
}

}  // namespace

std::string temporaryDirectory() {
    const char* fromEnvironment = std::getenv("TMPDIR");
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

    const std::string suffix = withoutSlashes(extension_);
    std::string pattern =
        temporaryDirectory() + "/" + withoutSlashes(prefix_.substr(0, 3)) + "XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file exclusively with mode 0600, so nobody can plant it beforehand.
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return std::nullopt;
    const std::string path(name.data());
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // A half-written document is no document.
        ::unlink(path.c_str());
        return std::nullopt;
    }
    currentPath_ = path;
    if (!isRegularFile(currentPath_)) return std::nullopt;
    return currentPath_;
}

void TempFileSlot::discard() {
    if (currentPath_.empty() || !isRegularFile(currentPath_)) return;
    if (::unlink(currentPath_.c_str()) == 0) currentPath_.clear();
}

}  // namespace tessivane
