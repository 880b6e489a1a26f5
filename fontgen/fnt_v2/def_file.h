// FontDef: the text file of an FNT v2 font, read as the engine reads it, and where the engine
// looks for the sprite file it names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/fnt_v1/engine_model.h"

namespace tessivane {

// One [Def] section: its keys (the first line of each counts) and the lines it does not take.
struct FontDefSection {
    std::uint64_t line = 0;  // 1-based line of its heading
    std::vector<EngineDefEntry> entries;
    std::vector<EngineDefEntry> repeatedKeys;
    std::vector<std::uint64_t> unreadLines;

    const std::string* value(std::string_view name) const;  // lower-case name
};

struct FontDef {
    // The values as the engine holds them once every [Def] section is read (each one read
    // over the last, as the engine does).
    std::string type;                  // lower-cased
    std::string bankType = "palette";  // lower-cased
    std::uint16_t sizeWidth = 0;
    std::uint16_t sizeHeight = 0;
    std::int32_t spacingX = 0;
    std::int32_t spacingY = 0;
    std::int32_t colors = 0;  // 1 to 255 once a [Def] is read
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::string file;  // the last File that names one; the engine loads each it meets

    std::vector<FontDefSection> defs;  // every [Def], in order
    std::uint64_t fntV2Line = 0;       // the [FNT v2] heading, 0 when there is none
    std::string fntVersion;            // its fntversion and name, as written
    std::string name;
    std::vector<std::string> otherSections;  // lower-cased names of the sections not read
    std::uint64_t lineCount = 0;
    bool byteOrderMark = false;  // a UTF-8 one, which the engine skips

    bool bankBySprite() const { return bankType == "sprite"; }
};

FontDef readFontDef(std::string_view text);

// The paths the engine tries for the sprite file `file` named in the .def at `defPath`, in its
// order: beside the .def first, then the game's font/ folder, its working folder and data/
// (taken from the current folder here).
std::vector<std::string> sffSearchPaths(const std::string& defPath, const std::string& file);

}  // namespace tessivane
