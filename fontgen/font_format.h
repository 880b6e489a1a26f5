// FontFormat: one kind of font Tessivane writes: which files it is made of, how they are built
// from the scan, the properties and the picture, and how they are read back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/font_properties.h"
#include "fontgen/glyph_entry.h"
#include "image/raster_image.h"

namespace tessivane {

// What a font is built from.
struct FontContent {
    const FontProperties& properties;
    std::span<const GlyphEntry> glyphs;  // in picture order, each with its symbol
    // The picture as decoded (null when there is none): a format that cuts sprites reads it.
    const RasterImage* picture = nullptr;
    std::span<const std::uint8_t> pictureFile;  // the picture file's bytes, for a format that
                                                // carries them as they are
    std::string_view outputPath;  // where the font goes, for a format whose files name each other
};

// A format whose one file carries the picture file as it is, between a head and a tail: the run
// copies the picture into the font as it reads it, and writes the head last, once the tail is
// known.
class EmbeddedPictureLayout {
  public:
    virtual ~EmbeddedPictureLayout() = default;
    // The bytes before the picture; nothing when a picture and tail of these sizes do not fit the
    // format.
    virtual std::optional<std::vector<std::uint8_t>> head(std::uint64_t pictureSize,
                                                          std::uint64_t tailSize) const = 0;
    // The largest picture file a font with a tail of `tailSize` bytes can carry.
    virtual std::uint64_t largestPicture(std::uint64_t tailSize) const = 0;
    // The bytes after the picture; it reads no picture, only the properties and the glyphs.
    virtual std::string tail(const FontContent& content) const = 0;
};

// The symbols typed, as a format stores them.
struct FontSymbols {
    // One per glyph, as GlyphEntry::symbol holds them; none when they cannot be stored.
    std::optional<std::u32string> symbols;
    std::string error;                  // why not, naming the first symbol that does not fit
    std::vector<std::string> warnings;  // symbols stored that the engines' text never reaches
};

// A font read back as the engines load it: the model of its format.
struct FontLoad {
    std::optional<EngineFont> font;      // FNT v1
    std::optional<EngineFontV2> fontV2;  // FNT v2
    std::string error;                   // why the engine cannot load it, when neither is set
    bool limitOfOurs = false;            // the engine would; a limit of Tessivane's keeps it out
    bool loaded() const { return font || fontV2; }
};

// A font's files, whole, as a format builds them; or why it cannot build them.
struct FontFiles {
    std::vector<std::vector<std::uint8_t>> files;  // every one of outputFiles, in that order
    std::string error;  // a sentence for the user; nothing was built when set
    bool ok() const { return error.empty(); }
};

class FontFormat {
  public:
    virtual ~FontFormat() = default;

    virtual std::string_view name() const = 0;  // for messages: "FNT v1"

    // The files a font at `outputPath` is made of, the one named first. A format of several
    // files names the others after it (NAME.def beside NAME.sff).
    virtual std::vector<std::string> outputFiles(const std::string& outputPath) const = 0;

    // The symbols typed (UTF-8, the first line only) as the font stores them, one per glyph; or
    // why they cannot be stored (a character outside the code page, for a code-page format).
    virtual FontSymbols encodeSymbols(std::string_view typed, std::string_view codePage) const = 0;
    // Whether the symbols are Unicode code points rather than bytes of a code page (which then
    // does not apply).
    virtual bool unicodeSymbols() const { return false; }

    // Every file of outputFiles, whole, in that order; or why the content does not fit the
    // format, in the format's own words.
    virtual FontFiles buildFiles(const FontContent& content) const = 0;

    // What the engines will show otherwise than the picture, in this format: for FNT v2 a true-
    // colour picture whose Colors asks for banks.
    virtual std::vector<std::string> pictureWarnings(const RasterImage&,
                                                     const FontProperties&) const {
        return {};
    }

    // Not null for a format that carries the picture file as it is in its one file.
    virtual const EmbeddedPictureLayout* embeddedPicture() const { return nullptr; }

    // Reading back, for inspect, render and extract: the font as the engines load it, from the
    // bytes of each of outputFiles, in that order (read by the caller, within its bounds).
    virtual FontLoad load(std::span<const std::vector<std::uint8_t>> files) const = 0;

    // The font at `path` read from its files (the others found where the engines look for them)
    // and loaded; the error names the file.
    virtual FontLoad loadFile(const std::string& path) const = 0;
};

// The format a font at `outputPath` is written in, by the path's extension; FNT v1 for any
// name no other format claims, as before there were others.
// The font `content` makes in `format`, loaded as the engines load it, without writing anything:
// what a preview draws with (FontLoad::font for FNT v1, fontV2 for FNT v2).
FontLoad loadInMemory(const FontFormat& format, const FontContent& content);

// The reading commands take a font by the same rule.
const FontFormat& fontFormatFor(std::string_view outputPath);

// The format the font at `path` is read in, for inspect, render, extract and the window: by the
// extension a format claims, else by what the file begins with (an FNT v1 header, or the text of
// a .def), FNT v1 when neither tells.
const FontFormat& fontFormatOf(const std::string& path);

// Whether the first bytes of a font are the text of an FNT v2 .def rather than an FNT header.
bool looksLikeFntV2Def(std::string_view start);

// Whether the font at `path` is read as FNT v2.
bool isFntV2Path(const std::string& path);

}  // namespace tessivane
