#include "ui/status_line.h"

#include <QPainter>
#include <QStringList>

namespace tessivane {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
}

void StatusLine::setStatus(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    // The whole text on hover, each warning on a line of its own and long ones wrapped, rather
    // than one line as wide as the screen.
    QStringList parts = text.split(QStringLiteral("; warning: "));
    for (qsizetype i = 1; i < parts.size(); ++i) parts[i].prepend(QStringLiteral("warning: "));
    for (QString& part : parts) part = part.toHtmlEscaped();
    setToolTip(text.isEmpty() ? QString()
                              : QStringLiteral("<p>") + parts.join(QStringLiteral("<br>")) +
                                    QStringLiteral("</p>"));
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()), shown);
}

}  // namespace tessivane
