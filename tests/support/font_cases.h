// The font cases of tests/fonts/<case>/: a picture, the generate arguments (one a line, so
// symbols keep their spaces) and the font they must give, byte for byte. The command-line and
// the window tests both run every case.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tessivane::test {

struct FontCase {
    std::string name;
    std::string picture;  // path of the picture file
    std::vector<std::string> args;
    std::string expectedFont;  // path of the expected .fnt

    // The value given to `option` ("--size"), in either "--size V" or "--size=V" form.
    std::optional<std::string> option(const std::string& name) const {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == name && i + 1 < args.size()) return args[i + 1];
            if (args[i].rfind(name + "=", 0) == 0) return args[i].substr(name.size() + 1);
        }
        return std::nullopt;
    }
    std::string extension() const { return std::filesystem::path(picture).extension().string(); }
};

inline std::vector<FontCase> fontCases() {
    namespace fs = std::filesystem;
    std::vector<FontCase> cases;
    for (const auto& entry : fs::directory_iterator(TESSIVANE_SOURCE_DIR "/tests/fonts")) {
        if (!entry.is_directory()) continue;
        FontCase c;
        c.name = entry.path().filename().string();
        c.expectedFont = (entry.path() / "expected.fnt").string();
        for (const auto& file : fs::directory_iterator(entry.path())) {
            if (file.path().stem() == "picture") c.picture = file.path().string();
        }
        std::ifstream args(entry.path() / "args");
        for (std::string line; std::getline(args, line);) c.args.push_back(line);
        cases.push_back(std::move(c));
    }
    std::sort(cases.begin(), cases.end(),
              [](const FontCase& a, const FontCase& b) { return a.name < b.name; });
    return cases;
}

}  // namespace tessivane::test
