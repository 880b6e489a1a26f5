// FaceStripDialog: "Make strip from font...": a TrueType, OpenType or bitmap face drawn into a
// strip as `tessivane-cli rasterize` draws it, shown as it will be, and written beside the font
// it is for.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "fontgen/face_lookup.h"
#include "fontgen/font_properties.h"
#include "fontgen/rasterizer.h"
#include "fontgen/ui/dialog_provider.h"
#include "image/ui/split_color_swatch.h"

namespace tessivane {

// The strip OK wrote and what the main panel takes from it.
struct FaceStripMade {
    QString stripPath;
    QString fontPath;  // the font Generate is to write
    QString symbols;   // the symbols drawn, in strip order
    SplitColor splitColor = 0;
    FontProperties properties;
};

// The strip as the engine will see it: palette index 0 (transparent) over a checkerboard, each
// pixel a square of `zoom` screen pixels.
class StripCanvas : public QWidget {
  public:
    explicit StripCanvas(QWidget* parent);
    void setImage(QImage image);
    const QImage& image() const { return image_; }
    void setZoom(int zoom);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    int zoom_ = 1;
};

class FaceStripDialog : public QDialog {
    Q_OBJECT
  public:
    // A pause this long in the changes draws the strip again: typing a name or a size does not
    // draw every letter of it, and the strip still follows within a tenth of a second.
    static constexpr int kSettleMs = 40;
    // A strip larger than this is written but not shown: its picture would take too much memory.
    static constexpr std::int64_t kMaxShownPixels = std::int64_t{16} << 20;

    explicit FaceStripDialog(QWidget* parent = nullptr);
    ~FaceStripDialog() override;

    // Before each showing, which reads the face again: the dialogs to ask (not owned), the main
    // panel's symbols (empty keeps the box's own, the printable ASCII at first), the font it will
    // write (empty keeps the last one chosen here) and its Colors, which the glyph entries fit.
    void prepare(DialogProvider* dialogs, const QString& symbols, const QString& fontPath,
                 std::int32_t colors);

    // The face box's "..." and the font's "...": their dialog's answer, if any, in the box.
    void chooseFaceFile();
    void chooseFontFile();

    // A change not yet drawn is drawn now.
    void flushPreview();
    // The strip for the values as they stand when last drawn; none when it cannot be drawn.
    const std::optional<RasterStrip>& strip() const { return strip_; }
    RasterOptions rasterOptions() const;
    // What the line under the strip says: why there is no strip or why OK is off, else its size,
    // the notes and the symbols left out.
    QString message() const { return message_->toPlainText(); }

    QLineEdit* faceBox() const { return face_; }
    QPushButton* faceButton() const { return faceButton_; }
    QLineEdit* symbolsBox() const { return symbols_; }
    QSpinBox* pixelSizeBox() const { return pixelSize_; }
    QComboBox* modeBox() const { return mode_; }
    SplitColorSwatch* colorSwatch() const { return color_; }
    QSpinBox* outlineBox() const { return outline_; }
    SplitColorSwatch* outlineColorSwatch() const { return outlineColor_; }
    QCheckBox* shadowBox() const { return shadow_; }
    QSpinBox* shadowXBox() const { return shadowX_; }
    QSpinBox* shadowYBox() const { return shadowY_; }
    SplitColorSwatch* shadowColorSwatch() const { return shadowColor_; }
    QCheckBox* skipMissingBox() const { return skipMissing_; }
    QLineEdit* fontFileBox() const { return fontFile_; }
    QPushButton* fontFileButton() const { return fontButton_; }
    QSpinBox* zoomBox() const { return zoom_; }
    StripCanvas* canvas() const { return canvas_; }
    QPushButton* okButton() const { return buttons_->button(QDialogButtonBox::Ok); }

    // OK: the strip written as NAME-strip.pcx beside the font (NAME-strip-2.pcx and so on when
    // taken, never over a file; a file there that holds this very strip is taken again),
    // stripWritten, and the dialog closes. A strip that cannot be written is said under it and
    // the dialog stays open.
    void accept() override;

  signals:
    void stripWritten(const tessivane::FaceStripMade& made);
    // The strip was drawn again (or found impossible) for the values as they stand.
    void previewUpdated();

  private:
    void schedule();
    void redraw();
    void finish(const QString& problem);
    void showStrip();

    DialogProvider* dialogs_ = nullptr;
    std::int32_t colors_ = 255;

    // Owned by the dialog, their Qt parent; created in this order.
    QLineEdit* face_ = nullptr;
    QPushButton* faceButton_ = nullptr;
    QLineEdit* symbols_ = nullptr;
    QSpinBox* pixelSize_ = nullptr;
    QComboBox* mode_ = nullptr;
    SplitColorSwatch* color_ = nullptr;
    QSpinBox* outline_ = nullptr;
    SplitColorSwatch* outlineColor_ = nullptr;
    QCheckBox* shadow_ = nullptr;
    QSpinBox* shadowX_ = nullptr;
    QSpinBox* shadowY_ = nullptr;
    SplitColorSwatch* shadowColor_ = nullptr;
    QCheckBox* skipMissing_ = nullptr;
    QLineEdit* fontFile_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QSpinBox* zoom_ = nullptr;
    QScrollArea* view_ = nullptr;
    StripCanvas* canvas_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;

    QTimer settle_;
    // The face last named, kept so that changing a size or a colour does not read it again.
    QString faceName_;
    NamedFace named_;
    bool faceLooked_ = false;
    std::optional<RasterStrip> strip_;
};

}  // namespace tessivane
