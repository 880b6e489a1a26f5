/*
 * Sets up a frameless top-level window that Qt deletes together with its owner.
 */
#include "docs/ui/about_window.h"

namespace tessivane {

TClassChildForm_1A8E688::TClassChildForm_1A8E688(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle("About");
}

void TClassChildForm_1A8E688::showWindow() {}

}  // namespace tessivane
