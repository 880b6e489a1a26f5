// TClassChildForm_1A8E688: the frameless About picture window.
#pragma once

#include <QWidget>

namespace tessivane {

class TClassChildForm_1A8E688 : public QWidget {
    Q_OBJECT
public:
    explicit TClassChildForm_1A8E688(QWidget* owner);
    // Makes the window visible and brings it to the front.
    void showWindow();
};

}  // namespace tessivane
