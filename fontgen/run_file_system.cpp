/*
 * Carries out a run's file operations on the real disk, mostly by handing them to the base
 * helpers; only the file test and the removal call POSIX directly. The class keeps no state
 * between calls.
 */
#include "fontgen/run_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_read.h"

namespace tessivane {

bool PosixRunFileSystem::isFile(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a file counts and a dangling one does not.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileContent PosixRunFileSystem::readFile(const std::string& path, std::uint64_t maxBytes) {
    FileBytes file = readBounded(path, maxBytes);
    return {std::move(file.bytes), file.error};
}

TemporaryFile PosixRunFileSystem::createTemporary(const std::string& besidePath) {
    return createTemporaryBeside(besidePath);
}

WriteResult PosixRunFileSystem::write(int handle, const std::uint8_t* data, std::size_t size) {
    return writeSome(handle, data, size);
}

int PosixRunFileSystem::sync(int handle) {
    return syncFile(handle);
}

int PosixRunFileSystem::close(int handle) {
    return closeFile(handle);
}

int PosixRunFileSystem::replace(const std::string& from, const std::string& to) {
    return replaceFile(from, to);
}

int PosixRunFileSystem::remove(const std::string& path) {
    // errno is read only after a failure, since a successful call does not reset it.
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace tessivane
