// The start of the program: its command line (the "/ih" switch and its information box, --help,
// --version, a file to open), and how it ends when told to from outside.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

class QWidget;

namespace tessivane {

// True when the first argument is exactly "/ih"; further arguments are ignored.
bool isInfoSwitch(int argc, const char* const* argv);

// What the command line asks of the program. Only the first argument is looked at, as for "/ih":
// "--version" and "--help" answer on standard output without a window (so they work without a
// display), anything else not starting with "-" is a file to open in the window (what a file
// manager's "Open with" passes).
struct StartRequest {
    enum class Kind { window, info, version, help, badOption };
    Kind kind = Kind::window;
    std::string file;    // with Kind::window: a picture or a font to open; empty for none
    std::string option;  // with Kind::badOption: what was given
};
StartRequest startRequest(int argc, const char* const* argv);

// The texts of "--version" and "--help", each ending in a line break.
std::string versionText();
std::string helpText();

// The box the switch shows: no owner, caption "HiAsm Info", one OK button.
std::unique_ptr<QMessageBox> makeInfoBox();

// Ends the program as Exit does, from wherever it is waiting: open dialogs and message boxes are
// cancelled first (a question so cancelled is answered as by its Cancel or No), then `window`
// closes and the event loops end.
void endAsByExit(QWidget& window);

}  // namespace tessivane
