// The font text reader fed huge and repetitive texts: the input is a piece of text repeated, up
// to a few megabytes. The engine model must keep one map entry per code, the one of the last line
// naming it, within its limits, and the report and its printed forms stay bounded however many
// lines there are.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "cli/inspect_output.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// A font of a 4 x 1 picture around `text`.
std::vector<std::uint8_t> fontAround(std::string_view text) {
    std::vector<std::uint8_t> pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 3, pcx[65] = 1, pcx[66] = 4;
    for (std::uint8_t i = 1; i <= 4; ++i) pcx.push_back(i);
    pcx.push_back(12);
    pcx.resize(pcx.size() + 768, 0x80);
    std::vector<std::uint8_t> font(64, 0);
    const char signature[] = "ElecbyteFnt";
    std::copy(signature, signature + 12, font.begin());
    font[13] = 1;
    const auto put32 = [&](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 4; ++i) font[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(16, 64);
    put32(20, pcx.size());
    put32(24, 64 + pcx.size());
    put32(28, text.size());
    font.insert(font.end(), pcx.begin(), pcx.end());
    font.insert(font.end(), text.begin(), text.end());
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte says how often the rest is repeated after a head: 1 to about 4 million
    // times, up to 2 MB of text.
    const std::size_t headSize = std::min<std::size_t>(data[1], size - 2);
    const std::string_view head(reinterpret_cast<const char*>(data) + 2, headSize);
    const std::string_view piece(reinterpret_cast<const char*>(data) + 2 + headSize,
                                 size - 2 - headSize);
    const std::size_t wanted = std::size_t{1} << (data[0] % 23);
    const std::size_t times =
        piece.empty() ? 0 : std::min(wanted, (std::size_t{2} << 20) / piece.size() + 1);
    std::string text(head);
    text.reserve(head.size() + piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;

    const EngineText t = readEngineText(text);
    require(t.map.size() <= kMaxMapSymbols, "more symbols kept than the limit");
    require(t.defEntries.size() <= kMaxDefKeys + 6, "more [Def] keys kept than the limit");
    require(t.repeatedKeys.size() <= kKeptNotes && t.unreadDefLines.size() <= kKeptNotes,
            "more notes kept than the limit");
    std::uint64_t kept = 0;
    for (std::size_t i = 0; i < t.map.size(); ++i) {
        const EngineMapLine& m = t.map[i];
        require(i == 0 || t.map[i - 1].line < m.line, "the map is not in the order of its lines");
        require(m.firstLine <= m.line && m.line <= t.lineCount, "a map line outside the text");
        require(m.symbolWord.size() <= kKeptWordBytes && m.symbolWord.size() <= m.symbolWordSize,
                "a symbol word kept whole beyond its limit");
        kept += m.timesMapped;
    }
    require(kept + t.symbolsNotKept == t.mapSymbolLines, "lines of the map lost or counted twice");
    for (const EngineDefEntry& e : t.defEntries)
        require(e.value.size() <= kKeptTextBytes && e.key.size() <= kKeptTextBytes,
                "a [Def] text kept whole beyond its limit");

    // The engine's own rule, a map of codes in which a later line replaces an earlier one, against
    // what the model kept; checked where the map is small enough to hold here.
    if (t.mapSymbolLines <= 200000) {
        std::map<std::int32_t, std::uint64_t> last;
        std::uint64_t visited = 0;
        visitEngineMap(text, [&](const EngineMapLine& m, const EngineMapWords& w) {
            require(!w.symbol.empty(), "a map line without a symbol");
            last[m.code] = m.line;
            ++visited;
        });
        require(visited == t.mapSymbolLines, "the visit and the reading see different lines");
        if (!t.symbolsNotKept) {
            require(last.size() == t.map.size(), "a code kept twice or not at all");
            for (const EngineMapLine& m : t.map)
                require(last[m.code] == m.line, "a code kept from another line than its last");
        }
    }

    const FntReport report = readFnt(fontAround(text));
    require(report.findings.size() <= kMaxFindings, "more findings kept than the cap");
    std::ostringstream printed, json;
    cli::printReport(printed, "font.fnt", report);
    cli::printReportJson(json, "font.fnt", report);
    // Each finding and each kept line is short; the report is no longer than they make it.
    const std::size_t bound =
        4096 + 700 * kMaxFindings + 400 * (t.map.size() + t.defEntries.size());
    require(printed.str().size() < bound && json.str().size() < 2 * bound,
            "a report longer than what it keeps");
    return 0;
}
