// One font as `inspect` sees it, whatever its format: its findings, its verdict, its two printed
// forms and the glyphs of its specimen sheet. Each format inspect reads is one FontKind: a class
// beside InspectedFntV1 and a line in the table of kinds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/specimen_sheet.h"

namespace tessivane::cli {

struct FindingCounts {
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
};

// Errors and warnings among `kept`, with the `more` not kept, `moreErrors` of them errors.
FindingCounts countFindings(std::span<const FntFinding> kept, std::uint64_t more,
                            std::uint64_t moreErrors);

struct SheetCells {
    std::vector<SheetCell> cells;
    std::string error;  // why there are none
};

class InspectedFont {
  public:
    virtual ~InspectedFont() = default;
    virtual std::span<const FntFinding> findings() const = 0;
    virtual FindingCounts counts() const = 0;
    virtual bool readable() const = 0;  // no errors: the exit status of inspect
    // How the engine takes it, for the line of a font among many: "readable", ...
    virtual std::string verdict() const = 0;
    virtual void print(std::ostream& out, const std::string& path) const = 0;
    virtual void printJson(std::ostream& out, const std::string& path) const = 0;
    virtual SheetCells sheetCells() const = 0;
};

struct FontInspection {
    std::unique_ptr<InspectedFont> font;
    std::string error;  // the file could not be read at all: "PATH: no such file"
};

struct FontKind {
    std::string_view extension;  // lower case: ".fnt"
    // For the files a folder walk meets with the extension: whether this one is such a font
    // (a .def may be a character's or a stage's); null when every one is.
    bool (*isFont)(const std::string& path) = nullptr;
    FontInspection (*inspect)(const std::string& path, const std::string& codePage) = nullptr;
};

// An FNT v1 font from its bytes (standard input), kept for its sheet.
FontInspection inspectFntV1Bytes(std::vector<std::uint8_t> bytes, const std::string& codePage);

// The kinds by their extension (any case); null for a name that none has.
const FontKind* fontKindByName(std::string_view path);
// The kind a path given on the command line is read as: by its extension, else by what the file
// begins with (fontFormatOf), FNT v1 when neither tells.
const FontKind& fontKindFor(const std::string& path);

}  // namespace tessivane::cli
