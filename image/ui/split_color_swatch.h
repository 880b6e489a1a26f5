// SplitColorSwatch: the swatch that shows and holds the split colour.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "image/raster_image.h"
#include "image/ui/color_chooser.h"

namespace tessivane {

class SplitColorSwatch : public QWidget {
    Q_OBJECT
  public:
    static constexpr SplitColor kOutlineColor = 0x00C0C0C0;

    explicit SplitColorSwatch(QWidget* parent = nullptr);
    ~SplitColorSwatch() override;

    // Stores the colour, repaints and raises splitColorChosen, even for an unchanged colour.
    void setSplitColor(SplitColor color);
    std::optional<SplitColor> currentSplitColor() const { return current_; }

    // Opens the colour dialog as a click does.
    void chooseInDialog();

    // Not owned; null goes back to the system colour dialog.
    void setColorChooser(ColorChooser* chooser);

  signals:
    void splitColorChosen(tessivane::SplitColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QtColorChooser systemChooser_;
    ColorChooser* chooser_ = &systemChooser_;
    std::optional<SplitColor> current_;
};

}  // namespace tessivane
