// The FNT reader behind `inspect`: any bytes give a report that stays inside the file.
#include "fontgen/fnt_reader.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FntReport report = readFnt(bytes(data, size));
    require(report.fileSize == size, "file size misreported");
    require(report.headerComplete == (size >= 64), "header completeness misreported");
    if (report.picture) {
        require(report.headerComplete, "a picture without a header");
        require(std::uint64_t{report.header.pcxOffset} + report.header.pcxSize <= size,
                "a picture outside the file");
    }
    if (report.textReadable) {
        require(std::uint64_t{report.header.textOffset} + report.header.textSize <= size,
                "a text block outside the file");
    } else {
        require(report.map.empty() && report.def.empty(), "text read from outside the file");
    }
    // The report of a file with errors must say so.
    bool anyError = false;
    for (const FntFinding& f : report.findings) {
        require(!f.message.empty(), "a finding without a message");
        anyError |= f.severity == FindingSeverity::error;
    }
    require(report.readable() == !anyError, "readable() disagrees with the findings");
    return 0;
}
