/*
 * Checks the Help window with guides placed in STREAM1: the text is read when the window is built,
 * closing only hides it, and reopening shows the same text, scroll position and size. The tests
 * load a resource table, open a HelpWindow and read the outcome back through view(). Most of them
 * also expect the private temporary directory to be empty or the text to be untouched afterwards.
 */
#include "help/ui/help_window.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "help/ui/rich_text_view.h"
#include "help_ui_support.h"

namespace tessivane {
namespace {

using test::bytesOf;
using test::FixtureResources;
using test::TmpdirScope;

// A guide long enough to scroll.
std::string longGuide(const std::string& title) {
    // The title comes first, so the start of the shown text tells which guide was loaded.
    std::string rtf = "{\\rtf1\\ansi {\\b " + title + "}\\par ";
    for (int i = 0; i < 300; ++i) rtf += "Line " + std::to_string(i) + " of the guide.\\par ";
    return rtf + "}";
}

TEST(HelpWindow, IsBuiltOnceAndLeavesNoFileBehind) {
    TmpdirScope dir;
    FixtureResources resources;
    resources.addStream("STREAM1", bytesOf(longGuide("First guide")));

    // The main window makes it once, on the first Help (tests/app); it only shows it again later.
    QWidget main;
    main.show();
    auto* help = new HelpWindow(&main);
    help->showWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Help"));
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->parentWidget(), &main) << "owned by the main window";
    EXPECT_TRUE(help->view()->toPlainText().startsWith(QStringLiteral("First guide")));
    EXPECT_TRUE(dir.names("hlp", ".rtf").empty());
    EXPECT_TRUE(dir.names("", "").empty());

    QScrollBar* bar = help->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0) << "the guide opens at its beginning";
    // Halfway differs from the opening position 0, so a view that was reset or loaded again would
    // show.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // Differs from the 830 by 677 of a new window, so a restored default size would be noticed.
    help->resize(500, 400);
    help->close();
    EXPECT_FALSE(help->isVisible());

    // A different guide in the table shows that the second Help reads nothing again.
    FixtureResources other;
    // Registering replaces the whole table, so any new read of STREAM1 from here on would give the
    // second title.
    other.addStream("STREAM1", bytesOf(longGuide("Second guide")));
    help->showWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->view()->toPlainText().startsWith(QStringLiteral("First guide")));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(help->size(), QSize(500, 400));
    EXPECT_TRUE(dir.names("", "").empty());
}

TEST(HelpWindow, HasItsSizeAndGivesTheFocusBack) {
    TmpdirScope dir;
    FixtureResources resources;
    resources.addStream("STREAM1", bytesOf("{\\rtf1 short}"));
    QWidget main;
    main.show();
    main.activateWindow();
    // The main window has to be active before Help opens, or there would be no focus to give back
    // at the end.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    auto* help = new HelpWindow(&main);
    help->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Offscreen windows have no frame, so the outer size is the window's own.
    EXPECT_EQ(help->frameGeometry().size(), QSize(830, 677));

    help->close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
}

TEST(HelpWindow, OpensEmptyWhenTheGuideCannotBeRead) {
    TmpdirScope dir;
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    };
    auto damaged = packStream(bytesOf("{\\rtf1 lost}"));
    // Changes one byte of a valid packed stream and keeps its length, so only the content is
    // wrong.
    damaged[4] = 0;
    // An empty vector means that STREAM1 is not registered at all. The empty document differs: it
    // is a packed stream that unpacks to nothing, and it has to have some bytes of its own to get
    // past the check in the loop.
    const Case cases[] = {{"missing", {}},
                          {"shorter than a length", {1, 2}},
                          {"damaged", damaged},
                          {"empty document", packStream({})}};
    for (const Case& c : cases) {
        // Made anew for each case: its destructor clears the table, so the next case does not see
        // this stream.
        FixtureResources resources;
        if (!c.stream.empty()) resources.add("STREAM1", ResourceType::stream, c.stream);
        QWidget owner;
        HelpWindow help(&owner);
        help.showWindow();
        EXPECT_TRUE(help.isVisible()) << c.what;
        EXPECT_TRUE(help.view()->toPlainText().isEmpty()) << c.what;
        EXPECT_TRUE(dir.names("", "").empty()) << c.what;
    }
}

TEST(HelpWindow, TypingInTheViewChangesNothing) {
    TmpdirScope dir;
    FixtureResources resources;
    resources.addStream("STREAM1", bytesOf("{\\rtf1 typing changes nothing}"));
    QWidget owner;
    HelpWindow help(&owner);
    help.showWindow();
    RichTextView* view = help.view();
    view->setFocus();
    QTest::keyClicks(view, "xyz");
    // Backspace covers deleting, which typing letters alone would not.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("typing changes nothing"));
}

TEST(HelpWindow, EscapeAndCtrlWCloseIt) {
    TmpdirScope dir;
    FixtureResources resources;
    resources.addStream("STREAM1", bytesOf("{\\rtf1 a guide}"));
    QWidget owner;
    HelpWindow help(&owner);
    // Both keys act on the same window, so the second pass also shows that a reopened window can
    // be closed again.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        help.showWindow();
        QApplication::setActiveWindow(&help);
        help.view()->setFocus();
        ASSERT_TRUE(help.isVisible());
        // Sent to the focused text view rather than the window, because that is where the keys
        // land while someone reads; the view must not swallow them.
        QTest::keySequence(help.view(), key);
        EXPECT_FALSE(help.isVisible()) << key.toString().toStdString();
    }
    EXPECT_EQ(help.view()->toPlainText(), QStringLiteral("a guide")) << "closing only hides it";
}

}  // namespace
}  // namespace tessivane
