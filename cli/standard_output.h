// A font written to standard output: the generation run writes it as into its temporary file,
// and putting that file in place writes its bytes out, so the run's checks and its one way of
// writing stay as they are for a file.
#pragma once

#include <string>
#include <vector>

#include "base/file_system.h"
#include "cli/console.h"

namespace tessivane::cli {

class StandardOutputFileSystem final : public PosixFileSystem {
  public:
    // The output path a run is given for standard output, as its messages name it.
    static constexpr char kOutputPath[] = "standard output";

    explicit StandardOutputFileSystem(Console& console);
    ~StandardOutputFileSystem() override;
    StandardOutputFileSystem(const StandardOutputFileSystem&) = delete;
    StandardOutputFileSystem& operator=(const StandardOutputFileSystem&) = delete;

    WriteTarget findOutput(const std::string& path) override;
    std::optional<FileId> identify(const std::string& path) override;
    OpenedFile openFile(const std::string& path) override;
    void removeStaleTemporaries(const std::string& path) override;
    TemporaryFile createTemporary(const std::string& besidePath) override;
    WriteResult write(int handle, const std::uint8_t* data, std::size_t size) override;
    int writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                std::size_t size) override;
    int sync(int handle) override;
    int close(int handle) override;
    int replace(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;

  private:
    static constexpr char kTemporaryPath[] = "standard output (being made)";
    Console& console_;
    // A descriptor held open only so that the font's handle is one no real file has.
    int handle_ = -1;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tessivane::cli
