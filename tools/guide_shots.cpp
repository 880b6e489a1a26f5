// guide_shots: photographs the real main window in the state each step of the user guide
// describes, so the guide's pictures follow the window when it changes. Runs offscreen.
//   guide_shots <output folder> <example picture.pcx>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QThread>
#include <cstdio>

#include "app/main_window.h"
#include "fontgen/ui/font_properties_box.h"
#include "fontgen/ui/main_panel.h"
#include "fontgen/ui/sample_text_box.h"
#include "image/ui/split_color_swatch.h"
#include "ui/no_settings.h"

namespace {

void settle() {
    // Layout, repaints and the asynchronous decode all come through the event loop.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool save(const QPixmap& shot, const QDir& folder, const char* name) {
    if (shot.isNull() || !shot.save(folder.filePath(QString::fromLatin1(name)), "PNG")) {
        std::fprintf(stderr, "guide_shots: cannot write %s\n", name);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tessivane::keepNoSettings();
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide_shots <output folder> <example picture.pcx>\n");
        return 2;
    }
    const QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    if (!QDir().mkpath(folder.path())) return 1;
    // Working next to the example keeps the build machine's folders out of the pictures.
    const QFileInfo example(QString::fromLocal8Bit(argv[2]));
    QDir::setCurrent(example.absolutePath());

    tessivane::MainWindow window;
    window.show();
    settle();
    tessivane::MainPanel* panel = window.mainPanel();
    bool ok = save(window.grab(), folder, "start.png");

    panel->symbolsBox()->setPlainText(QStringLiteral("0123456789"));
    settle();
    ok = ok && save(window.grab(), folder, "step1.png");

    panel->setImagePath(example.fileName());
    settle();
    ok = ok && save(window.grab(), folder, "step2.png");

    panel->swatch()->setSplitColor(0x00FF00FF);
    settle();
    ok = ok && save(window.grab(), folder, "step3.png");
    ok = ok && save(panel->fontPropertiesBox()->grab(), folder, "step4.png");

    panel->setOutputPath(QStringLiteral("digits.fnt"));
    settle();
    ok = ok && save(window.grab(), folder, "step5.png");

    // Two symbols too many, zoomed in: the boxes, their symbols, the red marks and the counts.
    panel->symbolsBox()->setPlainText(QStringLiteral("0123456789AB"));
    panel->preview()->setZoom(2);
    panel->flushWarnings();
    settle();
    ok = ok && save(window.grab(), folder, "boxes.png");

    // "Sample text" in the menu, the window a little wider: the sample appears below the preview.
    panel->symbolsBox()->setPlainText(QStringLiteral("0123456789"));
    panel->fontPropertiesBox()->sizeWidthField()->setText(QStringLiteral("6"));
    panel->fontPropertiesBox()->spacingXField()->setText(QStringLiteral("1"));
    panel->sampleTextBox()->textBox()->setText(QStringLiteral("2026 0451 9876"));
    window.resize(window.size() + QSize(160, 0));
    window.showSample();
    settle();
    panel->preview()->setZoom(panel->preview()->fitZoom());
    panel->flushWarnings();
    settle();
    ok = ok && save(window.grab(), folder, "sample.png");
    return ok ? 0 : 1;
}
