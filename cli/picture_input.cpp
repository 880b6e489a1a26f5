#include "cli/picture_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/inspect_output.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

// Why the file cannot be a picture before any decoding, in the system's words where it has some;
// empty when it is a regular file that can be opened.
std::string unopenable(const std::string& path) {
    // Non-blocking, so a pipe without a writer cannot stop us before we see what it is.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    struct stat info {};
    const bool got = fstat(fd, &info) == 0;
    const int error = errno;
    close(fd);
    if (!got) return std::strerror(error);
    if (S_ISDIR(info.st_mode)) return "is a directory, not a picture";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    return {};
}

}  // namespace

std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console,
                                            const std::string& command) {
    const std::string prefix = "tessivane-cli" + (command.empty() ? "" : " " + command) + ": ";
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return std::nullopt;
    }
    PictureDelivery delivery = loadPictureFile(path);
    if (!delivery.delivered) {
        const std::string ext = pictureExtension(path);
        console.err << prefix << displayText(path) << ": not a picture file tessivane reads ("
                    << (ext.empty() ? std::string("no extension")
                                    : "extension \"" + displayText(ext) + "\"")
                    << ")\n";
        return std::nullopt;
    }
    if (!delivery.picture || delivery.picture->empty()) {
        console.err << prefix << displayText(path) << ": the picture does not decode\n";
        return std::nullopt;
    }
    return std::move(delivery.picture);
}

}  // namespace tessivane::cli
