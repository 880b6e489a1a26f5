#include "cli/terminal_prompts.h"

#include <istream>
#include <ostream>

namespace tessivane::cli {
namespace {

constexpr char kRetryQuestion[] =
    "Cannot rewrite file!\r\n\r\nMay be it's already opened\r\nin another program.\r\n\r\n"
    "Do you want to try again?";

}  // namespace

std::string terminalText(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

bool TerminalPrompts::confirmRetry() {
    ++asked_;
    console_.err << terminalText(kRetryQuestion) << " [y/N] ";
    if (assumeYes_) {
        const bool yes = asked_ <= kMaxAssumedYes;
        console_.err << (yes ? "y (--yes)\n" : "n (--yes gives up after 5 tries)\n");
        return yes;
    }
    if (!console_.interactive) {
        console_.err << "n (no terminal to ask; --yes answers yes)\n";
        return false;
    }
    console_.err.flush();
    std::string answer;
    if (!std::getline(console_.in, answer)) {
        console_.err << '\n';
        return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

void TerminalPrompts::reportImageMissing(const std::string& path) {
    console_.err << "File <" << path << "> not found!\n";
}

void TerminalPrompts::reportWritten() {
    console_.out << "Operation complete. File created.\n";
}

void TerminalPrompts::reportFailure(const std::string& message) {
    console_.err << terminalText(message) << '\n';
}

}  // namespace tessivane::cli
