/*
 * Reads an FNT font into a report, gathering faults as findings instead of stopping at the first.
 * readFnt takes the header, then tests the picture block and the text block separately, so damage
 * to one does not keep the other from being examined. readText fills the [Def] values and the map,
 * and checkFont runs last because it compares the map with the Size width and the picture's width.
 * Findings writes straight into the report's own list throughout.
 */
#include "fontgen/fnt_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "base/ascii.h"
#include "base/byte_fields.h"
#include "base/file_read.h"
#include "image/pcx_reader.h"

namespace tessivane {
namespace {

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::size_t kPaletteTail = 769;  // marker byte and 256 entries of three bytes
constexpr std::array<std::uint8_t, 12> kSignature = {'E', 'l', 'e', 'c', 'b', 'y',
                                                     't', 'e', 'F', 'n', 't', 0};
constexpr std::array<std::uint8_t, 4> kVersion = {0, 1, 0, 0};

// Holds a reference to the caller's vector, so the report it was made from must stay in place for
// as long as findings are added.
class Findings {
  public:
    explicit Findings(std::vector<FntFinding>& out) : out_(out) {}
    void error(std::string message) {
        out_.push_back({FindingSeverity::error, std::move(message)});
    }
    void warning(std::string message) {
        out_.push_back({FindingSeverity::warning, std::move(message)});
    }

  private:
    std::vector<FntFinding>& out_;
};

// A fixed set of characters, so the result does not depend on the locale and a negative char needs
// no cast.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the same bytes, which must outlive it; text of blanks alone gives an empty
// view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Plain or signed decimal, nothing else; more than 18 digits are refused, so nothing overflows.
std::optional<std::int64_t> parseDecimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign is already off here, so a lone "-" is refused as empty. Leading zeros do count
    // towards the 18 digits.
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Makes text from the font fit to show in a message: control bytes become escapes, a tab for
// example \x09, so a finding stays on one line. The loop variable is unsigned so that bytes from
// 0x80 up do not compare as less than 0x20; they pass through unchanged.
std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x" + hexText(c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Shows a printable symbol with its code, "A" (0x41), and any other by its code alone. The space
// counts as not printable here, since it would be hard to see between quotes.
std::string symbolName(const FntMapEntry& e) {
    const std::string code = "0x" + hexText(e.symbol, 2);
    if (e.symbol > 0x20 && e.symbol < 0x7F)
        return inQuotes(std::string(1, static_cast<char>(e.symbol))) + " (" + code + ")";
    return code;
}

std::string at(int line) {
    return "text line " + std::to_string(line) + ": ";
}

// Needs at least 64 bytes and does not test for them; readFnt does so before the call. The fields
// are all filled even when the signature is wrong, so the blocks can still be examined.
void readHeader(std::span<const std::uint8_t> bytes, FntReport& report, Findings& findings) {
    FntHeader& h = report.header;
    const std::uint8_t* p = bytes.data();
    std::copy_n(p, 12, h.signature.begin());
    std::copy_n(p + 12, 4, h.version.begin());
    h.pcxOffset = readLe32(bytes, 16);
    h.pcxSize = readLe32(bytes, 20);
    h.textOffset = readLe32(bytes, 24);
    h.textSize = readLe32(bytes, 28);
    const auto* comment = reinterpret_cast<const char*>(p + 32);
    // A comment that fills all 32 bytes has no zero byte at its end, so the length has to be
    // bounded.
    h.comment.assign(comment, strnlen(comment, 32));

    if (h.signature != kSignature)
        findings.error("signature is not \"ElecbyteFnt\" and a zero byte");
    // Another version is only a warning, so by itself it does not make the font unreadable, unlike
    // a wrong signature.
    if (h.version != kVersion) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "version bytes are %02X %02X %02X %02X, not 00 01 00 00",
                      h.version[0], h.version[1], h.version[2], h.version[3]);
        findings.warning(buf);
    }
}

// A block lies inside the file and clear of the header; sums in 64 bits so nothing wraps.
bool checkBlock(const char* name, std::uint64_t offset, std::uint64_t size, std::size_t fileSize,
                Findings& findings) {
    if (offset < kHeaderSize) {
        findings.error(std::string(name) + " block offset " + std::to_string(offset) +
                       " lies inside the 64-byte header");
        return false;
    }
    // A block may end exactly at the end of the file: offset 64 and size 100 fit a file of 164
    // bytes but not one of 163. An empty block passes too, and is left to the reader of that
    // block.
    if (offset + size > fileSize) {
        findings.error(std::string(name) + " block (offset " + std::to_string(offset) + ", size " +
                       std::to_string(size) + ") runs past the end of the file (" +
                       std::to_string(fileSize) + " bytes)");
        return false;
    }
    return true;
}

// A block shorter than the PCX header leaves report.picture empty. Any longer one sets it,
// whatever is found wrong, so the values read can still be shown and the width used by checkFont.
void readPicture(std::span<const std::uint8_t> block, FntReport& report, Findings& findings) {
    if (block.size() < kPcxHeaderSize) {
        findings.error("PCX block is " + std::to_string(block.size()) +
                       " bytes, too short for a PCX header");
        return;
    }
    FntPicture pic;
    const std::uint8_t* p = block.data();
    pic.manufacturer = p[0];
    pic.version = p[1];
    pic.bitsPerPixel = p[3];
    // The header holds the first and last column, both included, hence the 1: columns 0 to 127
    // make a width of 128. Widening to 32 bits first lets reversed corners come out as zero or
    // negative, which is reported below, instead of wrapping.
    pic.width = std::int32_t{readLe16(block, 8)} - std::int32_t{readLe16(block, 4)} + 1;
    pic.height = std::int32_t{readLe16(block, 10)} - std::int32_t{readLe16(block, 6)} + 1;
    pic.planes = p[65];
    pic.bytesPerLine = readLe16(block, 66);
    // The palette must not overlap the header, so the block needs at least 128 + 769 = 897 bytes;
    // with 896 the marker stays 0 and counts as missing.
    if (block.size() > kPaletteTail + kPcxHeaderSize - 1) {
        pic.paletteMarker = block[block.size() - kPaletteTail];
    }

    // Cleared only by faults that make a decoding attempt pointless. A missing palette or an
    // unsuitable pixel format is reported, but the decoder still gets its try.
    bool decodable = true;
    if (pic.manufacturer != 10) {
        findings.error("embedded picture is not a PCX file (first byte " +
                       std::to_string(pic.manufacturer) + ", not 10)");
        decodable = false;
    }
    if (pic.width < 1 || pic.height < 1) {
        findings.error("embedded picture has no pixels (" + std::to_string(pic.width) + " x " +
                       std::to_string(pic.height) + ")");
        decodable = false;
    }
    const bool engineShape = pic.bitsPerPixel == 8 && pic.planes == 1;
    // At most one of these three is reported: the palette is looked at only when the pixel format
    // is right, and the version only when the palette is there.
    if (!engineShape) {
        findings.error("embedded picture has " + std::to_string(pic.bitsPerPixel) +
                       " bits per pixel in " + std::to_string(pic.planes) +
                       " plane(s); engines need 8 bits in one plane");
    } else if (pic.paletteMarker != 12) {
        findings.error("embedded picture has no 256-colour palette at its end (marker 12)");
    } else if (pic.version != 5) {
        findings.warning("embedded picture is PCX version " + std::to_string(pic.version) +
                         "; a 256-colour palette belongs to version 5");
    }
    // With 8 bits in one plane a byte is a pixel, so a line needs at least `width` bytes. Other
    // formats pack pixels differently, and this comparison would not hold for them.
    if (decodable && engineShape && pic.bytesPerLine < pic.width) {
        findings.error("embedded picture has " + std::to_string(pic.bytesPerLine) +
                       " bytes per line, fewer than its width of " + std::to_string(pic.width));
        decodable = false;
    }
    if (decodable) {
        // Run-length data can give at most 63 bytes for every two, so a header asking for more
        // than that is damaged; refusing it keeps a hostile header from costing memory.
        const std::uint64_t unpacked =
            std::uint64_t{pic.bytesPerLine} * pic.planes * static_cast<std::uint64_t>(pic.height);
        // With 200 bytes after the header the bound is 200 / 2 * 63 + 1 = 6301, so 100 lines of 63
        // bytes pass and 100 of 100 do not. The 1 allows for a single byte left over from an odd
        // count. A palette at the end is counted as data too, which only makes the bound more
        // generous.
        const std::uint64_t reachable = (block.size() - kPcxHeaderSize) / 2 * 63 + 1;
        if (unpacked > reachable) {
            findings.error("embedded picture's data is far too short for its " +
                           std::to_string(pic.width) + " x " + std::to_string(pic.height) +
                           " pixels");
        } else {
            // Only the success is kept; the decoded pixels are dropped.
            pic.decoded = decodePcx(block).has_value();
            if (!pic.decoded) findings.error("embedded picture does not decode as PCX");
        }
    }
    report.picture = pic;
}

// Keys are matched without regard to case, and an unknown key passes without a finding. When a key
// appears twice, the later line replaces the earlier value, even with no value at all.
void readDefValue(FntReport& report, const FntDefLine& d, Findings& findings) {
    const std::string key = toLowerAscii(d.key);
    // Fills `count` targets from the line's value. With a count of 1 the second target is never
    // touched, which is why Colors can pass nullptr for it.
    auto numbers = [&](std::size_t count, std::optional<std::int32_t>* a,
                       std::optional<std::int32_t>* b) {
        std::string_view rest = d.value;
        std::optional<std::int32_t>* targets[2] = {a, b};
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view part = rest;
            if (i + 1 < count) {
                const auto comma = rest.find(',');
                if (comma == std::string_view::npos) {
                    findings.warning(at(d.line) + d.key + " holds " + inQuotes(d.value) +
                                     ", not two values separated by a comma");
                    part = rest;
                    // With the rest emptied, the second value comes out as missing without a
                    // second warning: "8" for Size gives width 8 and no height.
                    rest = {};
                } else {
                    part = rest.substr(0, comma);
                    rest = rest.substr(comma + 1);
                }
            }
            part = trim(part);
            // An empty part is no value and no finding here, so "8," sets the width and clears the
            // height. The last target takes everything left, so in "1,2,3" it gets "2,3" and is
            // warned about.
            if (part.empty()) {
                *targets[i] = std::nullopt;
                continue;
            }
            const auto value = parseDecimal(part);
            // parseDecimal accepts up to 18 digits, so a value such as 3000000000 parses but has
            // to be caught here before it is narrowed to 32 bits.
            if (!value || *value < INT32_MIN || *value > INT32_MAX) {
                findings.warning(at(d.line) + d.key + " value " + inQuotes(part) +
                                 " is not a whole number");
                *targets[i] = std::nullopt;
            } else {
                *targets[i] = static_cast<std::int32_t>(*value);
            }
        }
    };
    FontProperties& f = report.properties;
    if (key == "size") {
        numbers(2, &f.sizeWidth, &f.sizeHeight);
    } else if (key == "spacing") {
        numbers(2, &f.spacingX, &f.spacingY);
    } else if (key == "offset") {
        numbers(2, &f.offsetX, &f.offsetY);
    } else if (key == "colors") {
        numbers(1, &f.colors, nullptr);
    } else if (key == "type") {
        // Kept as written even when unknown. checkFont asks only whether it is "fixed", so any
        // other type is held to the rules for variable width.
        report.type = d.value;
        const std::string t = toLowerAscii(d.value);
        if (t != "variable" && t != "fixed") {
            findings.warning(at(d.line) + "Type " + inQuotes(d.value) +
                             " is neither Variable nor Fixed");
        }
    }
}

// Expects a trimmed line that is not empty, as readText passes it; words[0] relies on that.
void readMapLine(FntReport& report, std::string_view line, int lineNo, Findings& findings) {
    std::vector<std::string_view> words;
    // Each round starts on a character that is not blank, so every word has at least one character
    // and the line gets shorter until it is used up.
    while (!line.empty()) {
        std::size_t end = 0;
        while (end < line.size() && !isBlank(line[end])) ++end;
        words.push_back(line.substr(0, end));
        line = trim(line.substr(end));
    }
    FntMapEntry e;
    e.line = lineNo;
    e.symbolText = std::string(words[0]);
    const std::string_view w = words[0];
    // The code form is exactly four characters with a small x: "0x41" gives 4 * 16 + 1 = 65, the
    // letter A. "0X41" does not qualify and is taken as the character 0, with a warning.
    if (w.size() == 4 && w[0] == '0' && w[1] == 'x' && hexDigitValue(w[2]) >= 0 &&
        hexDigitValue(w[3]) >= 0) {
        e.symbol = static_cast<std::uint8_t>(hexDigitValue(w[2]) * 16 + hexDigitValue(w[3]));
    } else {
        e.symbol = static_cast<std::uint8_t>(w[0]);
        if (w.size() > 1) {
            findings.warning(at(lineNo) + "symbol " + inQuotes(w) +
                             " is more than one character; engines take only its first");
        }
    }
    // Reads the position and then the width; further words are ignored. Missing words leave their
    // fields empty, which is for checkFont to judge once the font's type is known.
    for (std::size_t i = 1; i < words.size() && i <= 2; ++i) {
        const auto value = parseDecimal(words[i]);
        if (!value) {
            findings.error(at(lineNo) + (i == 1 ? "position " : "width ") + inQuotes(words[i]) +
                           " is not a whole number");
        }
        (i == 1 ? e.x : e.width) = value;
    }
    // The entry is kept even when its numbers are bad, because checkFont derives positions in a
    // fixed-width font from an entry's place in this list.
    report.map.push_back(std::move(e));
}

void readText(std::span<const std::uint8_t> block, FntReport& report, Findings& findings) {
    enum class Section { none, def, map, other } section = Section::none;
    std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
    int lineNo = 0;
    bool strayReported = false;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // text block as an editor shows it.
        ++lineNo;
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // A semicolon starts a comment wherever it stands, so a map line can name that character
        // only by its code, 0x3B. Trimming afterwards also takes off the carriage return of a CRLF
        // line.
        line = line.substr(0, line.find(';'));
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // In "[Def]" the bracket closes at index 4, and 4 - 1 characters from index 1 give
            // "Def". Without a closing bracket the rest of the line is the name, so "[Def" still
            // opens the section. A section may also appear more than once; its lines are added to
            // those already read.
            const std::string name = toLowerAscii(
                trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
            if (name == "def") {
                section = Section::def;
                report.hasDef = true;
            } else if (name == "map") {
                section = Section::map;
                report.hasMap = true;
            } else {
                section = Section::other;
            }
            continue;
        }
        switch (section) {
            case Section::none:
                // Only the first stray line is reported, so a block of unrelated text does not
                // flood the findings.
                if (!strayReported) {
                    findings.warning(at(lineNo) + "text before the first section is ignored");
                    strayReported = true;
                }
                break;
            case Section::def: {
                // The first equals sign divides key from value; any later one stays in the value.
                const auto eq = line.find('=');
                if (eq == std::string_view::npos) {
                    findings.warning(at(lineNo) + inQuotes(line) +
                                     " in [Def] is not \"key = value\"");
                    break;
                }
                FntDefLine d{std::string(trim(line.substr(0, eq))),
                             std::string(trim(line.substr(eq + 1))), lineNo};
                // Must come before the push, which moves the strings out of `d`.
                readDefValue(report, d, findings);
                report.def.push_back(std::move(d));
                break;
            }
            case Section::map:
                readMapLine(report, line, lineNo, findings);
                break;
            case Section::other:
                break;
        }
    }
}

void checkFont(FntReport& report, Findings& findings) {
    if (!report.hasDef) findings.error("the text has no [Def] section");
    if (!report.hasMap) findings.error("the text has no [Map] section");
    // Without [Def] there is no type or Size to judge the map by, so its entries are not checked.
    if (!report.hasDef) return;

    const auto& width = report.properties.sizeWidth;
    bool sizeGiven = false;
    // Looks for the key itself, because an empty width alone cannot tell a missing Size from one
    // whose value was not a number.
    for (const auto& d : report.def) sizeGiven = sizeGiven || toLowerAscii(d.key) == "size";
    if (!sizeGiven) {
        findings.warning("[Def] has no Size; engines take its width for the space");
    } else if (!width || *width == 0) {
        findings.warning("Size width is " + std::string(width ? "0" : "empty") +
                         "; engines take it for the width of the space");
    }

    const bool fixed = toLowerAscii(report.type) == "fixed";
    // -1 stands for an unknown width and turns off the check against the picture's right edge, so
    // a damaged picture does not bring an error for every map entry.
    const std::int64_t pictureWidth =
        report.picture && report.picture->width > 0 ? report.picture->width : -1;
    // Ordered by symbol, so the warnings about duplicates come out in code order.
    std::map<std::uint8_t, std::vector<int>> seen;
    for (std::size_t i = 0; i < report.map.size(); ++i) {
        FntMapEntry& e = report.map[i];
        seen[e.symbol].push_back(e.line);
        // Applies only when both numbers are missing; a single given one is not completed. With a
        // Size width of 8, the fourth entry (i = 3) gets position 24 and width 8.
        if (fixed && !e.x && !e.width && width && *width > 0) {
            e.x = static_cast<std::int64_t>(i) * *width;
            e.width = *width;
            e.implied = true;
        }
        // An incomplete entry of a fixed font is passed over without a finding. For other types
        // one missing number is named, the position first.
        if (!e.x || !e.width) {
            if (!fixed)
                findings.error(at(e.line) + "map entry " + symbolName(e) + " has no " +
                               (e.x ? "width" : "position"));
            continue;
        }
        if (*e.x < 0 || *e.width < 1) {
            // The sum cannot overflow, as parsed numbers have at most 18 digits. Position 120 with
            // width 8 covers columns 120 to 127 and fits a picture 128 wide; position 121 does
            // not.
            findings.error(at(e.line) + "map entry " + symbolName(e) + " has position " +
                           std::to_string(*e.x) + " and width " + std::to_string(*e.width));
        } else if (pictureWidth >= 0 && *e.x + *e.width > pictureWidth) {
            findings.error(at(e.line) + "map entry " + symbolName(e) + " (columns " +
                           std::to_string(*e.x) + " to " + std::to_string(*e.x + *e.width - 1) +
                           ") runs past the picture's width of " + std::to_string(pictureWidth));
        }
    }
    for (const auto& [symbol, lines] : seen) {
        if (lines.size() < 2) continue;
        FntMapEntry e;
        e.symbol = symbol;
        std::string where;
        for (int l : lines) where += (where.empty() ? "" : ", ") + std::to_string(l);
        findings.warning("symbol " + symbolName(e) + " is mapped " + std::to_string(lines.size()) +
                         " times (text lines " + where + ")");
    }
}

}  // namespace

// Warnings do not count, and a report without findings is readable, so the answer means something
// only after readFnt has filled the report.
bool FntReport::readable() const {
    return std::none_of(findings.begin(), findings.end(),
                        [](const FntFinding& f) { return f.severity == FindingSeverity::error; });
}

FntReport readFnt(std::span<const std::uint8_t> bytes) {
    FntReport report;
    Findings findings(report.findings);
    report.fileSize = bytes.size();
    if (bytes.size() < kHeaderSize) {
        findings.error("file is " + std::to_string(bytes.size()) +
                       " bytes, shorter than the 64-byte header");
        return report;
    }
    report.headerComplete = true;
    readHeader(bytes, report, findings);

    const FntHeader& h = report.header;
    // checkBlock must pass before subspan is called, since subspan does not check its range.
    if (checkBlock("PCX", h.pcxOffset, h.pcxSize, bytes.size(), findings)) {
        readPicture(bytes.subspan(h.pcxOffset, h.pcxSize), report, findings);
    }
    if (checkBlock("text", h.textOffset, h.textSize, bytes.size(), findings)) {
        report.textReadable = true;
        // Added in 64 bits, as two 32-bit fields could wrap. A gap or an overlap between the
        // blocks, like bytes after the text, is only a warning.
        const std::uint64_t pcxEnd = std::uint64_t{h.pcxOffset} + h.pcxSize;
        if (h.textOffset != pcxEnd) {
            findings.warning("text block starts at " + std::to_string(h.textOffset) +
                             ", not right after the PCX block (" + std::to_string(pcxEnd) + ")");
        }
        const std::uint64_t textEnd = std::uint64_t{h.textOffset} + h.textSize;
        if (textEnd < bytes.size()) {
            findings.warning(std::to_string(bytes.size() - textEnd) +
                             " bytes follow the text block");
        }
        readText(bytes.subspan(h.textOffset, h.textSize), report, findings);
        // Called only when the text block could be read; otherwise it would report missing
        // sections on top of the block's own error.
        checkFont(report, findings);
    }
    return report;
}

// Exactly one of report and error is filled. The error is for a file that could not be read;
// faults in the font's contents go into the report's findings, even when the file is too short for
// a header.
FntFileRead readFntFile(const std::string& path) {
    FntFileRead result;
    // UINT64_MAX sets no practical limit on the file's size.
    FileBytes file = readBounded(path, UINT64_MAX);
    switch (file.error) {
        case 0:
            result.report = readFnt(file.bytes);
            break;
        case ENOENT:
        case ENOTDIR:
            result.error = path + ": no such file";
            break;
        case EISDIR:
        case ENODEV:
            result.error = path + ": not a regular file";
            break;
        default:
            result.error = path + ": " + file.message;
    }
    return result;
}

}  // namespace tessivane
