// The two forms of an inspect report: lines for people and JSON for programs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/fnt_v2/font_report_v2.h"

namespace tessivane::cli {

void printReport(std::ostream& out, const std::string& path, const FntReport& report);
void printReportJson(std::ostream& out, const std::string& path, const FntReport& report);
// The same for an FNT v2 font: its .def and its sprite file.
void printReportV2(std::ostream& out, const std::string& path, const FntV2Report& report);
void printReportV2Json(std::ostream& out, const std::string& path, const FntV2Report& report);
// The JSON object of a font that could not be read at all: its path and why, never readable.
void printReadErrorJson(std::ostream& out, const std::string& path, const std::string& error);
// The findings as the report lists them, numbered from 1 ("  #1 warning: ..."), and how many
// more were not kept.
void printFindings(std::ostream& out, std::span<const FntFinding> findings, std::uint64_t more);

// Text from a file or a path, made fit to print (base's shownName): well-formed UTF-8 stays as it
// is, control characters and bytes that are not UTF-8 become \xHH, so `café.fnt` prints as itself
// and a Latin-1 name as caf\xE9.fnt.
std::string displayText(std::string_view bytes);

// A message that echoes what the user typed, with every word longer than kLongestEchoedWord cut
// and its size said: a 1000-digit number or a 100 KB argument stays one readable line.
inline constexpr std::size_t kLongestEchoedWord = 256;
std::string cutLongWords(std::string_view message);

}  // namespace tessivane::cli
