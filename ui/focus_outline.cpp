/*
 * Keeps a highlight frame over a widget by watching that widget's events. The constructor installs
 * the overlay as an event filter on its parent, the filter sizes, shows and hides it, and
 * paintEvent draws the frame.
 */
#include "ui/focus_outline.h"

#include <QEvent>
#include <QPainter>

namespace tessivane {

FocusOutline::FocusOutline(QWidget* target) : QWidget(target) {
    // Clicks, the wheel and drops go to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    // The target may already have focus, in which case no FocusIn would arrive to show the frame.
    setVisible(target->hasFocus());
    target->installEventFilter(this);
}

bool FocusOutline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::FocusIn:
                setGeometry(parentWidget()->rect());
                raise();  // above the scroll bars and the viewport made after it
                show();
                break;
            case QEvent::FocusOut:
                hide();
                break;
            case QEvent::Resize:
                setGeometry(parentWidget()->rect());
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so a 100-pixel width gives edges at 1 and 99 and ink from 0 to
    // 100, unclipped.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace tessivane
