// TempFileSlot: one window's hand-off of an unpacked document through a temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tessivane {

class TempFileSlot {
  public:
    // Names carry the first three letters of `prefix` and end in `extension` (with its dot).
    TempFileSlot(std::string prefix, std::string extension);
    ~TempFileSlot();
    TempFileSlot(const TempFileSlot&) = delete;
    TempFileSlot& operator=(const TempFileSlot&) = delete;

    // Writes the bytes to a new file in the temporary directory and returns its path. An empty
    // buffer does nothing and leaves the current file alone; otherwise the current file is
    // discarded first. Nothing is returned when the file cannot be made or fully written.
    std::optional<std::string> write(std::span<const uint8_t> bytes);

    // Deletes the current file. When it has already gone (or is not a file) the path stays.
    void discard();

    const std::string& currentPath() const { return currentPath_; }

  private:
    std::string prefix_;
    std::string extension_;
    std::string currentPath_;
};

// $TMPDIR when it is set and not empty, else /tmp; always without a trailing slash.
std::string temporaryDirectory();

}  // namespace tessivane
