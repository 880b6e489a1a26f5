/*
 * Reads a bitmap font made of a 64-byte header, a PCX picture block and a text block, and reports
 * how game engines would load and draw it, with errors and warnings for a person to read. Both
 * public readers wrap their source, memory or disk, in a fetch function and hand it to one
 * routine. That routine takes header, then text, then picture, then the checks on the text,
 * because the picture's palette check needs the glyph columns from the text and the map checks
 * need the picture's width. Findings go into one report with limited room, so the order of the
 * checks decides which messages are kept and which are merely counted.
 */
#include "fontgen/fnt_v1/fnt_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "base/ascii.h"
#include "base/byte_fields.h"
#include "base/file_read.h"
#include "image/engine_pcx.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessivane {
namespace {

constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::size_t kPaletteTail = 769;  // marker byte and 256 entries of three bytes
// Compared byte for byte in file order. A mismatch is a warning and not an error, so a font with
// other version bytes can still count as readable.
constexpr std::array<std::uint8_t, 4> kVersion = {0, 1, 0, 0};
constexpr std::size_t kListed = 10;  // line numbers or symbols a finding names before "N more"

// Writes straight into the report it was built on, so that report must outlive it. Messages are
// kept in the order they come until kMaxFindings is reached; from then on they are counted.
class Findings {
  public:
    explicit Findings(FntReport& report) : report_(report) {}
    void error(std::string message) { add(FindingSeverity::error, std::move(message)); }
    void warning(std::string message, std::vector<std::uint64_t> mapLines = {}) {
        add(FindingSeverity::warning, std::move(message), std::move(mapLines));
    }
    // Findings counted without their messages, which there is no room to keep.
    void warningsNotKept(std::uint64_t n) { report_.moreFindings += n; }
    bool full() const { return report_.findings.size() >= kMaxFindings; }

  private:
    void add(FindingSeverity severity, std::string message,
             std::vector<std::uint64_t> mapLines = {}) {
        // An error that finds no room still sets errorsNotKept, which FntReport::readable() looks
        // at. Without that, a font whose first error came after the list was full would pass as
        // readable.
        if (report_.findings.size() < kMaxFindings) {
            report_.findings.push_back({severity, std::move(message), std::move(mapLines)});
            return;
        }
        ++report_.moreFindings;
        if (severity == FindingSeverity::error) {
            ++report_.moreErrors;
            report_.errorsNotKept = true;
        }
    }
    FntReport& report_;
};

std::string hexCode(std::uint32_t value, int digits = 2) {
    return "0x" + hexText(value, digits);
}

// Text from the font in quotes, every byte that is not printable ASCII as \xHH; a long one cut,
// with its whole size (`size`, when more was written than `s` holds).
constexpr std::size_t kQuotedBytes = 60;
std::string quoted(std::string_view s, std::uint64_t size = 0) {
    // The caller passes `size` when `s` is itself a shortened copy. With 60 bytes held of 200
    // written, the result is the 60 bytes followed by ..." (200 bytes). With the default of 0, the
    // length of `s` counts.
    size = std::max<std::uint64_t>(size, s.size());
    const bool cutShort = size > kQuotedBytes;
    std::string out = "\"";
    // The loop variable is unsigned so that bytes from 0x80 up stay 128 to 255; as negative chars
    // they would reach hexText sign-extended.
    for (unsigned char c : s.substr(0, kQuotedBytes)) {
        if (c < 0x20 || c >= 0x7F) {
            out += "\\x" + hexText(c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + (cutShort ? "...\" (" + std::to_string(size) + " bytes)" : "\"");
}

std::string at(std::uint64_t line) {
    return "text line " + std::to_string(line) + ": ";
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Line numbers for a finding: at most the first ten, and how many more there are.
struct LineList {
    std::vector<std::uint64_t> first;
    // The lines whose glyphs the engine keeps, at most one a code: the finding's mapLines.
    std::vector<std::uint64_t> kept;
    std::uint64_t count = 0;
    std::uint64_t last = 0;
    // `count` goes on rising after both lists are full, so text() can tell how many lines were
    // left out.
    void add(std::uint64_t line, bool keptLine = false) {
        if (first.size() < kListed) first.push_back(line);
        if (keptLine && kept.size() < kMaxFindingLines) kept.push_back(line);
        ++count;
        last = line;
    }
    std::string text() const {
        std::string out = count == 1 ? "text line " : "text lines ";
        for (std::size_t i = 0; i < first.size(); ++i)
            out += (i ? ", " : "") + std::to_string(first[i]);
        if (count > first.size()) out += " and " + std::to_string(count - first.size()) + " more";
        return out;
    }
};

// Names the picture format by its first bytes, or returns nullptr when none matches, as for an
// empty block. The names are string literals, so the caller may keep the pointer.
const char* otherFormat(std::span<const std::uint8_t> b) {
    auto starts = [&](std::string_view magic) {
        // The length is tested first because std::equal reads as many bytes as the magic has, and
        // a damaged block may hold fewer.
        return b.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), b.begin(),
                          [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
    };
    if (starts("BM")) return "BMP";
    if (starts("\x89PNG")) return "PNG";
    if (starts("\xFF\xD8\xFF")) return "JPEG";
    if (starts("GIF8")) return "GIF";
    // The length is given because the magic starts with a zero byte. Built from the plain literal
    // the view would be empty, and an empty magic matches every block.
    if (starts(std::string_view("\0\0\1\0", 4))) return "ICO";
    return nullptr;
}

// Needs the whole header in `bytes`, which readFntFrom makes sure of. Neither finding stops the
// reading: a font with a wrong signature still has its blocks checked, and readFntFrom asks for
// the signature again when it decides whether the font loads.
void readHeader(std::span<const std::uint8_t> bytes, FntReport& report, Findings& findings) {
    report.header = readFntHeader(bytes);
    const FntHeader& h = report.header;
    if (!h.signatureRight()) findings.error("signature is not \"ElecbyteFnt\" and a zero byte");
    if (h.version != kVersion) {
        findings.warning("version bytes are " + hexText(h.version[0], 2) + " " +
                         hexText(h.version[1], 2) + " " + hexText(h.version[2], 2) + " " +
                         hexText(h.version[3], 2) + ", not 00 01 00 00");
    }
}

// A block lies inside the file and clear of the header; sums in 64 bits so nothing wraps.
bool checkBlock(const char* name, std::uint64_t offset, std::uint64_t size, std::size_t fileSize,
                Findings& findings) {
    // An offset equal to the header size is accepted, as the block then starts right behind the
    // header.
    if (offset < kFntHeaderSize) {
        findings.error(std::string(name) + " block offset " + std::to_string(offset) +
                       " lies inside the 64-byte header");
        return false;
    }
    // A block may end exactly at the end of the file: offset 64 and size 936 fit a file of 1000
    // bytes, but not one of 999.
    if (offset + size > fileSize) {
        findings.error(std::string(name) + " block (offset " + std::to_string(offset) + ", size " +
                       std::to_string(size) + ") runs past the end of the file (" +
                       std::to_string(fileSize) + " bytes)");
        return false;
    }
    return true;
}

// What the report needs of the engine's picture: its size and, where palette banks matter, the
// palette indexes its glyph pixels use.
struct EngineView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::array<bool, 256> used{};  // among the columns some glyph covers; with banks only
};

// The columns some glyph covers as runs [from, to), through a difference array: one pass over the
// map however many glyphs there are.
std::vector<std::pair<std::int32_t, std::int32_t>> coveredColumns(const FntReport& report,
                                                                  std::int32_t width) {
    // One slot more than there are columns, so that a glyph ending at the right edge has a place
    // for its decrement.
    std::vector<std::int32_t> cover(static_cast<std::size_t>(width) + 1, 0);
    for (const EngineMapLine& line : report.text.map) {
        const GlyphCut cut = report.shownCut(line);
        // Positions and widths come from the font's text and may lie left or right of the picture.
        // Clamping keeps the array indexes in range, and a glyph wholly outside shrinks to from ==
        // to and is skipped.
        const std::int64_t from = std::clamp<std::int64_t>(cut.x, 0, width);
        const std::int64_t to = std::clamp<std::int64_t>(cut.x + cut.width, 0, width);
        if (from >= to) continue;
        ++cover[static_cast<std::size_t>(from)];
        --cover[static_cast<std::size_t>(to)];
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    std::int32_t depth = 0;
    // The running sum is the number of glyphs over column x. Glyphs [0, 4) and [3, 6) put +1 at 0
    // and 3 and -1 at 4 and 6, so the depth goes 1 1 1 2 1 1 0 and one run [0, 6) results. Glyphs
    // that merely touch, as [0, 4) and [4, 8), also join into one run, since +1 and -1 cancel at
    // column 4.
    for (std::int32_t x = 0; x < width; ++x) {
        const bool was = depth > 0;
        depth += cover[static_cast<std::size_t>(x)];
        if (depth > 0 && !was) runs.push_back({x, x + 1});
        if (depth > 0) runs.back().second = x + 1;
    }
    return runs;
}

// Marks the palette indexes of the pixels in [p, p + n) that are below `limit` (index 0, never
// drawn, aside); `missing` counts those not yet seen. Most glyph pixels of a font made for banks
// lie in the top entries, so 16 pixels at a time are first asked whether any is below the limit.
void markIndexes(const std::uint8_t* p, std::size_t n, int limit, std::array<bool, 256>& used,
                 int& missing) {
    auto mark = [&](std::uint8_t b) {
        // Counts an index down at its first sighting and leaves out index 0 and those from `limit`
        // up. Such indexes are still set in `used`, which does no harm because checkBanks looks at
        // 1 to limit - 1.
        if (!used[b] && b != 0 && b < limit) --missing;
        used[b] = true;
    };
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    // Subtracting one makes index 0 wrap to 255, so a single comparison leaves out both index 0
    // and the top entries. With a limit of 241, `high` is 239: pixel 240 becomes 239 and is
    // caught, pixel 241 becomes 240 and is not.
    const __m128i high = _mm_set1_epi8(static_cast<char>(limit - 2));  // index - 1, as bytes
    for (; x + 16 <= n && missing > 0; x += 16) {
        const __m128i v =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)), one);
        // SSE2 has no unsigned "less or equal" for bytes, but max(v, high) equals `high` exactly
        // when v <= high. If one byte of the 16 passes, all 16 go through mark(), which sorts them
        // out one by one.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, high), high)))
            for (std::size_t k = 0; k < 16; ++k) mark(p[x + k]);
    }
#endif
    // Takes the pixels left over after the blocks of 16, or the whole run where SSE2 is not there.
    // Once `missing` is 0, further pixels can add nothing that checkBanks would report.
    for (; x < n && missing > 0; ++x) mark(p[x]);
}

// Judges the picture block (`blockSize` bytes, read through `fetch`) as the engine and as this
// program's reader decode it, in one pass; returns what the report needs of the engine's picture,
// when it loads one.
std::optional<EngineView> readPicture(std::uint64_t blockSize, const PcxBlockFetch& fetch,
                                      FntReport& report, Findings& findings,
                                      EngineStreamComparison& streamed) {
    FntPicture pic;
    std::vector<std::uint8_t> scratch;
    const std::span<const std::uint8_t> head =
        fetch(0, std::min<std::uint64_t>(blockSize, kPcxHeaderSize), scratch);
    // Copied because `head` may point into `scratch`, which the fetch of the palette marker fills
    // again while the header fields are still needed.
    const std::vector<std::uint8_t> header(head.begin(), head.end());
    // Tested before the length, so that a very short picture of another format is named as such
    // and not called a truncated PCX. header[0] exists here, since the shortest magic has two
    // bytes.
    if (const char* format = otherFormat(header)) {
        pic.format = format;
        pic.manufacturer = header[0];
        findings.error(std::string("the picture block is a ") + format +
                       " file; engines read only PCX");
        report.picture = pic;
        return std::nullopt;
    }
    // Leaves report.picture unset, which readFntFrom takes as a sign that the engine's decode has
    // not been tried yet.
    if (header.size() < kPcxHeaderSize) {
        findings.error("PCX block is " + std::to_string(blockSize) +
                       " bytes, too short for a PCX header");
        return std::nullopt;
    }
    const std::uint8_t* p = header.data();
    pic.manufacturer = p[0];
    pic.version = p[1];
    pic.encoding = p[2];
    pic.bitsPerPixel = p[3];
    // The header gives the first and last column, both included: 0 and 319 make a width of 320.
    // The sum is done in signed 32 bits so that swapped corners come out below 1 and are reported,
    // not wrapped to a large width.
    pic.width = std::int32_t{readLe16(header, 8)} - std::int32_t{readLe16(header, 4)} + 1;
    pic.height = std::int32_t{readLe16(header, 10)} - std::int32_t{readLe16(header, 6)} + 1;
    pic.planes = p[65];
    pic.bytesPerLine = readLe16(header, 66);
    // True from 897 bytes on, which is 128 for the header plus 769 for marker and palette. In a
    // smaller block the marker's place would fall inside the header, so it is not read.
    if (blockSize > kPaletteTail + kPcxHeaderSize - 1) {
        const std::span<const std::uint8_t> marker = fetch(blockSize - kPaletteTail, 1, scratch);
        if (!marker.empty()) pic.paletteMarker = marker[0];
    }
    // The header fields are kept in the report but the pixels are not decoded here; readFntFrom
    // runs the engine's decode itself to learn whether the font loads.
    if (pic.manufacturer != 10) {
        findings.error("embedded picture is not a PCX file (first byte " +
                       std::to_string(pic.manufacturer) + ", not 10)");
        report.picture = pic;
        return std::nullopt;
    }

    // Tells whether this program's own reader can be asked for the pixels. Clearing it does not
    // end the function, because the engine's decode is judged separately and may succeed on a
    // header that is refused here.
    bool decodable = true;
    if (pic.width < 1 || pic.height < 1) {
        findings.error("embedded picture has no pixels (" + std::to_string(pic.width) + " x " +
                       std::to_string(pic.height) + ")");
        decodable = false;
    }
    // The shape, marker and version tests form one chain, so a picture gets at most one of these
    // findings. The palette marker and the version are worth a message only once the picture is 8
    // bits in one plane.
    const bool engineShape = pic.bitsPerPixel == 8 && pic.planes == 1;
    if (!engineShape) {
        findings.error("embedded picture has " + std::to_string(pic.bitsPerPixel) +
                       " bits per pixel in " + std::to_string(pic.planes) +
                       " plane(s); engines need 8 bits in one plane");
    } else if (pic.paletteMarker != 12) {
        findings.error(
            "embedded picture has no 256-colour palette at its end (marker 12); the engine takes "
            "its last 768 bytes as the palette all the same");
    } else if (pic.version != 5) {
        findings.warning("embedded picture is PCX version " + std::to_string(pic.version) +
                         "; a 256-colour palette belongs to version 5 (the engine does not look "
                         "at it, other programs may)");
    }
    // Bytes per line can be set against the width just where one byte is one pixel, hence the test
    // for the shape.
    if (decodable && engineShape && pic.bytesPerLine < pic.width) {
        findings.error("embedded picture has " + std::to_string(pic.bytesPerLine) +
                       " bytes per line, fewer than its width of " + std::to_string(pic.width));
        decodable = false;
    }
    // Run-length data can give at most 63 bytes for every two, so a header asking for more than
    // that is damaged; our reader is not asked to decode it.
    const std::uint64_t unpacked =
        std::uint64_t{pic.bytesPerLine} * pic.planes * static_cast<std::uint64_t>(pic.height);
    // A block of 328 bytes has 200 bytes of data, so 200 / 2 * 63 + 1 = 6301 bytes are reachable;
    // the 1 allows for an odd last byte. The subtraction cannot wrap, since a whole 128-byte
    // header was read from the block.
    const std::uint64_t reachable = (blockSize - kPcxHeaderSize) / 2 * 63 + 1;
    const bool oursAsked = decodable && unpacked <= reachable;

    // The palette indexes of glyph pixels matter only with banks, and only below the top entries.
    const int banks = report.textReadable ? paletteBankCount(report.text.def.colors) : 0;
    const int limit = 256 - paletteBankSize(report.text.def.colors);
    EngineView view;
    std::vector<std::pair<std::int32_t, std::int32_t>> columns;
    // The indexes still to be found are 1 to limit - 1. With a limit of 241 that makes 240, and
    // the marking stops when all of them have been seen.
    int missing = limit - 1;
    if (banks >= 2) {
        // The engine's width: its sides in 16 bits.
        const auto width =
            static_cast<std::uint16_t>(readLe16(header, 8) - readLe16(header, 4) + 1);
        // The width can wrap to 0, as for corners 0 and 65535. There are then no columns, and the
        // callback below marks nothing.
        columns = coveredColumns(report, width);
    }
    // Runs whatever the checks above found, since the report must say what the engine makes of a
    // faulty picture too. The result goes to the caller's `streamed`, which readFntFrom reads when
    // no picture is returned. The rows come in bands, so palette indexes are gathered during the
    // decode without holding the whole picture.
    streamed = streamPcxAsEngine(blockSize, fetch, [&](const EngineRowBand& band) {
        for (std::int32_t r = 0; r < band.count && missing > 0 && !columns.empty(); ++r) {
            const std::uint8_t* row = band.rows + static_cast<std::size_t>(r) * band.stride;
            for (const auto& [from, to] : columns)
                markIndexes(row + from, static_cast<std::size_t>(to - from), limit, view.used,
                            missing);
        }
    });
    // A decode failure is reported only where our reader was asked. Otherwise a picture that has
    // passed the header checks but has too little data gets its own message, and one that failed
    // them has already been reported.
    if (oursAsked) {
        pic.decoded = streamed.oursDecodes;
        if (!pic.decoded) findings.error("embedded picture does not decode as PCX");
    } else if (decodable) {
        findings.error("embedded picture's data is far too short for its " +
                       std::to_string(pic.width) + " x " + std::to_string(pic.height) + " pixels");
    }

    if (!streamed.engine.error.empty()) {
        // At other bit depths the finding about bits and planes has already given the reason, so
        // the engine's own message is not added.
        if (pic.bitsPerPixel == 8)
            findings.error("the engine cannot load the picture: " + streamed.engine.error);
        report.picture = pic;
        return std::nullopt;
    }
    pic.engineDecoded = true;
    if (pic.decoded && streamed.differing) {
        pic.pixelsDrawnDifferently = *streamed.differing;
        // This is an error although the engine did load the picture, so a font can have `loads`
        // true and readable() false at the same time.
        if (pic.pixelsDrawnDifferently) {
            findings.error("the engine draws " + std::to_string(pic.pixelsDrawnDifferently) +
                           " of " +
                           std::to_string(std::uint64_t(pic.width) * std::uint64_t(pic.height)) +
                           " pixels differently: " + differenceReasons(streamed.engine.notes));
        }
    }
    report.picture = pic;
    view.width = streamed.width;
    view.height = streamed.height;
    return view;
}

// Numbers of a [Def] line that the engine reads otherwise than they are written.
void checkDefNumbers(const EngineDefEntry& e, std::size_t count, std::int32_t min, std::int32_t max,
                     Findings& findings) {
    std::vector<std::string_view> parts;
    // A key with one value is not split at commas: its whole text is judged as one number. There
    // is then one part, so the finding about too many values cannot arise for it.
    if (count == 1) {
        parts.push_back(trimEngineSpace(e.value));
    } else {
        std::string_view rest = e.value;
        // Splits at each comma and keeps empty parts in place, so "8,,3" gives "8", "" and "3".
        // The first `count` parts are judged by position, and the empty ones are passed over
        // without a finding.
        for (;;) {
            const auto comma = rest.find(',');
            parts.push_back(trimEngineSpace(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    for (std::size_t i = 0; i < parts.size() && i < count; ++i) {
        if (parts[i].empty()) continue;
        const EngineNumber n = readEngineNumber(parts[i]);
        // The clamp gives the value the engine ends up with: a Size width of 70000 becomes 65535,
        // and Colors of 0 becomes 1 while 300 becomes 255. Text that is not a whole number is
        // reported first, with the clamped value, so a part gets one finding at most.
        const std::int32_t read = std::clamp(n.value, min, max);
        if (!n.whole) {
            findings.warning(at(e.line) + e.key + " value " + quoted(parts[i]) +
                             " is not a whole number; engines read it as " + std::to_string(read));
        } else if (read != n.value) {
            findings.warning(at(e.line) + e.key + " value " + std::to_string(n.value) +
                             " is read as " + std::to_string(read));
        }
    }
    if (parts.size() > count) {
        findings.warning(at(e.line) + e.key + " holds more than " + std::to_string(count) +
                         " values; engines read the first " + std::to_string(count));
    }
}

void checkDef(const EngineText& t, Findings& findings) {
    for (const std::uint64_t line : t.unreadDefLines)
        findings.warning(at(line) + "a line of [Def] without a key is ignored");
    // The parser keeps some of these lines and counts all of them; the difference goes to the
    // report's count. The count must not be below the number kept, or the unsigned subtraction
    // would wrap.
    findings.warningsNotKept(t.unreadDefLineCount - t.unreadDefLines.size());
    for (const EngineDefEntry& e : t.repeatedKeys) {
        std::uint64_t first = 0;
        // Entries are matched by `name`, while the message shows `key`, so the reader sees the
        // text of the font beside the line that engines take.
        for (const EngineDefEntry& d : t.defEntries)
            if (d.name == e.name) first = d.line;
        findings.warning(at(e.line) + quoted(e.key, e.keySize) +
                         " is given again; engines take its first line (text line " +
                         std::to_string(first) + ")");
    }
    findings.warningsNotKept(t.repeatedKeyCount - t.repeatedKeys.size());
    const EngineDefEntry* size = nullptr;
    for (const EngineDefEntry& e : t.defEntries) {
        // An entry without "=" is left before `size` is set. A Size line of that kind therefore
        // also leads to the later finding that [Def] has no Size.
        if (!e.hasEquals) {
            findings.warning(at(e.line) + quoted(e.key, e.keySize) +
                             " has no \"=\", so engines read no value from it");
            continue;
        }
        if (e.name == "size") {
            size = &e;
            checkDefNumbers(e, 2, 0, 0xFFFF, findings);
        } else if (e.name == "spacing" || e.name == "offset") {
            checkDefNumbers(e, 2, INT32_MIN, INT32_MAX, findings);
        } else if (e.name == "colors") {
            checkDefNumbers(e, 1, 1, 255, findings);
        } else if (e.name == "type") {
            // Judged on the parsed type in t.def, while the message for an unknown type quotes the
            // value as it was written.
            if (t.def.type == "truetype") {
                findings.error(at(e.line) +
                               "Type TrueType sends the font to Ikemen GO's TrueType drawing, "
                               "which stops with an error when it draws this font");
            } else if (t.def.type != "variable" && t.def.type != "fixed") {
                findings.warning(at(e.line) + "Type " + quoted(e.value, e.valueSize) +
                                 " is neither Variable nor Fixed");
            }
        } else if (e.name == "file" && !e.value.empty()) {
            // The whole section is parsed before this runs, so the choice of wording by t.def.type
            // holds whether Type stands above or below File.
            findings.warning(at(e.line) + "File " + quoted(e.value, e.valueSize) +
                             (t.def.type == "truetype"
                                  ? " makes Ikemen GO load that TrueType font (beside this one, "
                                    "then among the system's fonts) and stop with an error if it "
                                    "is missing"
                                  : " makes Ikemen GO load that sprite file (beside this font) "
                                    "and stop with an error if it is missing or unreadable; if "
                                    "it loads, the glyphs are still cut from this font's "
                                    "picture"));
        }
    }
    // At most one of these three findings is given. For a Size of ",3" the text before the comma
    // is empty and the second applies; for "0,12" the third does.
    if (!size) {
        findings.warning("[Def] has no Size; engines take its width for the space");
    } else if (trimEngineSpace(size->value.substr(0, size->value.find(','))).empty()) {
        findings.warning("Size width is empty; engines take it for the width of the space");
    } else if (t.def.sizeWidth == 0) {
        findings.warning("Size width is 0; engines take it for the width of the space");
    }
}

// The indexes that glyph pixels use outside the top entries that the banks replace.
void checkBanks(const FntReport& report, const EngineView& picture, Findings& findings) {
    const int banks = paletteBankCount(report.text.def.colors);
    const int top = paletteBankSize(report.text.def.colors);
    if (banks < 2) return;
    const std::array<bool, 256>& used = picture.used;
    std::vector<int> outside;
    // Starts at 1 because index 0 is not drawn, and ends where readPicture set its limit. The
    // marking there stops early only when each index in this range has been seen, so the list is
    // complete.
    for (int i = 1; i < 256 - top; ++i)
        if (used[static_cast<std::size_t>(i)]) outside.push_back(i);
    if (outside.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < outside.size() && i < kListed; ++i)
        list += (i ? ", " : "") + std::to_string(outside[i]);
    if (outside.size() > kListed)
        list += " and " + std::to_string(outside.size() - kListed) + " more";
    findings.warning(
        "glyph pixels use palette " + std::string(outside.size() == 1 ? "index " : "indexes ") +
        list + ", outside the top " + std::to_string(top) + " entries that the " +
        std::to_string(banks) + " palette banks replace; the banks will not recolour them");
}

// Findings about single map lines, gathered while the lines go by and put after the findings
// about the text as a whole; a message is made only while there is room to keep it.
class LineFindings {
  public:
    // `line`: the kept map line the finding is about, 0 for a line the engine replaced.
    template <class MakeMessage>
    void warning(std::uint64_t line, MakeMessage&& make) {
        // Taking a function and not a finished string means that a map with a great many faulty
        // lines costs no more than kMaxFindings strings.
        if (kept_.size() < kMaxFindings) {
            kept_.emplace_back(make(), line);
        } else {
            ++more_;
        }
    }
    // Moves the messages out, so it is meant to be called once, after the walk over the map.
    // Messages that find no room in the report are counted there, and those never made are added
    // from `more_`, so the total stays exact.
    void putInto(Findings& findings) {
        for (auto& [message, line] : kept_) {
            findings.warning(std::move(message), line ? std::vector<std::uint64_t>{line}
                                                      : std::vector<std::uint64_t>{});
        }
        findings.warningsNotKept(more_);
    }

  private:
    std::vector<std::pair<std::string, std::uint64_t>> kept_;
    std::uint64_t more_ = 0;
};

void checkMap(const FntReport& report, std::string_view block,
              const std::optional<EngineView>& picture, Findings& findings) {
    // Works in three steps. Repeated symbols are picked from the parsed map, which holds the lines
    // the engine keeps. One walk over the raw text then judges every map line, replaced ones
    // included, and gathers what belongs together. Last come the findings: those about single
    // lines first, then one for each group.
    const EngineText& t = report.text;
    const bool fixed = t.def.fixed();
    // The engine's own width if it decoded the picture, else the width in the PCX header, else -1,
    // which turns off the checks against the picture's edge.
    const std::int64_t pictureWidth = picture ? picture->width
                                      : report.picture && report.picture->width > 0
                                          ? report.picture->width
                                          : -1;
    // Symbols mapped more than once, the lowest codes first: their lines are gathered for as many
    // as a report keeps, and the rest only counted.
    std::vector<const EngineMapLine*> repeated;
    for (const EngineMapLine& m : t.map)
        if (m.timesMapped > 1) repeated.push_back(&m);
    std::sort(repeated.begin(), repeated.end(),
              [](const EngineMapLine* a, const EngineMapLine* b) { return a->code < b->code; });
    const std::size_t listedRepeats = std::min(repeated.size(), kMaxFindings);
    std::unordered_map<std::int32_t, LineList> repeatLines;
    // Creates an empty list for each symbol that will be reported. The walk below uses find(), so
    // lines of other symbols are not stored and memory stays bounded however many repeats there
    // are.
    for (std::size_t i = 0; i < listedRepeats; ++i) repeatLines[repeated[i]->code];

    LineFindings lineFindings;
    LineList zeroWidths, offGrid, unreachableLines;
    std::vector<std::uint8_t> unreachable;
    std::uint64_t unreachableCount = 0;

    // Whether a line is the one the engine keeps for its code; the map is in the order of its
    // lines, so a search finds it without a table of every line.
    const auto keptLine = [&t](const EngineMapLine& m) {
        // The binary search relies on t.map being in ascending order of line. A line that is not
        // found was replaced by another line for the same code.
        const auto found = std::lower_bound(
            t.map.begin(), t.map.end(), m.line,
            [](const EngineMapLine& e, std::uint64_t line) { return e.line < line; });
        return found != t.map.end() && found->line == m.line;
    };
    visitEngineMap(block, [&](const EngineMapLine& m, const EngineMapWords& w) {
        const bool kept = keptLine(m);
        if (!repeatLines.empty())
            if (const auto found = repeatLines.find(m.code); found != repeatLines.end())
                found->second.add(m.line, kept);
        const auto name = [&] { return symbolName(m.code); };
        // A word such as 0x41 is a code and may be several characters long. Without this test it
        // would be reported like "AB", of which engines take the first character.
        const bool hexWord = w.symbol.size() >= 2 && w.symbol[0] == '0' &&
                             (w.symbol[1] == 'x' || w.symbol[1] == 'X');
        if (!hexWord && w.symbol.size() > 1) {
            // A replaced line is passed as 0, so its finding carries no map line to point at; the
            // text still names the line it is about.
            lineFindings.warning(kept ? m.line : 0, [&] {
                return at(m.line) + "symbol " + quoted(w.symbol) +
                       " is more than one character; engines take only its first";
            });
        }
        // The tests go from the widest range down, so the last one sees codes 0 to 0xFF and the
        // cast to a byte below loses nothing.
        if (m.code < 0 || m.code > 0x10FFFF) {
            lineFindings.warning(kept ? m.line : 0, [&] {
                return at(m.line) + "symbol " + quoted(w.symbol) +
                       " is no character, so no text can draw it";
            });
        } else if (m.code > 0xFF) {
            // hexCode puts "0x" in front, and substr(2) takes it off again so that the code can
            // follow "U+".
            lineFindings.warning(kept ? m.line : 0, [&] {
                return at(m.line) + "symbol " + quoted(w.symbol) +
                       " is above 0xFF; Ikemen GO draws it for the character U+" +
                       hexCode(static_cast<std::uint32_t>(m.code), 4).substr(2);
            });
        } else if (undrawableSymbol(m.code)) {
            // Ten symbols at most are kept for the message, while the count takes in every such
            // line, replaced ones too.
            if (unreachable.size() < kListed)
                unreachable.push_back(static_cast<std::uint8_t>(m.code));
            ++unreachableCount;
            unreachableLines.add(m.line, kept);
        }
        // The word is read again because m.x holds the engine's final value. Comparing the two
        // shows whether the number was changed on the way, and a position that is not whole gets
        // the first message alone.
        if (m.hasX) {
            const EngineNumber n = readEngineNumber(w.x);
            if (!n.whole) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "position " + quoted(w.x) +
                           " is not a whole number; engines read it as " + std::to_string(m.x);
                });
            } else if (n.value != m.x) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "position " + std::to_string(n.value) + " is read as " +
                           std::to_string(m.x);
                });
            }
        }
        if (m.hasWidth) {
            const EngineNumber n = readEngineNumber(w.width);
            if (!n.whole) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "width " + quoted(w.width) +
                           " is not a whole number; engines read it as " + std::to_string(n.value);
                });
            }
            // Not an `else` of the test above: a word that is not a whole number and reads as
            // negative gets both findings, as they tell of different effects.
            if (n.value < 0) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "width " + std::to_string(n.value) +
                           " is negative: Ikemen GO cuts " + name() + " " +
                           std::to_string(m.width) + " wide at " + std::to_string(m.x) +
                           " and moves the running position to " + std::to_string(m.nextX);
                });
            } else if (n.value > 0xFFFF) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "width " + std::to_string(n.value) + " is read as " +
                           std::to_string(m.width);
                });
            }
        }

        // The cut that the report shows for this line. In a fixed-width font it can differ from
        // the numbers in `m`, and that difference is what the next test looks for.
        const GlyphCut cut = report.shownCut(m);
        if (fixed) {
            // A line that gives neither position nor width cannot disagree with the grid, so it is
            // left out.
            const bool written = m.hasX || m.hasWidth;
            // Each such line goes into one of two lists, as a width of 0 makes the glyph vanish
            // while other numbers move it. They are reported as a group, since in a fixed-width
            // font many lines may share the same cause.
            if (written && (m.x != cut.x || m.width != cut.width))
                (m.width == 0 ? zeroWidths : offGrid).add(m.line, kept);
        } else {
            if (m.width == 0) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "map entry " + name() +
                           (m.hasWidth ? " has width 0; the engine draws nothing for it"
                                       : " has no width and the Size width is 0, so the engine "
                                         "draws nothing for it");
                });
            }
            // Matters only to a line that takes the running position; a written one does not
            // depend on the lines before it. With a Size width of 8, two comment lines shift the
            // glyph by 16 columns.
            if (!m.hasX && m.skippedBefore > 0) {
                lineFindings.warning(kept ? m.line : 0, [&] {
                    return at(m.line) + "map entry " + name() + " has no position and follows " +
                           plural(m.skippedBefore, "blank or comment line",
                                  "blank or comment lines") +
                           " inside [Map], each of which moves it on by the Size width; the "
                           "engine cuts it at " +
                           std::to_string(m.x);
                });
            }
        }
        // In a picture 256 wide, a cut at 250 with width 10 ends at 260 and runs past the edge,
        // shown as columns 250 to 259; a cut at 256 or beyond draws nothing. Cuts of width 0 are
        // left out, as they cover no columns.
        if (pictureWidth >= 0 && cut.width > 0 && cut.x + cut.width > pictureWidth) {
            lineFindings.warning(kept ? m.line : 0, [&] {
                const std::string columns = " (columns " + std::to_string(cut.x) + " to " +
                                            std::to_string(cut.x + cut.width - 1) + ")";
                if (cut.x >= pictureWidth) {
                    return at(m.line) + "map entry " + name() + columns +
                           " lies beyond the picture's width of " + std::to_string(pictureWidth) +
                           "; the engine draws nothing for it";
                }
                return at(m.line) + "map entry " + name() + columns +
                       " runs past the picture's width of " + std::to_string(pictureWidth) +
                       "; the engine draws the columns beyond it transparent";
            });
        }
    });
    // Put before the grouped findings, so when room is short the messages about single lines are
    // kept and the groups below may be merely counted.
    lineFindings.putInto(findings);

    if (zeroWidths.count) {
        // text() reads `first` and `count` while the move empties `kept`, so it does not matter
        // which argument is evaluated first.
        findings.warning(zeroWidths.text() +
                             " give a width of 0 in a fixed-width font; the readers "
                             "that honour Type = Fixed cut those glyphs from the grid, but Ikemen "
                             "GO takes these numbers literally and draws nothing",
                         std::move(zeroWidths.kept));
    }
    if (offGrid.count) {
        findings.warning(offGrid.text() +
                             " give numbers that disagree with the fixed-width grid; "
                             "the readers that honour Type = Fixed ignore them, but Ikemen GO "
                             "takes these numbers literally and cuts those glyphs elsewhere",
                         std::move(offGrid.kept));
    }
    // Goes by ascending code, the order of the sort above. `m` is the line the engine keeps, named
    // in the message beside the list of all lines for that symbol.
    for (std::size_t i = 0; i < listedRepeats; ++i) {
        const EngineMapLine& m = *repeated[i];
        LineList& lines = repeatLines[m.code];
        findings.warning(repeatedSymbolMessage(symbolName(m.code), m.timesMapped, lines.text(),
                                               "text line " + std::to_string(m.line)),
                         std::move(lines.kept));
    }
    findings.warningsNotKept(repeated.size() - listedRepeats);
    if (unreachableCount)
        findings.warning(undrawableSymbolsMessage(unreachable, unreachableCount, report.codePage),
                         std::move(unreachableLines.kept));
}

void checkText(FntReport& report, std::string_view block, const std::optional<EngineView>& picture,
               Findings& findings) {
    // Needs report.text to have been parsed from this same `block`, because checkMap matches lines
    // of the raw text with the parsed map by their numbers.
    const EngineText& t = report.text;
    if (const std::string limit = keptLimitMessage(t); !limit.empty()) findings.warning(limit);
    if (!t.hasDef)
        findings.error("the text has no [Def] section; Ikemen GO cannot load a font without one");
    if (!t.hasMap) findings.error("the text has no [Map] section");
    // A line number of 0 means that nothing of the kind was found, here and in the tests that
    // follow.
    if (t.strayLine) findings.warning(at(t.strayLine) + "text before the first section is ignored");
    if (t.repeatedDefLine) {
        findings.warning(at(t.repeatedDefLine) +
                         "a second [Def] is ignored; engines read the first (text line " +
                         std::to_string(t.defLine) + ")");
    }
    if (t.repeatedMapLine) {
        findings.warning(at(t.repeatedMapLine) +
                         "a second [Map] is ignored; engines read the first (text line " +
                         std::to_string(t.mapLine) + ")");
    }
    if (t.hasDef) checkDef(t, findings);
    // Left out when the Size width is 0, since reading the map with a width of 0 then changes
    // nothing.
    if (t.hasDef && t.hasMap && t.mapLine < t.defLine && t.def.sizeWidth != 0) {
        findings.warning(
            at(t.mapLine) +
            "[Map] comes before [Def], so Ikemen GO reads the map with a Size width of 0");
    }
    // A real section header after the map is normal and gets no finding. This is about a line such
    // as one that maps "[" itself, which cuts the rest of the map off.
    if (t.mapEndLine && !t.mapEndIsSection) {
        findings.warning(at(t.mapEndLine) +
                         "a line starting with \"[\" ends [Map] for the engines, so the map lines "
                         "after it are not read (write the symbol \"[\" as 0x5B)");
    }
    if (t.hasMap && t.map.empty()) findings.warning("[Map] names no symbol");
    checkMap(report, block, picture, findings);
    // Needs the palette indexes gathered during the engine's decode, so it is left out when the
    // engine loads no picture.
    if (picture) checkBanks(report, *picture, findings);
}

}  // namespace

std::string symbolName(std::int32_t code) {
    // Printable characters are shown with their code, as "A" (0x41). The space and the double
    // quote are left to the code alone, as they would be hard to make out between quotes.
    if (code > 0x20 && code < 0x7F && code != '"')
        return "\"" + std::string(1, static_cast<char>(code)) + "\" (" +
               hexCode(static_cast<std::uint32_t>(code)) + ")";
    // A negative code is cast to unsigned, so -1 is handed on as 0xFFFFFFFF.
    return hexCode(static_cast<std::uint32_t>(code), code > 0xFF || code < 0 ? 4 : 2);
}

bool FntReport::readable() const {
    // Looks at dropped errors as well as kept ones, since `findings` alone holds no trace of an
    // error that came when it was full.
    return !errorsNotKept &&
           std::none_of(findings.begin(), findings.end(),
                        [](const FntFinding& f) { return f.severity == FindingSeverity::error; });
}

// The palette check and the map checks both take their columns from here, so they judge the same
// part of the picture.
GlyphCut FntReport::shownCut(const EngineMapLine& line) const {
    return glyphCut(text, line, true);
}

namespace {

// A font read from `fetch`, which gives the bytes of a file of `size` bytes by offset (the whole
// count asked for, unless the file or a read ends first).
FntReport readFntFrom(std::uint64_t size, const PcxBlockFetch& fetch, std::string_view codePage) {
    FntReport report;
    report.codePage = codePage;
    Findings findings(report);
    report.fileSize = static_cast<std::size_t>(size);
    if (size < kFntHeaderSize) {
        findings.error("file is " + std::to_string(size) +
                       " bytes, shorter than the 64-byte header");
        return report;
    }
    std::vector<std::uint8_t> scratch;
    const std::span<const std::uint8_t> head = fetch(0, kFntHeaderSize, scratch);
    // The size was enough, but the read gave fewer bytes, as when a disk read ends early. The
    // message states what was really read.
    if (head.size() < kFntHeaderSize) {
        findings.error("file is " + std::to_string(head.size()) +
                       " bytes, shorter than the 64-byte header");
        return report;
    }
    report.headerComplete = true;
    readHeader(head, report, findings);

    const FntHeader& h = report.header;
    // Widened to 64 bits before adding, so an offset and size that are both large give the true
    // end and not a small wrapped one.
    const std::uint64_t pcxEnd = std::uint64_t{h.pcxOffset} + h.pcxSize;
    const std::uint64_t textEnd = std::uint64_t{h.textOffset} + h.textSize;
    // The text is read first, as the picture's banks are judged by the glyphs it cuts; where it
    // lies in the header the engine reads it all the same, for whether it loads the font.
    std::vector<std::uint8_t> textBytes;
    std::string_view block;
    bool textRead = false;
    if (textEnd <= size) {
        // `block` may view `textBytes`, which is why the text has a buffer of its own: it must
        // stay unchanged until checkText walks it again after the picture is read.
        const std::span<const std::uint8_t> text = fetch(h.textOffset, h.textSize, textBytes);
        block = {reinterpret_cast<const char*>(text.data()), text.size()};
        textRead = true;
    }
    EngineText text = textRead ? readEngineText(block) : EngineText{};
    // Saved before `text` may be moved into the report. The decision at the end needs it also for
    // a text block lying in the header, which is not put into the report.
    const bool textHasDef = text.hasDef;
    if (textRead && h.textOffset >= kFntHeaderSize) {
        report.textReadable = true;
        report.text = std::move(text);
    }
    const PcxBlockFetch pcxFetch = [&](std::uint64_t offset, std::uint64_t count,
                                       std::vector<std::uint8_t>& into) {
        // Offsets count from the start of the PCX block, and reads are clipped to its end so that
        // text bytes are not taken for picture data. In a block of 1000 bytes, asking for 50 at
        // offset 990 gives 10, and an offset past the end gives none.
        const std::uint64_t left = offset < h.pcxSize ? h.pcxSize - offset : 0;
        return fetch(h.pcxOffset + offset, std::min(count, left), into);
    };

    std::optional<EngineView> picture;
    EngineStreamComparison streamed;
    bool judged = false;  // the engine's decode of the block is known
    if (checkBlock("PCX", h.pcxOffset, h.pcxSize, size, findings)) {
        picture = readPicture(h.pcxSize, pcxFetch, report, findings, streamed);
        // A first byte of 10 means readPicture went past its early returns and ran the engine's
        // decode, so `streamed` holds the outcome even if that decode failed.
        judged =
            report.picture && (report.picture->engineDecoded || report.picture->manufacturer == 10);
    }
    if (checkBlock("text", h.textOffset, h.textSize, size, findings)) {
        // A gap or an overlap between the blocks is a warning only, since each block is found by
        // its own offset.
        if (h.textOffset != pcxEnd) {
            findings.warning("text block starts at " + std::to_string(h.textOffset) +
                             ", not right after the PCX block (" + std::to_string(pcxEnd) + ")");
        }
        if (textEnd < size) {
            findings.warning(std::to_string(size - textEnd) + " bytes follow the text block");
        }
        // Called with or without a picture: the checks that need one are skipped inside.
        checkText(report, block, picture, findings);
    }
    // A picture the engine decoded here is the one it loads, and the rest is known. Without one
    // the font is loaded as the engine loads it, to tell: a block in the header, or one whose first
    // bytes (which the engine does not look at) are not a PCX's, is decoded all the same.
    if (picture) {
        report.loads = h.signatureRight() && report.textReadable && report.text.hasDef;
    } else if (h.signatureRight() && std::uint64_t{h.pcxOffset} + 128 <= size &&
               !(h.pcxSize >= 896 && pcxEnd > size) && textRead && textHasDef) {
        if (!judged) {
            // The block may run past the end of the file here, so it is cut to what is there:
            // offset 900 and size 500 in a file of 1200 bytes leave 300. The condition above has
            // made sure that the offset lies inside the file, so the subtraction cannot wrap.
            const std::uint64_t inside = std::min<std::uint64_t>(h.pcxSize, size - h.pcxOffset);
            streamed = streamPcxAsEngine(inside, pcxFetch);
        }
        // The signature, the text and its [Def] have been checked by the condition above, so the
        // picture's decode settles the question.
        report.loads = streamed.engine.error.empty();
    }
    return report;
}

}  // namespace

// Reads the caller's bytes through the same path as a font on disk, so both give the same findings
// for the same content.
FntReport readFnt(std::span<const std::uint8_t> bytes, std::string_view codePage) {
    return readFntFrom(bytes.size(), fetchFromMemory(bytes), codePage);
}

FntFileRead readFntFile(const std::string& path, std::string_view codePage) {
    FntFileRead result;
    const ReadableFile file(path);
    // An open error is passed on as it is, and a file over the size limit is reported with EFBIG.
    // In both cases the report stays as it was default-built.
    if (file.error() != 0 || file.size() > kMaxFontFileBytes) {
        result.error = fontFileError(path, file.error() != 0 ? file.error() : EFBIG);
        return result;
    }
    // The picture is read a piece at a time as it is judged; nothing holds the whole file.
    int readError = 0;
    const PcxBlockFetch fetch = [&](std::uint64_t offset, std::uint64_t count,
                                    std::vector<std::uint8_t>& into) {
        const std::uint64_t left = offset < file.size() ? file.size() - offset : 0;
        // Clipped to the end of the file, so the buffer grows no larger than what is there to
        // read, even if a damaged header asks for more.
        into.resize(static_cast<std::size_t>(std::min(count, left)));
        const ReadPiece piece = file.readAt(into.data(), into.size(), offset);
        if (piece.error != 0 && readError == 0) readError = piece.error;
        // The span covers what was really read and points into the caller's vector, so it is good
        // until that vector is filled again.
        return std::span<const std::uint8_t>(into.data(), piece.count);
    };
    FntReport report = readFntFrom(file.size(), fetch, codePage);
    // After a failed read the report is dropped: the bytes that did not arrive would show up in it
    // as damage to the font, when the fault lies with the disk or the file system.
    if (readError != 0) {
        result.error = fontFileError(path, readError);
        return result;
    }
    result.report = std::move(report);
    return result;
}

}  // namespace tessivane
