#include "fontgen/ui/message_box_prompts.h"

#include <QMessageBox>

#include "fontgen/run_messages.h"

namespace tessivane {

namespace {

QMessageBox::StandardButton showBox(QWidget* owner, QMessageBox::Icon icon, const char* caption,
                                    const std::string& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    // Qt breaks lines at "\n" only; a lone "\r" would show as a stray glyph.
    QMessageBox box(icon, QString::fromUtf8(caption), QString::fromStdString(withLineFeeds(text)),
                    buttons, owner);
    // A file name in the text is never taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

MessageBoxPrompts::MessageBoxPrompts(QWidget* ownerSource) : ownerSource_(ownerSource) {}

QWidget* MessageBoxPrompts::owner() const {
    return ownerSource_ ? ownerSource_->window() : nullptr;
}

bool MessageBoxPrompts::confirmRetry(const RetryQuestion& question) {
    return showBox(owner(), QMessageBox::Critical, kErrorCaption, retryText(question.reason),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void MessageBoxPrompts::reportImageMissing(const std::string& path) {
    showBox(owner(), QMessageBox::NoIcon, kImageMissingCaption, imageMissingText(path),
            QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompts::reportWritten(const std::vector<std::string>& warnings) {
    showBox(owner(), warnings.empty() ? QMessageBox::Information : QMessageBox::Warning,
            kWrittenCaption, writtenText(warnings), QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompts::reportFailure(const std::string& message) {
    showBox(owner(), QMessageBox::Critical, kErrorCaption, message, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool MessageBoxPrompts::confirmReplaceOpened(const std::string& path) {
    // No is the default: Enter, which pressed Generate, must not also write over the font.
    return showBox(owner(), QMessageBox::Question, kReplaceOpenedCaption, replaceOpenedText(path),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace tessivane
