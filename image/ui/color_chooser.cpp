/*
 * Runs a modal colour dialog that opens on the preselected colour and returns the confirmed one
 * packed as a SplitColor, or nothing after a cancel.
 */
#include "image/ui/color_chooser.h"

#include <QColorDialog>

namespace tessivane {

std::optional<SplitColor> QtColorChooser::chooseColor(QWidget* owner, SplitColor preselected) {
    // Custom colours are static to QColorDialog and outlast a single dialog, so they are whitened
    // before each one is built.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
    QColorDialog dialog(owner);
    // Qt's own dialog: the program keeps no colours between runs, and a platform one might.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(QColor(redOf(preselected), greenOf(preselected), blueOf(preselected)));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return std::nullopt;
    return makeSplitColor(static_cast<std::uint8_t>(chosen.red()),
                          static_cast<std::uint8_t>(chosen.green()),
                          static_cast<std::uint8_t>(chosen.blue()));
}

}  // namespace tessivane
