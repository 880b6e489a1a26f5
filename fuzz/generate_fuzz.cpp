// A generation run that reads a PCX itself, a band at a time as it copies it into the font, must
// give the font and the warnings of the same bytes decoded beforehand, or fail where the decode
// fails; and the engine-ready check fed the file in pieces must agree with the whole-file check.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_read.h"
#include "fontgen/generation_run.h"
#include "fontgen/generation_warnings.h"
#include "fuzz_support.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

struct QuietPrompts : RunPrompts {
    bool confirmRetry(const RetryQuestion&) override { return false; }
    void reportImageMissing(const std::string&) override { failed = true; }
    void reportWritten(const std::vector<std::string>& told) override { warnings = told; }
    void reportFailure(const std::string&) override { failed = true; }
    bool failed = false;
    std::vector<std::string> warnings;
};

// Made once, removed at exit; a plain array, which no destructor frees before that.
char gFolder[] = "/tmp/tessivane-generate-fuzz-XXXXXX";

std::string inFolder(const char* name) {
    static const bool made = [] {
        if (!::mkdtemp(gFolder)) broken("no temporary folder");
        std::atexit([] {
            for (const char* file : {"/picture.pcx", "/font.fnt"})
                ::unlink((std::string(gFolder) + file).c_str());
            ::rmdir(gFolder);
        });
        return true;
    }();
    (void)made;
    return std::string(gFolder) + name;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    FileBytes file = readBounded(path, 64u << 20);
    require(file.error == 0, "the font cannot be read back");
    return std::move(file.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pcx = bytes(data, size);
    const std::size_t pieceSize = 1 + size % 61;
    {
        EngineReadyCheck check(pcx.size());
        for (std::size_t at = 0; at < pcx.size(); at += pieceSize)
            check.add(pcx.subspan(at, std::min<std::size_t>(pieceSize, pcx.size() - at)));
        require(check.result().problem == checkEngineReady(pcx).problem,
                "the engine-ready check differs when fed in pieces");
    }
    // Large pictures make slow runs and say nothing new.
    if (pcx.size() >= 12 &&
        std::uint64_t(pcx[9] << 8 | pcx[8]) * (pcx[11] << 8 | pcx[10]) > 1u << 20)
        return 0;

    const std::string picture = inFolder("/picture.pcx");
    const std::string font = inFolder("/font.fnt");
    {
        std::FILE* file = std::fopen(picture.c_str(), "wb");
        if (!file || std::fwrite(pcx.data(), 1, pcx.size(), file) != pcx.size() ||
            std::fclose(file) != 0)
            broken("the picture cannot be written");
    }
    ::unlink(font.c_str());

    GenerationInputs held;
    held.symbols = U"ABCDEFGH";
    held.imagePath = picture;
    held.outputPath = font;
    held.splitColor = makeSplitColor(255, 0, 255);
    held.fontProperties.sizeHeight = 8;
    const auto kept = std::make_shared<const std::vector<std::uint8_t>>(pcx.begin(), pcx.end());
    std::optional<RasterImage> decoded = decodePcx(*kept);

    GenerationInputs streamed = held;
    streamed.picture = StreamedPcx{};
    streamed.pictureAdvice = "advice";
    GenerationRun run;
    QuietPrompts streaming;
    const RunOutcome outcome = run.run(streamed, streaming);
    // A picture the engines load nothing from is refused as a held one is.
    if (!decoded || !engineLoadError(*kept).empty()) {
        require(outcome == RunOutcome::failed && streaming.failed,
                "an undecodable or unloadable picture written");
        return 0;
    }
    require(outcome == RunOutcome::written, "a decodable picture not written");
    const std::vector<std::uint8_t> fromStream = fileBytes(font);

    held.picture = HeldPicture{std::make_shared<const RasterImage>(std::move(*decoded)), kept, {}};
    // What the reader found wrong with the picture comes first, as the run that reads it says it.
    held.warnings = pcxWarnings(*kept);
    const std::vector<std::string> engine =
        generationWarnings(held, kDefaultCodePage, checkEngineReady(pcx).ready() ? "" : "advice");
    held.warnings.insert(held.warnings.end(), engine.begin(), engine.end());
    QuietPrompts holding;
    require(run.run(held, holding) == RunOutcome::written, "the held picture not written");
    require(fileBytes(font) == fromStream, "the fonts differ");
    require(streaming.warnings == held.warnings, "the warnings differ");
    return 0;
}
