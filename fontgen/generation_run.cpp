#include "fontgen/generation_run.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "base/copied_source.h"
#include "base/file_output.h"
#include "base/file_system.h"
#include "base/system_message.h"
#include "base/utf8.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/font_format.h"
#include "fontgen/generation_warnings.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/run_messages.h"
#include "image/pcx_reader.h"

namespace tessivane {
namespace {

// A source read by the stream but kept by the run, which starts and stops its copy.
class SourceView final : public FileSource {
  public:
    explicit SourceView(const FileSource& source) : source_(source) {}
    std::uint64_t size() const override { return source_.size(); }
    ReadPiece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const override {
        return source_.readAt(into, count, offset);
    }

  private:
    const FileSource& source_;
};

class Run {
  public:
    Run(FileSystem& fs, const GenerationInputs& inputs, RunPrompts& prompts, bool& retryPending)
        : fs_(fs),
          in_(inputs),
          format_(inputs.format ? *inputs.format : fontFormatFor(inputs.outputPath)),
          prompts_(prompts),
          retryPending_(retryPending) {}

    RunOutcome go() {
        const HeldPicture* held = in_.held();
        if (!held) return goStreaming();
        warnings_ = in_.warnings;
        std::vector<GlyphEntry> glyphs;
        if (held->image) glyphs = scanGlyphs(*held->image, firstLine(in_.symbols), in_.splitColor);
        const FontContent content{
            in_.fontProperties, glyphs, held->image.get(), {}, in_.outputPath};
        const EmbeddedPictureLayout* layout = format_.embeddedPicture();
        const std::string tail = layout ? layout->tail(content) : std::string();

        // The picture is read before anything happens to the output, so a missing or unreadable
        // one costs the user nothing.
        if (held->loadedFrom) {
            const FileComparison check = fs_.compareFile(in_.imagePath, *held->loadedFrom);
            if (isMissing(check.error)) return imageMissing();
            if (check.error != 0) return fail(FailedStep::readImage, check.error);
            // The map was cut from the bytes that were decoded; others would get the wrong map.
            if (!check.same) return RunOutcome::pictureChanged;
        }
        if (!in_.pictureRefusal.empty()) return fail(FailedStep::refusePicture, in_.pictureRefusal);
        FileContent read;
        std::span<const std::uint8_t> picture;
        if (held->bytes) {
            picture = *held->bytes;
        } else {
            read = fs_.readFile(in_.imagePath, largestPicture(tail.size()));
            if (isMissing(read.error)) return imageMissing();
            if (read.error == EFBIG) return fail(FailedStep::readImage, kTooLargeText);
            if (read.error != 0) return fail(FailedStep::readImage, read.error);
            picture = read.bytes;
        }

        if (!layout) {
            const FontContent whole{in_.fontProperties, glyphs, held->image.get(), picture,
                                    in_.outputPath};
            const FontFiles built = format_.buildFiles(whole);
            // The format says why: a glyph too wide for FNT v2 is no picture too large.
            if (!built.ok()) return fail(FailedStep::refusePicture, built.error);
            return writeFiles(built.files);
        }
        const std::optional<std::vector<std::uint8_t>> head =
            layout->head(picture.size(), tail.size());
        if (!head) return fail(FailedStep::readImage, kTooLargeText);

        if (const std::optional<RunOutcome> refused = refuseOutput()) return *refused;
        const TemporaryFile temporary = createTemporary(0);
        if (temporary.error != 0) return failAtOutput(FailedStep::createOutput, temporary.error);
        // Head, picture and tail as they are, without building the whole font in memory.
        const int handle = temporary.handle;
        int error = put(handle, *head);
        if (error == 0) error = put(handle, picture);
        if (error == 0) error = put(handle, asBytes(tail));
        if (error == 0) error = fs_.sync(handle);
        const int closeError = fs_.close(handle);
        if (error == 0) error = closeError;
        if (error != 0) return failAtOutput(FailedStep::writeOutput, error);
        return putInPlace();
    }

  private:
    static std::span<const std::uint8_t> asBytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }

    std::uint64_t largestPicture(std::uint64_t tailSize) const {
        const EmbeddedPictureLayout* layout = format_.embeddedPicture();
        return layout ? layout->largestPicture(tailSize) : RasterImage::kMaxFileBytes;
    }

    // A font the engines would load no picture from is no font: nothing is written.
    RunOutcome refusePicture(const std::string& why, bool decodes) {
        return fail(FailedStep::refusePicture,
                    unloadablePictureText(why, decodes ? in_.pictureAdvice : std::string()));
    }

    // The picture is read once, in order. Its header is read before the new file exists and
    // written there by us; the rest is copied into the new file by the system on a second thread
    // and decoded from there as it arrives, so the map is cut from exactly the bytes the font
    // carries while the copying and the decoding overlap.
    RunOutcome goStreaming() {
        const EmbeddedPictureLayout* layout = format_.embeddedPicture();
        OpenedFile opened = fs_.openFile(in_.imagePath);
        if (isMissing(opened.error)) return imageMissing();
        if (opened.error != 0) return fail(FailedStep::readImage, opened.error);
        const std::uint64_t size = opened.file->size();
        if (!layout || !layout->head(size, 0)) return fail(FailedStep::readImage, kTooLargeText);

        CopiedSource source(std::move(opened.file));
        std::optional<PictureSurvey> survey;
        std::vector<std::uint8_t> early;  // what is read before the copy begins
        bool copying = false;
        const auto copy = [&](std::span<const std::uint8_t> bytes) {
            if (survey) survey->addBytes(bytes);
            if (!copying) early.insert(early.end(), bytes.begin(), bytes.end());
            return true;
        };
        std::string_view limit;
        int openError = 0;
        std::unique_ptr<PcxRowStream> stream =
            PcxRowStream::open(std::make_unique<SourceView>(source), copy, &limit, &openError);
        if (!stream && openError != 0) return fail(FailedStep::readImage, openError);
        if (!stream) {
            return fail(FailedStep::readImage,
                        limit.empty() ? std::string(kUndecodableText)
                                      : "It is too large: " + std::string(limit) + ".");
        }
        survey.emplace(*stream, size, in_.splitColor);
        survey->addBytes(early);
        // The header and the size tell already whether the engines load a picture at all.
        if (const std::string why = survey->engineLoadError(); !why.empty()) {
            copying = true;  // read on only to learn whether the picture decodes
            early = {};
            while (stream->nextBand().count > 0) {
            }
            // Where it is engine-ready already, a conversion would change nothing.
            return refusePicture(why, stream->finish() && !survey->engineReady());
        }

        if (const std::optional<RunOutcome> refusal = refuseOutput()) return *refusal;
        const TemporaryFile temporary = createTemporary(0);
        if (temporary.error != 0) return failAtOutput(FailedStep::createOutput, temporary.error);
        const int handle = temporary.handle;
        // The head's sizes are known only at the end; until then it holds the picture's alone.
        const std::vector<std::uint8_t> firstHead = *layout->head(size, 0);
        int writeError = put(handle, firstHead);
        if (writeError == 0) writeError = put(handle, early);
        copying = true;
        if (writeError == 0) {
            source.startCopy(fs_, early.size(), handle, firstHead.size() + early.size());
            early = {};
            for (PictureRows::Band band = stream->nextBand(); band.count > 0;
                 band = stream->nextBand())
                survey->addRows(band.rows, band.count);
        }
        const bool whole = writeError == 0 && stream->finish();
        const int readError = stream->readError();
        const bool changed = stream->changed();
        std::vector<std::string> pictureWarnings;
        if (whole) pictureWarnings = stream->warnings();
        stream.reset();
        const CopyResult copied = source.stopCopy();
        if (writeError == 0) writeError = copied.writeError;
        if (!whole || writeError != 0) {
            fs_.close(handle);
            if (writeError != 0) return failAtOutput(FailedStep::writeOutput, writeError);
            if (readError != 0) return fail(FailedStep::readImage, readError);
            return fail(FailedStep::readImage, changed ? kChangedWhileReadText : kUndecodableText);
        }

        const std::vector<GlyphEntry> glyphs = survey->scan().entries(firstLine(in_.symbols));
        const std::string tail = layout->tail({in_.fontProperties, glyphs, nullptr, {}, {}});
        const std::optional<std::vector<std::uint8_t>> head = layout->head(size, tail.size());
        if (!head || head->size() != firstHead.size()) {
            fs_.close(handle);
            return fail(FailedStep::readImage, kTooLargeText);
        }
        int error = put(handle, asBytes(tail));
        if (error == 0) error = fs_.writeAt(handle, 0, head->data(), head->size());
        if (error == 0) error = fs_.sync(handle);
        const int closeError = fs_.close(handle);
        if (error == 0) error = closeError;
        if (error != 0) return failAtOutput(FailedStep::writeOutput, error);

        // A picture the engines may draw otherwise is read back from the new font, whose bytes
        // are the ones just decoded, to count what they draw wrong.
        FileContent again;
        if (survey->needsBytes()) again = readPictureBack(size, head->size());
        warnings_ = std::move(pictureWarnings);
        const std::vector<std::string> engineWarnings =
            generationWarnings(in_, survey->facts(again.bytes), in_.codePage,
                               survey->engineReady() ? "" : in_.pictureAdvice);
        warnings_.insert(warnings_.end(), engineWarnings.begin(), engineWarnings.end());
        if (const auto* streamed = std::get_if<StreamedPcx>(&in_.picture); streamed->warned)
            streamed->warned(warnings_);
        return putInPlace();
    }

    FileContent readPictureBack(std::uint64_t size, std::size_t offset) {
        FileContent content;
        OpenedFile font = fs_.openFile(files_.front().temporaryPath);
        if (font.error != 0) return content;
        try {
            content.bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return {};
        }
        const ReadPiece piece =
            font.file->readAt(content.bytes.data(), content.bytes.size(), offset);
        if (piece.error != 0 || piece.count != content.bytes.size()) return {};
        return content;
    }

    int put(int handle, std::span<const std::uint8_t> bytes) {
        return writeAll(bytes, [&](const std::uint8_t* data, std::size_t size) {
            return fs_.write(handle, data, size);
        });
    }

    // A format's files as one set: every one is in place, or none changed. A write-protected
    // one is replaced only when the user says so.
    RunOutcome writeFiles(const std::vector<std::vector<std::uint8_t>>& bytes) {
        if (const std::optional<RunOutcome> refused = refuseOutput()) return *refused;
        if (bytes.size() != files_.size()) return fail(FailedStep::writeOutput, EINVAL);
        std::vector<OutputFile> set;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            set.push_back({files_[i].named, [&bytes, i](OutputStream& out) {
                               const int error = out.put(bytes[i]);
                               return error == 0 ? std::string() : systemMessage(error);
                           }});
        }
        WriteOptions options;
        options.fileSystem = &fs_;
        options.replaceWriteProtected = [this](const std::string&) {
            return prompts_.confirmRetry({kWriteProtectedReason, true});
        };
        const AtomicWriteResult written = writeFileSet(set, options);
        if (!written) {
            const FailedStep step = written.failure == AtomicWriteResult::Failure::create
                                        ? FailedStep::createOutput
                                        : FailedStep::writeOutput;
            return fail(step, written.reason, written.path);
        }
        prompts_.reportWritten(warnings_);
        retryPending_ = false;
        return RunOutcome::written;
    }

    // Only a regular file, or nothing, is replaced; never the picture the font is made of.
    std::optional<RunOutcome> refuseOutput() {
        files_.clear();
        const std::optional<FileId> picture = fs_.identify(in_.imagePath);
        for (const std::string& path : format_.outputFiles(in_.outputPath)) {
            Target file{fs_.findOutput(path), path, {}};
            if (!file.target) return fail(FailedStep::createOutput, file.target.refusal, path);
            if (file.target.exists && picture == file.target.id)
                return fail(FailedStep::createOutput, kOutputIsPictureText, path);
            files_.push_back(std::move(file));
        }
        return std::nullopt;
    }

    // The complete font goes into a new file first: the old one is replaced only by a file that
    // is known to be whole. A run killed meanwhile leaves only that file, which a later run to
    // the same output clears away.
    TemporaryFile createTemporary(std::size_t i) {
        Target& file = files_[i];
        fs_.removeStaleTemporaries(file.target.path);
        TemporaryFile temporary = fs_.createTemporary(file.target.path);
        if (temporary.error == 0) file.temporaryPath = temporary.path;
        return temporary;
    }

    static bool isMissing(int error) {
        return error == ENOENT || error == ENOTDIR || error == EISDIR;
    }

    RunOutcome putInPlace() {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (const std::optional<RunOutcome> stopped = putInPlace(i)) return *stopped;
        }
        for (Target& file : files_) file.temporaryPath.clear();
        prompts_.reportWritten(warnings_);
        retryPending_ = false;
        return RunOutcome::written;
    }

    // Replacing the old file is the step that may fail: a file held by another program, or one
    // its owner write-protected, stays as it was, and from the second attempt on the user is
    // asked first. Nothing when the file is in place.
    std::optional<RunOutcome> putInPlace(std::size_t i) {
        Target& file = files_[i];
        const std::string& path = file.target.path;
        std::string reason;  // why the last attempt failed
        for (;;) {
            WriteTarget now = fs_.findOutput(path);
            if (!now) return fail(FailedStep::createOutput, now.refusal, file.named);
            if (!now.exists) break;
            if (retryPending_) {
                const bool writeProtected = now.writeProtected();
                if (!prompts_.confirmRetry(
                        {writeProtected ? kWriteProtectedReason : reason, writeProtected})) {
                    discardTemporaries();
                    return RunOutcome::declined;
                }
                // The user may have mended it while the question was open.
                now = fs_.findOutput(path);
                if (!now) return fail(FailedStep::createOutput, now.refusal, file.named);
                if (!now.exists) break;
            }
            retryPending_ = true;
            if (now.writeProtected()) {
                reason = kWriteProtectedReason;
                continue;
            }
            const int error = fs_.replace(file.temporaryPath, path);
            if (error == 0) {
                file.temporaryPath.clear();
                return std::nullopt;
            }
            reason = systemMessage(error);
        }
        const int error = fs_.replace(file.temporaryPath, path);
        if (error != 0) return failAtOutput(FailedStep::createOutput, error, i);
        file.temporaryPath.clear();
        return std::nullopt;
    }

    RunOutcome imageMissing() {
        prompts_.reportImageMissing(in_.imagePath);
        return RunOutcome::failed;
    }

    RunOutcome fail(FailedStep step, int error) { return fail(step, systemMessage(error)); }

    // A failure in the folder where a file of the font goes: where a link led there, it says so.
    RunOutcome failAtOutput(FailedStep step, int error, std::size_t i = 0) {
        std::string reason = systemMessage(error);
        const Target& file = files_[i];
        if (file.target.linked) reason += "\r\nIt is a link to <" + file.target.path + ">.";
        return fail(step, reason, file.named);
    }

    RunOutcome fail(FailedStep step, const std::string& reason) {
        return fail(step, reason, in_.outputPath);
    }

    // `output` names the font's file the failure is about.
    RunOutcome fail(FailedStep step, const std::string& reason, const std::string& output) {
        discardTemporaries();
        const bool aboutPicture =
            step == FailedStep::readImage || step == FailedStep::refusePicture;
        const std::string& path = aboutPicture ? in_.imagePath : output;
        prompts_.reportFailure(failureText(step, path, reason, fs_.findOutput(output).exists));
        return RunOutcome::failed;
    }

    void discardTemporaries() {
        for (Target& file : files_) {
            if (!file.temporaryPath.empty()) fs_.remove(file.temporaryPath);
            file.temporaryPath.clear();
        }
    }

    struct Target {
        WriteTarget target;
        std::string named;  // as the format named it, for messages
        std::string temporaryPath;
    };

    FileSystem& fs_;
    const GenerationInputs& in_;
    const FontFormat& format_;
    RunPrompts& prompts_;
    bool& retryPending_;
    std::vector<Target> files_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::string pictureChangedText(const std::string& imagePath) {
    return "The picture <" + shownName(imagePath) +
           "> has changed since it was loaded.\r\n\r\nIt has been loaded again: check the "
           "glyphs and press Generate again.\r\n\r\nNothing was written.";
}

GenerationInputs::GenerationInputs() : format(&fntV1Format()) {}

GenerationRun::GenerationRun() : GenerationRun(std::make_shared<PosixFileSystem>()) {}

GenerationRun::GenerationRun(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)) {}

GenerationRun::~GenerationRun() = default;

RunOutcome GenerationRun::run(const GenerationInputs& inputs, RunPrompts& prompts) {
    return Run(*fileSystem_, inputs, prompts, retryPending_).go();
}

}  // namespace tessivane
