// tessivane: the desktop program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Tessivane v0.5b");
    window.show();
    return application.exec();
}
