/*
 * Follows RTF from its source to the screen: parseRtf reads it, buildTextDocument turns the result
 * into a QTextDocument, and RichTextView shows it from a string or a file. The builder tests find
 * a fragment by its text and read its format back, while the view tests look at settings, scroll
 * bars and plain text. RTF measures lengths in twips, 1440 to the inch; the expected pixels take
 * 96 to the inch, so 15 twips make one pixel.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <fstream>

#include "help/rtf_document.h"
#include "help/ui/rich_text_view.h"
#include "help/ui/rtf_text_builder.h"
#include "help_ui_support.h"

namespace tessivane {
namespace {

// Every fragment of the document with its text and format, in order.
std::vector<QTextFragment> fragments(const QTextDocument& document) {
    // A fragment is a run of characters with one format, so text splits wherever the format
    // changes.
    std::vector<QTextFragment> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) out.push_back(it.fragment());
    }
    return out;
}

// Returns the first match. The text looked for must lie within one run; without a match the result
// is an empty fragment with a default format.
QTextFragment fragmentWith(const QTextDocument& document, const QString& text) {
    for (const QTextFragment& f : fragments(document)) {
        if (f.text().contains(text)) return f;
    }
    return {};
}

TEST(RtfTextBuilder, FormatsRunsAndFallsBackToVerdanaEight) {
    QTextDocument document;
    buildTextDocument(
        parseRtf(R"({\rtf1{\fonttbl{\f1 Courier New;}}{\colortbl;\red200\green10\blue20;})"
                 R"(plain {\b\i\ul styled} {\f1\fs28\cf1 coloured}})"),
        document);
    EXPECT_EQ(document.defaultFont().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(document.defaultFont().pointSize(), 8);

    const QTextCharFormat plain = fragmentWith(document, "plain").charFormat();
    // The properties must be absent, not set to Verdana 8, so that the document's default font
    // decides.
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontFamilies)) << "the document set no font";
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontPointSize));

    const QTextCharFormat styled = fragmentWith(document, "styled").charFormat();
    EXPECT_EQ(styled.fontWeight(), QFont::Bold);
    EXPECT_TRUE(styled.fontItalic());
    EXPECT_TRUE(styled.fontUnderline());

    const QTextCharFormat colored = fragmentWith(document, "coloured").charFormat();
    EXPECT_EQ(colored.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    // \fs counts half points, so 28 gives 14 points.
    EXPECT_DOUBLE_EQ(colored.fontPointSize(), 14.0);
    // The colour table opens with an empty entry 0, so \cf1 is the first colour written out.
    EXPECT_EQ(colored.foreground().color(), QColor(200, 10, 20));
}

TEST(RtfTextBuilder, LaysOutParagraphsInPixels) {
    QTextDocument document;
    // \pard resets the paragraph, so the second one does not inherit the centring or the spacing
    // of the first.
    buildTextDocument(parseRtf(R"({\rtf1\qc\sb150\sa300 one\par\pard\qr\li1440\ri720\fi-150 two})"),
                      document);
    ASSERT_EQ(document.blockCount(), 2);
    const QTextBlockFormat first = document.begin().blockFormat();
    // The mask drops the vertical flags, which share the same value.
    EXPECT_EQ(first.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // 150 twips / 15 = 10 pixels, and the 300 below the paragraph give 20.
    EXPECT_DOUBLE_EQ(first.topMargin(), 10.0);
    EXPECT_DOUBLE_EQ(first.bottomMargin(), 20.0);
    const QTextBlockFormat second = document.begin().next().blockFormat();
    EXPECT_EQ(second.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // 1440 / 15 = 96 and 720 / 15 = 48; the negative first-line indent keeps its sign, -150 / 15 =
    // -10.
    EXPECT_DOUBLE_EQ(second.leftMargin(), 96.0);
    EXPECT_DOUBLE_EQ(second.rightMargin(), 48.0);
    EXPECT_DOUBLE_EQ(second.textIndent(), -10.0);
}

TEST(RtfTextBuilder, TurnsAddressesIntoLinks) {
    QTextDocument document;
    buildTextDocument(
        parseRtf(R"({\rtf1 See https://example.org/guide, or write to mailto:team@example.org.})"),
        document);
    EXPECT_EQ(document.toPlainText(),
              "See https://example.org/guide, or write to mailto:team@example.org.");
    const QTextCharFormat link = fragmentWith(document, "https://").charFormat();
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.org/guide"))
        << "the comma after it is not part of the address";
    // The full stop that ends the sentence stays outside the address, as the comma does above.
    EXPECT_EQ(fragmentWith(document, "mailto:").charFormat().anchorHref(),
              QStringLiteral("mailto:team@example.org"));
    EXPECT_FALSE(fragmentWith(document, "See").charFormat().isAnchor());
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes) {
        // High half first, so 0x1f becomes "1f", the form in which RTF carries picture data.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

TEST(RtfTextBuilder, ShowsPicturesAtTheirGoalSizeAndScale) {
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string png = hexOf(test::encoded(red, "PNG"));
    const std::string jpeg = hexOf(test::encoded(red, "JPEG"));
    // The first picture has a goal size: 600 / 15 = 40 by 300 / 15 = 20 pixels. The second has
    // none, so its own 20 by 10 pixels are scaled by 50 and 200 percent to 10 by 20. The third
    // holds four bytes that no decoder accepts.
    const std::string rtf = "{\\rtf1 {\\pict\\pngblip\\picw20\\pich10\\picwgoal600\\pichgoal300 " +
                            png + "}{\\pict\\jpegblip\\picscalex50\\picscaley200 " + jpeg +
                            "}{\\pict\\pngblip 00ff00ff}}";
    QTextDocument document;
    buildTextDocument(parseRtf(rtf), document);

    std::vector<QTextImageFormat> images;
    for (const QTextFragment& f : fragments(document)) {
        if (f.charFormat().isImageFormat()) images.push_back(f.charFormat().toImageFormat());
    }
    ASSERT_EQ(images.size(), 2u) << "undecodable picture data is left out";
    EXPECT_DOUBLE_EQ(images[0].width(), 40.0);
    EXPECT_DOUBLE_EQ(images[0].height(), 20.0);
    EXPECT_DOUBLE_EQ(images[1].width(), 10.0);
    EXPECT_DOUBLE_EQ(images[1].height(), 20.0);
    // The format only names the picture; the pixels must be stored in the document under that same
    // name, or nothing could be drawn.
    const QVariant stored = document.resource(QTextDocument::ImageResource, QUrl(images[0].name()));
    ASSERT_TRUE(stored.canConvert<QImage>());
    // Checked on the PNG, which is lossless; JPEG may shift the red slightly.
    EXPECT_EQ(stored.value<QImage>().pixelColor(5, 5), QColor(Qt::red));
}

TEST(RichTextView, IsAReadOnlyWrappingViewWithoutMenuOrCursor) {
    RichTextView view;
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(view.cursorWidth(), 0) << "no blinking cursor in a text nobody can edit";
    EXPECT_EQ(view.lineWrapMode(), QTextEdit::WidgetWidth);
    // Following a link must not make the view replace its own document.
    EXPECT_FALSE(view.openLinks());
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(view.palette().color(QPalette::Inactive, QPalette::Highlight),
              view.palette().color(QPalette::Active, QPalette::Highlight))
        << "the selection stays visible without the focus";

    view.loadRtf(R"({\rtf1 text that can be copied})");
    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("text that can be copied"));
}

TEST(RichTextView, OnlyAPictureWiderThanTheViewScrollsSideways) {
    std::string words = "{\\rtf1 ";
    // Eighty words make 400 characters, far more than fit in 200 pixels, so only wrapping can keep
    // the sideways bar away.
    for (int i = 0; i < 80; ++i) words += "word ";
    words += "}";
    RichTextView view;
    view.resize(200, 300);
    view.show();
    view.loadRtf(words);
    // Layout and scroll bars settle through posted events, so these run before the bar is looked
    // at.
    QApplication::processEvents();
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible()) << "lines wrap at the view's width";

    // A picture cannot be wrapped, so 600 pixels in a view 200 wide must bring up the bar.
    QImage wide(600, 10, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    view.loadRtf("{\\rtf1 {\\pict\\pngblip " + hexOf(test::encoded(wide, "PNG")) + "}}");
    QApplication::processEvents();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible()) << "the rest of the picture is reachable";
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

TEST(RichTextView, LoadsRtfOnlyForTheRtfExtension) {
    test::TmpdirScope dir;
    const std::string rtf = R"({\rtf1 {\b Bold} words})";
    struct Case {
        const char* name;
        const char* shown;
    };
    // The extension matches in either case, and only the last one counts: guide.rtf.bak shows its
    // source as plain text.
    for (const Case c : {Case{"guide.rtf", "Bold words"}, Case{"GUIDE.RTF", "Bold words"},
                         Case{"guide.txt", R"({\rtf1 {\b Bold} words})"},
                         Case{"guide.rtf.bak", R"({\rtf1 {\b Bold} words})"}}) {
        const std::string path = dir.path() + "/" + c.name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded.
        std::ofstream(path, std::ios::binary) << rtf;
        RichTextView view;
        ASSERT_TRUE(view.loadFile(QString::fromStdString(path))) << c.name;
        EXPECT_EQ(view.toPlainText(), QString::fromUtf8(c.shown)) << c.name;
    }
    RichTextView view;
    view.loadRtf(R"({\rtf1 kept})");
    // A failed load returns false and leaves the text shown before in place.
    EXPECT_FALSE(view.loadFile(QString::fromStdString(dir.path() + "/missing.rtf")));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("kept"));
}

}  // namespace
}  // namespace tessivane
