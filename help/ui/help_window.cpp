#include "help/ui/help_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "help/ui/rich_text_view.h"
#include "ui/program_icon.h"

namespace tessivane {

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), view_(new RichTextView(this)) {
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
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
    if (!sized_) {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (!frame.isNull()) applyOuterSize();
        sized_ = true;
    }
    raise();
    activateWindow();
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
