// The start of the program: the "/ih" switch and its information box, and how it ends when told
// to from outside.
#pragma once

#include <QMessageBox>
#include <memory>

class QWidget;

namespace tessivane {

// True when the first argument is exactly "/ih"; further arguments are ignored.
bool isInfoSwitch(int argc, const char* const* argv);

// The box the switch shows: no owner, caption "HiAsm Info", one OK button.
std::unique_ptr<QMessageBox> makeInfoBox();

// Ends the program as Exit does, from wherever it is waiting: open dialogs and message boxes are
// cancelled first (a question so cancelled is answered as by its Cancel or No), then `window`
// closes and the event loops end.
void endAsByExit(QWidget& window);

}  // namespace tessivane
