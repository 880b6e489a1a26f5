/*
 * Checks a font and gathers the results in one report: findings, banks and a map of its glyphs.
 * inspectFontV2 goes from the .def text to the raw sprite list and then to the font as the engine
 * model loads it, and returns early with the report filled so far when a stage cannot go on. Its
 * checks write through a Findings object that refers to the report, so messages stand in the order
 * the checks run. inspectFontV2File reads the files first, and readable() judges the finished
 * report.
 */
#include "fontgen/fnt_v2/font_report_v2.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/ascii.h"
#include "base/utf8.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/sff_file.h"

namespace tessivane {
namespace {

// Adds findings to the report it was given and keeps a reference to it, so the report must outlive
// this object.
class Findings {
  public:
    explicit Findings(FntV2Report& r) : r_(r) {}
    void error(std::string m) { add(FindingSeverity::error, std::move(m), {}); }
    void warning(std::string m, std::vector<FindingSprite> sprites = {}) {
        add(FindingSeverity::warning, std::move(m), std::move(sprites));
    }

  private:
    void add(FindingSeverity s, std::string m, std::vector<FindingSprite> sprites) {
        // Past kMaxFindings a finding is counted but its text is dropped. A dropped error also
        // sets errorsNotKept, or readable() would see no error in the list and call the font
        // readable.
        if (r_.findings.size() < kMaxFindings) {
            r_.findings.push_back({s, std::move(m), {}, std::move(sprites)});
            return;
        }
        ++r_.moreFindings;
        if (s == FindingSeverity::error) {
            r_.errorsNotKept = true;
            ++r_.moreErrors;
        }
    }
    FntV2Report& r_;
};

// Empty for control characters, which have nothing to show: below 0x20, 0x7F, and 0x80 to 0x9F.
// Negative codes fall under the first test and never reach the cast.
std::string symbolText(std::int32_t code) {
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return {};
    std::string s;
    appendUtf8(s, static_cast<char32_t>(code));
    return s;
}

// Joins the kept items and the count of those left out: "(1,65)" and "(1,66)" with more = 3 give
// "(1,65), (1,66) and 3 more".
std::string listed(const std::vector<std::string>& items, std::size_t more) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
    if (more) s += " and " + std::to_string(more) + " more";
    return s;
}

// The sprites a finding names: each once, and no more than a finding keeps, however many sprites
// the font has.
class SpriteSet {
  public:
    void add(std::int16_t group, std::int32_t code) {
        // Once full, the set takes no more, so it holds the first distinct sprites met rather than
        // the lowest. take() gives them back sorted.
        if (set_.size() < kMaxFindingLines) set_.insert({group, code});
    }
    std::vector<FindingSprite> take() const { return {set_.begin(), set_.end()}; }

  private:
    std::set<FindingSprite> set_;
};

// Looks at the .def alone, before any sprite is read. With no [Def] section it stops after that
// one error, since the values tested below would come from no section.
void checkDef(const FontDef& def, Findings& f) {
    if (def.defs.empty()) {
        f.error("the .def has no [Def] section: the engine loads no glyphs from it");
        return;
    }
    if (def.defs.size() > 1)
        f.warning("the .def has " + std::to_string(def.defs.size()) +
                  " [Def] sections; the engine reads each over the last (lines " +
                  std::to_string(def.defs.front().line) + " to " +
                  std::to_string(def.defs.back().line) + ")");
    for (const FontDefSection& s : def.defs)
        for (const EngineDefEntry& e : s.repeatedKeys)
            f.warning("line " + std::to_string(e.line) + ": " + e.key +
                      " comes again in [Def]; the engine takes the first");
    if (def.type == "truetype")
        f.error("Type = TrueType: the engine loads File as a TrueType font, not sprites");
    else if (!def.type.empty() && def.type != "bitmap" && def.type != "variable" &&
             def.type != "fixed")
        f.warning("Type = " + def.type +
                  " is no type the engine knows; it draws the sprites all "
                  "the same");
    if (def.bankType != "palette" && def.bankType != "sprite")
        f.warning("BankType = " + def.bankType +
                  " is neither palette nor sprite; the engine "
                  "takes it as palette");
    if (def.file.empty())
        f.error("[Def] names no sprite file (File): the engine draws only spaces");
}

}  // namespace

// Three things are needed: the engine model loaded the font, no kept finding is an error, and no
// error was dropped for lack of room.
bool FntV2Report::readable() const {
    if (!loads || errorsNotKept) return false;
    return std::none_of(findings.begin(), findings.end(),
                        [](const FntFinding& f) { return f.severity == FindingSeverity::error; });
}

FntV2Report inspectFontV2(std::string_view defText,
                          const std::optional<std::vector<std::uint8_t>>& sffBytes,
                          const std::string& sffError, const std::string& defPath,
                          const std::string& sffPath) {
    FntV2Report r;
    r.defPath = defPath;
    r.sffPath = sffPath;
    r.def = readFontDef(defText);
    Findings f(r);
    checkDef(r.def, f);
    // Neither case leaves sprites to inspect, and checkDef has already put an error in the report
    // for it.
    if (r.def.file.empty() || r.def.type == "truetype") return r;
    if (!sffBytes) {
        f.error("the sprite file " + r.def.file + " cannot be read (" + sffError +
                "): the engine stops there");
        return r;
    }
    // A view of the caller's bytes, not a copy. It serves both readSff and loadEngineFontV2, so
    // the two work on the same data.
    const std::span<const std::uint8_t> bytes(*sffBytes);
    SffRead read = readSff(bytes);
    if (!read.file) {
        f.error("the sprite file " + r.def.file + ": " + read.error);
        return r;
    }
    const SffFile& sff = *read.file;
    r.sffRead = true;
    r.sffVersion = sff.versionText();
    r.spriteCount = sff.spriteCount;
    r.paletteCount = sff.paletteCount;
    for (const std::string& n : sff.notes) f.warning(n);

    // Sprites the engine never draws, and numbers it keys twice.
    std::vector<std::string> outside, negative, repeated;
    // Each list keeps eight texts for its message and counts the rest, while the SpriteSet beside
    // it keeps more sprites under its own limit.
    std::size_t outsideMore = 0, negativeMore = 0, repeatedMore = 0;
    SpriteSet outsideSprites, negativeSprites, repeatedSprites;
    // The index of the kept sprite for each group and number, so that a later repeat can name the
    // one the engine uses instead.
    std::map<std::pair<std::int16_t, std::int16_t>, std::size_t> first;
    for (std::size_t i = 0; i < sff.sprites.size(); ++i) {
        const SffSprite& s = sff.sprites[i];
        const std::string name =
            "(" + std::to_string(s.group) + "," + std::to_string(s.number) + ")";
        const auto put = [&](std::vector<std::string>& v, std::size_t& more, std::string text) {
            if (v.size() < 8)
                v.push_back(std::move(text));
            else
                ++more;
        };
        // A repeat is reported only as a repeat: the continue keeps it out of the two lists below,
        // which are about sprites the engine holds.
        if (!s.kept) {
            put(repeated, repeatedMore,
                "sprite " + std::to_string(i) + " " + name + " (the engine keeps sprite " +
                    std::to_string(first[{s.group, s.number}]) + ")");
            repeatedSprites.add(s.group, s.number);
            continue;
        }
        first[{s.group, s.number}] = i;
        if (s.group != 0 && !r.def.bankBySprite()) {
            put(outside, outsideMore, name);
            outsideSprites.add(s.group, s.number);
        }
        // A group that is never drawn is left to the warning above, so a sprite is not listed
        // twice. A number written as 40000 is held as 40000 - 65536 = -25536, and the cast to
        // unsigned gives back 40000 for the message.
        if (s.number < 0 && (s.group == 0 || r.def.bankBySprite())) {
            put(negative, negativeMore,
                name + " (written as " + std::to_string(static_cast<std::uint16_t>(s.number)) +
                    ")");
            negativeSprites.add(s.group, s.number);
        }
    }
    if (!outside.empty())
        f.warning("sprites outside group 0 with BankType = palette are never drawn: " +
                      listed(outside, outsideMore),
                  outsideSprites.take());
    if (!negative.empty())
        f.warning(
            "sprite numbers above 32767 (U+7FFF) are negative to the engine, so no text "
            "reaches them: " +
                listed(negative, negativeMore),
            negativeSprites.take());
    if (!repeated.empty())
        f.warning("sprite numbers used twice; the engine keeps the first: " +
                      listed(repeated, repeatedMore),
                  repeatedSprites.take());

    // Loaded after the raw list is checked, so the warnings about sprites are in the report even
    // when the load fails.
    EngineFontV2Load load = loadEngineFontV2(r.def, bytes);
    if (!load.font) {
        f.error("the sprite file " + r.def.file + ": " + load.error);
        return r;
    }
    r.loads = true;
    const EngineFontV2& font = *load.font;

    // Banks and the palette rule of each.
    std::vector<std::uint8_t> depths;  // of the 8-bit sprites drawn
    // Collects each depth once, and only from 8-bit sprites, as a true-colour sprite goes through
    // no palette. The bank rules below compare these depths with the palettes.
    for (const auto& [group, glyphs] : font.groups())
        for (const auto& [code, g] : glyphs)
            if (g.picture->kind == SpriteKind::indexed &&
                std::find(depths.begin(), depths.end(), g.colorDepth) == depths.end())
                depths.push_back(g.colorDepth);
    std::sort(depths.begin(), depths.end());
    const auto& palettes = font.palettes();
    if (r.def.bankBySprite()) {
        // Here a bank is a sprite group, so there is one row for each group, and all rows show the
        // depth of the first palette.
        for (const std::int32_t b : font.banks())
            r.banks.push_back({b, "sprite group " + std::to_string(b),
                               palettes.empty() ? 0 : palettes[0].depth,
                               "8-bit sprites through palette (0,0), or their own where its depth "
                               "differs"});
    } else {
        // Here a bank is a palette, drawn with the same glyphs. A palette that was not found keeps
        // its row, with (0,0) named as its source, so bank numbers still match the font's.
        for (std::size_t i = 0; i < palettes.size(); ++i) {
            FntV2Bank b;
            b.index = static_cast<std::int32_t>(i);
            b.source = palettes[i].found
                           ? "palette (0," + std::to_string(i) + ")"
                           : "palette (0,0) in place of (0," + std::to_string(i) + ")";
            b.paletteDepth = palettes[i].depth;
            std::vector<std::string> own;
            for (const std::uint8_t d : depths)
                if (font.sffMajor() == 2 && d != 32 && d != palettes[i].depth)
                    own.push_back(std::to_string(d) + "-bit");
            b.rule = own.empty() ? "every 8-bit sprite through this palette"
                                 : listed(own, 0) +
                                       " sprites through their own palette, the rest "
                                       "through this one";
            r.banks.push_back(b);
            if (!palettes[i].found)
                f.warning("there is no palette (0," + std::to_string(i) +
                          "); the engine uses palette (0,0) for bank " + std::to_string(i));
            // Raised for each bank with a mismatch, since such sprites look the same whichever
            // bank the text asks for. A depth of 0 has no bit count to print and is called
            // unusual.
            if (!own.empty())
                f.warning("palette (0," + std::to_string(i) + ") has " +
                          (palettes[i].depth ? std::to_string(palettes[i].depth) + "-bit"
                                             : std::string("an unusual")) +
                          " colour count, but there are " + listed(own, 0) +
                          " sprites: the engine draws those through their own palette and "
                          "ignores bank " +
                          std::to_string(i));
        }
    }
    if (palettes.empty() && !depths.empty())
        f.error(
            "the font has 8-bit sprites but no palette: the engine has nothing to draw them "
            "with");

    // The map.
    std::vector<std::string> blank;
    std::size_t blankMore = 0;
    SpriteSet blankSprites;
    for (const auto& [group, glyphs] : font.groups()) {
        std::vector<const EngineGlyphV2*> sorted;
        for (const auto& [code, g] : glyphs) sorted.push_back(&g);
        // Sorted within each group, so the map lists glyphs by code whatever order the group's
        // container gives. The pointers refer into `font`, which lives to the end of the function.
        std::sort(sorted.begin(), sorted.end(),
                  [](const EngineGlyphV2* a, const EngineGlyphV2* b) { return a->code < b->code; });
        for (const EngineGlyphV2* g : sorted) {
            // g->sprite is an index into the sprite list, which holds the stored format and the
            // link flag that the map also shows.
            const SffSprite& s = sff.sprites[g->sprite];
            FntV2MapEntry m;
            m.code = g->code;
            if (g->code >= 0) m.symbol = symbolText(g->code);
            m.group = g->group;
            m.x = g->axisX;
            m.y = g->axisY;
            m.width = g->width;
            m.height = g->height;
            m.spriteFormat = sffFormatName(s.format, sff.major());
            m.colorDepth = g->colorDepth;
            m.linked = s.linked;
            m.drawn = g->picture->kind != SpriteKind::none;
            // Glyphs without a picture share one warning after the loop, so a font full of them
            // does not use up the room for findings.
            if (!m.drawn) {
                blankSprites.add(g->group, g->code);
                if (blank.size() < 8)
                    blank.push_back(
                        "(" + std::to_string(g->group) + "," + std::to_string(g->code) +
                        "): " + (g->picture->note.empty() ? "no picture" : g->picture->note));
                else
                    ++blankMore;
            } else if (!g->picture->note.empty()) {
                // A drawn glyph can carry a note as well. Each such note becomes a warning of its
                // own, tied to that sprite.
                f.warning("sprite (" + std::to_string(g->group) + "," + std::to_string(g->code) +
                              "): " + g->picture->note,
                          {{g->group, g->code}});
            }
            // Glyphs that show nothing are listed too, with `drawn` false.
            r.map.push_back(std::move(m));
        }
    }
    if (!blank.empty())
        f.warning("glyphs the engine shows nothing for (the pen does not move): " +
                      listed(blank, blankMore),
                  blankSprites.take());
    if (r.map.empty()) f.error("the font has no glyph the engine can draw");
    return r;
}

FntV2FileRead inspectFontV2File(const std::string& defPath) {
    FntV2FileRead out;
    FontV2Files files = readFontV2Files(defPath);
    // An error here means there is no report at all. Trouble with the sprite file alone travels on
    // in sffError and becomes a finding, so what the .def says is still reported.
    if (!files.error.empty()) {
        out.error = files.error;
        return out;
    }
    out.report = inspectFontV2(files.defText, files.sff, files.sffError, defPath, files.sffPath);
    return out;
}

}  // namespace tessivane
