// One preparation of a font run, for the window's Generate and the command line's generate
// alike: how the picture gets into the font, its conversion, the default Size, the warnings and
// the inputs of the run. A font made either way is the same because it is made by this code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/font_properties.h"
#include "fontgen/generation_run.h"
#include "image/raster_image.h"

namespace tessivane {

// What the window and the command line gather for a run.
struct RunRequest {
    std::string typedSymbols;  // UTF-8 as typed; only the first line counts
    std::string codePage{kDefaultCodePage};
    std::string imagePath;
    // The picture's format as an extension (".pcx") where imagePath names none: a picture read
    // from standard input. Empty: imagePath's extension.
    std::string imageFormat;
    std::string outputPath;
    FontProperties fontProperties;
    // Unset: the Size becomes 0 and the picture's height, as the window's fields do on loading.
    bool sizeGiven = true;
    SplitColor splitColor = 0;
    bool convert = false;  // embed an engine-ready conversion of a picture that is not one
    std::optional<SplitColor> transparentColor;  // for the conversion
    std::string colorsField = "Colors";          // names the setting in the bank warning
    // Ends each warning about a picture the engines cannot read right, and the refusal of one
    // they cannot load, where a conversion would mend it: "add --convert to ...".
    std::string pictureAdvice;
};

// A picture's engine-ready conversion, as the font carries it and the window previews it.
struct FontConversion {
    std::shared_ptr<const RasterImage> image;              // null when there is none
    std::shared_ptr<const std::vector<std::uint8_t>> pcx;  // the file the font carries
    int glyphColors = 0;
    std::vector<std::string> warnings;
    std::string error;  // why there is none
};

// Every conversion of a picture for a font goes through here; `splitColor` keeps its columns.
FontConversion convertForFont(const RasterImage& picture, std::optional<SplitColor> splitColor,
                              std::optional<SplitColor> transparentColor);

// Whether a picture file is carried into a font as it is: an engine-ready PCX.
bool carriedAsItIs(std::string_view imagePath, std::span<const std::uint8_t> fileBytes);

// Whether the run reads the picture itself, a band at a time as it writes the font, rather than
// being handed one decoded: a PCX taken as it is, in a format that carries the file as it is.
bool streamsPicture(const RunRequest& request);

// The picture decoded beforehand, when the run does not stream it.
struct PictureAtHand {
    std::shared_ptr<const RasterImage> image;
    std::shared_ptr<const std::vector<std::uint8_t>> fileBytes;  // `image` was decoded from these
    // Loaded long before the run (the window's preview): the run makes sure the file still holds
    // `fileBytes`. Unset: read for this very run.
    bool loadedEarlier = false;
    // A conversion made already (the one the window shows); with request.convert and none given,
    // the preparation makes it.
    const FontConversion* conversion = nullptr;
    // What its reader found wrong with it though it decoded (PictureFile::warnings, a cut-off
    // file): the first of the run's warnings.
    std::vector<std::string> warnings;
};

struct PreparedRun {
    // Nothing: no run, `refusal` says why (the symbols do not fit the format), or else
    // `conversionError` (the picture cannot be converted).
    std::optional<GenerationInputs> inputs;
    std::string refusal;
    std::string conversionError;
    // Told before the run, in this order: the conversion's, the bank's, then inputs->warnings
    // (which end with the bank's again, for after the completion message).
    std::vector<std::string> conversionWarnings;
    std::optional<std::string> bankWarning;
    // The format's about the symbols (control characters in an FNT v2 font's), among
    // inputs->warnings too.
    std::vector<std::string> symbolWarnings;
};

// A run of a picture held at hand; its inputs' warnings (the picture's own, then
// generationWarnings') are found only when `judged` (they cost a pass over the picture, more than
// a keystroke should).
PreparedRun prepareRun(const RunRequest& request, const PictureAtHand& picture, bool judged = true);
// A run that streams the PCX at request.imagePath (streamsPicture); `pictureHeight` is its
// header's, for the default Size. `warned` is told the warnings once the picture has been read:
// as a held picture's, what the reader found wrong with it first.
PreparedRun prepareStreamedRun(const RunRequest& request, std::int32_t pictureHeight,
                               std::function<void(const std::vector<std::string>&)> warned);

}  // namespace tessivane
