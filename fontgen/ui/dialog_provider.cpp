#include "fontgen/ui/dialog_provider.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <span>
#include <string_view>

#include "image/picture_formats.h"

namespace tessivane {

namespace {

// Qt's own dialog, set up before anything else: a platform dialog keeps its own history of
// recent files, and the program keeps nothing between runs.
template <typename Dialog = QFileDialog>
QFileDialog* makeFileDialog(QWidget* owner, const QString& caption, const QString& filter) {
    auto* dialog = new Dialog(owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(caption);
    dialog->setNameFilter(filter);
    return dialog;
}

const QString kFntFilter = QStringLiteral("Elecbyte font (*.fnt)");
const QString kDefFilter = QStringLiteral("FNT v2 font (*.def)");

// "fnt" from "Elecbyte font (*.fnt)".
QString filterExtension(const QString& filter) {
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star < 0) return {};
    QString extension = filter.mid(star + 2);
    const qsizetype end = extension.indexOf(QRegularExpression(QStringLiteral("[ )]")));
    return end < 0 ? extension : extension.left(end);
}

// The name completion's list is a window of its own: left open when Return closes the dialog, it
// stays on the screen and takes the next click in the main window.
void closeCompletions(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* list = completer->popup(); list && list->isVisible()) list->hide();
    }
}

void closeCompletionsWith(QFileDialog* dialog) {
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] { closeCompletions(*dialog); });
}

// The folder of a chosen output file, when it does not exist.
std::optional<QString> missingFolder(const QString& chosen) {
    const QFileInfo file(chosen);
    if (file.absoluteDir().exists()) return std::nullopt;
    return QDir::toNativeSeparators(file.absolutePath());
}

void warnMissingFolder(QWidget* owner, const QString& folder) {
    QMessageBox::warning(owner, QStringLiteral("Save Dialog"),
                         QStringLiteral("The folder %1 does not exist.\nChoose a folder that "
                                        "exists.")
                             .arg(folder));
}

// The save dialog refuses a name in a folder that does not exist, and stays open for another.
class SaveFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        // A name typed without an extension takes the chosen format's, before the folder is
        // checked and overwriting is asked about.
        setDefaultSuffix(filterExtension(selectedNameFilter()));
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            if (const auto folder = missingFolder(chosen.front())) {
                warnMissingFolder(this, *folder);
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Each dialog is made once, but is modal to whichever window asks this time: kept as the child
// of the window that first asked (the face strip dialog, say), it would open over a hidden one.
std::optional<QString> runFileDialog(QFileDialog& dialog, QWidget* owner,
                                     const QString& initialName, const QString& filter = {}) {
    if (owner && dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags());
    dialog.setDirectory(QDir::current());
    dialog.selectFile(initialName);
    // After the name, which would otherwise choose the filter again.
    if (!filter.isEmpty()) dialog.selectNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace

// PCX first, as the program has always offered it.
QStringList pictureDialogFilters() {
    const auto patterns = [](const PictureFormat& format) {
        QStringList names;
        for (std::string_view extension : format.extensions)
            if (!extension.empty())
                names << QStringLiteral("*") +
                             QString::fromLatin1(extension.data(), qsizetype(extension.size()));
        return names.join(QLatin1Char(' '));
    };
    const auto filter = [](std::string_view name, const QString& patterns) {
        return QString::fromLatin1(name.data(), qsizetype(name.size())) + QStringLiteral(" (") +
               patterns + QLatin1Char(')');
    };
    const std::span<const PictureFormat> formats = pictureFormats();
    QStringList all;
    for (const PictureFormat& format : formats) all << patterns(format);
    QStringList filters;
    filters << filter(formats.front().name, patterns(formats.front()));
    filters << filter("All pictures", all.join(QLatin1Char(' ')));
    for (const PictureFormat& format : formats.subspan(1))
        filters << filter(format.name, patterns(format));
    return filters;
}

QStringList outputDialogFilters() {
    return {kFntFilter, kDefFilter};
}

QString outputFilterFor(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    for (const QString& filter : outputDialogFilters())
        if (suffix.compare(filterExtension(filter), Qt::CaseInsensitive) == 0) return filter;
    return outputDialogFilters().front();
}

QString withFilterExtension(const QString& chosen, const QString& filter) {
    const QFileInfo file(chosen);
    const QString extension = filterExtension(filter);
    // "name." has an empty suffix too, and takes the extension without a second dot.
    if (!file.suffix().isEmpty() || extension.isEmpty() || file.fileName().isEmpty()) return chosen;
    return chosen.endsWith(QLatin1Char('.')) ? chosen + extension
                                             : chosen + QLatin1Char('.') + extension;
}

QStringList fontDialogFilters() {
    return {QStringLiteral("Fonts (*.fnt *.def)"), kFntFilter, kDefFilter};
}

QtDialogProvider::~QtDialogProvider() {
    delete faceDialog_.data();
    delete fontDialog_.data();
    delete saveDialog_.data();
    delete openDialog_.data();
}

std::optional<QString> QtDialogProvider::chooseImageFile(QWidget* owner,
                                                         const QString& initialName) {
    if (!openDialog_) {
        openDialog_ = makeFileDialog(owner, QStringLiteral("Open PCX File"), QString());
        openDialog_->setNameFilters(pictureDialogFilters());
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        // Names are not checked: the file need not exist.
        openDialog_->setFileMode(QFileDialog::AnyFile);
        closeCompletionsWith(openDialog_);
    }
    return runFileDialog(*openDialog_, owner, initialName);
}

std::optional<QString> QtDialogProvider::chooseOutputFile(QWidget* owner,
                                                          const QString& initialName) {
    if (!saveDialog_) {
        saveDialog_ =
            makeFileDialog<SaveFileDialog>(owner, QStringLiteral("Save Dialog"), QString());
        saveDialog_->setNameFilters(outputDialogFilters());
        saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog_->setFileMode(QFileDialog::AnyFile);
        closeCompletionsWith(saveDialog_);
    }
    // The format of the font named in the box, so that choosing again keeps it.
    const std::optional<QString> chosen =
        runFileDialog(*saveDialog_, owner, initialName, outputFilterFor(initialName));
    if (!chosen) return chosen;
    return withFilterExtension(*chosen, saveDialog_->selectedNameFilter());
}

std::optional<QString> QtDialogProvider::chooseFontFile(QWidget* owner) {
    if (!fontDialog_) {
        fontDialog_ = makeFileDialog(owner, QStringLiteral("Open font"), QString());
        fontDialog_->setNameFilters(fontDialogFilters());
        fontDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        fontDialog_->setFileMode(QFileDialog::ExistingFile);
        closeCompletionsWith(fontDialog_);
    }
    return runFileDialog(*fontDialog_, owner, QString());
}

std::optional<QString> QtDialogProvider::chooseFaceFile(QWidget* owner,
                                                        const QString& initialName) {
    if (!faceDialog_) {
        faceDialog_ = makeFileDialog(owner, QStringLiteral("Choose a face"), QString());
        // What FreeType opens; a bitmap face often comes gzipped.
        faceDialog_->setNameFilters(
            {QStringLiteral("Font faces (*.ttf *.otf *.ttc *.otc *.pcf *.pcf.gz *.bdf *.bdf.gz "
                            "*.pfb *.pfa *.woff *.fon)"),
             QStringLiteral("All files (*)")});
        faceDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        faceDialog_->setFileMode(QFileDialog::ExistingFile);
        closeCompletionsWith(faceDialog_);
    }
    // A family name in the box is no file to start from.
    const bool path = initialName.contains(QLatin1Char('/'));
    return runFileDialog(*faceDialog_, owner, path ? initialName : QString());
}

std::optional<SplitColor> QtDialogProvider::chooseColor(QWidget* owner, SplitColor preselected) {
    return colorChooser_.chooseColor(owner, preselected);
}

}  // namespace tessivane
