#include "cli/inspected_font.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "base/ascii.h"
#include "base/file_read.h"
#include "cli/inspect_output.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fontgen/font_format.h"

namespace tessivane::cli {
namespace {

// What a font's report answers alike for FNT v1 and v2: its findings and its verdict.
template <typename Report>
class InspectedReport : public InspectedFont {
  public:
    explicit InspectedReport(Report report) : report_(std::move(report)) {}

    std::span<const FntFinding> findings() const override { return report_.findings; }
    FindingCounts counts() const override {
        return countFindings(report_.findings, report_.moreFindings, report_.moreErrors);
    }
    bool readable() const override { return report_.readable(); }
    std::string verdict() const override {
        return report_.readable() ? "readable"
               : report_.loads    ? "loads, but the engine draws it otherwise"
                                  : "not readable";
    }

  protected:
    Report report_;
};

// FNT v1: the report, read as readFntFile reads a file (never the whole picture at once); the
// sheet reads the file again only when it is asked for. From standard input the bytes are kept,
// since they cannot be read twice.
class InspectedFntV1 final : public InspectedReport<FntReport> {
  public:
    InspectedFntV1(FntReport report, std::string path, std::vector<std::uint8_t> bytes = {})
        : InspectedReport(std::move(report)), path_(std::move(path)), bytes_(std::move(bytes)) {}

    void print(std::ostream& out, const std::string& path) const override {
        printReport(out, path, report_);
    }
    void printJson(std::ostream& out, const std::string& path) const override {
        printReportJson(out, path, report_);
    }
    SheetCells sheetCells() const override {
        FontFileBytes file;
        if (path_.empty()) {
            file.bytes = bytes_;
        } else {
            file = readFontFile(path_);
            if (!file.bytes) return {{}, file.error};
        }
        const EngineFontLoad load = loadEngineFont(*file.bytes);
        if (!load.font) return {{}, fontLoadFailure(load)};
        return {fntSheetCells(*load.font, findingsByMapLine(report_.findings)), {}};
    }

  private:
    std::string path_;  // empty: the font came from `bytes_`
    std::vector<std::uint8_t> bytes_;
};

FontInspection inspectFntV1(const std::string& path, const std::string& codePage) {
    FntFileRead read = readFntFile(path, codePage);
    if (!read.report) return {nullptr, std::move(read.error)};
    return {std::make_unique<InspectedFntV1>(std::move(*read.report), path), {}};
}

// FNT v2: the .def's report; the sheet loads the font from its two files as the engine does.
class InspectedFntV2 final : public InspectedReport<FntV2Report> {
  public:
    InspectedFntV2(FntV2Report report, std::string path)
        : InspectedReport(std::move(report)), path_(std::move(path)) {}

    void print(std::ostream& out, const std::string& path) const override {
        printReportV2(out, path, report_);
    }
    void printJson(std::ostream& out, const std::string& path) const override {
        printReportV2Json(out, path, report_);
    }
    SheetCells sheetCells() const override {
        const FontV2Files files = readFontV2Files(path_);
        if (!files.error.empty()) return {{}, files.error};
        if (!files.sff) return {{}, files.sffError};
        const EngineFontV2Load load = loadEngineFontV2(readFontDef(files.defText), *files.sff);
        if (!load.font) return {{}, "the engine cannot load this font: " + load.error};
        return {v2SheetCells(*load.font, findingsBySpriteCode(report_.findings,
                                                              load.font->def().bankBySprite())),
                {}};
    }

  private:
    std::string path_;
};

FontInspection inspectFntV2(const std::string& path, const std::string&) {
    FntV2FileRead read = inspectFontV2File(path);
    if (!read.report) return {nullptr, std::move(read.error)};
    return {std::make_unique<InspectedFntV2>(std::move(*read.report), path), {}};
}

// A .def met in a folder is a font when it has a [Def] or [FNT v2] section: those of
// characters, stages and screenpacks have neither.
constexpr std::uint64_t kDefPeekBytes = 1 << 20;
bool isFontDef(const std::string& path) {
    const FileBytes file = readBounded(path, kDefPeekBytes);
    if (file.error == EFBIG) return true;  // let the report say what it is
    if (!file) return true;                // and why it cannot be read
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                file.bytes.size());
    const FontDef def = readFontDef(text);
    return !def.defs.empty() || def.fntV2Line != 0;
}

constexpr std::array kKinds{FontKind{".fnt", nullptr, inspectFntV1},
                            FontKind{".def", isFontDef, inspectFntV2}};

}  // namespace

FindingCounts countFindings(std::span<const FntFinding> kept, std::uint64_t more,
                            std::uint64_t moreErrors) {
    FindingCounts counts;
    for (const FntFinding& f : kept)
        ++(f.severity == FindingSeverity::error ? counts.errors : counts.warnings);
    counts.errors += moreErrors;
    counts.warnings += more - std::min(more, moreErrors);
    return counts;
}

FontInspection inspectFntV1Bytes(std::vector<std::uint8_t> bytes, const std::string& codePage) {
    FntReport report = readFnt(bytes, codePage);
    return {std::make_unique<InspectedFntV1>(std::move(report), std::string(), std::move(bytes)),
            {}};
}

const FontKind* fontKindByName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return nullptr;
    const std::string extension = toLowerAscii(name.substr(dot));
    for (const FontKind& kind : kKinds)
        if (kind.extension == extension) return &kind;
    return nullptr;
}

const FontKind& fontKindFor(const std::string& path) {
    return isFntV2Path(path) ? kKinds[1] : kKinds[0];
}

}  // namespace tessivane::cli
