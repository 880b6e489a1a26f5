#include "fontgen/ui/dialog_provider.h"

#include <QDir>
#include <QFileDialog>

namespace tessivane {

namespace {

// Qt's own dialog, set up before anything else: a platform dialog keeps its own history of
// recent files, and the program keeps nothing between runs.
QFileDialog* makeFileDialog(QWidget* owner, const QString& caption, const QString& filter) {
    auto* dialog = new QFileDialog(owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(caption);
    dialog->setNameFilter(filter);
    return dialog;
}

std::optional<QString> runFileDialog(QFileDialog& dialog, const QString& initialName) {
    dialog.setDirectory(QDir::current());
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

QtDialogProvider::~QtDialogProvider() {
    delete fontDialog_.data();
    delete saveDialog_.data();
    delete openDialog_.data();
}

std::optional<QString> QtDialogProvider::chooseImageFile(QWidget* owner,
                                                         const QString& initialName) {
    if (!openDialog_) {
        openDialog_ = makeFileDialog(owner, QStringLiteral("Open PCX File"),
                                     QStringLiteral("PCX Bitmap (*.pcx)"));
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        // Names are not checked: the file need not exist.
        openDialog_->setFileMode(QFileDialog::AnyFile);
    }
    return runFileDialog(*openDialog_, initialName);
}

std::optional<QString> QtDialogProvider::chooseOutputFile(QWidget* owner,
                                                          const QString& initialName) {
    if (!saveDialog_) {
        saveDialog_ = makeFileDialog(owner, QStringLiteral("Save Dialog"),
                                     QStringLiteral("Elecbyte font (*.fnt)"));
        saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog_->setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension becomes a .fnt file; overwriting asks first.
        saveDialog_->setDefaultSuffix(QStringLiteral("fnt"));
    }
    return runFileDialog(*saveDialog_, initialName);
}

std::optional<QString> QtDialogProvider::chooseFontFile(QWidget* owner) {
    if (!fontDialog_) {
        fontDialog_ = new QFileDialog(owner, QStringLiteral("Open font"), QStringLiteral("."),
                                      QStringLiteral("Elecbyte font (*.fnt)"));
        fontDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        fontDialog_->setFileMode(QFileDialog::ExistingFile);
    }
    return runFileDialog(*fontDialog_, QString());
}

std::optional<SplitColor> QtDialogProvider::chooseColor(QWidget* owner, SplitColor preselected) {
    return colorChooser_.chooseColor(owner, preselected);
}

}  // namespace tessivane
