#include "docs/ui/help_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "docs/packed_stream.h"
#include "docs/resources.h"
#include "docs/ui/program_icon.h"
#include "docs/ui/rich_text_view.h"

namespace tessivane {

TClassChildForm_3DD1920::TClassChildForm_3DD1920(QWidget* owner)
    : QWidget(owner, Qt::Window), view_(new RichTextView(this)) {
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    applyOuterSize();
    raw_ = loadStreamResource("STREAM1");
    loadGuide();
}

TClassChildForm_3DD1920::~TClassChildForm_3DD1920() = default;

void TClassChildForm_3DD1920::loadGuide() {
    const auto unpacked = unpackStream(raw_);
    if (!unpacked) return;
    const auto path = slot_.write(*unpacked);
    if (!path) return;
    view_->loadFile(QString::fromStdString(*path));
    slot_.discard();
}

void TClassChildForm_3DD1920::applyOuterSize() {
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

void TClassChildForm_3DD1920::showWindow() {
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

void TClassChildForm_3DD1920::closeEvent(QCloseEvent* event) {
    // Closing only hides: the guide, the size and the scroll position wait for the next showing.
    event->ignore();
    hide();
    if (focusOwner_) {
        focusOwner_->activateWindow();
        focusOwner_ = nullptr;
    }
}

}  // namespace tessivane
