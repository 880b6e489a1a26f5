#include "fontgen/run_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace tessivane {
namespace {

mode_t currentUmask() {
    // Linux tells the umask without changing it, which no other thread can then trip over.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // Elsewhere the only way to learn it is to set it; put it back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool PosixRunFileSystem::isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileContent PosixRunFileSystem::readFile(const std::string& path, std::uint64_t maxBytes) {
    FileContent content;
    // Without O_NONBLOCK opening a named pipe would wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        content.error = errno;
        return content;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        content.error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        content.error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        // A pipe or a device is no picture file, and /dev/zero would be read until memory ends.
        content.error = ENODEV;
    } else if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        content.error = EFBIG;
    } else {
        try {
            // The size is a hint; the file is read to its end whatever it says.
            std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
            content.bytes.resize(capacity + 1);
            std::size_t used = 0;
            for (;;) {
                if (used == content.bytes.size()) content.bytes.resize(content.bytes.size() * 2);
                const ssize_t got =
                    ::read(fd, content.bytes.data() + used, content.bytes.size() - used);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    content.error = errno;
                    break;
                }
                if (got == 0) break;
                used += static_cast<std::size_t>(got);
                if (used > maxBytes) {  // it grew while being read
                    content.error = EFBIG;
                    break;
                }
            }
            content.bytes.resize(used);
        } catch (const std::bad_alloc&) {
            content.error = ENOMEM;
        }
    }
    ::close(fd);
    if (content.error != 0) content.bytes.clear();
    return content;
}

TemporaryFile PosixRunFileSystem::createTemporary(const std::string& besidePath) {
    // Hidden, and short enough that the six random letters still fit a file name.
    std::string name = nameOf(besidePath).substr(0, 200);
    std::string pattern = folderOf(besidePath) + "/." + name + ".tmp-XXXXXX";
    TemporaryFile file;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    // mkostemp makes the file private (0600); the font should get what any new file gets.
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
        file.error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return file;
    }
    file.handle = fd;
    file.path = std::move(pattern);
    return file;
}

WriteResult PosixRunFileSystem::write(int handle, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        const ssize_t done = ::write(handle, data, size);
        if (done >= 0) return {static_cast<std::size_t>(done), 0};
        if (errno != EINTR) return {0, errno};
    }
}

int PosixRunFileSystem::sync(int handle) {
    return ::fsync(handle) == 0 ? 0 : errno;
}

int PosixRunFileSystem::close(int handle) {
    // After an interrupted close the descriptor is gone on Linux; retrying could close another.
    return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
}

int PosixRunFileSystem::replace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // Make the new name itself durable; a folder that refuses to be synced changes nothing.
    const int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

int PosixRunFileSystem::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace tessivane
