// StatusLine: a one-line label that shows as much of its text as fits and the whole on hover.
#pragma once

#include <QLabel>

namespace tessivane {

// Its text is what screen readers read as its name, so none is set on it; a text too long for
// the place is drawn cut short with an ellipsis, and the whole text is its tool tip, each
// "; warning: " part on a line of its own.
class StatusLine : public QLabel {
  public:
    explicit StatusLine(QWidget* parent = nullptr);
    void setStatus(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessivane
