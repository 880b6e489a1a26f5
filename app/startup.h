// The start of the program: the "/ih" switch and its information box, what the program keeps
// off the disk, and how it ends when told to from outside.
#pragma once

#include <QMessageBox>
#include <memory>

class QWidget;

namespace tessivane {

// True when the first argument is exactly "/ih"; further arguments are ignored.
bool isInfoSwitch(int argc, const char* const* argv);

// The box the switch shows: no owner, caption "HiAsm Info", one OK button.
std::unique_ptr<QMessageBox> makeInfoBox();

// The program keeps nothing between runs, yet Qt's file and colour dialogs keep their history
// and custom colours in QtProject.conf in the user's config folder. Their settings are sent to a
// folder that cannot exist (one below /dev/null), so they are neither read nor written. Called
// once, after the application object and before any dialog.
void keepNoSettings();

// Ends the program as Exit does, from wherever it is waiting: open dialogs and message boxes are
// cancelled first (a question so cancelled is answered as by its Cancel or No), then `window`
// closes and the event loops end.
void endAsByExit(QWidget& window);

}  // namespace tessivane
