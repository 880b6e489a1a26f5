#include "fontgen/generation_run.h"

#include <cerrno>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "base/system_message.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_writer.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/run_file_system.h"
#include "fontgen/run_messages.h"

namespace tessivane {
namespace {

class Run {
  public:
    Run(RunFileSystem& fs, const GenerationInputs& inputs, RunPrompts& prompts, bool& retryPending)
        : fs_(fs), in_(inputs), prompts_(prompts), retryPending_(retryPending) {}

    RunOutcome go() {
        TextBlock text = FntWriter::buildTextBlock(in_.fontProperties);
        if (in_.image) {
            for (const GlyphEntry& glyph :
                 scanGlyphs(*in_.image, firstLine(in_.symbols), in_.splitColor)) {
                text.append(FntWriter::renderMapLine(glyph));
            }
        }

        // The picture is read before anything happens to the output, so a missing or unreadable
        // one costs the user nothing. The header's 32-bit offsets bound its size.
        const std::uint64_t limit =
            std::numeric_limits<std::uint32_t>::max() - FntWriter::kHeaderSize;
        const std::uint64_t textSize = text.serialisedSize();
        const std::uint64_t room = textSize < limit ? limit - textSize : 0;
        const FileContent image = fs_.readFile(in_.imagePath, room);
        if (image.error == ENOENT || image.error == ENOTDIR || image.error == EISDIR) {
            prompts_.reportImageMissing(in_.imagePath);
            return RunOutcome::failed;
        }
        if (image.error == EFBIG) return fail(FailedStep::readImage, kTooLargeText);
        if (image.error != 0) return fail(FailedStep::readImage, image.error);
        // The map was cut from the bytes that were decoded; other bytes would get the wrong map.
        if (in_.decodedFrom && image.bytes != *in_.decodedFrom) return RunOutcome::pictureChanged;

        std::optional<std::vector<std::uint8_t>> font;
        try {
            font = FntWriter::writeFnt(image.bytes, text);
        } catch (const std::bad_alloc&) {
            return fail(FailedStep::writeOutput, ENOMEM);
        }
        if (!font) return fail(FailedStep::writeOutput, kTooLargeText);

        // The complete font goes into a new file first: the old one is replaced only by a file
        // that is known to be whole.
        const TemporaryFile temporary = fs_.createTemporary(in_.outputPath);
        if (temporary.error != 0) return fail(FailedStep::createOutput, temporary.error);
        temporaryPath_ = temporary.path;
        int error = writeAll(*font, [&](const std::uint8_t* data, std::size_t size) {
            return fs_.write(temporary.handle, data, size);
        });
        if (error == 0) error = fs_.sync(temporary.handle);
        const int closeError = fs_.close(temporary.handle);
        if (error == 0) error = closeError;
        if (error != 0) return fail(FailedStep::writeOutput, error);

        // Replacing the old font is the deletion that may fail: a file held by another program
        // stays as it was, and from the second attempt on the user is asked first.
        while (fs_.isFile(in_.outputPath)) {
            if (retryPending_ && !prompts_.confirmRetry()) {
                discardTemporary();
                return RunOutcome::declined;
            }
            retryPending_ = true;
            if (fs_.replace(temporaryPath_, in_.outputPath) == 0) return written();
        }
        error = fs_.replace(temporaryPath_, in_.outputPath);
        if (error != 0) return fail(FailedStep::createOutput, error);
        return written();
    }

  private:
    RunOutcome written() {
        temporaryPath_.clear();
        prompts_.reportWritten();
        retryPending_ = false;
        return RunOutcome::written;
    }

    RunOutcome fail(FailedStep step, int error) { return fail(step, systemMessage(error)); }

    RunOutcome fail(FailedStep step, const std::string& reason) {
        discardTemporary();
        const std::string& path = step == FailedStep::readImage ? in_.imagePath : in_.outputPath;
        prompts_.reportFailure(failureText(step, path, reason, fs_.isFile(in_.outputPath)));
        return RunOutcome::failed;
    }

    void discardTemporary() {
        if (!temporaryPath_.empty()) fs_.remove(temporaryPath_);
        temporaryPath_.clear();
    }

    RunFileSystem& fs_;
    const GenerationInputs& in_;
    RunPrompts& prompts_;
    bool& retryPending_;
    std::string temporaryPath_;
};

}  // namespace

std::string pictureChangedText(const std::string& imagePath) {
    return "The picture <" + imagePath +
           "> has changed since it was loaded.\r\n\r\nIt has been loaded again: check the "
           "glyphs and press Generate again.\r\n\r\nNothing was written.";
}

GenerationRun::GenerationRun() : GenerationRun(std::make_shared<PosixRunFileSystem>()) {}

GenerationRun::GenerationRun(std::shared_ptr<RunFileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)) {}

GenerationRun::~GenerationRun() = default;

RunOutcome GenerationRun::run(const GenerationInputs& inputs, RunPrompts& prompts) {
    return Run(*fileSystem_, inputs, prompts, retryPending_).go();
}

}  // namespace tessivane
