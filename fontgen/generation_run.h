// GenerationRun: from the press of Generate to a complete font file on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/font_properties.h"
#include "image/raster_image.h"

namespace tessivane {

class FileSystem;
class FontFormat;

// A picture the caller holds already, decoded.
struct HeldPicture {
    // Shared rather than copied; only the scan reads it. Null scans nothing.
    std::shared_ptr<const RasterImage> image;
    // The picture file the font carries: the bytes `image` was decoded from, or its engine-ready
    // conversion. Null: the run reads the file at imagePath itself.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    // What the file held when it was loaded, for a picture loaded long before this run: the run
    // makes sure the file still holds exactly these (a picture edited since gets the wrong map, so
    // nothing is written). Null when the caller read the file for this very run.
    std::shared_ptr<const std::vector<std::uint8_t>> loadedFrom;
};

// A PCX the run reads itself, decoding and scanning it a band at a time while copying its bytes
// into the new font, so that neither the file nor the picture is ever held whole. The scan, the
// warnings and the font all come from that one read.
struct StreamedPcx {
    // Handed the warnings once the picture has been read, before the font is put in place; they
    // go to reportWritten as well.
    std::function<void(const std::vector<std::string>&)> warned;
};

struct GenerationInputs {
    // As the format stores them (FontFormat::encodeSymbols): for FNT v1 a byte of the code page
    // each, for FNT v2 a Unicode code point each. Only the first line counts.
    std::u32string symbols;
    std::string imagePath;  // the picture file, copied byte for byte into the font
    std::variant<HeldPicture, StreamedPcx> picture;
    SplitColor splitColor = 0;
    FontProperties fontProperties;
    std::string outputPath;
    const FontFormat* format;                // what the font's files are and how they are built
    std::string codePage{kDefaultCodePage};  // the one the symbols were typed in, to name them
    // Ends each warning about a picture the engines cannot read right, and the refusal of one
    // they cannot load at all, where a conversion would mend it ("add --convert ...").
    std::string pictureAdvice;
    // For a held picture: why the engines cannot load it (unloadablePictureText); the run then
    // writes nothing and says so. A streamed one is judged as it is read.
    std::string pictureRefusal;
    // What the engines will show wrong in this font (generationWarnings) for a held picture; the
    // run only hands them to reportWritten, to be told after the completion message.
    std::vector<std::string> warnings;

    GenerationInputs();
    const HeldPicture* held() const { return std::get_if<HeldPicture>(&picture); }
};

// written: the font is in place and reportWritten was called. declined: the user answered No to
// the retry question. failed: the image was missing or unreadable, or the new font could not be
// written or put in place; the user was told, and any old font at the output path is unchanged.
// pictureChanged: the picture file no longer holds the bytes of HeldPicture::loadedFrom; nothing
// was written and nothing was said yet: the caller loads the picture again and then tells the user
// (pictureChangedText).
enum class RunOutcome { written, declined, failed, pictureChanged };

// "The picture <PATH> has changed since it was loaded. ..." for RunOutcome::pictureChanged.
std::string pictureChangedText(const std::string& imagePath);

// Why the old font could not be replaced, for the retry question.
struct RetryQuestion {
    std::string reason;  // the system's reason, one sentence; empty when it is not known
    // Its permissions forbid it: only a person may decide to try again (--yes does not).
    bool writeProtected = false;
};

// How a run talks to the user; each call blocks until the user has answered. The texts are those
// of run_messages.h. A failure's message names the step that failed and gives the system's own
// reason (strerror):
//   the image exists but cannot be read, or is too large: "Cannot read file <IMAGE>:"
//   the engines cannot load the picture from a font: "Cannot make a font of <IMAGE>:"
//   nothing may be written at the output (a device, a FIFO, a folder, a dangling link, the
//   picture itself), or the new file cannot be created beside it or moved into place:
//     "Cannot create file <OUTPUT>:"
//   a write, the flush to disk or the close failed: "Cannot write file <OUTPUT>:"
// For example: "Cannot write file </home/me/a.fnt>:\r\nNo space left on device\r\n\r\n"
//              "The old file was not changed."
class RunPrompts {
  public:
    virtual ~RunPrompts() = default;
    virtual bool confirmRetry(const RetryQuestion& question) = 0;  // retryText(): Yes/No
    virtual void reportImageMissing(const std::string& path) = 0;  // "File <path> not found!"
    // "Operation complete...", then the inputs' warnings (writtenText).
    virtual void reportWritten(const std::vector<std::string>& warnings) = 0;
    // Any other failure the user must know of (unreadable image, failed create, write or move);
    // the message is complete and names the system's reason. Shown with the caption "Error".
    virtual void reportFailure(const std::string& message) = 0;
    // replaceOpenedText(): true for Yes. Asked by the window alone, before it writes over a font
    // that Open font made the output; whoever cannot ask a person answers No and writes nothing.
    virtual bool confirmReplaceOpened(const std::string& path) {
        (void)path;
        return false;
    }
};

class GenerationRun {
  public:
    GenerationRun();  // on the real file system
    explicit GenerationRun(std::shared_ptr<FileSystem> fileSystem);
    ~GenerationRun();

    RunOutcome run(const GenerationInputs& inputs, RunPrompts& prompts);

    // True after any attempt to replace an existing output file until a font has been written;
    // it carries over from one run to the next.
    bool retryPending() const { return retryPending_; }

  private:
    std::shared_ptr<FileSystem> fileSystem_;
    bool retryPending_ = false;
};

}  // namespace tessivane
