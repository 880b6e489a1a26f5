// tessivane: the desktop program.
#include <QApplication>

#include "app/main_window.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    // Decided before Qt takes its own options out of argv.
    const bool infoOnly = tessivane::isInfoSwitch(argc, argv);
    QApplication application(argc, argv);
    if (infoOnly) {
        tessivane::makeInfoBox()->exec();
        return 0;
    }
    tessivane::MainWindow window;
    window.show();
    return application.exec();
}
