// RtfTokenizer: splits RTF text into groups, control words and symbols, text, hex bytes and
// binary data. It never reads outside its input and always moves forward.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

enum class RtfTokenKind {
    groupStart,
    groupEnd,
    controlWord,
    controlSymbol,
    text,
    hexByte,
    binary,
    end
};

struct RtfToken {
    RtfTokenKind kind = RtfTokenKind::end;
    std::string_view word;      // controlWord: its letters
    bool hasParameter = false;  // controlWord
    int32_t parameter = 0;      // controlWord, clamped to the 32-bit range
    char symbol = 0;            // controlSymbol
    std::string_view data;      // text and binary: the bytes
    uint8_t byte = 0;           // hexByte
};

class RtfTokenizer {
  public:
    explicit RtfTokenizer(std::string_view input) : input_(input) {}

    RtfToken next();

  private:
    std::string_view input_;
    std::size_t pos_ = 0;
    std::size_t pendingBinary_ = 0;
    bool binaryDue_ = false;
};

}  // namespace tessivane
