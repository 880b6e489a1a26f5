// tessivane: the desktop program.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/termination_watch.h"
#include "base/utf8.h"
#include "ui/no_settings.h"

int main(int argc, char** argv) {
    // Decided before Qt takes its own options out of argv, and before it needs a display.
    const auto request = tessivane::startRequest(argc, argv);
    using Kind = tessivane::StartRequest::Kind;
    if (request.kind == Kind::version || request.kind == Kind::help) {
        const auto text =
            request.kind == Kind::version ? tessivane::versionText() : tessivane::helpText();
        const bool written = std::fputs(text.c_str(), stdout) >= 0;
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (request.kind == Kind::badOption) {
        std::fprintf(stderr, "tessivane: unknown option %s (see tessivane --help)\n",
                     tessivane::shownName(request.option).c_str());
        return 2;
    }
    QApplication application(argc, argv);
    tessivane::keepNoSettings();
    tessivane::TerminationWatch termination;
    if (request.kind == Kind::info) {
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
    if (!request.file.empty()) {
        // Once the window is up, so a refusal's message box has its owner on the screen.
        const auto file = QString::fromLocal8Bit(request.file.c_str());
        QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    }
    return application.exec();
}
