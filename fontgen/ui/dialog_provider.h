// DialogProvider: the file and colour dialogs the main panel asks, replaceable by a scripted one.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "image/ui/color_chooser.h"

class QFileDialog;

namespace tessivane {

class DialogProvider : public ColorChooser {
  public:
    // Each answers the chosen path, or nothing on Cancel. `initialName` is the box's text.
    virtual std::optional<QString> chooseImageFile(QWidget* owner, const QString& initialName) = 0;
    virtual std::optional<QString> chooseOutputFile(QWidget* owner, const QString& initialName) = 0;
    // A font to open, which must exist.
    virtual std::optional<QString> chooseFontFile(QWidget* owner) = 0;
    // A TrueType, OpenType or bitmap face to draw a strip from, which must exist; `initialName` is
    // the face box's text.
    virtual std::optional<QString> chooseFaceFile(QWidget* owner, const QString& initialName) = 0;
};

// The open dialog's filters: "PCX Bitmap (*.pcx)" first, then every picture the loader reads,
// then one for each other format.
QStringList pictureDialogFilters();

// The save dialog's filters, one a font format: "Elecbyte font (*.fnt)" first, as the program has
// always offered it, then "FNT v2 font (*.def)".
QStringList outputDialogFilters();
// The filter the save dialog starts on for a box holding `name`: the one of its extension, else
// the first.
QString outputFilterFor(const QString& name);
// A chosen name with no extension gets the chosen filter's; one that has an extension keeps it.
QString withFilterExtension(const QString& chosen, const QString& filter);
// "Open font...": fonts of every format together, then each on its own.
QStringList fontDialogFilters();

// The platform's dialogs, each made on first use and kept.
class QtDialogProvider : public DialogProvider {
  public:
    ~QtDialogProvider() override;

    std::optional<QString> chooseImageFile(QWidget* owner, const QString& initialName) override;
    std::optional<QString> chooseOutputFile(QWidget* owner, const QString& initialName) override;
    std::optional<QString> chooseFontFile(QWidget* owner) override;
    std::optional<QString> chooseFaceFile(QWidget* owner, const QString& initialName) override;
    std::optional<SplitColor> chooseColor(QWidget* owner, SplitColor preselected) override;

  private:
    QPointer<QFileDialog> openDialog_;
    QPointer<QFileDialog> saveDialog_;
    QPointer<QFileDialog> fontDialog_;
    QPointer<QFileDialog> faceDialog_;
    QtColorChooser colorChooser_;
};

}  // namespace tessivane
