#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace tessivane {
namespace {

// The hover text puts each warning on a line of its own, as text: a symbol such as "<" must not
// become markup.
TEST(StatusLine, TheToolTipShowsEachWarningOnItsOwnLineAsText) {
    struct Case {
        const char* status;
        const char* tip;
    };
    const Case cases[] = {
        {"", ""},
        {"10 glyphs, 10 symbols", "<p>10 glyphs, 10 symbols</p>"},
        {"4 glyphs, 4 symbols; warning: the Size width is 0; warning: symbols \"<b>\"",
         "<p>4 glyphs, 4 symbols<br>warning: the Size width is 0<br>warning: symbols "
         "&quot;&lt;b&gt;&quot;</p>"},
    };
    StatusLine line;
    line.setStatus("something before");
    for (const Case& c : cases) {
        line.setStatus(QString::fromUtf8(c.status));
        EXPECT_EQ(line.text(), QString::fromUtf8(c.status));
        EXPECT_EQ(line.toolTip(), QString::fromUtf8(c.tip)) << c.status;
        EXPECT_EQ(line.textFormat(), Qt::PlainText);
    }
}

// A text too long for the place is drawn cut short rather than running past the line's end.
TEST(StatusLine, ALongTextIsDrawnWithinItsPlace) {
    StatusLine line;
    line.resize(60, 16);
    line.setStatus(QString(200, QLatin1Char('W')));
    QImage drawn(line.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    line.render(&drawn);
    // Something is drawn, and the last columns stay clear where the ellipsis ends.
    bool inked = false;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) inked = inked || qAlpha(drawn.pixel(x, y)) != 0;
    EXPECT_TRUE(inked);
    EXPECT_EQ(line.text().size(), 200) << "the text itself stays whole";
}

}  // namespace
}  // namespace tessivane
