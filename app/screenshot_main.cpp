// tessivane-screenshot: opens the real main window and saves it as PNG files in the states a user
// passes through: empty, with a picture, after picking the split colour, ready to generate.
//   tessivane-screenshot OUTPUT_DIR PICTURE.pcx SYMBOLS
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/main_window.h"
#include "fontgen/ui/face_strip_dialog.h"
#include "ui/no_settings.h"

namespace {

void settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

bool save(QWidget& window, const QDir& folder, const char* name) {
    settle();
    const QString path = folder.filePath(QString::fromUtf8(name));
    const bool saved = window.grab().save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The first column of the picture that holds the top-left pixel's colour again: the separator
// colour of a strip that begins with a separator.
QPoint separatorPixel(const tessivane::PicturePreview& preview) {
    return QPoint(0, preview.pictureHeight() / 2);
}

// Opens a modal window with `open`, grabs it once it is up, then closes it as Cancel would.
bool saveModal(const QDir& folder, const char* name, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(300, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        const QString path = folder.filePath(QString::fromUtf8(name));
        saved = modal->grab().save(path, "PNG");
        std::printf("%s %s (%s)\n", saved ? "wrote" : "could not write", qPrintable(path),
                    qPrintable(modal->windowTitle()));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    open();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // It opens the dialogs to grab them, and keeps their history off the disk as the program does.
    tessivane::keepNoSettings();
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR PICTURE.pcx SYMBOLS\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Paths as given, so the pictures show "examples/digits.pcx" rather than a build machine's
    // folders.
    const QString picture = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(folder.path())) return 1;

    tessivane::MainWindow window;
    window.show();
    bool ok = save(window, folder, "main-window-empty.png");

    tessivane::MainPanel* panel = window.mainPanel();
    panel->setImagePath(picture);
    ok = save(window, folder, "main-window-picture.png") && ok;

    // A real click on the preview, so the pick runs as it does for the user.
    QWidget* control = panel->preview()->pictureControl();
    const QPoint at = separatorPixel(*panel->preview());
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    ok = save(window, folder, "main-window-picked.png") && ok;

    panel->symbolsBox()->setPlainText(QString::fromLocal8Bit(argv[3]));
    panel->setOutputPath(QFileInfo(picture).baseName() + ".fnt");
    panel->flushWarnings();  // as it reads a moment after the typing
    ok = save(window, folder, "main-window-ready.png") && ok;

    // "Make strip from font...", drawing the symbols in DejaVu Sans where it is installed.
    tessivane::FaceStripDialog* faceStrip = panel->makeStripFromFace();
    faceStrip->faceBox()->setText(QStringLiteral("DejaVu Sans"));
    faceStrip->flushPreview();
    ok = save(*faceStrip, folder, "dialog-face-strip.png") && ok;
    faceStrip->reject();

    // Smaller than the panel: the scroll box shows its bars.
    const QSize full = window.size();
    window.resize(320, 260);
    ok = save(window, folder, "main-window-small.png") && ok;
    window.resize(full);

    ok = saveModal(folder, "dialog-open.png", [&] { panel->chooseImageFile(); }) && ok;
    ok = saveModal(folder, "dialog-save.png", [&] { panel->chooseOutputFile(); }) && ok;
    ok = saveModal(folder, "dialog-color.png", [&] { panel->swatch()->chooseInDialog(); }) && ok;
    ok = saveModal(folder, "message-written.png", [&] { panel->runPrompts().reportWritten({}); }) &&
         ok;
    ok =
        saveModal(folder, "message-retry.png", [&] { panel->runPrompts().confirmRetry({}); }) && ok;
    ok = saveModal(folder, "message-replace.png",
                   [&] { panel->runPrompts().confirmReplaceOpened("jg.fnt"); }) &&
         ok;

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ok = screen->grabWindow(0).save(folder.filePath("screen.png"), "PNG") && ok;
    }
    return ok ? 0 : 1;
}
