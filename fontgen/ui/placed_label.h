// A label at a fixed place in a panel, as the panels lay out their captions.
#pragma once

#include <QLabel>
#include <QString>
#include <algorithm>

namespace tessivane {

// The label is `parent`'s child, and the parent its only owner.
inline QLabel* placedLabel(QWidget* parent, const char* text, int left, int top, int width,
                           int height) {
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    made->setGeometry(left, top, width, height);
    // Labels fit their text: the classic font we draw with can be wider than the place allows.
    made->resize(std::max(width, made->sizeHint().width()), height);
    return made;
}

}  // namespace tessivane
