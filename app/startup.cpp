#include "app/startup.h"

#include <QApplication>
#include <cstring>

namespace tessivane {

bool isInfoSwitch(int argc, const char* const* argv) {
    return argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "/ih") == 0;
}

std::unique_ptr<QMessageBox> makeInfoBox() {
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("HiAsm Info"),
                                         QString::fromUtf8("Сделано в HiAsm."), QMessageBox::Ok,
                                         nullptr);
}

void endAsByExit(QWidget& window) {
    for (QWidget* last = nullptr; QWidget* modal = QApplication::activeModalWidget();) {
        if (modal == last) break;  // it would not close
        last = modal;
        modal->close();
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    window.close();
    QCoreApplication::quit();
}

}  // namespace tessivane
