#include "cli/inspected_font.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/ascii.h"
#include "cli/inspect_output.h"

namespace tessivane::cli {
namespace {

// FNT v1: the report, and the file's bytes, from which the sheet loads the font as the engine
// does.
class InspectedFntV1 final : public InspectedFont {
  public:
    InspectedFntV1(FntReport report, std::vector<std::uint8_t> bytes)
        : report_(std::move(report)), bytes_(std::move(bytes)) {}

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
    void print(std::ostream& out, const std::string& path) const override {
        printReport(out, path, report_);
    }
    void printJson(std::ostream& out, const std::string& path) const override {
        printReportJson(out, path, report_);
    }
    SheetCells sheetCells() const override {
        const EngineFontLoad load = loadEngineFont(bytes_);
        if (!load.font) return {{}, fontLoadFailure(load)};
        return {fntSheetCells(*load.font, findingsByMapLine(report_.findings)), {}};
    }

  private:
    FntReport report_;
    std::vector<std::uint8_t> bytes_;
};

FontInspection inspectFntV1(const std::string& path, const std::string& codePage) {
    FontFileBytes file = readFontFile(path);
    if (!file.bytes) return {nullptr, std::move(file.error)};
    FntReport report = readFnt(*file.bytes, codePage);
    return {std::make_unique<InspectedFntV1>(std::move(report), std::move(*file.bytes)), {}};
}

// A .def joins here once inspect prints FNT v2 reports.
constexpr std::array kKinds{FontKind{".fnt", nullptr, inspectFntV1}};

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

const FontKind& fontKindFor(std::string_view path) {
    const FontKind* kind = fontKindByName(path);
    return kind ? *kind : kKinds.front();
}

}  // namespace tessivane::cli
