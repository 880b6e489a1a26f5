/*
 * Reads the text of a font definition into a FontDef, and lists where its sprite file may lie. The
 * text is cut into trimmed lines, then each named section collects its keys up to the next line
 * starting with "[". Values from the [Def] sections are laid over each other in file order, while
 * the sections themselves are kept with line numbers and the lines or keys that did not count.
 */
#include "fontgen/fnt_v2/def_file.h"

#include <algorithm>

#include "base/ascii.h"

namespace tessivane {
namespace {

// Called once for each [Def]. The type is replaced even when the section has none, which leaves it
// empty; the bank type stays when its key is absent, and the file when its value is absent or
// empty.
void apply(FontDef& d, const FontDefSection& s) {
    // Static because the lambda returns a reference, which must outlive the call.
    static const std::string none;
    const auto value = [&](std::string_view name) -> const std::string& {
        const std::string* v = s.value(name);
        return v ? *v : none;
    };
    d.type = toLowerAscii(value("type"));
    if (s.value("banktype")) d.bankType = toLowerAscii(value("banktype"));
    readEngineDefNumbers(d, value("size"), value("spacing"), value("colors"), value("offset"));
    if (!value("file").empty()) d.file = value("file");
}

std::string unquoted(std::string_view v) {
    // The length test keeps a lone quote as it is; otherwise size() - 2 would wrap.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

}  // namespace

const std::string* FontDefSection::value(std::string_view name) const {
    for (const EngineDefEntry& e : entries)
        if (e.name == name) return &e.value;
    return nullptr;
}

FontDef readFontDef(std::string_view text) {
    FontDef d;
    if (text.starts_with("\xEF\xBB\xBF")) {
        d.byteOrderMark = true;
        text.remove_prefix(3);
    }
    std::vector<std::string_view> lines;
    for (;;) {
        const auto nl = text.find('\n');
        lines.push_back(trimEngineSpace(text.substr(0, nl)));
        // The piece after the last newline counts as a line even when empty, so "a\n" has two
        // lines and an empty text has one.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    d.lineCount = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name = engineSectionName(lines[i]);
        if (name.empty()) continue;
        FontDefSection s;
        s.line = i + 1;
        // The section's lines run to the next one starting with "[".
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            const std::string_view raw = lines[j];
            // The line is already trimmed, so an indented "[" ends the section too.
            if (!raw.empty() && raw.front() == '[') break;
            const std::string_view line = trimEngineSpace(beforeEngineComment(raw));
            // The key ends at the first "=", space or tab. A line with none of these, or starting
            // with "=", is recorded as unread unless it is empty.
            const auto keyEnd = line.find_first_of("= \t");
            if (keyEnd == 0 || keyEnd == std::string_view::npos) {
                if (!line.empty()) s.unreadLines.push_back(j + 1);
                continue;
            }
            EngineDefEntry e;
            e.key = line.substr(0, keyEnd);
            e.name = toLowerAscii(e.key);
            // Searched for separately, as the key may end at a space: "size 8 = 3" gives key
            // "size" and value "3".
            const auto eq = line.find('=');
            e.hasEquals = eq != std::string_view::npos;
            if (e.hasEquals) e.value = trimEngineSpace(line.substr(eq + 1));
            e.line = j + 1;
            // The first line of a key wins even without "=": after "size 8", which has an empty
            // value, "size = 8" is only a repeat.
            if (s.value(e.name)) {
                s.repeatedKeys.push_back(std::move(e));
            } else {
                s.entries.push_back(std::move(e));
            }
        }
        // The outer loop's increment then lands on the heading that ended this section.
        i = j - 1;
        if (name == "def") {
            // Must come before the move, which empties s.
            apply(d, s);
            d.defs.push_back(std::move(s));
        } else if (name == "fnt " && d.fntV2Line == 0) {
            d.fntV2Line = s.line;
            if (const std::string* v = s.value("fntversion")) d.fntVersion = *v;
            if (const std::string* v = s.value("name")) d.name = unquoted(*v);
        } else {
            // A second "fnt " section lands here too, since the first one set fntV2Line.
            d.otherSections.push_back(name);
        }
    }
    return d;
}

std::vector<std::string> sffSearchPaths(const std::string& defPath, const std::string& file) {
    std::vector<std::string> paths;
    const auto slash = defPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : defPath.substr(0, slash + 1);
    const auto add = [&](std::string p) {
        // For "font/a.def" and "a.sff" the first two candidates are both "font/a.sff", so three
        // paths remain. The first place in the order is kept.
        if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(std::move(p));
    };
    // A path from the root is tried alone, without the folders.
    if (!file.empty() && file.front() == '/') {
        add(file);
        return paths;
    }
    add(folder + file);
    add("font/" + file);
    add(file);
    add("data/" + file);
    return paths;
}

}  // namespace tessivane
