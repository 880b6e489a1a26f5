// SpecimenSheetView: a font's specimen sheet in a small window of its own, the picture that
// `tessivane-cli inspect --sheet` writes: every glyph as the engine draws it, those with findings
// framed in red.
#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QString>

namespace tessivane {

class SpecimenSheetView : public QScrollArea {
  public:
    // A window of its own that closes with its parent's.
    explicit SpecimenSheetView(QWidget* parent);

    // Draws the sheet of the font at `path`; when it cannot be drawn, the view says why in its
    // place and this is false.
    bool showFont(const QString& path);
    const QImage& sheet() const { return sheet_; }
    QString message() const { return picture_->text(); }

  private:
    QLabel* picture_;
    QImage sheet_;
};

// Asks for a font, as Open font... does, and shows its sheet in a new view owned by `owner`.
void chooseFontAndShowSheet(QWidget* owner);

}  // namespace tessivane
