#include "fontgen/generation_run.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "base/file_system.h"
#include "base/system_message.h"
#include "base/utf8.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/generation_warnings.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/run_messages.h"
#include "image/pcx_reader.h"

namespace tessivane {
namespace {

class Run {
  public:
    Run(FileSystem& fs, const GenerationInputs& inputs, RunPrompts& prompts, bool& retryPending)
        : fs_(fs), in_(inputs), prompts_(prompts), retryPending_(retryPending) {}

    RunOutcome go() {
        if (in_.streamPicture) return goStreaming();
        warnings_ = in_.warnings;
        TextBlock text = FntWriter::buildTextBlock(in_.fontProperties);
        if (in_.image) {
            for (const GlyphEntry& glyph :
                 scanGlyphs(*in_.image, firstLine(in_.symbols), in_.splitColor)) {
                text.append(FntWriter::renderMapLine(glyph));
            }
        }
        const std::string serialised = text.serialise();

        // The picture is read before anything happens to the output, so a missing or unreadable
        // one costs the user nothing.
        FileContent read;
        std::span<const std::uint8_t> picture;
        if (in_.decodedFrom) {
            if (!in_.decodedJustNow) {
                const FileComparison check = fs_.compareFile(in_.imagePath, *in_.decodedFrom);
                if (isMissing(check.error)) return imageMissing();
                if (check.error != 0) return fail(FailedStep::readImage, check.error);
                // The map was cut from the bytes that were decoded; others would get the wrong map.
                if (!check.same) return RunOutcome::pictureChanged;
            }
            picture = *in_.decodedFrom;
        } else {
            // The header's 32-bit offsets bound its size.
            const std::uint64_t limit =
                std::numeric_limits<std::uint32_t>::max() - FntWriter::kHeaderSize;
            const std::uint64_t room = serialised.size() < limit ? limit - serialised.size() : 0;
            read = fs_.readFile(in_.imagePath, room);
            if (isMissing(read.error)) return imageMissing();
            if (read.error == EFBIG) return fail(FailedStep::readImage, kTooLargeText);
            if (read.error != 0) return fail(FailedStep::readImage, read.error);
            picture = read.bytes;
        }
        const std::optional<FntWriter::Header> header =
            FntWriter::header(picture.size(), serialised.size());
        if (!header) return fail(FailedStep::readImage, kTooLargeText);

        if (const std::optional<RunOutcome> refused = refuseOutput()) return *refused;
        const TemporaryFile temporary = createTemporary();
        if (temporary.error != 0) return failAtOutput(FailedStep::createOutput, temporary.error);
        // Header, picture and text as they are, without building the whole font in memory.
        const int handle = temporary.handle;
        int error = put(handle, *header);
        if (error == 0) error = put(handle, picture);
        if (error == 0) {
            error = put(handle, {reinterpret_cast<const std::uint8_t*>(serialised.data()),
                                 serialised.size()});
        }
        if (error == 0) error = fs_.sync(handle);
        const int closeError = fs_.close(handle);
        if (error == 0) error = closeError;
        if (error != 0) return failAtOutput(FailedStep::writeOutput, error);
        return putInPlace();
    }

  private:
    // The picture is read once, in order: each block is copied into the new font as the decoder
    // takes it, so the map is cut from exactly the bytes the font carries.
    RunOutcome goStreaming() {
        OpenedFile opened = fs_.openFile(in_.imagePath);
        if (isMissing(opened.error)) return imageMissing();
        if (opened.error != 0) return fail(FailedStep::readImage, opened.error);
        const std::uint64_t size = opened.file->size();
        if (!FntWriter::header(size, 0)) return fail(FailedStep::readImage, kTooLargeText);

        std::optional<PictureSurvey> survey;
        std::vector<std::uint8_t> early;  // what is read before the new file exists
        int writeError = 0;
        int handle = -1;
        const auto copy = [&](std::span<const std::uint8_t> bytes) {
            if (survey) survey->addBytes(bytes);
            if (handle < 0) {
                early.insert(early.end(), bytes.begin(), bytes.end());
                return true;
            }
            if (writeError == 0) writeError = put(handle, bytes);
            return writeError == 0;
        };
        std::string_view limit;
        int openError = 0;
        std::unique_ptr<PcxRowStream> stream =
            PcxRowStream::open(std::move(opened.file), copy, &limit, &openError);
        if (!stream && openError != 0) return fail(FailedStep::readImage, openError);
        if (!stream) {
            return fail(FailedStep::readImage,
                        limit.empty() ? std::string(kUndecodableText)
                                      : "It is too large: " + std::string(limit) + ".");
        }
        survey.emplace(*stream, size, in_.splitColor);
        survey->addBytes(early);

        if (const std::optional<RunOutcome> refused = refuseOutput()) return *refused;
        const TemporaryFile temporary = createTemporary();
        if (temporary.error != 0) return failAtOutput(FailedStep::createOutput, temporary.error);
        handle = temporary.handle;
        // The header's sizes are known only at the end; until then it holds the picture's alone.
        writeError = put(handle, *FntWriter::header(size, 0));
        if (writeError == 0) writeError = put(handle, early);
        early = {};
        for (PictureRows::Band band = stream->nextBand(); band.count > 0 && writeError == 0;
             band = stream->nextBand())
            survey->addRows(band.rows, band.count);
        const bool whole = writeError == 0 && stream->finish();
        const int readError = stream->readError();
        const bool changed = stream->changed();
        stream.reset();
        if (!whole) {
            fs_.close(handle);
            if (writeError != 0) return failAtOutput(FailedStep::writeOutput, writeError);
            if (readError != 0) return fail(FailedStep::readImage, readError);
            return fail(FailedStep::readImage, changed ? kChangedWhileReadText : kUndecodableText);
        }

        TextBlock text = FntWriter::buildTextBlock(in_.fontProperties);
        for (const GlyphEntry& glyph : survey->scan().entries(firstLine(in_.symbols)))
            text.append(FntWriter::renderMapLine(glyph));
        const std::string serialised = text.serialise();
        const std::optional<FntWriter::Header> header = FntWriter::header(size, serialised.size());
        if (!header) {
            fs_.close(handle);
            return fail(FailedStep::readImage, kTooLargeText);
        }
        int error = put(
            handle, {reinterpret_cast<const std::uint8_t*>(serialised.data()), serialised.size()});
        if (error == 0) error = fs_.writeAt(handle, 0, header->data(), header->size());
        if (error == 0) error = fs_.sync(handle);
        const int closeError = fs_.close(handle);
        if (error == 0) error = closeError;
        if (error != 0) return failAtOutput(FailedStep::writeOutput, error);

        // A picture the engines may draw otherwise is read back from the new font, whose bytes
        // are the ones just decoded, to count what they draw wrong.
        FileContent again;
        if (survey->needsBytes()) again = readPictureBack(size);
        warnings_ = generationWarnings(in_, survey->facts(again.bytes), in_.codePage,
                                       survey->engineReady() ? "" : in_.notEngineReadyAdvice);
        if (in_.warned) in_.warned(warnings_);
        return putInPlace();
    }

    FileContent readPictureBack(std::uint64_t size) {
        FileContent content;
        OpenedFile font = fs_.openFile(temporaryPath_);
        if (font.error != 0) return content;
        try {
            content.bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return {};
        }
        const ReadPiece piece =
            font.file->readAt(content.bytes.data(), content.bytes.size(), FntWriter::kHeaderSize);
        if (piece.error != 0 || piece.count != content.bytes.size()) return {};
        return content;
    }

    int put(int handle, std::span<const std::uint8_t> bytes) {
        return writeAll(bytes, [&](const std::uint8_t* data, std::size_t size) {
            return fs_.write(handle, data, size);
        });
    }

    // Only a regular file, or nothing, is replaced; never the picture the font is made of.
    std::optional<RunOutcome> refuseOutput() {
        target_ = fs_.findOutput(in_.outputPath);
        if (!target_) return fail(FailedStep::createOutput, target_.refusal);
        if (target_.exists && fs_.identify(in_.imagePath) == target_.id)
            return fail(FailedStep::createOutput, kOutputIsPictureText);
        return std::nullopt;
    }

    // The complete font goes into a new file first: the old one is replaced only by a file that
    // is known to be whole. A run killed meanwhile leaves only that file, which a later run to
    // the same output clears away.
    TemporaryFile createTemporary() {
        fs_.removeStaleTemporaries(target_.path);
        TemporaryFile temporary = fs_.createTemporary(target_.path);
        if (temporary.error == 0) temporaryPath_ = temporary.path;
        return temporary;
    }

    static bool isMissing(int error) {
        return error == ENOENT || error == ENOTDIR || error == EISDIR;
    }

    // Replacing the old font is the step that may fail: a file held by another program, or one
    // its owner write-protected, stays as it was, and from the second attempt on the user is
    // asked first.
    RunOutcome putInPlace() {
        std::string reason;  // why the last attempt failed
        for (;;) {
            WriteTarget now = fs_.findOutput(target_.path);
            if (!now) return fail(FailedStep::createOutput, now.refusal);
            if (!now.exists) break;
            if (retryPending_) {
                const bool writeProtected = now.writeProtected();
                if (!prompts_.confirmRetry(
                        {writeProtected ? kWriteProtectedReason : reason, writeProtected})) {
                    discardTemporary();
                    return RunOutcome::declined;
                }
                // The user may have mended it while the question was open.
                now = fs_.findOutput(target_.path);
                if (!now) return fail(FailedStep::createOutput, now.refusal);
                if (!now.exists) break;
            }
            retryPending_ = true;
            if (now.writeProtected()) {
                reason = kWriteProtectedReason;
                continue;
            }
            const int error = fs_.replace(temporaryPath_, target_.path);
            if (error == 0) return written();
            reason = systemMessage(error);
        }
        const int error = fs_.replace(temporaryPath_, target_.path);
        if (error != 0) return failAtOutput(FailedStep::createOutput, error);
        return written();
    }

    RunOutcome written() {
        temporaryPath_.clear();
        prompts_.reportWritten(warnings_);
        retryPending_ = false;
        return RunOutcome::written;
    }

    RunOutcome imageMissing() {
        prompts_.reportImageMissing(in_.imagePath);
        return RunOutcome::failed;
    }

    RunOutcome fail(FailedStep step, int error) { return fail(step, systemMessage(error)); }

    // A failure in the folder where the font goes: where a link led there, it says so.
    RunOutcome failAtOutput(FailedStep step, int error) {
        std::string reason = systemMessage(error);
        if (target_.linked) reason += "\r\nIt is a link to <" + target_.path + ">.";
        return fail(step, reason);
    }

    RunOutcome fail(FailedStep step, const std::string& reason) {
        discardTemporary();
        const std::string& path = step == FailedStep::readImage ? in_.imagePath : in_.outputPath;
        prompts_.reportFailure(
            failureText(step, path, reason, fs_.findOutput(in_.outputPath).exists));
        return RunOutcome::failed;
    }

    void discardTemporary() {
        if (!temporaryPath_.empty()) fs_.remove(temporaryPath_);
        temporaryPath_.clear();
    }

    FileSystem& fs_;
    const GenerationInputs& in_;
    RunPrompts& prompts_;
    bool& retryPending_;
    WriteTarget target_;
    std::string temporaryPath_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::string pictureChangedText(const std::string& imagePath) {
    return "The picture <" + shownName(imagePath) +
           "> has changed since it was loaded.\r\n\r\nIt has been loaded again: check the "
           "glyphs and press Generate again.\r\n\r\nNothing was written.";
}

GenerationRun::GenerationRun() : GenerationRun(std::make_shared<PosixFileSystem>()) {}

GenerationRun::GenerationRun(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)) {}

GenerationRun::~GenerationRun() = default;

RunOutcome GenerationRun::run(const GenerationInputs& inputs, RunPrompts& prompts) {
    return Run(*fileSystem_, inputs, prompts, retryPending_).go();
}

}  // namespace tessivane
