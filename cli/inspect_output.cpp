#include "cli/inspect_output.h"

#include <ostream>

#include "base/ascii.h"
#include "base/utf8.h"

namespace tessivane::cli {
namespace {

// Printable ASCII as it is, every other byte as \xHH.
std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x" + hexText(c, 2);
        }
    }
    return out;
}

std::string hexBytes(const std::uint8_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + hexText(p[i], 2);
    return out;
}

std::string jsonNumber(const std::optional<std::int32_t>& v) {
    return v ? std::to_string(*v) : std::string("null");
}

std::string_view signatureText(const FntHeader& h) {
    return {reinterpret_cast<const char*>(h.signature.data()), h.signature.size()};
}

const char* severityName(FindingSeverity s) {
    return s == FindingSeverity::error ? "error" : "warning";
}

}  // namespace

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u" + hexText(c, 4);
                } else {
                    appendUtf8(out, c);  // Latin-1 is the first 256 code points
                }
        }
    }
    return out + "\"";
}

void printReport(std::ostream& out, const std::string& path, const FntReport& r) {
    out << "file        " << path << " (" << r.fileSize << " bytes)\n";
    if (r.headerComplete) {
        const FntHeader& h = r.header;
        out << "signature   \"" << shown(signatureText(h)) << "\"\n"
            << "version     " << hexBytes(h.version.data(), h.version.size()) << '\n'
            << "PCX block   offset " << h.pcxOffset << ", size " << h.pcxSize << '\n'
            << "text block  offset " << h.textOffset << ", size " << h.textSize << '\n'
            << "comment     \"" << shown(h.comment) << "\"\n";
    }
    if (r.picture) {
        const FntPicture& p = *r.picture;
        out << "picture     " << p.width << " x " << p.height << ", " << int{p.bitsPerPixel}
            << " bits per pixel, " << int{p.planes} << (p.planes == 1 ? " plane" : " planes")
            << ", PCX version " << int{p.version} << ", "
            << (p.paletteMarker == 12 ? "256-colour palette" : "no 256-colour palette") << ", "
            << (p.decoded ? "decodes" : "does not decode") << '\n';
    }
    if (r.hasDef) {
        out << "[Def]\n";
        for (const FntDefLine& d : r.def)
            out << "  " << shown(d.key) << " = " << shown(d.value) << '\n';
    }
    if (r.hasMap) {
        out << "[Map]       " << r.map.size() << (r.map.size() == 1 ? " entry" : " entries")
            << '\n';
        for (const FntMapEntry& e : r.map) {
            out << "  " << shown(e.symbolText) << ' '
                << (e.x ? std::to_string(*e.x) : std::string("?")) << ' '
                << (e.width ? std::to_string(*e.width) : std::string("?"))
                << (e.implied ? "  (fixed width)" : "") << '\n';
        }
    }
    if (r.findings.empty()) {
        out << "no findings\n";
    } else {
        out << "findings\n";
        for (const FntFinding& f : r.findings) {
            out << "  " << severityName(f.severity) << ": " << f.message << '\n';
        }
    }
    out << (r.readable() ? "readable font\n" : "not a readable font\n");
}

void printReportJson(std::ostream& out, const std::string& path, const FntReport& r) {
    out << "{\n  \"file\": " << jsonString(path) << ",\n  \"fileSize\": " << r.fileSize << ",\n";
    out << "  \"header\": ";
    if (r.headerComplete) {
        const FntHeader& h = r.header;
        out << "{\"signature\": " << jsonString(signatureText(h)) << ", \"version\": ["
            << int{h.version[0]} << ", " << int{h.version[1]} << ", " << int{h.version[2]} << ", "
            << int{h.version[3]} << "], \"pcxOffset\": " << h.pcxOffset
            << ", \"pcxSize\": " << h.pcxSize << ", \"textOffset\": " << h.textOffset
            << ", \"textSize\": " << h.textSize << ", \"comment\": " << jsonString(h.comment)
            << "},\n";
    } else {
        out << "null,\n";
    }
    out << "  \"picture\": ";
    if (r.picture) {
        const FntPicture& p = *r.picture;
        out << "{\"width\": " << p.width << ", \"height\": " << p.height
            << ", \"bitsPerPixel\": " << int{p.bitsPerPixel} << ", \"planes\": " << int{p.planes}
            << ", \"version\": " << int{p.version} << ", \"bytesPerLine\": " << p.bytesPerLine
            << ", \"paletteMarker\": " << int{p.paletteMarker}
            << ", \"decoded\": " << (p.decoded ? "true" : "false") << "},\n";
    } else {
        out << "null,\n";
    }
    const FontProperties& f = r.properties;
    out << "  \"def\": ";
    if (r.hasDef) {
        out << "{\"size\": [" << jsonNumber(f.sizeWidth) << ", " << jsonNumber(f.sizeHeight)
            << "], \"spacing\": [" << jsonNumber(f.spacingX) << ", " << jsonNumber(f.spacingY)
            << "], \"colors\": " << jsonNumber(f.colors) << ", \"offset\": ["
            << jsonNumber(f.offsetX) << ", " << jsonNumber(f.offsetY)
            << "], \"type\": " << jsonString(r.type) << ", \"lines\": [";
        for (std::size_t i = 0; i < r.def.size(); ++i) {
            out << (i ? ", " : "") << "{\"key\": " << jsonString(r.def[i].key)
                << ", \"value\": " << jsonString(r.def[i].value) << "}";
        }
        out << "]},\n";
    } else {
        out << "null,\n";
    }
    out << "  \"map\": ";
    if (r.hasMap) {
        out << "[";
        for (std::size_t i = 0; i < r.map.size(); ++i) {
            const FntMapEntry& e = r.map[i];
            out << (i ? ",\n    " : "\n    ")
                << "{\"symbol\": " << jsonString(std::string(1, static_cast<char>(e.symbol)))
                << ", \"code\": " << int{e.symbol} << ", \"written\": " << jsonString(e.symbolText)
                << ", \"x\": " << (e.x ? std::to_string(*e.x) : "null")
                << ", \"width\": " << (e.width ? std::to_string(*e.width) : "null")
                << ", \"implied\": " << (e.implied ? "true" : "false") << ", \"line\": " << e.line
                << "}";
        }
        out << (r.map.empty() ? "],\n" : "\n  ],\n");
    } else {
        out << "null,\n";
    }
    out << "  \"findings\": [";
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        out << (i ? ",\n    " : "\n    ") << "{\"severity\": \""
            << severityName(r.findings[i].severity)
            << "\", \"message\": " << jsonString(r.findings[i].message) << "}";
    }
    out << (r.findings.empty() ? "],\n" : "\n  ],\n");
    out << "  \"readable\": " << (r.readable() ? "true" : "false") << "\n}\n";
}

}  // namespace tessivane::cli
