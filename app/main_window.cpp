#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "fontgen/ui/specimen_sheet_view.h"
#include "help/ui/about_window.h"
#include "help/ui/help_window.h"
#include "ui/classic_font.h"
#include "ui/program_icon.h"
#include "version.h"

namespace tessivane {

MainScrollArea::MainScrollArea(QWidget* parent) : QScrollArea(parent), panel_(new MainPanel) {
    setFrameShape(QFrame::NoFrame);
    setFont(classicFont());
    setBackgroundRole(QPalette::Button);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(panel_);
}

MainScrollArea::~MainScrollArea() = default;

void MainScrollArea::setPanelGrowth(QSize growth) {
    panel_->resize(MainPanel::kWidth + std::max(0, growth.width()),
                   MainPanel::kHeight + std::max(0, growth.height()));
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tessivane v") + QLatin1String(kVersion));
    setWindowIcon(programIcon());
    setFont(classicFont());
    setBackgroundRole(QPalette::Button);
    applyOuterSize();

    scrollBox_ = new MainScrollArea(this);
    setCentralWidget(scrollBox_);

    menuBar_ = new QMenuBar(this);
    mainMenu_ = menuBar_->addMenu(QStringLiteral("Main menu"));
    helpAction_ = mainMenu_->addAction(QStringLiteral("Help"));
    aboutAction_ = mainMenu_->addAction(QStringLiteral("About"));
    // After About, so that Help, About and Exit keep their places.
    openFontAction_ = mainMenu_->addAction(QStringLiteral("Open font..."));
    faceStripAction_ = mainMenu_->addAction(QStringLiteral("Make strip from font..."));
    // The default size keeps the layout it always had, which has no room for the sample.
    sampleAction_ = mainMenu_->addAction(QStringLiteral("Sample text"));
    mainMenu_->addAction(mainPanel()->undoColorAction());
    connect(mainMenu_->addAction(QStringLiteral("Font sheet...")), &QAction::triggered, this,
            [this] { chooseFontAndShowSheet(this); });
    mainMenu_->addSeparator();
    exitAction_ = mainMenu_->addAction(QStringLiteral("Exit"));
    setMenuBar(menuBar_);

    connect(helpAction_, &QAction::triggered, this, &MainWindow::showHelp);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);
    connect(openFontAction_, &QAction::triggered, mainPanel(), &MainPanel::chooseFontFile);
    connect(faceStripAction_, &QAction::triggered, mainPanel(), &MainPanel::makeStripFromFace);
    connect(sampleAction_, &QAction::triggered, this, &MainWindow::showSample);
    connect(exitAction_, &QAction::triggered, this, &MainWindow::close);
}

MainWindow::~MainWindow() {
    // The reverse of the order of creation: Help, About, the menu (with its dispatching actions),
    // then the main area with the panel. Qt's own deletion of children would go the other way.
    delete help_;
    delete about_;
    delete menuBar_;
    delete scrollBox_;
}

QPoint MainWindow::centredPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0};
    const QRect area = screen->geometry();
    return {area.x() + (area.width() - kOuterWidth) / 2,
            area.y() + (area.height() - kOuterHeight) / 2};
}

void MainWindow::applyOuterSize() {
    // Qt sizes the client area and places the frame; the frame is known only once the window
    // system has decorated the window, so this runs again after the first showing.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    appliedFrame_ = frame;
    defaultClientSize_ = QSize(kOuterWidth - frame.left() - frame.right(),
                               kOuterHeight - frame.top() - frame.bottom());
    resize(defaultClientSize_);
    move(centredPosition());
}

void MainWindow::setVisible(bool visible) {
    if (visible && !created_) {
        created_ = true;
        mainPanel()->preview()->resetScroll();
        QMainWindow::setVisible(true);
        return;
    }
    QMainWindow::setVisible(visible);
}

bool MainWindow::event(QEvent* event) {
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

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Measured from the default size, not from the panel: whatever the frame and the menu bar
    // take, the default size shows the panel exactly as laid out.
    scrollBox_->setPanelGrowth(size() - defaultClientSize_);
}

void MainWindow::showHelp() {
    if (!help_) help_ = new HelpWindow(this);
    help_->showWindow();
}

void MainWindow::showSample() {
    const int tall = defaultClientSize_.height() + kSampleGrowth;
    // A maximized or full-screen window keeps the size the user gave it.
    if (height() < tall && !isMaximized() && !isFullScreen()) {
        const QRect frame = frameGeometry();
        const int margins = frame.height() - height();
        resize(width(), tall);
        // The frame's bottom stays on the screen: the window moves up as far as the screen's top.
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            const int bottom = frame.y() + margins + tall;
            const int over = bottom - (area.y() + area.height());
            if (over > 0) move(frame.x(), std::max(area.y(), frame.y() - over));
        }
    }
    QLineEdit* text = mainPanel()->sampleTextBox()->textBox();
    text->setFocus(Qt::OtherFocusReason);
    text->selectAll();
}

void MainWindow::openFile(const QString& path) {
    mainPanel()->openFile(path);
}

void MainWindow::showAbout() {
    if (!about_) about_ = new AboutWindow(this);
    about_->showWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (help_) help_->close();
    if (about_) about_->close();
    event->accept();
}

}  // namespace tessivane
