#include "docs/ui/help_window.h"

namespace tessivane {

TClassChildForm_3DD1920::TClassChildForm_3DD1920(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle("Help");
}

void TClassChildForm_3DD1920::showWindow() {}

}  // namespace tessivane
