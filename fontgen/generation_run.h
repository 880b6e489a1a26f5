// GenerationRun: from the press of Generate to a complete font file on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/font_properties.h"
#include "image/raster_image.h"

namespace tessivane {

class FileSystem;

struct GenerationInputs {
    std::string symbols;  // 8-bit, already in the font's code page; only this line counts
    // The decoded picture, shared rather than copied; only the scan reads it. Null scans nothing.
    std::shared_ptr<const RasterImage> image;
    std::string imagePath;  // copied byte for byte into the font
    // The file's bytes as they were when `image` was decoded from them; the font carries these,
    // so its map always belongs to its picture. The run reads the file again only to make sure
    // it still holds them (a picture loaded long before Generate may have been edited since: then
    // nothing is written), unless `decodedJustNow` says the caller read it for this very run.
    // Null: the run reads the file itself.
    std::shared_ptr<const std::vector<std::uint8_t>> decodedFrom;
    bool decodedJustNow = false;
    SplitColor splitColor = 0;
    FontProperties fontProperties;
    std::string outputPath;
    // What the engines will show wrong in this font (generationWarnings); the run only hands them
    // to reportWritten, to be told after the completion message.
    std::vector<std::string> warnings;

    // Instead of `image` and `decodedFrom`: the run reads the PCX at imagePath itself, decoding and
    // scanning it a band at a time while copying its bytes into the new font, so that neither the
    // file nor the picture is ever held whole. The scan, the warnings and the font then all come
    // from that one read.
    bool streamPicture = false;
    // With streamPicture: the warnings are found once the picture has been read (generationWarnings
    // with these two), handed to `warned` before the font is put in place, then to reportWritten.
    std::string codePage{kDefaultCodePage};
    std::string notEngineReadyAdvice;  // ends each warning about a picture that is not engine-ready
    std::function<void(const std::vector<std::string>&)> warned;
};

// written: the font is in place and reportWritten was called. declined: the user answered No to
// the retry question. failed: the image was missing or unreadable, or the new font could not be
// written or put in place; the user was told, and any old font at the output path is unchanged.
// pictureChanged: the picture file no longer holds the bytes `decodedFrom` gave; nothing was
// written and nothing was said yet: the caller loads the picture again and then tells the user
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
