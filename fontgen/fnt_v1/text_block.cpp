/*
 * Joins the lines of a text block into one string, measuring it first so that the string is
 * allocated once.
 */
#include "fontgen/fnt_v1/text_block.h"

namespace tessivane {

std::size_t TextBlock::serialisedSize() const {
    std::size_t size = 0;
    // The 2 is the CR LF that serialise() adds.
    for (const std::string& line : lines_) size += line.size() + 2;
    return size;
}

std::string TextBlock::serialise() const {
    std::string text;
    text.reserve(serialisedSize());
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace tessivane
