// The start of the program: the "/ih" switch and its information box.
#pragma once

#include <QMessageBox>
#include <memory>

namespace tessivane {

// True when the first argument is exactly "/ih"; further arguments are ignored.
bool isInfoSwitch(int argc, const char* const* argv);

// The box the switch shows: no owner, caption "HiAsm Info", one OK button.
std::unique_ptr<QMessageBox> makeInfoBox();

}  // namespace tessivane
