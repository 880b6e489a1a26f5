// FocusOutline: a frame over a widget's edge while it has the keyboard, for widgets whose style
// shows no focus of their own (a scroll area, a drawn canvas).
#pragma once

#include <QWidget>

namespace tessivane {

class FocusOutline : public QWidget {
  public:
    // Made a child of `target`, which owns it, and laid over all of it.
    explicit FocusOutline(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessivane
