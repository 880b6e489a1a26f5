/*
 * Turns a request into the inputs of a run, or into the reason there is none. Both kinds of run
 * begin in startRun, which encodes the symbols and settles the Size; prepareRun then chooses
 * between the picture's own bytes and a conversion and gathers the warnings, while
 * prepareStreamedRun only leaves a callback for them. Callers test `inputs` before using the rest.
 */
#include "fontgen/run_preparation.h"

#include "fontgen/engine_ready_conversion.h"
#include "fontgen/font_format.h"
#include "fontgen/generation_warnings.h"
#include "image/engine_ready.h"
#include "image/picture_loader.h"

namespace tessivane {
namespace {

// What every run shares: the format, the symbols in its encoding, the Size.
PreparedRun startRun(const RunRequest& request, std::int32_t pictureHeight) {
    PreparedRun prepared;
    const FontFormat& format = fontFormatFor(request.outputPath);
    FontSymbols symbols = format.encodeSymbols(request.typedSymbols, request.codePage);
    // `inputs` is still unset here, which is how the callers learn of the refusal.
    if (!symbols.symbols) {
        prepared.refusal = symbols.error;
        return prepared;
    }
    GenerationInputs& inputs = prepared.inputs.emplace();
    inputs.format = &format;
    inputs.symbols = std::move(*symbols.symbols);
    // Kept outside the inputs' own warnings, which prepareRun fills only when judged.
    prepared.symbolWarnings = std::move(symbols.warnings);
    inputs.imagePath = request.imagePath;
    inputs.outputPath = request.outputPath;
    inputs.splitColor = request.splitColor;
    inputs.fontProperties = request.fontProperties;
    // A picture 40 rows high gives Size 0,40; the other font properties stay as requested.
    if (!request.sizeGiven) {
        inputs.fontProperties.sizeWidth = 0;
        inputs.fontProperties.sizeHeight = pictureHeight;
    }
    inputs.codePage = request.codePage;
    return prepared;
}

}  // namespace

FontConversion convertForFont(const RasterImage& picture, std::optional<SplitColor> splitColor,
                              std::optional<SplitColor> transparentColor) {
    EngineReadyOptions options;
    options.splitColor = splitColor;
    options.transparentColor = transparentColor;
    EngineReadyResult result = convertToEngineReady(picture, options);
    FontConversion conversion;
    // On failure only `error` is filled; prepareRun recognises the case by the null `pcx`.
    if (!result.picture) {
        conversion.error = std::move(result.error);
        return conversion;
    }
    // Shared, so that a run can hold the picture and its file after the FontConversion itself is
    // gone, without copying either.
    conversion.image = std::make_shared<const RasterImage>(std::move(result.picture->image));
    conversion.pcx =
        std::make_shared<const std::vector<std::uint8_t>>(std::move(result.picture->pcx));
    conversion.glyphColors = result.picture->glyphColors;
    conversion.warnings = std::move(result.picture->warnings);
    return conversion;
}

bool carriedAsItIs(std::string_view imagePath, std::span<const std::uint8_t> fileBytes) {
    // The extension is compared first, so the bytes of other pictures are not checked at all.
    return pictureExtension(imagePath) == ".pcx" && checkEngineReady(fileBytes).ready();
}

bool streamsPicture(const RunRequest& request) {
    // A conversion needs the whole decoded picture, so a request for one rules streaming out.
    return pictureExtension(request.imagePath) == ".pcx" && !request.convert &&
           fontFormatFor(request.outputPath).embeddedPicture();
}

PreparedRun prepareRun(const RunRequest& request, const PictureAtHand& picture, bool judged) {
    PreparedRun prepared = startRun(request, picture.image ? picture.image->height() : 0);
    if (!prepared.inputs) return prepared;
    GenerationInputs& inputs = *prepared.inputs;

    // Looked at only where it decides something: it costs a pass over the file.
    const auto asItIs = [&] {
        return picture.fileBytes &&
               carriedAsItIs(request.imageFormat.empty() ? request.imagePath : request.imageFormat,
                             *picture.fileBytes);
    };
    // The third member stays the original file's bytes even when a conversion replaces the second
    // below: it is the file on disk that must not have changed.
    HeldPicture held{picture.image, picture.fileBytes,
                     picture.loadedEarlier ? picture.fileBytes : nullptr};
    const bool carried = inputs.format->embeddedPicture() != nullptr;
    // Declared out here because `conversion` may point to it until the end of the function.
    FontConversion made;
    const FontConversion* conversion = picture.conversion;
    // asItIs comes last, so its pass over the file is made only when the cheaper tests leave the
    // matter open.
    if (request.convert && picture.image && !conversion && !asItIs()) {
        made = convertForFont(*picture.image, request.splitColor, request.transparentColor);
        conversion = &made;
    }
    // A conversion handed in while request.convert is off is ignored, and the picture's own bytes
    // are used.
    if (conversion && request.convert) {
        if (!conversion->pcx) {
            // This ends the life of what `inputs` refers to, so nothing may touch it before the
            // return.
            prepared.inputs.reset();
            prepared.conversionError = conversion->error;
            return prepared;
        }
        held.image = conversion->image;
        held.bytes = conversion->pcx;
        prepared.conversionWarnings = conversion->warnings;
        prepared.bankWarning = colorsBankWarning(conversion->glyphColors,
                                                 inputs.fontProperties.colors, request.colorsField);
    } else if (picture.image && !request.pictureAdvice.empty() && carried && !asItIs()) {
        // Reached only with convert off: with it on, a picture that is not engine-ready has been
        // converted above.
        inputs.pictureAdvice = request.pictureAdvice;
    }
    // A format that cuts sprites from the decoded picture takes any picture the loader reads.
    if (held.bytes && carried) {
        // By now `held.bytes` is the conversion if one was used, so the file judged is the one the
        // font would carry. A refusal is recorded in the inputs, which are still returned.
        if (const std::string why = engineLoadError(*held.bytes); !why.empty())
            inputs.pictureRefusal = unloadablePictureText(why, inputs.pictureAdvice);
    }
    // Must come before the warnings below, which are worked out from `inputs` with its picture in
    // place; the local `held` is spent afterwards.
    inputs.picture = std::move(held);
    // An unjudged run still has its conversion and bank warnings, but inputs.warnings stays empty.
    if (!judged) return prepared;
    inputs.warnings = picture.warnings;
    const std::vector<std::string> engine =
        generationWarnings(inputs, request.codePage, inputs.pictureAdvice);
    inputs.warnings.insert(inputs.warnings.end(), engine.begin(), engine.end());
    inputs.warnings.insert(inputs.warnings.end(), prepared.symbolWarnings.begin(),
                           prepared.symbolWarnings.end());
    if (const HeldPicture* held = inputs.held(); held && held->image) {
        const std::vector<std::string> more =
            inputs.format->pictureWarnings(*held->image, inputs.fontProperties);
        inputs.warnings.insert(inputs.warnings.end(), more.begin(), more.end());
    }
    // Added last, to keep the order that PreparedRun promises.
    if (prepared.bankWarning) inputs.warnings.push_back(*prepared.bankWarning);
    return prepared;
}

PreparedRun prepareStreamedRun(const RunRequest& request, std::int32_t pictureHeight,
                               std::function<void(const std::vector<std::string>&)> warned) {
    PreparedRun prepared = startRun(request, pictureHeight);
    if (!prepared.inputs) return prepared;
    // No pixels have been read yet, so the advice below is passed on unconditionally, and the
    // symbols' warnings stay in symbolWarnings alone.
    prepared.inputs->picture = StreamedPcx{std::move(warned)};
    prepared.inputs->pictureAdvice = request.pictureAdvice;
    return prepared;
}

}  // namespace tessivane
