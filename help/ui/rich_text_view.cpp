#include "help/ui/rich_text_view.h"

#include <QFile>
#include <QPalette>

#include "help/packed_stream.h"
#include "help/rtf_document.h"
#include "help/ui/rtf_text_builder.h"

namespace tessivane {

RichTextView::RichTextView(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // Addresses show as links, but following one is not this window's business.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Lines wrap at the view's width; only a picture wider than the view brings the sideways
    // scroll bar, so no part of it is out of reach.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    setFont(defaultDocumentFont());
    document()->setDefaultFont(defaultDocumentFont());
    // The selection stays visible while another window has the focus.
    QPalette colors = palette();
    colors.setColor(QPalette::Inactive, QPalette::Highlight,
                    colors.color(QPalette::Active, QPalette::Highlight));
    colors.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    colors.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colors);
    // Keyboard selection needs the text cursor, but a blinking cursor in a text nobody can edit
    // only suggests that typing would change it.
    setCursorWidth(0);
}

bool RichTextView::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (file.size() > static_cast<qint64>(kMaxUnpackedLength)) return false;
    const QByteArray bytes = file.readAll();
    if (documentExtension(path) == QStringLiteral(".rtf")) {
        loadRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else {
        setPlainText(QString::fromLocal8Bit(bytes));
    }
    // A new document is read from its beginning.
    moveCursor(QTextCursor::Start);
    return true;
}

void RichTextView::loadRtf(std::string_view rtf) {
    buildTextDocument(parseRtf(rtf), *document());
    moveCursor(QTextCursor::Start);
}

QString documentExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    QString extension = path.mid(dot);
    for (QChar& c : extension) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return extension;
}

}  // namespace tessivane
