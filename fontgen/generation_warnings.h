// What the engines will show wrong in a font about to be made, told before it is made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/generation_run.h"
#include "fontgen/glyph_scan.h"
#include "image/engine_ready.h"
#include "image/picture_rows.h"

namespace tessivane {

// One sentence for each thing the engines will show wrong in a font made from `inputs`, for the
// command line's warnings and the window alike; none when nothing is amiss. The font is still
// written: these are warnings. The picture's bytes (inputs.decodedFrom, or the file at
// inputs.imagePath read again) are judged as the engine will decode them; an unreadable
// file gives no warning here, as the run itself says why. `codePage` is the one the symbols were
// typed in, to name them. `pictureAdvice`, when given, ends each warning about a picture the
// engines cannot read right ("...; add --convert").
std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            std::string_view codePage = kDefaultCodePage,
                                            std::string_view pictureAdvice = {});

// Why the engines would load no picture from a font carrying this picture file (as its header
// and size tell); empty when they load one.
std::string engineLoadError(std::span<const std::uint8_t> pictureFile);
// The reason a run refuses such a picture: "the engine cannot load the picture: WHY; ADVICE.",
// the advice only where a conversion would mend it.
std::string unloadablePictureText(const std::string& why, std::string_view advice);

// When a picture converted for the font has glyphs of more colours than a bank of `colors`
// recolours (as the engines count banks: whole banks of 16, at most 255): "the glyphs use 40
// colours, more than the 32 a bank of Colors 20 recolours; Colors 48 keeps them in one bank",
// with `field` naming the setting ("Colors", "--colors").
std::optional<std::string> colorsBankWarning(int glyphColors, std::optional<std::int32_t> colors,
                                             std::string_view field);

// What the warnings need to know of the picture.
struct PictureFacts {
    bool empty = true;
    bool splitColorOccurs = false;
    std::vector<GlyphSpan> glyphs;  // as findGlyphs cuts them
    // No column is the split colour but one nearly is, as JPEG leaves a column drawn in it.
    bool splitColorNearlyFills = false;
    std::vector<std::string> pictureWarnings;  // about its bytes as the engines read them
};

// The same from facts gathered otherwise, such as by a PictureSurvey.
std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            const PictureFacts& facts,
                                            std::string_view codePage = kDefaultCodePage,
                                            std::string_view pictureAdvice = {});

// The facts of a PCX picture and its glyphs, gathered while the file is read in order and
// decoded a band at a time, holding no more of it than a few numbers per column.
class PictureSurvey {
  public:
    PictureSurvey(const PictureRows& rows, std::uint64_t fileSize, SplitColor splitColor);

    // Every byte of the file, in order.
    void addBytes(std::span<const std::uint8_t> bytes);
    // Every row of the picture, in order, `count` at a time as the rows hand them out.
    void addRows(const std::uint8_t* rows, std::size_t count);

    const ColumnScan& scan() const { return scan_; }
    bool engineReady() const { return check_.result().ready(); }
    // Once the header is added: why the engines would load no picture from a font carrying this
    // file; empty when they load one.
    std::string engineLoadError() const;
    // Once every byte is added: whether facts() needs the file's bytes again. Only a picture the
    // engines may draw otherwise than we do needs them, to count the pixels they draw wrong.
    bool needsBytes() const;
    // Once every byte and row is added; `bytes` is the file again when needsBytes() said so.
    PictureFacts facts(std::span<const std::uint8_t> bytes = {}) const;

  private:
    ColumnScan scan_;
    std::int32_t width_, height_;
    PixelFormat format_;
    std::size_t stride_;
    std::uint64_t size_;
    SplitColor color_;
    std::array<bool, 256> splitIndex_{};
    int splitIndexes_ = 0;     // how many entries have the split colour
    int firstSplitIndex_ = 0;  // the first of them
    bool occurs_ = false;
    EngineReadyCheck check_;  // also keeps the header and the palette's marker
};

}  // namespace tessivane
