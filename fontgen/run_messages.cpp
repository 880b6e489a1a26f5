/*
 * Puts the texts together from fixed wording, the caller's reason or warnings, and paths passed
 * through shownName. The functions share no state, and withLineFeeds works on a finished text.
 */
#include "fontgen/run_messages.h"

#include "base/utf8.h"

namespace tessivane {

std::string retryText(const std::string& reason) {
    if (reason.empty()) return kRetryText;
    return "Cannot rewrite file!\r\n\r\n" + reason + "\r\n\r\nDo you want to try again?";
}

std::string writtenText(const std::vector<std::string>& warnings) {
    std::string text = kWrittenText;
    // Added once, so that a blank line parts the warnings from the text above: "a" and "b" give
    // "\r\n\r\nWarning: a.\r\nWarning: b.". The full stop is added here.
    if (!warnings.empty()) text += "\r\n";
    for (const std::string& warning : warnings) text += "\r\nWarning: " + warning + ".";
    return text;
}

std::string imageMissingText(const std::string& path) {
    return "File <" + shownName(path) + "> not found!";
}

std::string replaceOpenedText(const std::string& path) {
    return "Replace <" + shownName(path) + ">? It is the font that was opened.";
}

std::string failureText(FailedStep step, const std::string& path, const std::string& reason,
                        bool oldFileKept) {
    // The last title also serves any step added to FailedStep without a case of its own.
    const char* title = step == FailedStep::readImage       ? "Cannot read file <"
                        : step == FailedStep::refusePicture ? "Cannot make a font of <"
                        : step == FailedStep::createOutput  ? "Cannot create file <"
                                                            : "Cannot write file <";
    return title + shownName(path) + ">:\r\n" + reason + "\r\n\r\n" +
           (oldFileKept ? "The old file was not changed." : "No file was written.");
}

std::string withLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a "\r" right before "\n" is dropped: "a\r\nb\r" becomes "a\nb\r". The length test
        // comes first, so the last character is never looked beyond.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace tessivane
