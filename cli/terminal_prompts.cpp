#include "cli/terminal_prompts.h"

#include <istream>
#include <ostream>

#include "fontgen/run_messages.h"

namespace tessivane::cli {
namespace {

// The run's messages take several lines, as in the window's message boxes; the first says who
// speaks, as every message of the command line does.
constexpr char kSpeaker[] = "tessivane-cli generate: ";

}  // namespace

bool TerminalPrompts::confirmRetry(const RetryQuestion& question) {
    console_.clearProgress();
    ++asked_;
    console_.err << kSpeaker << withLineFeeds(retryText(question.reason)) << " [y/N] ";
    // Trying again changes nothing until someone gives the owner write permission; --yes must
    // not decide that.
    if (question.writeProtected && !console_.interactive) {
        console_.err << "n (a write-protected file stays as it is; give its owner write "
                        "permission to replace it)\n";
        return false;
    }
    if (assumeYes_ && !question.writeProtected) {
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
    console_.clearProgress();
    console_.err << kSpeaker << imageMissingText(path) << '\n';
}

void TerminalPrompts::reportWritten(const std::vector<std::string>&) {
    console_.info(kWrittenLine);
}

void TerminalPrompts::reportFailure(const std::string& message) {
    console_.clearProgress();
    console_.err << kSpeaker << withLineFeeds(message) << '\n';
}

}  // namespace tessivane::cli
