#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "docs/ui/about_window.h"
#include "docs/ui/help_window.h"
#include "docs/ui/program_icon.h"
#include "image/ui/classic_font.h"

namespace tessivane {

TClassChildScrollBox_3DB06A8::TClassChildScrollBox_3DB06A8(QWidget* parent)
    : QScrollArea(parent), panel_(new TClassChildPanel_3DB1980) {
    setFrameShape(QFrame::NoFrame);
    setFont(classicFont());
    setBackgroundRole(QPalette::Button);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(panel_);
}

TClassChildScrollBox_3DB06A8::~TClassChildScrollBox_3DB06A8() = default;

void TClassChildScrollBox_3DB06A8::input() {
    panel_->input0();
}

TClassMainForm_1A5133C::TClassMainForm_1A5133C(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tessivane v0.5b"));
    setWindowIcon(programIcon());
    setFont(classicFont());
    setBackgroundRole(QPalette::Button);
    applyOuterSize();

    scrollBox_ = std::make_unique<TClassChildScrollBox_3DB06A8>(this);
    setCentralWidget(scrollBox_.get());

    menuBar_ = std::make_unique<QMenuBar>(this);
    mainMenu_ = menuBar_->addMenu(QStringLiteral("Main menu"));
    helpAction_ = mainMenu_->addAction(QStringLiteral("Help"));
    aboutAction_ = mainMenu_->addAction(QStringLiteral("About"));
    mainMenu_->addSeparator();
    exitAction_ = mainMenu_->addAction(QStringLiteral("Exit"));
    setMenuBar(menuBar_.get());

    connect(helpAction_, &QAction::triggered, this, [this] { dispatchMenu(1); });
    connect(aboutAction_, &QAction::triggered, this, [this] { dispatchMenu(2); });
    connect(exitAction_, &QAction::triggered, this, [this] { dispatchMenu(4); });
}

TClassMainForm_1A5133C::~TClassMainForm_1A5133C() = default;

QPoint TClassMainForm_1A5133C::centredPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0};
    const QRect area = screen->geometry();
    return {area.x() + (area.width() - kOuterWidth) / 2,
            area.y() + (area.height() - kOuterHeight) / 2};
}

void TClassMainForm_1A5133C::applyOuterSize() {
    // Qt sizes the client area and places the frame; the frame is known only once the window
    // system has decorated the window, so this runs again after the first showing.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    appliedFrame_ = frame;
    resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
    move(centredPosition());
}

void TClassMainForm_1A5133C::setVisible(bool visible) {
    if (visible && !created_) {
        created_ = true;
        scrollBox_->input();
        QMainWindow::setVisible(true);
        return;
    }
    QMainWindow::setVisible(visible);
}

bool TClassMainForm_1A5133C::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // A window manager decorates the window only after it is mapped; once the frame is known,
    // the outer size and the centring are made right once. Later moves are the user's.
    if (created_ && !frameSettled_ && windowHandle()) {
        const QMargins frame = windowHandle()->frameMargins();
        if (!frame.isNull()) {
            frameSettled_ = true;
            if (frame != appliedFrame_) applyOuterSize();
        }
    }
    return handled;
}

void TClassMainForm_1A5133C::dispatchMenu(int index) {
    switch (index) {
        case 1:
            showHelp();
            break;
        case 2:
            showAbout();
            break;
        case 4:
            close();
            break;
        default:
            break;
    }
}

void TClassMainForm_1A5133C::showHelp() {
    if (!help_) help_ = std::make_unique<TClassChildForm_3DD1920>(this);
    help_->showWindow();
}

void TClassMainForm_1A5133C::showAbout() {
    if (!about_) about_ = std::make_unique<TClassChildForm_1A8E688>(this);
    about_->showWindow();
}

void TClassMainForm_1A5133C::closeEvent(QCloseEvent* event) {
    if (help_) help_->close();
    if (about_) about_->close();
    event->accept();
}

}  // namespace tessivane
