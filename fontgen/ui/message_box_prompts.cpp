#include "fontgen/ui/message_box_prompts.h"

#include <QMessageBox>

namespace tessivane {

namespace {

// Qt breaks lines at "\n" only; a lone "\r" would show as a stray glyph.
QString shown(const std::string& text) {
    QString result = QString::fromStdString(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

QMessageBox::StandardButton showBox(QWidget* owner, QMessageBox::Icon icon, const char* caption,
                                    const std::string& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, QString::fromUtf8(caption), shown(text), buttons, owner);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

std::string imageMissingText(const std::string& path) {
    return "File <" + path + "> not found!";
}

MessageBoxPrompts::MessageBoxPrompts(QWidget* ownerSource) : ownerSource_(ownerSource) {}

QWidget* MessageBoxPrompts::owner() const {
    return ownerSource_ ? ownerSource_->window() : nullptr;
}

bool MessageBoxPrompts::confirmRetry() {
    return showBox(owner(), QMessageBox::Critical, "Error", kRetryText,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void MessageBoxPrompts::reportImageMissing(const std::string& path) {
    showBox(owner(), QMessageBox::NoIcon, "File stream Error", imageMissingText(path),
            QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompts::reportWritten() {
    showBox(owner(), QMessageBox::Information, "Ok!", kWrittenText, QMessageBox::Ok,
            QMessageBox::Ok);
}

void MessageBoxPrompts::reportFailure(const std::string& message) {
    showBox(owner(), QMessageBox::Critical, "Error", message, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace tessivane
