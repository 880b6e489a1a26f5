/*
 * Writes words so that a POSIX shell reads back the same bytes: plain words stay as they are,
 * others become joined pieces of quoted text, escaped quotes and octal printf calls. shellWord
 * goes through its input one UTF-8 character at a time, and shellCommand joins its results, giving
 * up at the first word that has none.
 */
#include "cli/shell_words.h"

#include <algorithm>

#include "base/utf8.h"

namespace tessivane::cli {
namespace {

bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// Characters a terminal shows as nothing, or that change how what follows is shown.
bool hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0xAD ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

}  // namespace

std::optional<std::string> shellWord(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
    std::string out;
    bool quoted = false;
    // Writes a quote only when the state changes, so neighbouring characters share one pair: it's
    // becomes 'it'\''s'.
    const auto quote = [&](bool on) {
        if (quoted != on) out += '\'';
        quoted = on;
    };
    while (!word.empty()) {
        const Utf8Char c = decodeUtf8(word);
        // A byte that is not valid UTF-8 is taken alone, and decoding resumes at the next.
        const std::size_t length = c ? c.length : 1;
        if (c && (c.codePoint == 0 || c.codePoint == '\n')) return std::nullopt;
        if (!c || hidden(c.codePoint)) {
            quote(false);
            out += "\"$(printf '";
            for (std::size_t i = 0; i < length; ++i) {
                const auto byte = static_cast<unsigned char>(word[i]);
                out += '\\';
                // Three octal digits from the top two, middle three and low three bits: 0x1B gives
                // \033.
                out += static_cast<char>('0' + (byte >> 6));
                out += static_cast<char>('0' + ((byte >> 3) & 7));
                out += static_cast<char>('0' + (byte & 7));
            }
            out += "')\"";
        } else if (word.front() == '\'') {
            quote(false);
            out += "\\'";
        } else {
            quote(true);
            out += word.substr(0, length);
        }
        word.remove_prefix(length);
    }
    quote(false);
    return out.empty() ? "''" : out;
}

std::optional<std::string> shellCommand(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        const std::optional<std::string> word = shellWord(w);
        if (!word) return std::nullopt;
        out += (out.empty() ? "" : " ") + *word;
    }
    return out;
}

}  // namespace tessivane::cli
