#include "image/ui/split_color_swatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessivane {

namespace {

QColor toQColor(SplitColor c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

}  // namespace

TClassChildPanel_1A620E4::TClassChildPanel_1A620E4(QWidget* parent) : QWidget(parent) {
    resize(60, 20);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TClassChildPanel_1A620E4::~TClassChildPanel_1A620E4() = default;

void TClassChildPanel_1A620E4::setColorChooser(ColorChooser* chooser) {
    chooser_ = chooser ? chooser : &systemChooser_;
}

void TClassChildPanel_1A620E4::setSplitColor(SplitColor color) {
    current_ = color;
    repaint();
    emit splitColorChosen(color);
}

void TClassChildPanel_1A620E4::chooseInDialog() {
    if (auto chosen = chooser_->chooseColor(window(), current_.value_or(0))) setSplitColor(*chosen);
}

void TClassChildPanel_1A620E4::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, toQColor(current_.value_or(0)));
    painter.setPen(QPen(toQColor(kOutlineColor), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void TClassChildPanel_1A620E4::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        chooseInDialog();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tessivane
