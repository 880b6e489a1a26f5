/*
 * Builds the options for one write: the console's file system and, if interactive, a callback that
 * asks on `err` and reads one line from `in`.
 */
#include "cli/file_output.h"

#include <istream>
#include <ostream>

#include "base/file_write.h"
#include "cli/inspect_output.h"

namespace tessivane::cli {

WriteOptions writeOptions(Console& console, const std::string& command) {
    WriteOptions options;
    options.fileSystem = console.fileSystem.get();
    if (!console.interactive) return options;
    // Holds `console` by reference, so it must outlive the options; `command` is copied.
    options.replaceWriteProtected = [&console, command](const std::string& path) {
        console.err << "tessivane-cli " << command << ": " << displayText(path) << ": "
                    << kWriteProtectedReason << " Replace it? [y/N] ";
        console.err.flush();
        std::string answer;
        // End of input counts as a no.
        if (!std::getline(console.in, answer)) {
            console.err << '\n';
            return false;
        }
        return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" ||
               answer == "YES";
    };
    return options;
}

}  // namespace tessivane::cli
