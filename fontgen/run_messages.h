// The texts a generation run shows the user, for the message boxes and the terminal alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

// Lines end in "\r\n", as in the message boxes; withLineFeeds turns them into "\n" for the
// terminal and for Qt, which breaks lines at "\n" only.
inline constexpr char kRetryText[] =
    "Cannot rewrite file!\r\n\r\nMay be it's already opened\r\nin another program.\r\n\r\n"
    "Do you want to try again?";
// The retry question with the reason in place of the guess when the reason is known:
// "Cannot rewrite file!\r\n\r\n" REASON "\r\n\r\nDo you want to try again?"; kRetryText without.
std::string retryText(const std::string& reason);
inline constexpr char kWrittenText[] = "Operation complete.\r\n\r\nFile created.";
// kWrittenText, then a line "Warning: ..." for each of `warnings`; exactly kWrittenText without.
std::string writtenText(const std::vector<std::string>& warnings);
// What the terminal says instead of kWrittenText: one line, for scripts to read.
inline constexpr char kWrittenLine[] = "Operation complete. File created.";
// The reason given for a picture beyond the header's 32-bit sizes.
inline constexpr char kTooLargeText[] = "The picture is too large for a font file (at most 4 GiB).";
// The reasons given when a picture read as the font is written turns out no picture we read, or
// changes while it is read (the font would not match the picture it carries).
inline constexpr char kUndecodableText[] = "It is not a PCX picture Tessivane can decode.";
inline constexpr char kChangedWhileReadText[] = "The file changed while it was being read.";
// The reason given when the output names the picture file, by whatever path or link.
inline constexpr char kOutputIsPictureText[] =
    "It is the picture itself: the font would take its place. Choose another name for the font.";

inline constexpr char kErrorCaption[] = "Error";  // the retry question and every failure
inline constexpr char kImageMissingCaption[] = "File stream Error";
inline constexpr char kWrittenCaption[] = "Ok!";

// "File <PATH> not found!": the angle brackets are literal.
std::string imageMissingText(const std::string& path);

// The window's question before Generate writes over a font it opened (whose name the user never
// chose in the save dialog): "Replace <PATH>? It is the font that was opened.", Yes or No.
inline constexpr char kReplaceOpenedCaption[] = "Replace font";
std::string replaceOpenedText(const std::string& path);

// refusePicture: the engines would load no picture from the font, so none is made.
enum class FailedStep { readImage, refusePicture, createOutput, writeOutput };

// What reportFailure receives: "Cannot read file <IMAGE>:", "Cannot make a font of <IMAGE>:",
// "Cannot create file <OUTPUT>:" or "Cannot write file <OUTPUT>:", then the reason and how the
// output was left:
//   TITLE "\r\n" REASON "\r\n\r\n" ("The old file was not changed." | "No file was written.")
std::string failureText(FailedStep step, const std::string& path, const std::string& reason,
                        bool oldFileKept);

std::string withLineFeeds(std::string_view text);

}  // namespace tessivane
