// Runs the window as a user would and leaves: it starts as the program does, opens and cancels
// each of its dialogs, opens About until its picture is shown, then opens the colour dialog again
// and is sent SIGTERM while it waits there. Exits as the program would; the test that starts it
// looks for what it left behind. Given "--killed-after-about" it is killed outright once About
// shows its picture, as a lost session or SIGKILL would end it.
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <cstring>
#include <functional>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/termination_watch.h"
#include "help/ui/about_window.h"
#include "ui/no_settings.h"

namespace {

// Once a dialog is up, `act` is done to it; the caller then opens the dialog and waits in it.
void whenADialogOpens(std::function<void(QWidget&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start();
}

}  // namespace

int main(int argc, char** argv) {
    const bool killedAfterAbout = argc > 1 && std::strcmp(argv[1], "--killed-after-about") == 0;
    QApplication application(argc, argv);
    tessivane::keepNoSettings();
    tessivane::TerminationWatch termination;
    tessivane::MainWindow window;
    QObject::connect(&termination, &tessivane::TerminationWatch::terminationRequested, &window,
                     [&window] { tessivane::endAsByExit(window); });
    window.show();
    QTimer::singleShot(0, [&window, killedAfterAbout] {
        tessivane::MainPanel& panel = *window.mainPanel();
        const auto cancel = [](QWidget& dialog) { dialog.close(); };
        whenADialogOpens(cancel);
        panel.imageButton()->click();
        whenADialogOpens(cancel);
        panel.outputButton()->click();
        whenADialogOpens(cancel);
        panel.swatch()->chooseInDialog();

        window.aboutAction()->trigger();
        for (int i = 0; i < 5000 && window.aboutWindow()->picture().isNull(); ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (killedAfterAbout) ::raise(SIGKILL);
        window.aboutWindow()->close();

        whenADialogOpens([](QWidget&) { ::raise(SIGTERM); });
        panel.swatch()->chooseInDialog();
    });
    return application.exec();
}
