// A private temporary directory for one test, pointed to by TMPDIR while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivane::testing {

// Creates a uniquely named directory, points the process-wide TMPDIR at it, and on destruction
// restores the variable and deletes the tree, so overlapping instances must be destroyed in
// reverse order.
class ScopedTempDir {
  public:
    ScopedTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessivane-docs-XXXXXX").string();
        // mkdtemp rewrites the X characters in place, so it needs a writable, NUL-terminated
        // buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) path_ = name.data();
        // Copied before setenv, which may invalidate getenv's pointer; an empty optional records
        // that TMPDIR was unset, as opposed to set but empty.
        if (const char* old = std::getenv("TMPDIR")) oldTmpdir_ = old;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScopedTempDir() {
        if (oldTmpdir_) {
            ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        // The error_code overload reports failures without throwing a filesystem error out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& path() const { return path_; }

    // Names of the files in the directory, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration order is unspecified.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
    std::optional<std::string> oldTmpdir_;
};

}  // namespace tessivane::testing
