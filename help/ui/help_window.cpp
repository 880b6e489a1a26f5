#include "help/ui/help_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "help/ui/rich_text_view.h"
#include "ui/program_icon.h"

namespace tessivane {

// A dialog to the window system, so that it belongs to the main window (stays above it, has no
// task-bar entry of its own), yet with the frame of an ordinary window.
constexpr Qt::WindowFlags kHelpFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, kHelpFlags), view_(new RichTextView(this)) {
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // As other programs' help windows close.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close),
                                    QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    applyOuterSize();
    raw_ = loadStreamResource("STREAM1");
    loadGuide();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::loadGuide() {
    const auto unpacked = unpackStream(raw_);
    if (!unpacked) return;
    const auto path = slot_.write(*unpacked);
    if (!path) return;
    view_->loadFile(QString::fromStdString(*path));
    slot_.discard();
}

void HelpWindow::applyOuterSize() {
    // The frame is known only once the window system has decorated the window, so the size is
    // corrected after the first showing; the centre is taken once, from the outer size.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
    if (!sized_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, kOuterWidth, kOuterHeight);
        move(area.x() + (area.width() - kOuterWidth) / 2,
             area.y() + (area.height() - kOuterHeight) / 2);
    }
}

void HelpWindow::showWindow() {
    QWidget* focus = QApplication::focusWidget();
    focusOwner_ = focus ? focus->window() : QApplication::activeWindow();
    if (focusOwner_ == this) focusOwner_ = nullptr;
    show();
    settleFrame();
    raise();
    activateWindow();
}

void HelpWindow::settleFrame() {
    if (sized_ || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    sized_ = true;
    applyOuterSize();
}

bool HelpWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A window manager decorates the window only after it is mapped: the outer size is made
    // right once the frame is known, whenever that is.
    if (isVisible()) settleFrame();
    return handled;
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the guide, the size and the scroll position wait for the next showing.
    event->ignore();
    hide();
    if (focusOwner_) {
        focusOwner_->activateWindow();
        focusOwner_ = nullptr;
    }
}

}  // namespace tessivane
