#include "fontgen/font_format.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"

namespace tessivane {

namespace {

const FontFormat* claimed(std::string_view path);

}  // namespace

const FontFormat& fontFormatFor(std::string_view outputPath) {
    const FontFormat* format = claimed(outputPath);
    return format ? *format : fntV1Format();
}

namespace {

const FontFormat* claimed(std::string_view outputPath) {
    struct Claim {
        std::string_view extension;  // lower case, with its dot
        const FontFormat* format;
    };
    // One line a format; a font of two files is claimed by the extension of the one named.
    static const Claim claims[] = {
        {".fnt", &fntV1Format()},
        {".def", &fntV2Format()},
    };
    const std::size_t slash = outputPath.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? outputPath : outputPath.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        const std::string extension = toLowerAscii(name.substr(dot));
        for (const Claim& claim : claims)
            if (claim.extension == extension) return claim.format;
    }
    return nullptr;
}

}  // namespace

const FontFormat& fontFormatOf(const std::string& path) {
    if (const FontFormat* format = claimed(path)) return *format;
    // Enough of the beginning to tell an FNT header from the text of a .def.
    char head[512];
    std::size_t got = 0;
    // Only a regular file is looked into: opening a FIFO would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return fntV1Format();
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
    }
    if (looksLikeFntV2Def(std::string_view(head, got))) return fntV2Format();
    return fntV1Format();
}

bool looksLikeFntV2Def(std::string_view start) {
    start = start.substr(0, 512);
    if (start.starts_with("ElecbyteFnt") || start.find('\0') != std::string_view::npos)
        return false;
    const std::string lower = toLowerAscii(start);
    return lower.find("[def]") != std::string::npos || lower.find("[fnt v2]") != std::string::npos;
}

FontLoad loadInMemory(const FontFormat& format, const FontContent& content) {
    const FontFiles built = format.buildFiles(content);
    if (!built.ok()) {
        FontLoad none;
        none.error = built.error;
        return none;
    }
    return format.load(built.files);
}

bool isFntV2Path(const std::string& path) {
    return &fontFormatOf(path) == &fntV2Format();
}

}  // namespace tessivane
