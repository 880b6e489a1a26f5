// How the game engines read an FNT font: the rules of its text, where each glyph is cut from the
// picture, fixed-width fonts and palette banks. It follows the open-source engine's reader
// (Ikemen GO) rule for rule, odd ones included; `inspect`, `render` and the window's sample text
// all stand on it, so what this program says about a font is what the engine will do with it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/engine_pcx.h"
#include "image/raster_image.h"

namespace tessivane {

inline constexpr std::size_t kFntHeaderSize = 64;

struct FntHeader {
    std::array<std::uint8_t, 12> signature{};
    std::array<std::uint8_t, 4> version{};
    std::uint32_t pcxOffset = 0;
    std::uint32_t pcxSize = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t textSize = 0;
    std::string comment;  // bytes 32 to 63 up to the first zero byte

    bool signatureRight() const;  // "ElecbyteFnt" and a zero byte
};

// The header's fields; `bytes` must hold its first 32 bytes, and the comment is what it holds of
// bytes 32 to 63.
FntHeader readFntHeader(std::span<const std::uint8_t> bytes);

// A number as the engine reads one: white space around it skipped, an optional sign, then the
// digits up to the first other character (none at all: 0), held to the 32-bit range.
struct EngineNumber {
    std::int32_t value = 0;
    bool whole = false;  // the text was that number and nothing else
};
EngineNumber readEngineNumber(std::string_view text);

// Go's strings.TrimSpace, which the engine applies to every line and value: ASCII white space and
// the Unicode spaces when they are well-formed UTF-8.
std::string_view trimEngineSpace(std::string_view text);

// The rules of the engine's text files that FNT v1's text block and FNT v2's .def share:
// a line up to its first ";"; the section a line opens, lower-cased, or "" when it opens none
// (the name runs to the first space and keeps it, so "[Map ]" opens a section called "map ");
// Go's strings.Split(value, ",") with every part trimmed.
std::string_view beforeEngineComment(std::string_view line);
std::string engineSectionName(std::string_view line);
std::vector<std::string_view> engineCommaParts(std::string_view value);

// A Size part as the engine stores it: held to 0..65535.
std::uint16_t engineU16(std::int32_t v);

// Size, Spacing, Colors and Offset of a [Def] as the engine reads them, for FNT v1's text block
// and FNT v2's .def alike, from their written values ("" when not written): a part left out keeps
// what `d` had, and Colors is always held to 1..255.
template <typename Def>
void readEngineDefNumbers(Def& d, std::string_view size, std::string_view spacing,
                          std::string_view colors, std::string_view offset) {
    const auto sizes = engineCommaParts(size);
    if (!sizes[0].empty()) d.sizeWidth = engineU16(readEngineNumber(sizes[0]).value);
    if (sizes.size() > 1 && !sizes[1].empty())
        d.sizeHeight = engineU16(readEngineNumber(sizes[1]).value);
    const auto spacings = engineCommaParts(spacing);
    if (!spacings[0].empty()) d.spacingX = readEngineNumber(spacings[0]).value;
    if (spacings.size() > 1 && !spacings[1].empty())
        d.spacingY = readEngineNumber(spacings[1]).value;
    d.colors = std::clamp(readEngineNumber(colors).value, 1, 255);
    const auto offsets = engineCommaParts(offset);
    if (!offsets[0].empty()) d.offsetX = readEngineNumber(offsets[0]).value;
    if (offsets.size() > 1 && !offsets[1].empty()) d.offsetY = readEngineNumber(offsets[1]).value;
}

// What the model keeps of a text, so that a text of millions of lines costs memory for what the
// engine keeps, not for every line. Texts are cut to kKeptTextBytes (their whole size is kept
// beside them); lists that only a report reads keep kKeptNotes items and count the rest. The
// limits on [Def] keys and [Map] symbols are Tessivane's, not the engine's: what lies beyond them
// is counted and said, never silently dropped.
inline constexpr std::size_t kKeptTextBytes = 1024;
inline constexpr std::size_t kKeptWordBytes = 15;  // a map line's symbol word, kept without heap
inline constexpr std::size_t kKeptNotes = 1000;
inline constexpr std::size_t kMaxDefKeys = 10000;
inline constexpr std::size_t kMaxMapSymbols = std::size_t{1} << 17;

// One line of [Def] that the engine takes: the first line of each key counts, later ones not.
struct EngineDefEntry {
    std::string key;    // as written, at most kKeptTextBytes of it
    std::string name;   // lower-cased, what the engine looks up
    std::string value;  // after the first "=", trimmed, at most kKeptTextBytes of it; empty when
                        // the line has no "="
    std::uint64_t keySize = 0;  // the whole sizes, when key or value is longer than kept
    std::uint64_t valueSize = 0;
    bool hasEquals = false;
    std::uint64_t line = 0;  // 1-based line of the text block
};

struct EngineDef {
    std::uint16_t sizeWidth = 0;
    std::uint16_t sizeHeight = 0;
    std::int32_t spacingX = 0;
    std::int32_t spacingY = 0;
    std::int32_t colors = 0;  // held to 1..255 once [Def] is read; 0 without it
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::string type;  // lower-cased
    std::string file;  // a File key makes Ikemen GO take the glyphs from another font file

    bool fixed() const { return type == "fixed"; }
};

// One line of [Map] that names a symbol. The engine files glyphs by code, a later line replacing
// an earlier one, so the model keeps one of these per code: the last line naming it.
struct EngineMapLine {
    std::uint64_t line = 0;
    std::string symbolWord;            // the first word, as written, at most kKeptWordBytes of it
    std::uint64_t symbolWordSize = 0;  // its whole size
    bool hasX = false;                 // a second word, the position, is written
    bool hasWidth = false;             // a third word, the width, is written
    std::int32_t writtenX = 0;         // those words as numbers read
    std::int32_t writtenWidth = 0;
    std::int32_t code = 0;  // the code point the glyph is filed under
    // Where Ikemen GO cuts the glyph, which takes the numbers literally whatever Type says.
    std::uint16_t x = 0;
    std::uint16_t width = 0;
    std::uint16_t nextX = 0;  // where the running position stands after this line
    // How many lines of [Map] come before this one, blank and comment lines included: each moves
    // the running position on by the Size width, so this is also the glyph's cell in a fixed font.
    std::uint64_t cell = 0;
    std::uint64_t skippedBefore = 0;  // blank or comment lines since the previous symbol
    std::uint64_t firstLine = 0;      // the first line naming this code
    std::uint64_t timesMapped = 1;    // how many lines name it
};

// The words of a map line as written, whole; valid only while the text is.
struct EngineMapWords {
    std::string_view symbol;
    std::string_view x;      // empty when there is none
    std::string_view width;  // empty when there is none
};

struct EngineText {
    bool hasDef = false;
    bool hasMap = false;
    std::uint64_t defLine = 0;  // the line of the [Def] and [Map] that count (the first of each)
    std::uint64_t mapLine = 0;
    std::uint64_t repeatedDefLine = 0;  // the first later [Def] or [Map], which the engine skips
    std::uint64_t repeatedMapLine = 0;
    std::uint64_t strayLine = 0;  // the first line of text before any section
    EngineDef def;
    std::vector<EngineDefEntry> defEntries;  // at most kMaxDefKeys; those the engine reads, always
    std::uint64_t defKeysNotKept = 0;        // lines of keys beyond those
    std::vector<EngineDefEntry> repeatedKeys;   // [Def] lines whose key came before, kKeptNotes
    std::uint64_t repeatedKeyCount = 0;         // all of them
    std::vector<std::uint64_t> unreadDefLines;  // [Def] lines that hold no key, kKeptNotes
    std::uint64_t unreadDefLineCount = 0;       // all of them
    std::vector<EngineMapLine> map;    // one per code, the engine's, in the order of their lines
    std::uint64_t mapSymbolLines = 0;  // lines of [Map] naming a symbol, repeats included
    std::uint64_t symbolsNotKept = 0;  // lines naming a code beyond kMaxMapSymbols others
    std::uint64_t mapLines = 0;        // every line of [Map], blank and comment lines too
    std::uint16_t mapSizeWidth = 0;    // the Size width in force while [Map] was read
    std::uint64_t mapEndLine = 0;      // a line starting with "[" that ended [Map]; 0: the text did
    bool mapEndIsSection = false;
    std::uint64_t lineCount = 0;
};

EngineText readEngineText(std::string_view text);

// Every line of [Map] that names a symbol, in order, repeats included, as `readEngineText` reads
// it, for checks that look at each line without keeping them.
using EngineMapVisitor = std::function<void(const EngineMapLine&, const EngineMapWords&)>;
void visitEngineMap(std::string_view text, const EngineMapVisitor& visit);

// The sentence that says a limit of Tessivane's was reached in `text`, or "" when none was.
std::string keptLimitMessage(const EngineText& text);

// Where a map line's glyph is cut from the picture. As Ikemen GO does, by default: the written
// numbers taken literally. With `honourType` a Type = Fixed font is cut as the readers that honour
// the type do: cell i at i x Size width, Size width wide.
struct GlyphCut {
    std::int64_t x = 0;
    std::int64_t width = 0;
};
GlyphCut glyphCut(const EngineText& text, const EngineMapLine& line, bool honourType);

// Palette banks: Colors rounds up to a multiple of 16 (at most 255), c; the engine makes 255 / c
// banks, bank i putting the c entries below the top i x c in place of the top c entries.
int paletteBankSize(std::int32_t colors);   // c; 0 without [Def]
int paletteBankCount(std::int32_t colors);  // 0 without [Def]
// Bank `bank` of `palette`; bank 0 is the palette itself. `bank` must be below the count.
std::array<Rgb, 256> paletteBank(const std::array<Rgb, 256>& palette, std::int32_t colors,
                                 int bank);

// Ikemen GO looks a text's characters up by Unicode code point, so map symbols 0x80 to 0x9F (the
// C1 control codes there) can never be drawn from text, although code pages such as
// windows-1252 put characters there. The sentence that says so of `listed` (the first of `count`
// such symbols), naming their characters in `codePage`.
std::string undrawableSymbolsMessage(const std::vector<std::uint8_t>& listed, std::uint64_t count,
                                     std::string_view codePage);
// A symbol mapped more than once: the engine keeps the last. The sentence that says so, for
// inspect (`where` lists text lines) and before a font is made (`where` lists glyphs) alike:
// "symbol "0" (0x30) is mapped 2 times (glyphs 1, 10); Ikemen GO uses glyph 10".
std::string repeatedSymbolMessage(const std::string& symbol, std::uint64_t count,
                                  const std::string& where, const std::string& used);
inline bool undrawableSymbol(std::int32_t code) {
    return code >= 0x80 && code <= 0x9F;
}

// A font as the engine holds it once loaded.
class EngineFont {
  public:
    EngineFont(EngineText text, EnginePicture picture);

    const EngineText& text() const { return text_; }
    const EnginePicture& picture() const { return picture_; }
    int bankCount() const { return paletteBankCount(text_.def.colors); }

    // The map line the engine draws for character `c`: the last one naming it. None when the map
    // does not name it; the engine then draws a space.
    const EngineMapLine* lineFor(char32_t c) const;

  private:
    EngineText text_;
    EnginePicture picture_;
    std::unordered_map<std::int32_t, std::size_t> lookup_;
};

struct EngineFontLoad {
    std::optional<EngineFont> font;
    std::string error;         // why the engine cannot load it, when there is no font
    bool limitOfOurs = false;  // the engine would; a limit of Tessivane's keeps it from the model
};

// "the engine cannot load this font: ERROR", or for a limit of ours "Tessivane cannot load this
// font: ERROR": for messages of the commands that load a font.
std::string fontLoadFailure(const EngineFontLoad& load);

// The whole font file, as the engine loads it: the header, the picture decoded its way, the text.
EngineFontLoad loadEngineFont(std::span<const std::uint8_t> fnt);

// Fonts are never this large; a bigger file is refused before it is read.
inline constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{1} << 30;

struct FontFileBytes {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string error;  // when there are none: "PATH: no such file", "PATH: Permission denied"
};

// What a failure to read the font file at `path` with the errno value `error` is called: "PATH:
// no such file", "PATH: larger than any font (at most 1 GiB)".
std::string fontFileError(const std::string& path, int error);

// The bytes of a font file. Only a regular file is read, so a pipe or a device is refused at once.
FontFileBytes readFontFile(const std::string& path);

}  // namespace tessivane
