/*
 * Turns a parsed RtfDocument into the content of a QTextDocument, written front to back through a
 * single QTextCursor. Each paragraph's format becomes a block format, its runs pass through a
 * search for addresses, and its pictures are decoded and stored in the target under a name that
 * the inserted image then refers to. The helpers share no changing state: buildTextDocument owns
 * the cursor and the picture count and hands them down.
 */
#include "help/ui/rtf_text_builder.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

namespace tessivane {

namespace {

// Lengths in the document are twips; the view lays out at 96 pixels per inch.
qreal pixelsOfTwips(int32_t twips) {
    // An inch is 1440 twips, and 1440 / 96 = 15, so an indent of 720 twips becomes 48 pixels.
    return twips / 15.0;
}

Qt::Alignment alignmentOf(RtfAlignment alignment) {
    switch (alignment) {
        case RtfAlignment::center:
            return Qt::AlignHCenter;
        case RtfAlignment::right:
            return Qt::AlignRight;
        case RtfAlignment::justify:
            return Qt::AlignJustify;
        case RtfAlignment::left:
            break;
    }
    return Qt::AlignLeft;
}

QTextBlockFormat blockFormatOf(const RtfParagraphFormat& format) {
    QTextBlockFormat block;
    block.setAlignment(alignmentOf(format.alignment));
    block.setLeftMargin(pixelsOfTwips(format.leftIndent));
    block.setRightMargin(pixelsOfTwips(format.rightIndent));
    block.setTextIndent(pixelsOfTwips(format.firstIndent));
    block.setTopMargin(pixelsOfTwips(format.spaceBefore));
    block.setBottomMargin(pixelsOfTwips(format.spaceAfter));
    return block;
}

QTextCharFormat charFormatOf(const RtfCharFormat& format) {
    QTextCharFormat chars;
    // An unset family or size stays out of the format, so the document's default font shows
    // through.
    if (!format.fontFamily.empty()) {
        chars.setFontFamilies({QString::fromStdString(format.fontFamily)});
    }
    // Sizes come in half points: 17 gives 8.5 points.
    if (format.halfPoints > 0) chars.setFontPointSize(format.halfPoints / 2.0);
    chars.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    chars.setFontItalic(format.italic);
    chars.setFontUnderline(format.underline);
    if (format.color) {
        // Red sits in the highest of the three bytes: 0x0000EE gives red 0, green 0, blue 238.
        const uint32_t c = *format.color;
        chars.setForeground(QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)));
    }
    return chars;
}

void insertTextWithLinks(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
    // The last character class leaves out closing punctuation, so the full stop of a sentence that
    // ends in an address stays plain text.
    static const QRegularExpression address(
        QStringLiteral(R"((?:https?://|mailto:)[^\s<>"\x{2028}]+[^\s<>"\x{2028}.,;:!?)\]])"),
        QRegularExpression::CaseInsensitiveOption);
    qsizetype at = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > at) {
            cursor.insertText(text.mid(at, match.capturedStart() - at), format);
        }
        // The link keeps the run's font, size and weight; its colour and underline replace the
        // run's.
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(match.captured());
        link.setFontUnderline(true);
        link.setForeground(QColor(0, 0, 238));
        cursor.insertText(match.captured(), link);
        at = match.capturedEnd();
    }
    if (at < text.size()) cursor.insertText(text.mid(at), format);
}

void insertPicture(QTextCursor& cursor, QTextDocument& target, const RtfPicture& picture,
                   int number) {
    QImage image;
    const char* format = picture.kind == RtfPictureKind::png ? "PNG" : "JPEG";
    // Bytes that do not decode leave nothing in the text, and the rest of the document goes on.
    if (!image.loadFromData(picture.bytes.data(), static_cast<int>(picture.bytes.size()), format)) {
        return;
    }
    // The number keeps names apart, since a second resource under the same name would replace the
    // first.
    const QUrl name(QStringLiteral("rtfpicture:%1").arg(number));
    target.addResource(QTextDocument::ImageResource, name, image);
    // The goal size is the picture's size on the page; without one the pixels count at 1:1.
    const qreal width = picture.goalWidth > 0 ? pixelsOfTwips(picture.goalWidth) : image.width();
    const qreal height =
        picture.goalHeight > 0 ? pixelsOfTwips(picture.goalHeight) : image.height();
    QTextImageFormat imageFormat;
    imageFormat.setName(name.toString());
    // A goal of 1500 twips is 100 pixels, and scaleX 50 makes it 50. The floor of 1 keeps a scale
    // of 0 from giving an empty width.
    imageFormat.setWidth(qMax<qreal>(1, width * picture.scaleX / 100.0));
    imageFormat.setHeight(qMax<qreal>(1, height * picture.scaleY / 100.0));
    cursor.insertImage(imageFormat);
}

}  // namespace

QFont defaultDocumentFont() {
    QFont font(QStringLiteral("Verdana"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void buildTextDocument(const RtfDocument& document, QTextDocument& target) {
    target.clear();
    target.setDefaultFont(defaultDocumentFont());
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    int pictures = 0;
    bool first = true;
    for (const RtfParagraph& paragraph : document.paragraphs) {
        const QTextBlockFormat block = blockFormatOf(paragraph.format);
        // A cleared document still has one empty block. The first paragraph takes it over, as
        // inserting another would leave a blank line on top.
        if (first) {
            cursor.setBlockFormat(block);
            first = false;
        } else {
            cursor.insertBlock(block, QTextCharFormat());
        }
        for (const RtfInline& item : paragraph.content) {
            if (const auto* run = std::get_if<RtfRun>(&item)) {
                insertTextWithLinks(cursor, QString::fromStdString(run->text),
                                    charFormatOf(run->format));
            } else {
                insertPicture(cursor, target, std::get<RtfPicture>(item), pictures++);
            }
        }
    }
    cursor.endEditBlock();
}

}  // namespace tessivane
