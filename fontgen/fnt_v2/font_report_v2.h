// FntV2Report: what `inspect` says of an FNT v2 font: the facts of its two files, its banks, its
// map of glyphs and what the engine will do otherwise than written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/fnt_v2/def_file.h"

namespace tessivane {

struct FntV2Bank {
    std::int32_t index = 0;
    std::string source;    // "palette (0,1)", "palette (0,0) in place of (0,1)", "sprite group 2"
    int paletteDepth = 0;  // 8, 5, or 0 for a palette of another colour count
    // How the engine picks each 8-bit sprite's palette in this bank.
    std::string rule;
};

struct FntV2MapEntry {
    std::int32_t code = 0;  // the sprite number
    std::string symbol;     // its character as UTF-8, empty when it is none
    std::int16_t group = 0;
    std::int32_t x = 0;  // the sprite's axis
    std::int32_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string spriteFormat;  // "RLE8", "PNG32", "PCX", ...
    int colorDepth = 0;
    bool linked = false;
    bool drawn = true;  // the engine has a picture for it
};

struct FntV2Report {
    std::string format = "v2";
    std::string defPath;
    std::string sffPath;
    FontDef def;
    bool sffRead = false;  // the sprite file was found and its headers read
    std::string sffVersion;
    std::uint32_t spriteCount = 0;
    std::uint32_t paletteCount = 0;
    std::vector<FntV2Bank> banks;
    std::vector<FntV2MapEntry>
        map;  // group 0, or every group for BankType = sprite; by group, code
    std::vector<FntFinding> findings;
    std::uint64_t moreFindings = 0;
    std::uint64_t moreErrors = 0;  // how many of those were errors
    bool errorsNotKept = false;
    bool loads = false;  // the engine loads the font at all

    bool readable() const;  // loads, and no errors
};

// `sff` is the sprite file's bytes, none when `sffError` says why it could not be had.
FntV2Report inspectFontV2(std::string_view defText,
                          const std::optional<std::vector<std::uint8_t>>& sff,
                          const std::string& sffError, const std::string& defPath = {},
                          const std::string& sffPath = {});

struct FntV2FileRead {
    std::optional<FntV2Report> report;
    std::string error;  // the .def could not be read at all
};

FntV2FileRead inspectFontV2File(const std::string& defPath);

}  // namespace tessivane
