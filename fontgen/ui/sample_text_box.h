// SampleTextBox: a line of text drawn in the font about to be made, as the engine will draw it.
#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>
#include <optional>

#include "fontgen/fnt_v1/engine_model.h"

namespace tessivane {

// The drawn sample, each pixel a square of `zoom` screen pixels, over a checkerboard that shows
// where the font is transparent (palette index 0).
class SampleCanvas : public QWidget {
  public:
    static constexpr int kCheckerSize = 8;

    explicit SampleCanvas(QWidget* parent);
    void setImage(QImage image);
    const QImage& image() const { return image_; }
    void setZoom(int zoom);
    int zoom() const { return zoom_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    int zoom_ = 1;
};

class SampleTextBox : public QWidget {
    Q_OBJECT
  public:
    explicit SampleTextBox(QWidget* parent = nullptr);

    // The font to draw with, or none and why; the sample is drawn again at once.
    void setSampleFont(const EngineFont* font, const QString& whyNone);
    void setZoom(int zoom);

    QLineEdit* textBox() const { return text_; }
    QSpinBox* bankBox() const { return bank_; }
    SampleCanvas* canvas() const { return canvas_; }
    // What the canvas shows in place of a drawing, empty while it shows one.
    QString message() const { return message_->text(); }

  signals:
    // Ctrl+wheel over the drawing: the caller owns the zoom, which the preview shares.
    void zoomAsked(int steps);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void draw();

    const EngineFont* font_ = nullptr;
    QString whyNone_;
    int wheelRest_ = 0;
    // Children of the box, the canvas of the view and the message of its viewport.
    QLabel* label_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* bankLabel_ = nullptr;
    QSpinBox* bank_ = nullptr;
    QScrollArea* view_ = nullptr;
    SampleCanvas* canvas_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace tessivane
