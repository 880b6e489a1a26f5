// TextBlock: the text section of a font file, line by line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tessivane {

// Ordered 8-bit lines, each without its line end. Serialised, every line (the last one too) is
// followed by CR LF; there is no byte-order mark and no closing zero.
class TextBlock {
  public:
    void append(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return lines_; }

    std::size_t serialisedSize() const;
    std::string serialise() const;

    friend bool operator==(const TextBlock&, const TextBlock&) = default;

  private:
    std::vector<std::string> lines_;
};

}  // namespace tessivane
