/*
 * Paints the held colour with a thin outline and lets a left click or Space change it. Both go
 * through chooseInDialog, which asks the current chooser and passes a confirmed colour to
 * setSplitColor; a cancel leaves everything as it was.
 */
#include "image/ui/split_color_swatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tessivane {

namespace {

QColor toQColor(SplitColor c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

}  // namespace

SplitColorSwatch::SplitColorSwatch(QWidget* parent) : QWidget(parent) {
    resize(60, 20);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SplitColorSwatch::~SplitColorSwatch() = default;

void SplitColorSwatch::setColorChooser(ColorChooser* chooser) {
    chooser_ = chooser ? chooser : &systemChooser_;
}

void SplitColorSwatch::setSplitColor(SplitColor color) {
    current_ = color;
    // Draws at once where update() would only queue it, so a visible swatch shows the new colour
    // before the slots run.
    repaint();
    emit splitColorChosen(color);
}

void SplitColorSwatch::chooseInDialog() {
    // While no colour is set the dialog opens on 0, and a cancel leaves current_ empty.
    if (auto chosen = chooser_->chooseColor(window(), current_.value_or(0))) setSplitColor(*chosen);
}

void SplitColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, toQColor(current_.value_or(0)));
    painter.setPen(QPen(toQColor(kOutlineColor), 0));
    painter.setBrush(Qt::NoBrush);
    // The outline falls one pixel beyond the given width and height, so both are cut by 1 to keep
    // it inside.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        // Dotted in both black and white, so that it shows on any colour.
        painter.setPen(QPen(Qt::white, 0));
        painter.drawRect(area.adjusted(2, 2, -3, -3));
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.drawRect(area.adjusted(2, 2, -3, -3));
    }
}

void SplitColorSwatch::keyPressEvent(QKeyEvent* event) {
    // Space opens the dialog as a click does; Enter stays the window's Generate.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        chooseInDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SplitColorSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        chooseInDialog();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tessivane
