// The main window, its menu and holders, the start-up switch and the run's message boxes.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/startup.h"
#include "fontgen/ui/face_strip_dialog.h"
#include "fontgen/ui/message_box_prompts.h"
#include "help/ui/about_window.h"
#include "help/ui/help_window.h"
#include "tests/support/font_bytes.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

// The switch counts only in first place and letter for letter: other case, a dash or a trailing
// character makes it an ordinary argument, while further arguments after it change nothing.
TEST(Startup, OnlyAnExactFirstArgumentIsTheInfoSwitch) {
    struct Case {
        std::vector<const char*> args;
        bool info;
    };
    const std::vector<Case> cases{
        {{"tessivane"}, false},
        {{"tessivane", "/ih"}, true},
        {{"tessivane", "/ih", "x"}, true},
        {{"tessivane", "/IH"}, false},
        {{"tessivane", "-ih"}, false},
        {{"tessivane", "/ihx"}, false},
        {{"tessivane", "x", "/ih"}, false},
    };
    for (const Case& c : cases) {
        // The vectors have no null after the last argument, unlike a real argv, so the function
        // has to go by the count alone.
        EXPECT_EQ(isInfoSwitch(static_cast<int>(c.args.size()), c.args.data()), c.info)
            << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

// Only the first argument decides. A leading dash makes it an option, even a lone "-", and an
// empty one counts as none; "x.pcx" followed by "--version" therefore opens the window with the
// file.
TEST(Startup, TheFirstArgumentAsksForTheWindowAFileTheVersionOrHelp) {
    using Kind = StartRequest::Kind;
    struct Case {
        std::vector<const char*> args;
        Kind kind;
        std::string file;
    };
    const std::vector<Case> cases{
        {{"tessivane"}, Kind::window, ""},
        {{"tessivane", ""}, Kind::window, ""},
        {{"tessivane", "/ih"}, Kind::info, ""},
        {{"tessivane", "strip.pcx"}, Kind::window, "strip.pcx"},
        {{"tessivane", "/home/me/my font.fnt", "x"}, Kind::window, "/home/me/my font.fnt"},
        {{"tessivane", "--version"}, Kind::version, ""},
        {{"tessivane", "--help"}, Kind::help, ""},
        {{"tessivane", "-h"}, Kind::help, ""},
        {{"tessivane", "--bogus"}, Kind::badOption, ""},
        {{"tessivane", "-"}, Kind::badOption, ""},
        {{"tessivane", "x.pcx", "--version"}, Kind::window, "x.pcx"},
    };
    for (const Case& c : cases) {
        const auto request = startRequest(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(request.kind, c.kind) << (c.args.size() > 1 ? c.args[1] : "(none)");
        // Checked for the option kinds as well: their file stays empty, so an unknown option is
        // not passed on as a name.
        EXPECT_EQ(request.file, c.file);
    }
    EXPECT_EQ(versionText(), "tessivane 0.5b\n");
    EXPECT_NE(helpText().find("Usage: tessivane [FILE]"), std::string::npos);
}

TEST(Startup, InfoBoxHasNoOwnerAndOneOkButton) {
    const auto box = makeInfoBox();
    // Without a parent the box can be shown when no main window exists.
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(box->windowTitle(), "HiAsm Info");
    EXPECT_EQ(box->text(),
              QString::fromUtf8("\u0421\u0434\u0435\u043b\u0430\u043d\u043e \u0432 HiAsm."));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
}

TEST(MainWindow, CaptionSizePlaceAndMenu) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Tessivane v0.5b");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The place is set by the constructor, before the first show, and centres the outer size on
    // the full screen, not on the part free of panels. On a 1920 x 1080 screen at the origin it is
    // 716, 326.
    EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 488) / 2,
                                   screen.y() + (screen.height() - 428) / 2));
    window.show();
    // Measured after show(), because the frame around a window is known only once it has been
    // shown.
    EXPECT_EQ(window.frameGeometry().size(), QSize(488, 428));

    EXPECT_EQ(window.mainMenu()->title(), "Main menu");
    const QList<QAction*> items = window.mainMenu()->actions();
    // Asserted, not just expected, since the lines below index the list up to 8.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[0]->text(), "Help");
    EXPECT_EQ(items[1]->text(), "About");
    EXPECT_EQ(items[2]->text(), "Open font...");
    EXPECT_EQ(items[3]->text(), "Make strip from font...");
    EXPECT_EQ(items[4]->text(), "Sample text");
    // The very action the panel owns, compared by pointer, so its enabled state is the same in the
    // menu and in the panel.
    EXPECT_EQ(items[5], window.mainPanel()->undoColorAction());
    EXPECT_EQ(items[5]->text(), "Undo split color");
    EXPECT_EQ(items[5]->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_FALSE(items[5]->isEnabled()) << "nothing to undo yet";
    EXPECT_EQ(items[6]->text(), "Font sheet...");
    EXPECT_TRUE(items[7]->isSeparator());
    EXPECT_EQ(items[8]->text(), "Exit");
    // Undo alone has a shortcut; the loop covers the separator too.
    for (QAction* item : items) {
        if (item != items[5]) {
            EXPECT_TRUE(item->shortcut().isEmpty());
        }
    }

    EXPECT_EQ(window.centralWidget(), window.scrollBox());
    // Not resizable means the scroll area leaves the panel's size alone, so the window has to set
    // it.
    EXPECT_FALSE(window.scrollBox()->widgetResizable());
    EXPECT_EQ(window.mainPanel()->size(), QSize(468, 370));
}

TEST(MainWindow, SmallWindowScrollsThePanel) {
    MainWindow window;
    window.show();
    window.resize(300, 200);
    // The scroll bars follow a resize through events, so these must run before the bars are read.
    QApplication::processEvents();
    EXPECT_TRUE(window.scrollBox()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(window.scrollBox()->verticalScrollBar()->isVisible());
    window.resize(700, 600);
    QApplication::processEvents();
    EXPECT_FALSE(window.scrollBox()->verticalScrollBar()->isVisible());
    // With room for everything the panel is back at the corner, with no scroll offset left.
    EXPECT_EQ(window.mainPanel()->pos(), QPoint(0, 0));
}

TEST(MainWindow, EnlargedWindowGivesThePanelTheRoomAndTheDefaultSizeTakesItBack) {
    MainWindow window;
    window.show();
    // The size without the frame, so the growth below holds whatever frame the platform draws.
    const QSize standard = window.size();
    window.resize(standard + QSize(200, 150));
    QApplication::processEvents();
    // The panel gets all of the growth: 468 + 200 and 370 + 150. The preview takes the full 200 in
    // width, from 260 to 460, but only 27 in height, from 245 to 272.
    EXPECT_EQ(window.mainPanel()->size(), QSize(668, 520));
    // 150 pixels taller: 123 of them go to the sample text below the preview.
    EXPECT_EQ(window.mainPanel()->preview()->size(), QSize(460, 272));
    EXPECT_FALSE(window.scrollBox()->horizontalScrollBar()->isVisible());
    window.resize(standard);
    QApplication::processEvents();
    EXPECT_EQ(window.mainPanel()->size(), QSize(468, 370));
    // Compares place as well as size, so a preview left shifted by the larger layout would fail
    // here.
    EXPECT_EQ(window.mainPanel()->preview()->geometry(), QRect(5, 120, 260, 245));
}

// At its default size the window has no room for the sample text: "Sample text" makes it, keeps
// the window on the screen and puts the keys in the sample; the default size takes it back.
TEST(MainWindow, SampleTextGrowsTheWindowUntilTheSampleShows) {
    MainWindow window;
    window.show();
    // The sample's place on the screen and its focus mean something only once the window is really
    // shown, so the test stops if that does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize standard = window.size();
    MainPanel* panel = window.mainPanel();
    EXPECT_FALSE(panel->sampleTextBox()->isVisible());
    window.sampleAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), standard + QSize(0, MainWindow::kSampleGrowth));
    EXPECT_TRUE(panel->sampleTextBox()->isVisible());
    EXPECT_GE(panel->sampleTextBox()->height(), 100);
    // Some platforms do not make a test's window active, and then no widget in it can have the
    // focus; the focus is required only of an active window.
    EXPECT_TRUE(panel->sampleTextBox()->textBox()->hasFocus() || !window.isActiveWindow());
    // The whole text is selected, so the first key typed replaces it.
    EXPECT_EQ(panel->sampleTextBox()->textBox()->selectedText(),
              panel->sampleTextBox()->textBox()->text());
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry())) << "still on the screen";
    // Taller already: nothing moves.
    window.resize(standard + QSize(40, 300));
    QApplication::processEvents();
    window.sampleAction()->trigger();
    // The action grows the window only when the sample lacks room. It neither adds the growth a
    // second time nor shrinks a taller window to the usual size.
    EXPECT_EQ(window.size(), standard + QSize(40, 300));
    window.resize(standard);
    QApplication::processEvents();
    EXPECT_FALSE(panel->sampleTextBox()->isVisible());
    EXPECT_EQ(panel->size(), QSize(468, 370));
}

// Near the bottom of the screen the window moves up for the room.
TEST(MainWindow, SampleTextMovesTheWindowUpWhereTheScreenEnds) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // Leaves about ten pixels under the frame, too few for the sample, so growing downwards alone
    // would run past the end of the screen.
    window.move(window.x(), screen.bottom() - window.frameGeometry().height() - 10);
    QApplication::processEvents();
    window.sampleAction()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window.mainPanel()->sampleTextBox()->isVisible());
    // Touching the last line of the screen is allowed, going below it is not.
    EXPECT_LE(window.frameGeometry().bottom(), screen.bottom());
}

TEST(MainWindow, CreationEventResetsThePreviewBeforeShowing) {
    test::UiTempDir dir;
    test::writePcx(test::makeStrip(60, 9, 400), dir.file("wide.pcx"));
    MainWindow window;
    PicturePreview* preview = window.mainPanel()->preview();
    preview->loadPicture(dir.qfile("wide.pcx"));
    // Moved after the load and before the show, so the zeros below must come from showing the
    // window and not from the load's own reset.
    preview->horizontalScrollBar()->setValue(40);
    preview->verticalScrollBar()->setValue(30);
    window.show();
    EXPECT_EQ(preview->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(preview->verticalScrollBar()->value(), 0);
}

TEST(MainWindow, HelpAndAboutAreMadeOnceAndCloseWithTheWindow) {
    MainWindow window;
    window.show();
    // Both windows are made on first use: null until their action has been triggered.
    EXPECT_EQ(window.helpWindow(), nullptr);
    EXPECT_EQ(window.aboutWindow(), nullptr);
    window.helpAction()->trigger();
    HelpWindow* help = window.helpWindow();
    ASSERT_NE(help, nullptr);
    window.helpAction()->trigger();
    // The same pointer after a second trigger, so the window was reused and not made again.
    EXPECT_EQ(window.helpWindow(), help);
    window.aboutAction()->trigger();
    ASSERT_NE(window.aboutWindow(), nullptr);

    // "Main menu" itself and the separator do nothing.
    window.mainMenu()->menuAction()->trigger();
    for (QAction* action : window.mainMenu()->actions()) {
        if (action->isSeparator()) action->trigger();
    }
    EXPECT_TRUE(window.isVisible());

    // Shown directly, so that both are surely open before Exit and the checks below see them
    // close.
    help->show();
    window.aboutWindow()->show();
    window.exitAction()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(help->isVisible());
    // The pointer is still used after the close: the window is hidden and lives on until the main
    // window goes.
    EXPECT_FALSE(window.aboutWindow()->isVisible());
}

// The window's members go in the reverse of their creation: Help, About, the menu, then the main
// area with the panel, which Help and About may still reach while they close.
TEST(MainWindow, DestroysItsMembersInTheReverseOfTheirCreation) {
    // Declared outside the block, because the lambdas write to it while the window is being
    // destroyed.
    std::vector<std::string> gone;
    {
        MainWindow window;
        window.helpAction()->trigger();
        window.aboutAction()->trigger();
        const std::pair<QObject*, const char*> watched[] = {
            {window.scrollBox(), "main area"},
            {window.menuBar(), "menu"},
            {window.aboutWindow(), "About"},
            {window.helpWindow(), "Help"},
        };
        for (const auto& [object, name] : watched) {
            // The signal comes from the QObject destructor, when the derived parts are already
            // gone, so each lambda carries its own copy of the name and asks nothing of the
            // object.
            QObject::connect(object, &QObject::destroyed,
                             [&gone, name = std::string(name)] { gone.push_back(name); });
        }
    }
    // Help is opened first and also goes first, so the order is not simply that of opening turned
    // round.
    EXPECT_EQ(gone, (std::vector<std::string>{"Help", "About", "menu", "main area"}));
}

TEST(MainWindow, OpenFontLoadsTheChosenFontIntoThePanel) {
    test::UiTempDir dir;
    const std::string font = dir.file("digits.fnt");
    // A picture of 3 x 2 pixels with a map of the symbols 1 and 2, in that order, which the
    // symbols box must show as "12".
    test::writeBytes(
        font, test::fontFile(test::pcxBlock(test::PcxBlock().size(3, 2).data({1, 2, 3, 4, 5, 6})),
                             "[Def]\nSize = 2,2\n[Map]\n1 0 1\n2 1 2\n"));
    MainWindow window;
    auto dialogs = std::make_unique<test::ScriptedDialogs>();
    // The answer is queued in advance, as a real file dialog would block the test.
    dialogs->fontAnswers.push_back(QString::fromStdString(font));
    window.mainPanel()->setDialogProvider(std::move(dialogs));
    auto prompts = std::make_unique<test::ScriptedPrompts>();
    // Ownership moves to the panel below; this pointer stays usable for as long as the panel keeps
    // the prompts.
    const test::ScriptedPrompts* said = prompts.get();
    window.mainPanel()->setRunPrompts(std::move(prompts));
    window.openFontAction()->trigger();
    EXPECT_TRUE(said->failures.empty());
    EXPECT_EQ(window.mainPanel()->symbolsBox()->toPlainText(), "12");
    // The output path becomes the opened font itself, so Generate would write over it.
    EXPECT_EQ(window.mainPanel()->outputFileBox()->text().toStdString(), font);
    EXPECT_TRUE(window.mainPanel()->generateButton()->isEnabled());
}

// The dialog belongs to the window: made once, kept, and gone with it.
TEST(MainWindow, MakeStripFromFontOpensTheWindowsOwnDialog) {
    // QPointer turns null when its object is destroyed, which lets the last line test the dialog's
    // end without touching freed memory.
    QPointer<FaceStripDialog> dialog;
    {
        MainWindow window;
        window.show();
        // Scripted dialogs with no answers, so no real file dialog can open here.
        window.mainPanel()->setDialogProvider(std::make_unique<test::ScriptedDialogs>());
        window.faceStripAction()->trigger();
        const QList<FaceStripDialog*> made = window.findChildren<FaceStripDialog*>();
        ASSERT_EQ(made.size(), 1);
        dialog = made.front();
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isModal());
        // Rejecting hides the dialog without destroying it, and the second trigger must bring the
        // same one back.
        dialog->reject();
        window.faceStripAction()->trigger();
        // Compares lists of pointers, so both a second dialog and a replaced one would fail.
        EXPECT_EQ(window.findChildren<FaceStripDialog*>(), made);
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_TRUE(dialog.isNull());
}

// Each half uses a window of its own, so what the font left in the panel cannot make the picture's
// checks pass.
TEST(MainWindow, AFileFromTheCommandLineIsLoadedAsAPictureOrOpenedAsAFont) {
    test::UiTempDir dir;
    const std::string font = dir.file("digits.fnt");
    test::writeBytes(
        font, test::fontFile(test::pcxBlock(test::PcxBlock().size(3, 2).data({1, 2, 3, 4, 5, 6})),
                             "[Def]\nSize = 2,2\n[Map]\n1 0 1\n2 1 2\n"));
    {
        MainWindow window;
        window.openFile(QString::fromStdString(font));
        EXPECT_EQ(window.mainPanel()->symbolsBox()->toPlainText(), "12");
        EXPECT_EQ(window.mainPanel()->outputFileBox()->text().toStdString(), font);
    }
    {
        MainWindow window;
        auto prompts = std::make_unique<test::ScriptedPrompts>();
        const test::ScriptedPrompts* said = prompts.get();
        window.mainPanel()->setRunPrompts(std::move(prompts));
        // Built from the source directory, so the test does not depend on where it is run from.
        const QString strip = QStringLiteral(TESSIVANE_SOURCE_DIR "/examples/digits.pcx");
        window.openFile(strip);
        EXPECT_TRUE(said->failures.empty());
        EXPECT_EQ(window.mainPanel()->imageFileBox()->text(), strip);
        // The test runs no events after openFile, so the picture must be there when that call
        // returns.
        EXPECT_TRUE(window.mainPanel()->preview()->hasPicture());
    }
}

// Answers the next modal message box: records how it looks and presses `answer`.
struct BoxLook {
    // Values copied from the box, which may be gone by the time the test compares them.
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* owner = nullptr;
};

// A modal box blocks inside `show` until it is answered, so the answer is queued first. The zero
// timer fires in the box's own event loop, when the box is the active modal widget, notes its look
// and presses the button.
BoxLook answerNextBox(QMessageBox::StandardButton answer, const std::function<void()>& show) {
    BoxLook look;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // When no message box is up, nothing is pressed and the look keeps its defaults, so the
        // comparisons in the test fail.
        if (!box) return;
        look = {box->windowTitle(),
                box->text(),
                box->icon(),
                box->standardButtons(),
                box->standardButton(box->defaultButton()),
                box->parentWidget()};
        // Last, because the click closes the box. `answer` must be one of the buttons the box has.
        box->button(answer)->click();
    });
    // Returns only after the box has closed, so the locals the lambda refers to are still alive
    // while it runs.
    show();
    return look;
}

TEST(MessageBoxPrompts, RunMessagesHaveTheirTextsCaptionsButtonsAndIcons) {
    MainWindow window;
    window.show();
    // Given the panel, yet the boxes are to belong to the window around it, as the owner checks
    // below show.
    MessageBoxPrompts prompts(window.mainPanel());

    bool retry = false;
    // `retry` starts false and has to become true here; the later No must turn it back, so both
    // answers are shown to reach the caller.
    BoxLook look = answerNextBox(QMessageBox::Yes, [&] { retry = prompts.confirmRetry({}); });
    EXPECT_TRUE(retry);
    EXPECT_EQ(look.caption, "Error");
    EXPECT_EQ(look.text,
              "Cannot rewrite file!\n\nMay be it's already opened\nin another program.\n\n"
              "Do you want to try again?");
    EXPECT_EQ(look.icon, QMessageBox::Critical);
    EXPECT_EQ(look.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(look.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(look.owner, &window);

    answerNextBox(QMessageBox::No, [&] { retry = prompts.confirmRetry({}); });
    EXPECT_FALSE(retry);

    // No is the default: Enter, which pressed Generate, must not also replace the font.
    bool replace = true;
    look = answerNextBox(QMessageBox::No,
                         [&] { replace = prompts.confirmReplaceOpened("/tmp/my <jg>.fnt"); });
    // Starts as true, so only the answer No can have made it false.
    EXPECT_FALSE(replace);
    EXPECT_EQ(look.caption, "Replace font");
    // The name has angle brackets of its own, like a tag, and must appear in the text unchanged.
    EXPECT_EQ(look.text, "Replace </tmp/my <jg>.fnt>? It is the font that was opened.");
    EXPECT_EQ(look.icon, QMessageBox::Question);
    EXPECT_EQ(look.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(look.defaultButton, QMessageBox::No);
    answerNextBox(QMessageBox::Yes, [&] { replace = prompts.confirmReplaceOpened("/tmp/a.fnt"); });
    EXPECT_TRUE(replace);

    look = answerNextBox(QMessageBox::Ok, [&] { prompts.reportImageMissing("/tmp/a.pcx"); });
    EXPECT_EQ(look.caption, "File stream Error");
    EXPECT_EQ(look.text, "File </tmp/a.pcx> not found!");
    EXPECT_EQ(look.icon, QMessageBox::NoIcon);
    // A plain notice: one button and no icon, with nothing to decide.
    EXPECT_EQ(look.buttons, QMessageBox::Ok);

    look = answerNextBox(QMessageBox::Ok, [&] { prompts.reportWritten({}); });
    EXPECT_EQ(look.caption, "Ok!");
    EXPECT_EQ(look.text, "Operation complete.\n\nFile created.");
    // With an empty list of warnings the box is plain information and ends after the completion
    // text.
    EXPECT_EQ(look.icon, QMessageBox::Information);
    EXPECT_EQ(look.buttons, QMessageBox::Ok);
    // What the engines will show wrong follows the completion text.
    look = answerNextBox(QMessageBox::Ok, [&] {
        prompts.reportWritten({"no symbols were given, so the font maps no glyph",
                               "the Size width is 0; engines use it for the width of the space"});
    });
    EXPECT_EQ(look.caption, "Ok!");
    // A blank line sets the warnings apart; each gets the prefix "Warning: " and a closing full
    // stop that the caller's strings lack, and each has its own line.
    EXPECT_EQ(look.text,
              "Operation complete.\n\nFile created.\n\nWarning: no symbols were given, so the "
              "font maps no glyph.\nWarning: the Size width is 0; engines use it for the width of "
              "the space.");
    // One or more warnings change the icon, while the caption stays "Ok!" because the file was
    // written.
    EXPECT_EQ(look.icon, QMessageBox::Warning);

    look = answerNextBox(QMessageBox::Ok, [&] { prompts.reportFailure("Disk full"); });
    EXPECT_EQ(look.caption, "Error");
    // The reason is shown exactly as given, with no prefix or full stop added.
    EXPECT_EQ(look.text, "Disk full");
    EXPECT_EQ(look.icon, QMessageBox::Critical);
    EXPECT_EQ(look.owner, &window);
}

}  // namespace
}  // namespace tessivane
