/*
 * Turns the bytes of an FNT v1 font into an EngineFont: loadEngineFont checks the signature and
 * where the header's two blocks lie, has the picture decoded, then parses the text block. Parsing
 * is one forward pass: readText walks Lines and hands it to readDef or readMap, which give back
 * the line that ended them through keep(). readMap feeds symbol lines to MapSink, which files them
 * in EngineText or passes them to a visitor. [Map] uses the Size width known when it starts, so
 * the order of the sections changes the result. The remaining functions serve glyph cuts, palette
 * banks, messages and file reading.
 */
#include "fontgen/fnt_v1/engine_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "base/ascii.h"
#include "base/byte_fields.h"
#include "base/file_read.h"
#include "base/system_message.h"
#include "fontgen/code_page.h"

namespace tessivane {
namespace {

constexpr std::array<std::uint8_t, 12> kSignature = {'E', 'l', 'e', 'c', 'b', 'y',
                                                     't', 'e', 'F', 'n', 't', 0};

// The length of the white space at the start of `s` that Go's unicode.IsSpace accepts: one ASCII
// byte, or one of the Unicode spaces written as well-formed UTF-8.
std::size_t spaceAtFront(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    switch (b(0)) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return 1;
        case 0xC2:  // U+0085, U+00A0
            return s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
        case 0xE1:  // U+1680
            return s.size() >= 3 && b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
        case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
            if (s.size() < 3) return 0;
            // The lower bound on the third byte is needed because <= 0x8A alone would let ASCII
            // through: E2 80 41 would count as a space and swallow the letter A.
            if (b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) &&
                b(2) >= 0x80)
                return 3;
            return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;
        case 0xE3:  // U+3000
            return s.size() >= 3 && b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

// Tries the last 1, 2 and 3 bytes and accepts a length only when spaceAtFront says one space fills
// it exactly. A lone trailing byte such as 0x85 is not a space by itself, but C2 85 is found at n
// = 2.
std::size_t spaceAtBack(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        if (spaceAtFront(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
}

// The white space of the engine's map-line pattern (\s in Go's regular expressions): ASCII only,
// and without the vertical tab.
bool isPatternSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Go's int32 arithmetic wraps around.
std::int32_t wrapped(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The first three words of a map line, as the engine's pattern takes them.
std::array<std::string_view, 3> mapWords(std::string_view s) {
    // Words that are not there stay empty, and callers test for that. "A 20 5 x" gives "A", "20"
    // and "5"; the rest of the line is ignored.
    std::array<std::string_view, 3> words;
    for (auto& word : words) {
        std::size_t start = 0;
        while (start < s.size() && isPatternSpace(s[start])) ++start;
        if (start == s.size()) break;
        std::size_t end = start;
        while (end < s.size() && !isPatternSpace(s[end])) ++end;
        word = s.substr(start, end - start);
        s.remove_prefix(end);
    }
    return words;
}

// `word` must not be empty, since its first byte is read unchecked. "0x41" gives 65, "0x" alone
// gives 0, and hex reading stops at the first character that is no digit. Any other word counts by
// its first byte only, so "AB" is also 65 and a UTF-8 letter is filed under its lead byte.
std::int32_t symbolCode(std::string_view word) {
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        std::uint32_t code = 0;  // any number of digits; Go's int32 shifts wrap around
        for (char c : word.substr(2)) {
            const int digit = hexDigitValue(c);
            if (digit < 0) break;
            // The shift drops the high digits, so "0x100000041" ends as 0x41, and "0xFFFFFFFF"
            // becomes the code -1.
            code = (code << 4) | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(code);
    }
    return static_cast<std::uint8_t>(word[0]);
}

std::string cut(std::string_view s, std::size_t bytes) {
    return std::string(s.substr(0, bytes));
}

// The keys the engine reads of [Def]; their values are read whole, while the text is at hand.
constexpr std::array<std::string_view, 6> kEngineKeys = {"size",   "spacing", "colors",
                                                         "offset", "type",    "file"};

// Slot i holds the value of kEngineKeys[i], unset until its key is seen. The views point into the
// text block, so they must be used before the block goes away. Looking up a key that was not
// written gives an empty view.
struct EngineValues {
    std::array<std::optional<std::string_view>, kEngineKeys.size()> values;
    std::string_view operator()(std::string_view name) const {
        for (std::size_t i = 0; i < kEngineKeys.size(); ++i)
            if (kEngineKeys[i] == name && values[i]) return *values[i];
        return {};
    }
};

// Runs even for a [Def] with no keys, which is what lifts Colors from 0 to at least 1. The number
// values are passed whole; only type and file are cut to the kept size.
void readDefValues(EngineText& text, const EngineValues& value) {
    EngineDef& d = text.def;
    d.type = toLowerAscii(cut(value("type"), kKeptTextBytes));
    d.file = cut(value("file"), kKeptTextBytes);
    readEngineDefNumbers(d, value("size"), value("spacing"), value("colors"), value("offset"));
}

// The lines of the text one at a time, trimmed, with their 1-based numbers.
class Lines {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next() {
        if (done_) return false;
        // A text that ends in a newline yields one more, empty line after it, and an empty text
        // yields a single empty line. The carriage return of a CRLF ending goes with the trim.
        const auto nl = rest_.find('\n');
        current_ = trimEngineSpace(rest_.substr(0, nl));
        if (nl == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(nl + 1);
        }
        ++number_;
        return true;
    }
    std::string_view line() const { return current_; }
    std::uint64_t number() const { return number_; }
    void keep() { kept_ = true; }  // the current line is looked at again by the next caller
    // Hands out a line given back by keep() once more without advancing, so number() still belongs
    // to it. Only one line can be held back this way.
    bool nextOrKept() {
        if (kept_) {
            kept_ = false;
            return true;
        }
        return next();
    }

  private:
    std::string_view rest_;
    std::string_view current_;
    std::uint64_t number_ = 0;
    bool done_ = false;
    bool kept_ = false;
};

// Where the map's lines go: kept one per code as the engine keeps them, or shown to a visitor.
class MapSink {
  public:
    MapSink(EngineText& text, const EngineMapVisitor* visit) : text_(text), visit_(visit) {
        small_.fill(kNone);
    }

    // May move from `m`, so the caller must be finished with it. With a visitor nothing is filed:
    // text_.map stays empty, and the line arrives with firstLine 0 and timesMapped 1.
    void add(EngineMapLine& m, const EngineMapWords& words) {
        ++text_.mapSymbolLines;
        if (visit_) {
            (*visit_)(m, words);
            return;
        }
        const std::uint32_t slot = find(m.code);
        if (slot == kNone) {
            // The limit stops new codes only; a code already filed is still replaced by its later
            // lines.
            if (text_.map.size() >= kMaxMapSymbols) {
                ++text_.symbolsNotKept;
                return;
            }
            place(m.code, static_cast<std::uint32_t>(text_.map.size()));
            m.firstLine = m.line;
            text_.map.push_back(std::move(m));
            return;
        }
        EngineMapLine& kept = text_.map[slot];
        m.firstLine = kept.firstLine;
        m.timesMapped = kept.timesMapped + 1;
        kept = std::move(m);
    }

    void finish() {
        if (visit_) return;
        std::sort(text_.map.begin(), text_.map.end(),
                  [](const EngineMapLine& a, const EngineMapLine& b) { return a.line < b.line; });
    }

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t find(std::int32_t code) const {
        // The first 256 codes use a plain array; larger ones, and negative codes from wrapped hex
        // words, go to the hash map.
        if (code >= 0 && code < 256) return small_[static_cast<std::size_t>(code)];
        const auto found = large_.find(code);
        return found == large_.end() ? kNone : found->second;
    }
    void place(std::int32_t code, std::uint32_t slot) {
        if (code >= 0 && code < 256) {
            small_[static_cast<std::size_t>(code)] = slot;
        } else {
            large_.emplace(code, slot);
        }
    }
    EngineText& text_;
    const EngineMapVisitor* visit_;
    std::array<std::uint32_t, 256> small_;
    std::unordered_map<std::int32_t, std::uint32_t> large_;
};

void readMap(Lines& lines, EngineText& text, MapSink& sink) {
    // Taken once at the start: if [Def] comes after [Map], this is 0, lines without a position do
    // not move on by themselves, and glyphs without a written width get width 0.
    const std::uint16_t sizeWidth = text.def.sizeWidth;
    text.mapSizeWidth = sizeWidth;
    std::uint16_t ofs = 0;
    std::uint64_t skipped = 0;
    while (lines.next()) {
        const std::string_view line = lines.line();
        // A leading "[" ends the map even when the line opens no section. The symbol "[" therefore
        // has to be written as 0x5B, and for the comment rule below ";" as 0x3B.
        if (!line.empty() && line.front() == '[') {
            text.mapEndLine = lines.number();
            text.mapEndIsSection = !engineSectionName(line).empty();
            lines.keep();
            return;
        }
        const auto words = mapWords(beforeEngineComment(line));
        if (!words[0].empty()) {
            EngineMapLine m;
            m.line = lines.number();
            m.symbolWord = cut(words[0], kKeptWordBytes);
            m.symbolWordSize = words[0].size();
            m.hasX = !words[1].empty();
            m.hasWidth = !words[2].empty();
            m.code = symbolCode(words[0]);
            // mapLines is raised at the end of the loop, so here it still counts just the lines
            // before this one.
            m.cell = text.mapLines;
            m.skippedBefore = skipped;
            skipped = 0;
            // A written position moves the running position itself, so later lines without one
            // follow on from it. A negative position is held to 0.
            if (m.hasX) {
                m.writtenX = readEngineNumber(words[1]).value;
                ofs = engineU16(m.writtenX);
            }
            m.x = ofs;
            if (m.hasWidth) {
                std::int32_t w = readEngineNumber(words[2]).value;
                m.writtenWidth = w;
                if (w < 0) {
                    // The engine's own arithmetic: the glyph stays where it is, the running
                    // position jumps by the position and the width once more.
                    ofs =
                        static_cast<std::uint16_t>(ofs + engineU16(wrapped(std::int64_t{ofs} - w)));
                    // The most negative 32-bit value has no positive counterpart and wraps back to
                    // itself; engineU16 then makes the width 0.
                    w = wrapped(-std::int64_t{w});
                }
                m.width = engineU16(w);
                // The Size width is taken off here because the end of the loop adds it for every
                // line. With Size width 8, "B 20 5" gives x 20, and the next line starts at 25,
                // not 33. With "B 20 -5" the position first jumps to 20 + 25 = 45, the width
                // becomes 5, and the next line starts at 50.
                ofs = static_cast<std::uint16_t>(ofs + m.width - sizeWidth);
            } else {
                m.width = sizeWidth;
            }
            m.nextX = static_cast<std::uint16_t>(ofs + sizeWidth);
            sink.add(m, {words[0], words[1], words[2]});
        } else {
            ++skipped;
        }
        ofs = static_cast<std::uint16_t>(ofs + sizeWidth);
        ++text.mapLines;
    }
}

// Collects the first value of each key and reads the numbers only once the section has ended, so
// the order of the keys does not matter.
void readDef(Lines& lines, EngineText& text) {
    EngineValues values;
    std::unordered_set<std::string> names;
    while (lines.next()) {
        const std::string_view raw = lines.line();
        if (!raw.empty() && raw.front() == '[') {
            lines.keep();
            break;
        }
        const std::string_view line = trimEngineSpace(beforeEngineComment(raw));
        const auto keyEnd = line.find_first_of("= \t");
        // A line needs a key followed by "=", a space or a tab. "Size" alone and "= 8" are noted
        // as unread, while "Size 8,8" is taken as the key Size with an empty value.
        if (keyEnd == 0 || keyEnd == std::string_view::npos) {
            if (!line.empty()) {
                if (text.unreadDefLines.size() < kKeptNotes)
                    text.unreadDefLines.push_back(lines.number());
                ++text.unreadDefLineCount;
            }
            continue;
        }
        const std::string_view key = line.substr(0, keyEnd);
        // Keys are compared by this cut, lower-cased form, so two long keys that agree in their
        // first kKeptTextBytes bytes count as the same.
        std::string name = toLowerAscii(cut(key, kKeptTextBytes));
        const auto eq = line.find('=');
        const std::string_view value = eq == std::string_view::npos
                                           ? std::string_view{}
                                           : trimEngineSpace(line.substr(eq + 1));
        const bool repeated = names.count(name) > 0;
        const auto engineKey = std::find(kEngineKeys.begin(), kEngineKeys.end(), name);
        // The keys the engine reads are exempt from the limit, so a Size written after thousands
        // of unknown keys still takes effect.
        if (!repeated && engineKey == kEngineKeys.end() && names.size() >= kMaxDefKeys) {
            ++text.defKeysNotKept;
            continue;
        }
        // Past the note limit a repeat is only counted, which avoids building an entry that would
        // be thrown away.
        if (repeated && text.repeatedKeys.size() >= kKeptNotes) {
            ++text.repeatedKeyCount;
            continue;
        }
        EngineDefEntry e;
        e.key = cut(key, kKeptTextBytes);
        e.keySize = key.size();
        e.name = name;
        e.hasEquals = eq != std::string_view::npos;
        e.value = cut(value, kKeptTextBytes);
        e.valueSize = value.size();
        e.line = lines.number();
        if (repeated) {
            ++text.repeatedKeyCount;
            text.repeatedKeys.push_back(std::move(e));
        } else {
            if (engineKey != kEngineKeys.end())
                values.values[static_cast<std::size_t>(engineKey - kEngineKeys.begin())] = value;
            names.insert(std::move(name));
            text.defEntries.push_back(std::move(e));
        }
    }
    readDefValues(text, values);
}

// With `visit` null the map is filed in the result; otherwise each symbol line goes to the visitor
// during the pass.
EngineText readText(std::string_view block, const EngineMapVisitor* visit) {
    EngineText text;
    MapSink sink(text, visit);
    Lines lines(block);
    bool seenSection = false;
    while (lines.nextOrKept()) {
        const std::string_view line = lines.line();
        const std::string name =
            !line.empty() && line.front() == '[' ? engineSectionName(line) : "";
        // Lines outside a [Def] or [Map] being read end up here, including those after a malformed
        // "[" line that cut a section short: they are passed over until the next section opens.
        // Only text before the first section is noted as stray.
        if (name.empty()) {
            if (!seenSection && text.strayLine == 0 &&
                !trimEngineSpace(beforeEngineComment(line)).empty())
                text.strayLine = lines.number();
            continue;
        }
        seenSection = true;
        if (name == "map") {
            // Skipping the header is enough to skip a repeated section: its lines then come
            // through this loop as ordinary ones and are ignored.
            if (text.hasMap) {
                if (!text.repeatedMapLine) text.repeatedMapLine = lines.number();
                continue;
            }
            text.hasMap = true;
            text.mapLine = lines.number();
            readMap(lines, text, sink);
        } else if (name == "def") {
            if (text.hasDef) {
                if (!text.repeatedDefLine) text.repeatedDefLine = lines.number();
                continue;
            }
            text.hasDef = true;
            text.defLine = lines.number();
            readDef(lines, text);
        }
    }
    sink.finish();
    text.lineCount = lines.number();
    return text;
}

}  // namespace

std::string_view beforeEngineComment(std::string_view line) {
    return line.substr(0, line.find(';'));
}

std::string engineSectionName(std::string_view line) {
    if (line.empty() || line.front() != '[') return {};
    line = trimEngineSpace(beforeEngineComment(line));
    if (line.empty() || line.back() != ']') return {};
    // The name ends at the first "]", though the check above looks at the last character:
    // "[Def]x]" still opens "def". "[]" gives an empty name and so opens nothing.
    line = line.substr(1, line.find(']') - 1);
    const auto space = line.find(' ');
    return toLowerAscii(space == std::string_view::npos ? line : line.substr(0, space + 1));
}

std::uint16_t engineU16(std::int32_t v) {
    return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(v);
}

// There is at least one part, even for an empty value, which is why readEngineDefNumbers can use
// part 0 without a check. "8," gives "8" and "".
std::vector<std::string_view> engineCommaParts(std::string_view value) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto comma = value.find(',');
        parts.push_back(trimEngineSpace(value.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        value.remove_prefix(comma + 1);
    }
}

bool FntHeader::signatureRight() const {
    return signature == kSignature;
}

FntHeader readFntHeader(std::span<const std::uint8_t> bytes) {
    FntHeader h;
    const std::uint8_t* p = bytes.data();
    std::copy_n(p, 12, h.signature.begin());
    std::copy_n(p + 12, 4, h.version.begin());
    h.pcxOffset = readLe32(bytes, 16);
    h.pcxSize = readLe32(bytes, 20);
    h.textOffset = readLe32(bytes, 24);
    h.textSize = readLe32(bytes, 28);
    if (bytes.size() > 32) {
        const auto* comment = reinterpret_cast<const char*>(p + 32);
        // The length is bounded by the bytes present as well as by 32, so a 40-byte input is
        // searched for a zero in 8 bytes only.
        h.comment.assign(comment, strnlen(comment, std::min<std::size_t>(32, bytes.size() - 32)));
    }
    return h;
}

std::string_view trimEngineSpace(std::string_view text) {
    while (const std::size_t n = spaceAtFront(text)) text.remove_prefix(n);
    while (const std::size_t n = spaceAtBack(text)) text.remove_suffix(n);
    return text;
}

// "12px" gives 12 with `whole` false, "+7" gives 7 with `whole` true, and "-" gives 0 with `whole`
// false.
EngineNumber readEngineNumber(std::string_view text) {
    text = trimEngineSpace(text);
    EngineNumber out;
    if (text.empty()) return out;
    const bool negative = text.front() == '-';
    std::string_view digits = text;
    if (negative || text.front() == '+') digits.remove_prefix(1);
    std::int64_t n = 0;
    std::size_t used = 0;
    for (; used < digits.size() && digits[used] >= '0' && digits[used] <= '9'; ++used) {
        n = n * 10 + (digits[used] - '0');
        // Checking after every digit keeps n under about ten times the 32-bit limit, so the 64-bit
        // sum cannot overflow however many digits follow.
        if (n > INT32_MAX) {
            out.value = negative ? INT32_MIN : INT32_MAX;
            return out;
        }
    }
    out.value = static_cast<std::int32_t>(negative ? -n : n);
    out.whole = used > 0 && used == digits.size();
    return out;
}

EngineText readEngineText(std::string_view block) {
    return readText(block, nullptr);
}

// The parsed text is dropped; the visitor's calls are the whole result, and they are over when
// this returns.
void visitEngineMap(std::string_view block, const EngineMapVisitor& visit) {
    readText(block, &visit);
}

std::string keptLimitMessage(const EngineText& text) {
    std::string out;
    if (text.symbolsNotKept) {
        out = "Tessivane keeps the first " + std::to_string(kMaxMapSymbols) +
              " different symbols of [Map], and " + std::to_string(text.symbolsNotKept) +
              (text.symbolsNotKept == 1 ? " line names" : " lines name") +
              " others, which the engine keeps and Tessivane does not look at";
    }
    if (text.defKeysNotKept) {
        out += (out.empty() ? "" : "; ") + std::string("Tessivane keeps the first ") +
               std::to_string(kMaxDefKeys) + " keys of [Def], and " +
               std::to_string(text.defKeysNotKept) +
               (text.defKeysNotKept == 1 ? " line gives another" : " lines give others") +
               ", none of which the engine reads";
    }
    return out;
}

GlyphCut glyphCut(const EngineText& text, const EngineMapLine& line, bool honourType) {
    if (honourType && text.def.fixed()) {
        // Computed in 64 bits, so a far cell does not wrap as the 16-bit running position does.
        // Cell 3 at Size width 8 is cut at 24, 8 wide, whatever position its line gives.
        const std::int64_t width = text.def.sizeWidth;
        return {static_cast<std::int64_t>(line.cell) * width, width};
    }
    return {line.x, line.width};
}

int paletteBankSize(std::int32_t colors) {
    if (colors < 1) return 0;
    // 17 colours round up to 32, and 250 would round to 256 but is held to 255. The counts that
    // follow are 255 / 32 = 7 banks and 255 / 255 = 1.
    return std::min(255, (colors + 15) / 16 * 16);
}

int paletteBankCount(std::int32_t colors) {
    const int c = paletteBankSize(colors);
    return c == 0 ? 0 : 255 / c;
}

std::array<Rgb, 256> paletteBank(const std::array<Rgb, 256>& palette, std::int32_t colors,
                                 int bank) {
    std::array<Rgb, 256> out = palette;
    const int c = paletteBankSize(colors);
    // With c = 32, bank 1 copies entries 192 to 223 over 224 to 255 and leaves the rest alone. A
    // bank at or above the count could put the start before the palette.
    const auto from = palette.begin() + (256 - c * (bank + 1));
    std::copy(from, from + c, out.begin() + (256 - c));
    return out;
}

std::string repeatedSymbolMessage(const std::string& symbol, std::uint64_t count,
                                  const std::string& where, const std::string& used) {
    return "symbol " + symbol + " is mapped " + std::to_string(count) + " times (" + where +
           "); Ikemen GO uses " + used;
}

std::string undrawableSymbolsMessage(const std::vector<std::uint8_t>& listed, std::uint64_t count,
                                     std::string_view codePage) {
    std::string list;
    for (const std::uint8_t code : listed) {
        list += (list.empty() ? "0x" : ", 0x") + hexText(code, 2);
        // Named by its character where the code page has one there, not another control code.
        const auto c = decodeSymbol(code, codePage);
        // UTF-8 writes U+0080 to U+009F as 0xC2 and a second byte of 0x80 to 0x9F; such a result
        // has no visible character to show, so only the hex code is listed.
        const bool control = c && c->size() == 2 && static_cast<std::uint8_t>((*c)[0]) == 0xC2 &&
                             static_cast<std::uint8_t>((*c)[1]) < 0xA0;
        if (c && !control) list += " (" + *c + ")";
    }
    if (count > listed.size()) list += " and " + std::to_string(count - listed.size()) + " more";
    return std::string(count == 1 ? "symbol " : "symbols ") + list +
           " can never be drawn from text: Ikemen GO looks each character of a text up by its "
           "Unicode code point, and U+0080 to U+009F are control codes, not the characters these "
           "bytes stand for in " +
           std::string(codePage);
}

EngineFont::EngineFont(EngineText text, EnginePicture picture)
    : text_(std::move(text)), picture_(std::move(picture)) {
    // Reads text_, since the parameter has been moved from. Indexes are stored rather than
    // pointers, so they still fit when the font is copied or moved.
    for (std::size_t i = 0; i < text_.map.size(); ++i) lookup_[text_.map[i].code] = i;
}

const EngineMapLine* EngineFont::lineFor(char32_t c) const {
    // Without this test a value above the signed range would turn negative in the cast and could
    // match a code that wrapped below zero.
    if (c > 0x7FFFFFFF) return nullptr;
    const auto found = lookup_.find(static_cast<std::int32_t>(c));
    return found == lookup_.end() ? nullptr : &text_.map[found->second];
}

EngineFontLoad loadEngineFont(std::span<const std::uint8_t> fnt) {
    EngineFontLoad out;
    // The size test comes first so that the comparison never reads past a short input.
    if (fnt.size() < 12 || !std::equal(kSignature.begin(), kSignature.end(), fnt.begin())) {
        out.error = "it is not an Elecbyte font (it does not start with \"ElecbyteFnt\")";
        return out;
    }
    if (fnt.size() < 32) {
        out.error = "its header is cut short";
        return out;
    }
    const FntHeader h = readFntHeader(fnt);
    // The engine reads each block from its offset and fails where the file ends first.
    const std::uint64_t pcxEnd = std::uint64_t{h.pcxOffset} + h.pcxSize;
    // The sums are 64-bit because two 32-bit fields could wrap to a small number and pass. A block
    // of less than 896 bytes may still claim more than the file holds; the span given to the
    // decoder is then cut at the end of the file. The first condition also keeps that subtraction
    // from going below zero.
    if (std::uint64_t{h.pcxOffset} + 128 > fnt.size() ||
        (h.pcxSize >= 896 && pcxEnd > fnt.size())) {
        out.error = "its picture block runs past the end of the file";
        return out;
    }
    const std::uint64_t textEnd = std::uint64_t{h.textOffset} + h.textSize;
    if (textEnd > fnt.size()) {
        out.error = "its text block runs past the end of the file";
        return out;
    }
    EnginePcx picture = decodePcxAsEngine(
        fnt.subspan(h.pcxOffset, std::min<std::uint64_t>(h.pcxSize, fnt.size() - h.pcxOffset)));
    if (!picture.picture) {
        out.error = picture.error;
        out.limitOfOurs = picture.limitOfOurs;
        return out;
    }
    EngineText text =
        readEngineText({reinterpret_cast<const char*>(fnt.data()) + h.textOffset, h.textSize});
    if (!text.hasDef) {
        // Without [Def] Colors stays 0, and the bank count divides by it.
        out.error = "its text has no [Def] section, which Ikemen GO cannot do without";
        return out;
    }
    out.font.emplace(std::move(text), std::move(*picture.picture));
    return out;
}

std::string fontLoadFailure(const EngineFontLoad& load) {
    return (load.limitOfOurs ? "Tessivane cannot load this font: "
                             : "the engine cannot load this font: ") +
           load.error;
}

std::string fontFileError(const std::string& path, int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return path + ": no such file";
        case EISDIR:
        case ENODEV:
            return path + ": not a regular file";
        case EFBIG:
            // The size named here has to stay in step with kMaxFontFileBytes.
            return path + ": larger than any font (at most 1 GiB)";
        default:
            return path + ": " + systemMessage(error);
    }
}

FontFileBytes readFontFile(const std::string& path) {
    FontFileBytes result;
    FileBytes file = readBounded(path, kMaxFontFileBytes);
    // An empty file is a successful read: `bytes` is set but holds nothing, and loadEngineFont
    // then rejects it by its signature.
    if (file.error == 0) {
        result.bytes = std::move(file.bytes);
    } else {
        result.error = fontFileError(path, file.error);
    }
    return result;
}

}  // namespace tessivane
