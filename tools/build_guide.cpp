// build_guide: turns the guide's source (a small markup, below) into the RTF document that the
// Help window shows, with its pictures inside as PNG data.
//   build_guide <guide.txt> <output.rtf> <picture folder>...
//
// Markup, one block per paragraph, blocks separated by empty lines:
//   # text            the title
//   ## text           a heading
//   ! text            an emphasised warning
//   - text            a list item
//   [picture name.png percent]   a centred picture from the picture folders, scaled
//   anything else     an ordinary paragraph; **words** are bold
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_fields.h"
#include "base/utf8.h"

namespace {

namespace fs = std::filesystem;

// UTF-8 text to RTF: Latin-1 letters as \'hh (the guide is Windows-1252), the rest as \uN.
std::string rtfText(const std::string& utf8) {
    std::string out;
    // Local to one call, so a ** left open is closed at the end of the text and bold cannot run on
    // into the next block.
    bool bold = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The pair is consumed whole; a single * falls through as an ordinary character. The space
        // after \b ends the control word and is not shown.
        if (c == '*' && i + 1 < utf8.size() && utf8[i + 1] == '*') {
            bold = !bold;
            out += bold ? "\\b " : "\\b0 ";
            ++i;
            continue;
        }
        // These three are RTF's own syntax and need a backslash to appear as text.
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const tessivane::Utf8Char character =
            tessivane::decodeUtf8(std::string_view(utf8).substr(i));
        const uint32_t cp = character ? character.codePoint : 0xFFFFFFFF;  // '?' for a stray byte
        // The loop's ++i adds the last step: a three-byte character moves i by 2 here.
        if (character) i += character.length - 1;
        char buffer[32];
        if (cp >= 0xA0 && cp <= 0xFF) {
            std::snprintf(buffer, sizeof buffer, "\\'%02x", cp);
        } else if (cp <= 0xFFFF) {
            std::snprintf(buffer, sizeof buffer, "\\u%d?",
                          static_cast<int>(static_cast<int16_t>(cp)));
        } else {
            buffer[0] = '?';
            buffer[1] = 0;
        }
        out += buffer;
    }
    if (bold) out += "\\b0 ";
    return out;
}

// An empty file gives an empty vector; nullopt means it could not be opened.
std::optional<std::vector<uint8_t>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}};
}

// Searches the folders in the order given. The first file that opens decides: if it is not a PNG
// the search ends there instead of trying the next folder.
std::optional<std::string> picture(const std::vector<fs::path>& folders, const std::string& name,
                                   int percent) {
    for (const fs::path& folder : folders) {
        const auto bytes = readFile(folder / name);
        if (!bytes) continue;
        // 24 bytes are the least that the two reads below need: a PNG has its width at offset 16
        // and its height at 20, both big-endian.
        if (bytes->size() < 24 || (*bytes)[1] != 'P' || (*bytes)[2] != 'N' || (*bytes)[3] != 'G') {
            std::fprintf(stderr, "build_guide: %s is not a PNG file\n", name.c_str());
            return std::nullopt;
        }
        const auto width = static_cast<int>(tessivane::readBe32(*bytes, 16));
        const auto height = static_cast<int>(tessivane::readBe32(*bytes, 20));
        std::ostringstream out;
        // The goal sizes are in twips, 15 to a pixel at 96 dpi: 100 pixels give 1500. The
        // percentage scales from there.
        out << "{\\pict\\pngblip\\picw" << width << "\\pich" << height << "\\picwgoal" << width * 15
            << "\\pichgoal" << height * 15 << "\\picscalex" << percent << "\\picscaley" << percent
            << "\n";
        static const char digits[] = "0123456789abcdef";
        for (std::size_t i = 0; i < bytes->size(); ++i) {
            out << digits[(*bytes)[i] >> 4] << digits[(*bytes)[i] & 15];
            // Breaks the line after 64 bytes, which is 128 digits; RTF readers skip line breaks
            // within the data.
            if (i % 64 == 63) out << "\n";
        }
        out << "}";
        return out.str();
    }
    std::fprintf(stderr, "build_guide: picture %s not found\n", name.c_str());
    return std::nullopt;
}

}  // namespace

// Returns 2 for wrong usage and 1 for a file that cannot be read or written. The output is opened
// after all blocks are converted, so a missing picture leaves an earlier document as it was.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: build_guide <guide.txt> <output.rtf> <picture folder>...\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "build_guide: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<fs::path> folders(argv + 3, argv + argc);

    // Paragraphs: consecutive non-empty lines joined by spaces.
    std::vector<std::string> blocks;
    std::string line;
    std::string block;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A marker begins a new block even without an empty line before it. Lines without a marker
        // join the block above, so a list item may span several lines.
        const bool startsBlock = line.rfind("- ", 0) == 0 || line.rfind("[", 0) == 0 ||
                                 line.rfind("#", 0) == 0 || line.rfind("! ", 0) == 0;
        if (line.empty() || startsBlock) {
            if (!block.empty()) blocks.push_back(block);
            block.clear();
            if (line.empty()) continue;
        }
        block += block.empty() ? line : " " + line;
    }
    // The last block has no empty line after it when the file ends with its text.
    if (!block.empty()) blocks.push_back(block);

    std::ostringstream rtf;
    // The colour table's first entry is empty, so \cf2 is the red of warnings and \cf3 the blue of
    // headings.
    rtf << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Verdana;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red176\\green0\\blue0;\\red16\\green52\\blue112;}"
           "\\viewkind4\n";
    for (const std::string& b : blocks) {
        // \fs counts half points, so 22 is 11 points; each styled block sets bold, colour and size
        // back before its \par.
        if (b.rfind("## ", 0) == 0) {
            rtf << "\\pard\\sb240\\sa80\\f0\\fs22\\b\\cf3 " << rtfText(b.substr(3))
                << "\\b0\\cf0\\fs16\\par\n";
        } else if (b.rfind("# ", 0) == 0) {
            rtf << "\\pard\\qc\\sb120\\sa240\\f0\\fs36\\b\\cf3 " << rtfText(b.substr(2))
                << "\\b0\\cf0\\fs16\\par\n";
        } else if (b.rfind("! ", 0) == 0) {
            rtf << "\\pard\\li360\\ri360\\sb60\\sa120\\f0\\fs18\\b\\cf2 " << rtfText(b.substr(2))
                << "\\b0\\cf0\\fs16\\par\n";
        } else if (b.rfind("- ", 0) == 0) {
            // The negative first-line indent hangs the bullet 180 twips left of the item's text.
            rtf << "\\pard\\li540\\fi-180\\sa60\\f0\\fs16 \\bullet\\tab " << rtfText(b.substr(2))
                << "\\par\n";
        } else if (b.rfind("[picture ", 0) == 0 && b.back() == ']') {
            // Drops the 9 characters of "[picture " and the closing bracket: "[picture a.png 50]"
            // leaves "a.png 50". The name ends at the first space.
            std::istringstream words(b.substr(9, b.size() - 10));
            std::string name;
            // Stays 100 when the block gives just a name, as reading at the end of the stream
            // leaves the variable alone.
            int percent = 100;
            words >> name >> percent;
            const auto pict = picture(folders, name, percent);
            if (!pict) return 1;
            rtf << "\\pard\\qc\\sb60\\sa120 " << *pict << "\\par\n";
        } else {
            rtf << "\\pard\\sa120\\f0\\fs16 " << rtfText(b) << "\\par\n";
        }
    }
    rtf << "}\n";

    std::ofstream out(argv[2], std::ios::binary);
    out << rtf.str();
    // Flushing brings write errors out before the exit code is chosen; a file that failed to open
    // is caught here too.
    if (!out.flush()) {
        std::fprintf(stderr, "build_guide: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
