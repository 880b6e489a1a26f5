// TClassChildForm_3DD1920: the Help window with the user guide.
#pragma once

#include <QWidget>

namespace tessivane {

class TClassChildForm_3DD1920 : public QWidget {
    Q_OBJECT
public:
    explicit TClassChildForm_3DD1920(QWidget* owner);
    // Makes the window visible and brings it to the front.
    void showWindow();
};

}  // namespace tessivane
