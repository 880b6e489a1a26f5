// SampleTextBox: a line of text drawn in the font about to be made, as the engine will draw it.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>
#include <optional>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "image/ui/color_chooser.h"

namespace tessivane {

// What the font's transparent pixels (palette index 0) are drawn over.
struct SampleBackground {
    enum Kind { lightChecks, darkChecks, plain };
    Kind kind = lightChecks;
    QColor color;  // of `plain`
};

// The background that shows light glyphs and dark ones alike: dark checks when most of the drawn
// pixels are light, light checks otherwise (and for a drawing with no opaque pixel).
SampleBackground::Kind checksFor(const QImage& drawn);

// The drawn sample, each pixel a square of `zoom` screen pixels, over a background that shows
// where the font is transparent.
class SampleCanvas : public QWidget {
  public:
    static constexpr int kCheckerSize = 8;

    explicit SampleCanvas(QWidget* parent);
    void setImage(QImage image);
    const QImage& image() const { return image_; }
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    void setBackground(SampleBackground background);
    const SampleBackground& background() const { return background_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    int zoom_ = 1;
    SampleBackground background_;
};

class SampleTextBox : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 16;
    static constexpr int kDefaultZoom = 2;
    // The entries of the background box, in its order.
    enum BackgroundChoice { autoBackground, lightBackground, darkBackground, colorBackground };

    explicit SampleTextBox(QWidget* parent = nullptr);

    // The font to draw with, or none and why; the sample is drawn again at once. The box's own
    // text, and a text that names none of the font's symbols, becomes the font's own symbols, so
    // a font of digits shows its digits; the user's text stays while it shows a glyph.
    void setSampleFont(const EngineFont* font, const QString& whyNone);
    // The same for an FNT v2 font: its sprites drawn as the engine draws them, 32-bit ones with
    // their alpha over the background.
    void setSampleFont(const EngineFontV2* font, const QString& whyNone);
    // The sample's own zoom, 1x to 16x, apart from the preview's.
    void setZoom(int zoom);
    int zoom() const { return canvas_->zoom(); }
    // Where "Color..." asks for the background colour; not owned.
    void setColorChooser(ColorChooser* chooser) { chooser_ = chooser; }

    QLineEdit* textBox() const { return text_; }
    QSpinBox* bankBox() const { return bank_; }
    QSpinBox* zoomBox() const { return zoomBox_; }
    QComboBox* backgroundBox() const { return background_; }
    SampleCanvas* canvas() const { return canvas_; }
    // What the canvas shows in place of a drawing, empty while it shows one.
    QString message() const { return message_->text(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void draw();
    void chooseBackground(int index);
    void fillFromFont();
    void takeFont(const QString& whyNone, int banks);
    bool hasSymbol(char32_t code) const;

    const EngineFont* font_ = nullptr;  // at most one of the two
    const EngineFontV2* fontV2_ = nullptr;
    QString whyNone_;
    int wheelRest_ = 0;
    ColorChooser* chooser_ = nullptr;
    QColor plainColor_{0, 128, 128};
    int backgroundIndex_ =
        autoBackground;   // the entry in force, so a cancelled "Color..." goes back
    QString filledText_;  // the text this box last put in itself
    // Children of the box, the canvas of the view and the message of its viewport; in the order
    // they are made.
    QLabel* label_ = nullptr;
    QLabel* backgroundLabel_ = nullptr;
    QComboBox* background_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QSpinBox* zoomBox_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* bankLabel_ = nullptr;
    QSpinBox* bank_ = nullptr;
    QScrollArea* view_ = nullptr;
    SampleCanvas* canvas_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace tessivane
