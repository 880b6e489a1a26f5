// tessivane: the desktop program.
#include <QApplication>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/termination_watch.h"
#include "ui/no_settings.h"

int main(int argc, char** argv) {
    // Decided before Qt takes its own options out of argv.
    const bool infoOnly = tessivane::isInfoSwitch(argc, argv);
    QApplication application(argc, argv);
    tessivane::keepNoSettings();
    tessivane::TerminationWatch termination;
    if (infoOnly) {
        const auto box = tessivane::makeInfoBox();
        QObject::connect(&termination, &tessivane::TerminationWatch::terminationRequested,
                         box.get(), [&box] { tessivane::endAsByExit(*box); });
        box->exec();
        return 0;
    }
    tessivane::MainWindow window;
    QObject::connect(&termination, &tessivane::TerminationWatch::terminationRequested, &window,
                     [&window] { tessivane::endAsByExit(window); });
    window.show();
    return application.exec();
}
