/*
 * Turns a finished font report into lines of text or a JSON document, with one pair of functions
 * for FNT v1 and one for v2. The text forms write straight to the stream. The JSON forms first
 * build an ordered document in which `map` only holds its place, then writeReportJson streams it
 * and calls back for one map entry at a time. Keys, values and symbols pass through `shown` or
 * displayText on their way out, and the reports end with the findings and the verdict, by way of
 * printClosing or addFindings.
 */
#include "cli/inspect_output.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/ascii.h"
#include "base/utf8.h"

namespace tessivane::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string escapedByte(unsigned char c) {
    return "\\x" + hexText(c, 2);
}

// Printable ASCII as it is, every other byte (and the backslash) as \xHH: the map's symbols are
// bytes of some code page, and this shows which.
std::string shown(std::string_view bytes) {
    std::string out;
    // The backslash is escaped too, so a `\x` in the output comes from an escape and not from the
    // font's own text.
    for (unsigned char c : bytes)
        out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c))
                                                  : escapedByte(c);
    return out;
}

// A text of the font as `shown` prints it, cut to a length that reads on one line, with its size
// when it is longer (`size`: what was written, when the report kept less).
constexpr std::size_t kShownBytes = 100;
std::string shownCut(std::string_view bytes, std::uint64_t size = 0) {
    // `size` may be left at 0, so the number of bytes at hand is the least it can be.
    size = std::max<std::uint64_t>(size, bytes.size());
    // The size is added in two cases: 150 bytes at hand are cut to 100 and end in "... (150
    // bytes)", while 40 bytes kept of 5000 written are shown whole but end in "... (5000 bytes)".
    // The limit counts bytes before escaping, so the printed text can be longer than 100
    // characters.
    if (size <= kShownBytes && size == bytes.size()) return shown(bytes);
    return shown(bytes.substr(0, kShownBytes)) + "... (" + std::to_string(size) + " bytes)";
}

std::string hexBytes(const std::uint8_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + hexText(p[i], 2);
    return out;
}

// The view borrows the header's bytes and must not outlive them. Its length is that of the field,
// so a zero byte inside does not end the text.
std::string_view signatureText(const FntHeader& h) {
    return {reinterpret_cast<const char*>(h.signature.data()), h.signature.size()};
}

const char* severityName(FindingSeverity s) {
    return s == FindingSeverity::error ? "error" : "warning";
}

// The character a symbol stands for: a byte's in the code page, a larger code's its own.
Json symbolCharacter(std::int32_t code, const std::string& codePage) {
    // Only codes that fit a byte depend on the code page; one that the code page gives no
    // character for becomes null.
    if (code >= 0 && code <= 0xFF) {
        const auto c = decodeSymbol(static_cast<std::uint8_t>(code), codePage);
        return c ? Json(*c) : Json(nullptr);
    }
    // Negative codes, codes past the end of Unicode and surrogates have no UTF-8 form, so they
    // must be turned away before appendUtf8.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return nullptr;
    std::string character;
    appendUtf8(character, static_cast<char32_t>(code));
    return character;
}

// Tells where the numbers printed for a glyph differ from, or are not found in, its map line. In a
// fixed-width font the line's own numbers are quoted, with "-" for a missing one: x 12 without a
// width gives "  (fixed width; written 12 -)". Otherwise the note names what was left out, and a
// complete line gets an empty note.
std::string mapNote(const FntReport& r, const EngineMapLine& m) {
    if (r.text.def.fixed()) {
        std::string note = "  (fixed width";
        if (m.hasX || m.hasWidth)
            note += "; written " + (m.hasX ? std::to_string(m.writtenX) : std::string("-")) + " " +
                    (m.hasWidth ? std::to_string(m.writtenWidth) : std::string("-"));
        return note + ")";
    }
    if (!m.hasX && !m.hasWidth) return "  (no position or width written)";
    if (!m.hasX) return "  (no position written)";
    if (!m.hasWidth) return "  (no width written: the Size width)";
    return "";
}

std::string pictureLine(const FntPicture& p) {
    // The fields below describe a PCX picture, so for another format the line stops at its name.
    if (p.format != "PCX") return "a " + p.format + " file, not PCX";
    std::string line = std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
                       std::to_string(p.bitsPerPixel) + " bits per pixel, " +
                       std::to_string(p.planes) + (p.planes == 1 ? " plane" : " planes") +
                       ", PCX version " + std::to_string(p.version) + ", " +
                       (p.paletteMarker == 12 ? "256-colour palette" : "no 256-colour palette") +
                       ", " + (p.decoded ? "decodes" : "does not decode");
    // Whether the picture decodes and whether the engine can load it are separate answers. A count
    // of differing pixels is given only when the engine has a picture to compare.
    if (!p.engineDecoded) {
        line += ", the engine cannot load it";
    } else if (p.pixelsDrawnDifferently) {
        line += ", the engine draws " + std::to_string(p.pixelsDrawnDifferently) +
                " pixels differently";
    }
    return line;
}

Json mapEntry(const FntReport& r, const EngineMapLine& m) {
    // This is the report's own `shownCut`, which gives a glyph's place and width, not the function
    // above that shortens text.
    const GlyphCut cut = r.shownCut(m);
    Json entry = {{"code", m.code},
                  {"symbol", symbolCharacter(m.code, r.codePage)},
                  {"written", displayText(m.symbolWord)},
                  {"x", cut.x},
                  {"width", cut.width}};
    // This key and `linesNamingIt` appear only in the unusual case: a symbol that was cut short,
    // or one named by more than one line. A program must take a missing key as the normal case.
    if (m.symbolWordSize > m.symbolWord.size()) entry["writtenSize"] = m.symbolWordSize;
    if (r.text.def.fixed()) {
        // In a fixed-width font the written numbers get keys of their own beside `x` and `width`,
        // null where the line had none.
        entry["writtenX"] = m.hasX ? Json(m.writtenX) : Json(nullptr);
        entry["writtenWidth"] = m.hasWidth ? Json(m.writtenWidth) : Json(nullptr);
    }
    entry["line"] = m.line;
    if (m.timesMapped > 1) entry["linesNamingIt"] = m.timesMapped;
    return entry;
}

// The closing lines of both text reports: the findings and the verdict.
void printClosing(std::ostream& out, std::span<const FntFinding> findings, std::uint64_t more,
                  bool loads, bool readable) {
    if (findings.empty()) {
        out << "no findings\n";
    } else {
        out << "findings\n";
        printFindings(out, findings, more);
    }
    // `readable` is tested first, so `loads` only decides between the two verdicts for a font that
    // is not readable.
    out << (readable ? "readable font\n"
            : loads  ? "the engine loads it, but draws it otherwise\n"
                     : "not a readable font\n");
}

// A [Def] section's lines as the JSON reports give them.
void appendDefLines(Json& lines, std::span<const EngineDefEntry> entries) {
    // Appends to `lines` without clearing it, which lets the v2 report gather several sections in
    // one array. `lines` must already be a JSON array.
    for (const EngineDefEntry& e : entries) {
        Json line = {{"key", displayText(e.key)}, {"value", displayText(e.value)}};
        // A value cut short says how long it was.
        if (e.valueSize > e.value.size()) line["valueSize"] = e.valueSize;
        // Set after `valueSize` because an ordered_json writes its keys in the order they were
        // added.
        line["line"] = e.line;
        lines.push_back(std::move(line));
    }
}

// The closing keys of both reports: the findings, with the map lines or sprites each is about,
// and the verdict.
void addFindings(Json& json, std::span<const FntFinding> findings, std::uint64_t more, bool loads,
                 bool readable) {
    Json list = Json::array();
    for (const FntFinding& f : findings) {
        Json finding = {{"severity", severityName(f.severity)},
                        {"message", displayText(f.message)}};
        // `mapLines` and `sprites` are left out when empty, so a finding that carries neither is
        // about no particular glyph.
        if (!f.mapLines.empty()) finding["mapLines"] = f.mapLines;
        if (!f.sprites.empty()) {
            Json sprites = Json::array();
            for (const FindingSprite& s : f.sprites)
                sprites.push_back({{"group", s.group}, {"code", s.code}});
            finding["sprites"] = std::move(sprites);
        }
        list.push_back(std::move(finding));
    }
    json["findings"] = std::move(list);
    json["moreFindings"] = more;
    json["loads"] = loads;
    json["readable"] = readable;
}

// `json` as one document indented by two, but its "map" written an entry at a time from
// `mapEntry` (when it has `mapSize` entries), so that a map of many glyphs is never held whole.
void writeReportJson(std::ostream& out, const Json& json, std::size_t mapSize,
                     const std::function<Json(std::size_t)>& mapEntry) {
    // Every string went through displayText, so none is ill-formed; replace is only a safeguard.
    const auto dumped = [](const Json& value, std::size_t indent) {
        std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
        // `dump` lays a value out as if it began at the left margin, so each later line is moved
        // right by `indent`; the first line follows the key or the margin already written. With an
        // indent of 4, a line that began with 2 spaces gets 6. Line breaks inside strings are
        // escaped by `dump`, so the ones found here are layout only.
        const std::string margin = "\n" + std::string(indent, ' ');
        // The search goes on after the inserted margin; starting at `at` again would find the same
        // line break for ever.
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + margin.size()))
            text.replace(at, 1, margin);
        return text;
    };
    out << "{\n";
    bool first = true;
    for (const auto& [key, value] : json.items()) {
        out << (first ? "" : ",\n") << "  " << Json(key).dump() << ": ";
        first = false;
        // A null or empty map has no entries to stream and is written as it stands, as `null` or
        // `[]`. For a map with entries the value held in `json` is ignored and only `mapSize` and
        // `mapEntry` count.
        if (key != "map" || mapSize == 0) {
            out << dumped(value, 2);
            continue;
        }
        out << "[\n";
        // Each entry is built, written and dropped before the next, and the comma goes before
        // every entry but the first, so none trails.
        for (std::size_t i = 0; i < mapSize; ++i)
            out << (i ? ",\n" : "") << "    " << dumped(mapEntry(i), 4);
        out << "\n  ]";
    }
    out << "\n}\n";
}

}  // namespace

std::string displayText(std::string_view bytes) {
    return shownName(bytes);
}

// Words are parted by spaces only, and the spaces are copied as they are: two in a row give an
// empty word between them, so both survive.
std::string cutLongWords(std::string_view message) {
    std::string out;
    while (!message.empty()) {
        // Without a further space `find` gives npos, which `min` turns into the end of the
        // message, so the last word is handled like the others.
        const std::size_t space = std::min(message.find(' '), message.size());
        const std::string_view word = message.substr(0, space);
        // A word of exactly 256 bytes stays whole. Being longer than that also makes `word[end]`
        // below a valid index.
        if (word.size() > kLongestEchoedWord) {
            // Cut where a UTF-8 character starts, so the line stays well-formed.
            std::size_t end = kLongestEchoedWord;
            while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
            out += std::string(word.substr(0, end)) + "... (" + std::to_string(word.size()) +
                   " characters)";
        } else {
            out += word;
        }
        if (space == message.size()) break;
        out += ' ';
        message.remove_prefix(space + 1);
    }
    return out;
}

void printFindings(std::ostream& out, std::span<const FntFinding> findings, std::uint64_t more) {
    for (std::size_t i = 0; i < findings.size(); ++i) {
        out << "  #" << i + 1 << ' ' << severityName(findings[i].severity) << ": "
            << displayText(findings[i].message) << '\n';
    }
    if (more) out << "  ... and " << more << (more == 1 ? " more finding\n" : " more findings\n");
}

// Shares `file`, `loads` and `readable` with the full reports, so a program can test the verdict
// before it knows which kind of object it got.
void printReadErrorJson(std::ostream& out, const std::string& path, const std::string& error) {
    const Json json = {{"file", displayText(path)},
                       {"error", displayText(error)},
                       {"loads", false},
                       {"readable", false}};
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Prints a part only if the report has it: an incomplete header, a missing picture or an absent
// section leaves its lines out, where the JSON form writes null. The closing lines are printed in
// every case.
void printReport(std::ostream& out, const std::string& path, const FntReport& r) {
    out << "file        " << displayText(path) << " (" << r.fileSize << " bytes)\n";
    if (r.headerComplete) {
        const FntHeader& h = r.header;
        out << "signature   \"" << shown(signatureText(h)) << "\"\n"
            << "version     " << hexBytes(h.version.data(), h.version.size()) << '\n'
            << "PCX block   offset " << h.pcxOffset << ", size " << h.pcxSize << '\n'
            << "text block  offset " << h.textOffset << ", size " << h.textSize << '\n'
            << "comment     \"" << shown(h.comment) << "\"\n";
    }
    if (r.picture) out << "picture     " << pictureLine(*r.picture) << '\n';
    const EngineText& t = r.text;
    if (t.hasDef) {
        out << "[Def]\n";
        for (const EngineDefEntry& d : t.defEntries)
            out << "  " << shownCut(d.key, d.keySize) << " = " << shownCut(d.value, d.valueSize)
                << '\n';
        const int banks = paletteBankCount(t.def.colors);
        out << "palette     " << banks << (banks == 1 ? " bank" : " banks") << " of "
            << paletteBankSize(t.def.colors) << " colours\n";
    }
    if (t.hasMap) {
        out << "[Map]       " << t.map.size() << (t.map.size() == 1 ? " entry" : " entries");
        // The two counts part when symbols repeat: 12 lines that name 10 symbols print "10 entries
        // from 12 lines".
        if (t.mapSymbolLines != t.map.size()) {
            out << " from " << t.mapSymbolLines << " lines (a later line for a symbol replaces an "
                << "earlier one)";
        }
        // With a Size width of 8 this prints "glyph i at i x 8, 8 wide", which puts glyph 3 at x
        // 24.
        if (t.def.fixed()) {
            out << ", fixed width: glyph i at i x " << t.def.sizeWidth << ", " << t.def.sizeWidth
                << " wide";
        }
        out << '\n';
        for (const EngineMapLine& m : t.map) {
            // The same cut that mapEntry uses, so the text and the JSON agree on a glyph's place;
            // mapNote adds what the line itself said.
            const GlyphCut cut = r.shownCut(m);
            out << "  " << shownCut(m.symbolWord, m.symbolWordSize) << ' ' << cut.x << ' '
                << cut.width << mapNote(r, m) << '\n';
        }
    }
    printClosing(out, r.findings, r.moreFindings, r.loads, r.readable());
}

// Parts that the font lacks are written as null and not left out, so the top-level keys are the
// same for each v1 report. They come out in the order they are assigned here, so moving an
// assignment changes the output.
void printReportJson(std::ostream& out, const std::string& path, const FntReport& r) {
    Json json;
    json["file"] = displayText(path);
    json["format"] = "v1";  // as an FNT v2 report says "v2"
    json["fileSize"] = r.fileSize;
    if (r.headerComplete) {
        const FntHeader& h = r.header;
        json["header"] = {{"signature", displayText(signatureText(h))},
                          {"version", h.version},
                          {"pcxOffset", h.pcxOffset},
                          {"pcxSize", h.pcxSize},
                          {"textOffset", h.textOffset},
                          {"textSize", h.textSize},
                          {"comment", displayText(h.comment)}};
    } else {
        json["header"] = nullptr;
    }
    if (r.picture) {
        const FntPicture& p = *r.picture;
        json["picture"] = {{"format", p.format},
                           {"width", p.width},
                           {"height", p.height},
                           {"bitsPerPixel", p.bitsPerPixel},
                           {"planes", p.planes},
                           {"version", p.version},
                           {"encoding", p.encoding},
                           {"bytesPerLine", p.bytesPerLine},
                           {"paletteMarker", p.paletteMarker},
                           {"decoded", p.decoded},
                           {"engineDecoded", p.engineDecoded},
                           {"pixelsDrawnDifferently", p.pixelsDrawnDifferently}};
    } else {
        json["picture"] = nullptr;
    }
    const EngineText& t = r.text;
    if (t.hasDef) {
        const EngineDef& d = t.def;
        Json lines = Json::array();
        appendDefLines(lines, t.defEntries);
        // The pairs of numbers become arrays, such as `[8, 16]` for the size: nlohmann makes an
        // object of a braced list only when each element is a pair that starts with a string.
        json["def"] = {{"size", {d.sizeWidth, d.sizeHeight}},
                       {"spacing", {d.spacingX, d.spacingY}},
                       {"colors", d.colors},
                       {"offset", {d.offsetX, d.offsetY}},
                       {"type", displayText(d.type)},
                       {"banks", paletteBankCount(d.colors)},
                       {"bankSize", paletteBankSize(d.colors)},
                       {"lines", lines}};
    } else {
        json["def"] = nullptr;
    }
    // Written with or without a [Def] section, since `t.def` can be asked in both cases.
    json["fixed"] = t.def.fixed();
    // The map is written an entry at a time, so that a map of many symbols is never held as a
    // whole document.
    json["map"] = t.hasMap ? Json::array() : Json(nullptr);
    // Added after `map` so that the findings and the verdict follow it in the output; the entries
    // themselves are made only in the next call.
    addFindings(json, r.findings, r.moreFindings, r.loads, r.readable());
    // A font without a map passes 0, which keeps its null. The lambda borrows `r` and `t`, which
    // is enough because writeReportJson calls it only before it returns.
    writeReportJson(out, json, t.hasMap ? t.map.size() : 0,
                    [&](std::size_t i) { return mapEntry(r, t.map[i]); });
}

namespace {

// Mentions only what departs from the usual glyph: group 1 with y -2 gives "  group 1  axis y -2",
// while a drawn, unlinked glyph in group 0 with y 0 gives an empty note.
std::string v2MapNote(const FntV2MapEntry& m) {
    std::string note;
    if (m.group != 0) note += "  group " + std::to_string(m.group);
    if (m.y != 0) note += "  axis y " + std::to_string(m.y);
    if (m.linked) note += "  (linked)";
    if (!m.drawn) note += "  (no picture: draws nothing)";
    return note;
}

Json v2MapEntry(const FntV2MapEntry& m) {
    Json entry = {{"code", m.code},
                  {"symbol", m.symbol.empty() ? Json(nullptr) : Json(displayText(m.symbol))},
                  {"group", m.group},
                  {"x", m.x},
                  {"y", m.y},
                  {"width", m.width},
                  {"height", m.height},
                  {"spriteFormat", m.spriteFormat},
                  {"colorDepth", m.colorDepth}};
    // `linked` is written only when true and `drawn` only when false, so a missing `drawn` means
    // that the glyph has a picture.
    if (m.linked) entry["linked"] = true;
    if (!m.drawn) entry["drawn"] = false;
    return entry;
}

}  // namespace

void printReportV2(std::ostream& out, const std::string& path, const FntV2Report& r) {
    out << "file        " << displayText(path) << " (FNT v2)\n";
    out << "sprite file ";
    if (!r.sffPath.empty()) out << displayText(r.sffPath);
    if (r.sffRead) {
        out << " (SFF " << r.sffVersion << ", " << r.spriteCount
            << (r.spriteCount == 1 ? " sprite, " : " sprites, ") << r.paletteCount
            << (r.paletteCount == 1 ? " palette)" : " palettes)");
    } else {
        // Three cases share this line: a file that was read shows its version and counts, a path
        // that was not read ends in "(not read)", and without a path the line says "none".
        out << (!r.sffPath.empty() ? " (not read)" : "none");
    }
    out << '\n';
    const FontDef& d = r.def;
    // Each section keeps its own heading here, whereas the JSON form joins their lines in one
    // list.
    for (const FontDefSection& section : d.defs) {
        out << "[Def]\n";
        for (const EngineDefEntry& e : section.entries)
            out << "  " << shownCut(e.key, e.keySize) << " = " << shownCut(e.value, e.valueSize)
                << '\n';
    }
    for (const FntV2Bank& b : r.banks) {
        out << "bank " << b.index << "      " << displayText(b.source);
        if (!b.rule.empty()) out << "; " << displayText(b.rule);
        out << '\n';
    }
    out << "[Map]       " << r.map.size() << (r.map.size() == 1 ? " glyph" : " glyphs")
        << " (symbol, axis x, width, height, sprite format)\n";
    for (const FntV2MapEntry& m : r.map) {
        // A glyph without a symbol text is named by its code, padded to four hex digits: code 0x41
        // prints as U+0041.
        out << "  "
            << (m.symbol.empty() ? "U+" + hexText(static_cast<std::uint32_t>(m.code), 4)
                                 : displayText(m.symbol))
            << ' ' << m.x << ' ' << m.width << ' ' << m.height << ' ' << m.spriteFormat
            << v2MapNote(m) << '\n';
    }
    printClosing(out, r.findings, r.moreFindings, r.loads, r.readable());
}

void printReportV2Json(std::ostream& out, const std::string& path, const FntV2Report& r) {
    Json json;
    json["file"] = displayText(path);
    json["format"] = r.format;
    // `version` is null unless the sprite file was read. The two counts are written either way, so
    // `read` has to be looked at before they are taken as the file's own.
    json["sff"] = {{"file", r.sffPath.empty() ? Json(nullptr) : Json(displayText(r.sffPath))},
                   {"read", r.sffRead},
                   {"version", r.sffRead ? Json(r.sffVersion) : Json(nullptr)},
                   {"sprites", r.spriteCount},
                   {"palettes", r.paletteCount}};
    const FontDef& d = r.def;
    if (!d.defs.empty()) {
        Json lines = Json::array();
        // The lines of all sections go into one array in section order, while the settings beside
        // it are the single set held by `d`.
        for (const FontDefSection& section : d.defs) appendDefLines(lines, section.entries);
        json["def"] = {{"type", displayText(d.type)},
                       {"bankType", displayText(d.bankType)},
                       {"size", {d.sizeWidth, d.sizeHeight}},
                       {"spacing", {d.spacingX, d.spacingY}},
                       {"colors", d.colors},
                       {"offset", {d.offsetX, d.offsetY}},
                       {"file", displayText(d.file)},
                       {"lines", lines}};
    } else {
        json["def"] = nullptr;
    }
    Json banks = Json::array();
    for (const FntV2Bank& b : r.banks)
        banks.push_back({{"index", b.index},
                         {"source", displayText(b.source)},
                         {"paletteDepth", b.paletteDepth},
                         {"rule", displayText(b.rule)}});
    json["banks"] = std::move(banks);
    // As in the v1 report, the map is written an entry at a time.
    json["map"] = Json::array();
    addFindings(json, r.findings, r.moreFindings, r.loads, r.readable());
    writeReportJson(out, json, r.map.size(), [&](std::size_t i) { return v2MapEntry(r.map[i]); });
}

}  // namespace tessivane::cli
