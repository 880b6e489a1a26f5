/*
 * Turns the command line into one StartRequest, which main acts on before it creates any window,
 * and supplies the texts and the box for the kinds that do without the main window. The checks in
 * startRequest run from the most exact to the most general, and what none of them claims is taken
 * as a file name. endAsByExit serves the other end of the run, unwinding nested modal loops before
 * the main one.
 */
#include "app/startup.h"

#include <QApplication>
#include <cstring>

#include "version.h"

namespace tessivane {

bool isInfoSwitch(int argc, const char* const* argv) {
    return argc > 1 && argv[1] != nullptr && std::strcmp(argv[1], "/ih") == 0;
}

std::unique_ptr<QMessageBox> makeInfoBox() {
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("HiAsm Info"),
                                         QString::fromUtf8("Сделано в HiAsm."), QMessageBox::Ok,
                                         nullptr);
}

StartRequest startRequest(int argc, const char* const* argv) {
    // Must come first: "/ih" does not start with '-', so it would otherwise be returned as a file
    // to open.
    if (isInfoSwitch(argc, argv)) return {StartRequest::Kind::info, {}, {}};
    if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') return {};
    const std::string first = argv[1];
    if (first == "--version") return {StartRequest::Kind::version, {}, {}};
    if (first == "--help" || first == "-h") return {StartRequest::Kind::help, {}, {}};
    // "-" alone is no option, but the window has no standard input to read a picture from.
    if (first[0] == '-') return {StartRequest::Kind::badOption, {}, first};
    return {StartRequest::Kind::window, first, {}};
}

std::string versionText() {
    return std::string("tessivane ") + kVersion + "\n";
}

std::string helpText() {
    return "Usage: tessivane [FILE]\n"
           "Opens the window that turns a strip picture of drawn glyphs into a bitmap font.\n"
           "\n"
           "  FILE       a picture to load (.pcx, .png, .bmp, .ico, .jpg, .jpeg), or a font\n"
           "             (.fnt) to open as \"Open font...\" does\n"
           "  --help     this text\n"
           "  --version  the program's version\n"
           "\n"
           "tessivane-cli does the same work from the command line, without a window.\n";
}

void endAsByExit(QWidget& window) {
    // Closing one modal window can bring up the one beneath it, so the active one is asked for
    // again each time round. Meeting the same window twice running means that it refused, and the
    // loop gives up rather than spin.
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
