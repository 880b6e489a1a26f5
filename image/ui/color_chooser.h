// ColorChooser: how the swatch asks the user for a colour, replaceable by a scripted one in tests.
#pragma once

#include <QWidget>
#include <optional>

#include "image/raster_image.h"

namespace tessivane {

class ColorChooser {
  public:
    virtual ~ColorChooser() = default;
    // The confirmed colour, or nothing when the user cancelled. `owner` is the window the dialog
    // is modal to.
    virtual std::optional<SplitColor> chooseColor(QWidget* owner, SplitColor preselected) = 0;
};

// The system colour dialog, with the 16 custom colours white again at every opening.
class QtColorChooser : public ColorChooser {
  public:
    std::optional<SplitColor> chooseColor(QWidget* owner, SplitColor preselected) override;
};

}  // namespace tessivane
