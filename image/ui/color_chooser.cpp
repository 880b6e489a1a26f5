#include "image/ui/color_chooser.h"

#include <QColorDialog>

namespace tessivane {

std::optional<SplitColor> QtColorChooser::chooseColor(QWidget* owner, SplitColor preselected) {
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
    QColorDialog dialog(QColor(redOf(preselected), greenOf(preselected), blueOf(preselected)),
                        owner);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return std::nullopt;
    return makeSplitColor(static_cast<std::uint8_t>(chosen.red()),
                          static_cast<std::uint8_t>(chosen.green()),
                          static_cast<std::uint8_t>(chosen.blue()));
}

}  // namespace tessivane
