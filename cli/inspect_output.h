// The two forms of an inspect report: lines for people and JSON for programs.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "fontgen/fnt_reader.h"

namespace tessivane::cli {

void printReport(std::ostream& out, const std::string& path, const FntReport& report);
void printReportJson(std::ostream& out, const std::string& path, const FntReport& report);

// A JSON string literal. Bytes from 0x80 up are taken as Latin-1, so the 8-bit text of any code
// page still gives valid UTF-8 JSON.
std::string jsonString(std::string_view bytes);

}  // namespace tessivane::cli
