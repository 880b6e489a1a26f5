// The window as a user meets it on a desktop: a real X server, a window manager, the pointer and
// the keys sent through the X server. The tests click, type and read the status line and the
// message texts; they run through tests/desktop/run.sh.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "fontgen/ui/sample_text_box.h"
#include "help/ui/about_window.h"
#include "help/ui/help_window.h"
#include "image/png_codec.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

const QString kExample = QStringLiteral(TESSIVANE_SOURCE_DIR "/examples/digits.pcx");

// Pointer and keys through the X server. xdotool runs beside the event loop, so the window, and
// any modal dialog it opens, handles the input as it would a user's.
class Desktop {
  public:
    ~Desktop() {
        for (auto& process : actions_) process->waitForFinished(10000);
    }

    // Starts a sequence of steps, each an xdotool command or a {"sleep", seconds} pause, and
    // returns at once; the steps run one after another.
    struct Step {
        Step(std::initializer_list<QString> words) : words(words) {}
        QStringList words;
    };
    void act(std::initializer_list<Step> steps) { act(std::vector<Step>(steps)); }
    void act(const std::vector<Step>& steps) {
        QStringList script;
        for (const Step& step : steps) {
            QStringList words;
            for (const QString& word : step.words) words.append(quoted(word));
            script.append((step.words.front() == "sleep" ? QString() : QStringLiteral("xdotool ")) +
                          words.join(' '));
        }
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("sh"), {"-c", script.join(QStringLiteral(" && "))});
        actions_.push_back(std::move(process));
    }
    void click(QPoint global) {
        act({{"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
              "1"}});
    }
    void click(QWidget* widget, QPoint local) { click(widget->mapToGlobal(local)); }
    void click(QWidget* widget) { click(widget, widget->rect().center()); }

    // Runs the event loop, modal ones included, until `done` or the time is up.
    static bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > milliseconds) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }
    bool finished() const {
        for (const auto& process : actions_) {
            if (process->state() != QProcess::NotRunning) return false;
        }
        return true;
    }
    bool waitForActions() {
        return waitUntil([this] { return finished(); }, 30000);
    }

    // An X property of a window, as xprop prints it.
    static QString property(WId window, const char* name) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {"-id", QString::number(window), QString::fromLatin1(name)});
        xprop.waitForFinished(5000);
        return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
    }
    // The client windows from the bottom of the stack to the top.
    static std::vector<WId> stacking() {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
        xprop.waitForFinished(5000);
        const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        std::vector<WId> ids;
        for (const QString& word : text.section('#', 1).split(',', Qt::SkipEmptyParts)) {
            ids.push_back(word.trimmed().toULongLong(nullptr, 16));
        }
        return ids;
    }
    static bool above(WId top, WId below) {
        const std::vector<WId> order = stacking();
        const auto t = std::find(order.begin(), order.end(), top);
        const auto b = std::find(order.begin(), order.end(), below);
        return t != order.end() && b != order.end() && t > b;
    }

  private:
    static QString quoted(QString word) {
        return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
               QLatin1Char('\'');
    }

    std::vector<std::unique_ptr<QProcess>> actions_;
};

// Calls `look` every 50 ms while it lives, also inside a modal dialog's event loop.
class Watch {
  public:
    explicit Watch(std::function<void()> look) : look_(std::move(look)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look_(); });
        timer_.start(50);
    }

  private:
    std::function<void()> look_;
    QTimer timer_;
};

// A visible name-completion list, or any other popup list, anywhere in the program.
bool popupListShown() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Popup &&
            qobject_cast<QAbstractItemView*>(top)) {
            return true;
        }
    }
    return false;
}

// Opens an item of the main menu by pointer, as a user does.
void chooseFromMenu(Desktop& desk, MainWindow& window, QAction* item) {
    QMenuBar* bar = window.menuBar();
    desk.click(bar, bar->actionGeometry(window.mainMenu()->menuAction()).center());
    ASSERT_TRUE(Desktop::waitUntil([&] { return window.mainMenu()->isVisible(); }));
    desk.click(window.mainMenu(), window.mainMenu()->actionGeometry(item).center());
    ASSERT_TRUE(Desktop::waitUntil([&] { return !window.mainMenu()->isVisible(); }));
}

// The real main window, shown, active and decorated, in a folder of its own holding the example.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("TESSIVANE_DESKTOP_TEST")) {
            GTEST_SKIP() << "run through tests/desktop/run.sh";
        }
        ASSERT_TRUE(work.ok());
        ASSERT_TRUE(QFile::copy(kExample, QString::fromStdString(work.file("digits.pcx"))));
        saved = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(work.path()));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(Desktop::waitUntil([this] {
            return window->isActiveWindow() && !window->windowHandle()->frameMargins().isNull();
        })) << "the window manager neither decorated nor activated the window";
        panel = window->mainPanel();
    }
    void TearDown() override {
        window.reset();
        if (!saved.isEmpty()) QDir::setCurrent(saved);
    }

    // Types `name` into the file dialog the button brings up and presses Return, as a user does,
    // once the dialog is up and has the keyboard.
    void chooseInDialog(QPushButton* button, const QString& name) {
        whenDialogIsUp({{"type", "--delay", "40", name}, {"sleep", "0.4"}, {"key", "Return"}});
        desk.click(button);
    }
    void whenDialogIsUp(std::initializer_list<Desktop::Step> steps) {
        std::vector<Desktop::Step> typed(steps);
        auto fired = std::make_shared<bool>(false);
        dialogWatches.push_back(std::make_unique<Watch>([this, typed, fired] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (*fired || !dialog || !dialog->isActiveWindow()) return;
            *fired = true;
            desk.act(typed);
        }));
    }

    test::TempDir work;
    QString saved;
    std::vector<std::unique_ptr<Watch>> dialogWatches;
    std::unique_ptr<MainWindow> window;
    MainPanel* panel = nullptr;
    Desktop desk;
};

// Fault: the completion list stayed on the screen after Return, and the next click on the
// preview only closed it instead of picking.
TEST_F(DesktopTest, OpenDialogCompletionGoesWithTheDialogAndTheNextClickPicks) {
    bool listSeen = false;
    Watch watch([&] { listSeen = listSeen || popupListShown(); });
    whenDialogIsUp({{"type", "--delay", "60", "dig"},
                    {"sleep", "0.8"},
                    {"type", "--delay", "60", "its.pcx"},
                    {"sleep", "0.3"},
                    {"key", "Return"}});
    desk.click(panel->imageButton());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return desk.finished() && panel->imageFileBox()->text().endsWith("digits.pcx") &&
               !QApplication::activeModalWidget();
    }));
    EXPECT_TRUE(listSeen) << "typing the start of the name brings up the completion list";
    Desktop::waitUntil([] { return !popupListShown(); }, 1000);
    EXPECT_FALSE(popupListShown());
    EXPECT_EQ(panel->statusLine()->text(), "Pick the split color.");

    desk.click(panel->preview()->pictureControl(), QPoint(0, 5));
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return panel->swatch()->currentSplitColor().has_value();
    })) << "the first click after the dialog was lost";
    EXPECT_EQ(*panel->swatch()->currentSplitColor(), makeSplitColor(255, 0, 255));
    EXPECT_TRUE(
        panel->statusLine()->text().startsWith("10 glyphs, 0 symbols; 10 glyphs without a symbol"))
        << panel->statusLine()->text().toStdString();
}

// The same for the Open font dialog: its completion list went with it neither.
TEST_F(DesktopTest, OpenFontDialogCompletionGoesWithTheDialogAndTheNextClickPicks) {
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt"),
                    QString::fromStdString(work.file("digits.fnt"))));
    bool listSeen = false;
    Watch watch([&] { listSeen = listSeen || popupListShown(); });
    whenDialogIsUp({{"type", "--delay", "60", "dig"},
                    {"sleep", "0.8"},
                    {"type", "--delay", "60", "its.fnt"},
                    {"sleep", "0.3"},
                    {"key", "Return"}});
    chooseFromMenu(desk, *window, window->openFontAction());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return desk.finished() && panel->outputFileBox()->text().endsWith("digits.fnt") &&
               !QApplication::activeModalWidget();
    }));
    EXPECT_TRUE(listSeen) << "typing the start of the name brings up the completion list";
    Desktop::waitUntil([] { return !popupListShown(); }, 1000);
    EXPECT_FALSE(popupListShown());

    int picked = 0;
    QObject::connect(panel->swatch(), &SplitColorSwatch::splitColorChosen, [&] { ++picked; });
    desk.click(panel->preview()->pictureControl(), QPoint(0, 5));
    EXPECT_TRUE(Desktop::waitUntil([&] { return picked == 1; }))
        << "the first click after the dialog was lost";
}

// From an empty window to a font on disk by pointer and keys, reading what the window says.
TEST_F(DesktopTest, AFontMadeByPointerAndKeys) {
    chooseInDialog(panel->imageButton(), QStringLiteral("digits.pcx"));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return desk.finished() && panel->preview()->hasPicture(); }));
    desk.click(panel->preview()->pictureControl(), QPoint(0, 5));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return panel->swatch()->currentSplitColor().has_value(); }));

    // The status line follows the typing.
    desk.click(panel->symbolsBox());
    desk.act({{"sleep", "0.3"}, {"type", "--delay", "30", "0123456789AB"}});
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return panel->statusLine()->text() ==
               "10 glyphs, 12 symbols; symbols left over: \"AB\"; warning: the Size width is 0; "
               "engines use it for the width of the space";
    })) << panel->statusLine()->text().toStdString();
    desk.act({{"key", "BackSpace", "BackSpace", "Return"}, {"sleep", "0.2"}, {"type", "CD"}});
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return panel->statusLine()->text().startsWith(
            "10 glyphs, 10 symbols; only the first line of symbols counts; warning: the Size "
            "width is 0");
    })) << panel->statusLine()->text().toStdString();
    // The line that counts is the one in view, though the caret is on the next.
    QPlainTextEdit* symbols = panel->symbolsBox();
    EXPECT_EQ(symbols->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);
    EXPECT_EQ(symbols->textCursor().blockNumber(), 1);

    // Ctrl+wheel zooms about the pointer.
    PicturePreview* preview = panel->preview();
    const QPoint over = preview->viewport()->mapToGlobal(QPoint(30, 5));
    desk.act({{"mousemove", QString::number(over.x()), QString::number(over.y()), "keydown", "ctrl",
               "click", "4", "click", "4", "keyup", "ctrl"}});
    ASSERT_TRUE(Desktop::waitUntil([&] { return preview->zoom() == 3; }));
    EXPECT_EQ(panel->zoomBox()->currentText(), "3x");

    // The save dialog refuses a folder that does not exist and stays open for another name.
    QString warning;
    bool dialogStayed = false;
    Watch watch([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && warning.isEmpty()) {
            warning = box->text();
            desk.act({{"sleep", "0.3"},
                      {"key", "Return"},
                      {"sleep", "0.6"},
                      {"key", "ctrl+a"},
                      {"type", "--delay", "30", QString::fromStdString(work.file("digits.fnt"))},
                      {"sleep", "0.3"},
                      {"key", "Return"}});
        }
        if (!warning.isEmpty() && qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogStayed = true;
        }
    });
    chooseInDialog(panel->outputButton(), QStringLiteral("/no-such-folder-here/digits.fnt"));
    ASSERT_TRUE(Desktop::waitUntil(
        [&] {
            return desk.finished() && !QApplication::activeModalWidget() &&
                   panel->outputFileBox()->text() != "File to save";
        },
        20000));
    EXPECT_TRUE(warning.contains("does not exist")) << warning.toStdString();
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(panel->outputFileBox()->text(), QString::fromStdString(work.file("digits.fnt")));

    // Generate, and the message as the user reads it.
    QString caption, text;
    Watch answer([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && caption.isEmpty()) {
            caption = box->windowTitle();
            text = box->text();
            desk.act({{"sleep", "0.3"}, {"key", "Return"}});
        }
    });
    ASSERT_TRUE(panel->generateButton()->isEnabled());
    desk.click(panel->generateButton());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return !caption.isEmpty() && desk.finished() && !QApplication::activeModalWidget();
    }));
    EXPECT_EQ(caption, "Ok!");
    EXPECT_EQ(text,
              "Operation complete.\n\nFile created.\n\nWarning: the Size width is 0; engines use "
              "it for the width of the space.");
    EXPECT_EQ(test::readText(work.file("digits.fnt")),
              test::readText(TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt"));
}

// An FNT v2 font of a true-colour strip: the save dialog's second filter names the file, the
// symbols box takes Cyrillic, and the sample shows the glyphs' alpha over its checks.
TEST_F(DesktopTest, AnFntV2FontFromTheSaveDialogsSecondFilter) {
    // Four 4 x 6 glyphs between magenta columns: opaque red, half-clear green, blue and yellow.
    RgbaPixels strip{21, 6, std::vector<std::uint8_t>(21 * 6 * 4, 0)};
    const std::uint8_t colors[4][4] = {
        {230, 30, 30, 255}, {30, 200, 30, 128}, {40, 60, 240, 200}, {240, 220, 20, 64}};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 21; ++x) {
            std::uint8_t* p = strip.rgba.data() + (y * 21 + x) * 4;
            if (x % 5 == 0) {
                p[0] = 255, p[2] = 255, p[3] = 255;
            } else if (y > 0 && y < 5) {
                std::copy(colors[x / 5], colors[x / 5] + 4, p);
            }
        }
    }
    test::writeBytes(work.file("glass.png"), *encodePngRgbaBytes(strip));
    chooseInDialog(panel->imageButton(), QStringLiteral("glass.png"));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return desk.finished() && panel->preview()->hasPicture(); }));
    desk.click(panel->preview()->pictureControl(), QPoint(0, 3));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return panel->swatch()->currentSplitColor().has_value(); }));

    // The filter is chosen in the dialog's list; the name is typed without an extension.
    auto fired = std::make_shared<bool>(false);
    Watch dialogUp([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (*fired || !dialog || !dialog->isActiveWindow()) return;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) return;
        *fired = true;
        const QPoint list = types->mapToGlobal(types->rect().center());
        const QPoint edit = name->mapToGlobal(name->rect().center());
        desk.act({{"mousemove", QString::number(list.x()), QString::number(list.y()), "click", "1"},
                  {"sleep", "0.5"},
                  {"key", "Down", "Return"},
                  {"sleep", "0.4"},
                  {"mousemove", QString::number(edit.x()), QString::number(edit.y()), "click", "1"},
                  {"key", "ctrl+a"},
                  {"type", "--delay", "40", "glass"},
                  {"sleep", "0.3"},
                  {"key", "Return"}});
    });
    desk.click(panel->outputButton());
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return desk.finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(panel->outputFileBox()->text(), QString::fromStdString(work.file("glass.def")));
    EXPECT_FALSE(panel->convertBox()->isChecked()) << "FNT v2 keeps the true colour";

    desk.click(panel->symbolsBox());
    desk.act({{"sleep", "0.3"}, {"type", "--delay", "120", "a\u0416\u00e9z"}});
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return panel->statusLine()->text().startsWith("4 glyphs, 4 symbols");
    })) << panel->statusLine()->text().toStdString();

    chooseFromMenu(desk, *window, window->sampleAction());
    SampleTextBox* sample = panel->sampleTextBox();
    ASSERT_TRUE(Desktop::waitUntil([&] { return sample->isVisible() && desk.finished(); }));
    EXPECT_TRUE(sample->message().isEmpty()) << sample->message().toStdString();
    // It starts from the symbols by code point; in strip order the glyphs stand as drawn.
    EXPECT_EQ(sample->textBox()->text(), QString::fromUtf8("az\u00e9\u0416"));
    sample->textBox()->setText(QString::fromUtf8("a\u0416\u00e9z"));
    QApplication::processEvents();
    QThread::msleep(300);
    QApplication::processEvents();
    // On the screen each glyph's colour is blended with the checks by its alpha: the opaque one
    // as it is, the clearest nearest the checks.
    const QImage drawn = sample->canvas()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(16, 6));
    const QPoint origin = sample->canvas()->mapToGlobal(QPoint(0, 0));
    const int z = sample->zoom();
    const QImage shown =
        window->screen()
            ->grabWindow(0, origin.x(), origin.y(), drawn.width() * z, drawn.height() * z)
            .toImage();
    for (int g = 0; g < 4; ++g) {
        const QColor ink(colors[g][0], colors[g][1], colors[g][2]);
        const QColor seen = shown.pixelColor((g * 4 + 1) * z, 2 * z);
        const QColor under = shown.pixelColor((g * 4 + 1) * z, 0);
        const double a = colors[g][3] / 255.0;
        for (const auto& [want, got] :
             {std::pair{ink.red() * a + under.red() * (1 - a), seen.red()},
              std::pair{ink.green() * a + under.green() * (1 - a), seen.green()},
              std::pair{ink.blue() * a + under.blue() * (1 - a), seen.blue()}})
            EXPECT_NEAR(got, want, 3) << "glyph " << g;
    }

    // Generate writes the pair, and the .def opens again as the font it is.
    QString text;
    Watch answer([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && text.isEmpty()) {
            text = box->text();
            desk.act({{"sleep", "0.3"}, {"key", "Return"}});
        }
    });
    desk.click(panel->generateButton());
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return !text.isEmpty() && desk.finished() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(text.startsWith("Operation complete.")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(work.file("glass.def"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(work.file("glass.sff"))));
    window->openFile(QStringLiteral("glass.def"));
    EXPECT_EQ(panel->imageFileBox()->text(), QString::fromStdString(work.file("glass-strip.png")));
    EXPECT_EQ(panel->symbolsBox()->toPlainText(), QString::fromUtf8("az\u00e9\u0416"));
    EXPECT_TRUE(panel->statusLine()->text().startsWith("4 glyphs, 4 symbols"));
}

// Fault: a click on the main window hid the frameless About window behind it, with no way back
// but the menu; Help and About had task-bar entries of their own. And Help was 832 x 702.
// Fault: the engine's own white fonts (f-6x8f) were drawn on white and grey checks, all but
// invisible. The sample, reached from the main menu at the default size, is measured as the X
// server shows it.
TEST_F(DesktopTest, TheSampleOfWhiteGlyphsIsReachedFromTheMenuAndStandsOut) {
    // Four 5 x 6 white rings on index 0 (transparent to the engine), magenta separators.
    RasterImage strip = *RasterImage::create(25, 8, PixelFormat::indexed8);
    strip.palette()[1] = {255, 255, 255};
    strip.palette()[2] = {255, 0, 255};
    for (std::int32_t y = 0; y < 8; ++y)
        for (int x = 0; x < 25; ++x)
            if (x % 6 == 0)
                strip.row(y)[x] = 2;
            else if (y > 0 && y < 7 && (x % 6 == 1 || x % 6 == 5 || y == 1 || y == 6))
                strip.row(y)[x] = 1;
    test::writePcx(strip, work.file("white.pcx"));
    chooseInDialog(panel->imageButton(), QStringLiteral("white.pcx"));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return desk.finished() && panel->preview()->hasPicture(); }));
    desk.click(panel->preview()->pictureControl(), QPoint(0, 3));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return panel->swatch()->currentSplitColor().has_value(); }));
    desk.click(panel->symbolsBox());
    desk.act({{"sleep", "0.3"}, {"type", "--delay", "30", "+-=/"}});
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return panel->statusLine()->text().startsWith("4 glyphs, 4 symbols");
    })) << panel->statusLine()->text().toStdString();

    // The main menu, then its "Sample text".
    SampleTextBox* sample = panel->sampleTextBox();
    EXPECT_FALSE(sample->isVisible()) << "the default size has no room for it";
    QMenuBar* bar = window->menuBar();
    desk.click(bar, bar->actionGeometry(window->mainMenu()->menuAction()).center());
    ASSERT_TRUE(Desktop::waitUntil([&] { return window->mainMenu()->isVisible(); }));
    desk.click(window->mainMenu(),
               window->mainMenu()->actionGeometry(window->sampleAction()).center());
    ASSERT_TRUE(Desktop::waitUntil([&] { return sample->isVisible() && desk.finished(); }));
    const QRect screenArea = window->screen()->availableGeometry();
    EXPECT_TRUE(screenArea.contains(window->frameGeometry()));
    ASSERT_TRUE(Desktop::waitUntil([&] { return sample->textBox()->hasFocus(); }));
    EXPECT_EQ(sample->textBox()->text(), "+-=/") << "started from the font's own symbols";
    desk.act({{"type", "--delay", "30", "/=-+"}});
    ASSERT_TRUE(Desktop::waitUntil([&] { return sample->textBox()->text() == "/=-+"; }))
        << sample->textBox()->text().toStdString();
    QApplication::processEvents();
    QThread::msleep(300);
    QApplication::processEvents();

    // Glyph pixels against the transparent ones, from the pixels on the screen.
    const QImage drawn = sample->canvas()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(drawn.isNull());
    const QPoint origin = sample->canvas()->mapToGlobal(QPoint(0, 0));
    const int z = sample->zoom();
    const QImage shown =
        window->screen()
            ->grabWindow(0, origin.x(), origin.y(), drawn.width() * z, drawn.height() * z)
            .toImage();
    ASSERT_EQ(shown.size(), drawn.size() * z);
    auto luma = [](QColor c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; };
    long ink = 0, inkCount = 0, ground = 0, groundCount = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const int l = luma(shown.pixelColor(x * z + z / 2, y * z + z / 2));
            if (qAlpha(drawn.pixel(x, y)) != 0) {
                ink += l;
                ++inkCount;
            } else {
                ground += l;
                ++groundCount;
            }
        }
    }
    ASSERT_GT(inkCount, 0);
    ASSERT_GT(groundCount, 0);
    EXPECT_GE(ink / inkCount - ground / groundCount, 150)
        << "glyphs " << ink / inkCount << ", background " << ground / groundCount;
}

TEST_F(DesktopTest, HelpAndAboutBelongToTheMainWindowAndHelpHasItsSize) {
    chooseFromMenu(desk, *window, window->aboutAction());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return window->aboutWindow() && window->aboutWindow()->isVisible() &&
               Desktop::above(window->aboutWindow()->winId(), window->winId());
    }));
    AboutWindow* about = window->aboutWindow();
    const QString owner = QString::number(window->winId(), 16);
    EXPECT_TRUE(Desktop::property(about->winId(), "WM_TRANSIENT_FOR").endsWith(owner))
        << Desktop::property(about->winId(), "WM_TRANSIENT_FOR").toStdString();

    // A click on the main window's title bar: About stays above it.
    const QRect frame = window->frameGeometry();
    desk.click(QPoint(frame.left() + 60, frame.top() + 8));
    ASSERT_TRUE(desk.waitForActions());
    Desktop::waitUntil([&] { return window->isActiveWindow(); }, 2000);
    EXPECT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(Desktop::above(about->winId(), window->winId()));
    EXPECT_TRUE(about->isVisible());
    desk.click(about, QPoint(200, 150));  // a click on the picture closes it
    ASSERT_TRUE(Desktop::waitUntil([&] { return !about->isVisible(); }));

    chooseFromMenu(desk, *window, window->helpAction());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return window->helpWindow() && window->helpWindow()->isVisible() &&
               window->helpWindow()->frameGeometry().size() == QSize(830, 677);
    })) << "Help's outer size is corrected once the frame is known";
    HelpWindow* help = window->helpWindow();
    EXPECT_TRUE(Desktop::property(help->winId(), "WM_TRANSIENT_FOR").endsWith(owner));
    desk.click(QPoint(frame.left() + 60, frame.top() + 8));
    ASSERT_TRUE(desk.waitForActions());
    Desktop::waitUntil([&] { return window->isActiveWindow(); }, 2000);
    EXPECT_TRUE(Desktop::above(help->winId(), window->winId()));
}

// Fault: Open font made the font the output unasked, so that after loading another picture and
// typing other symbols Generate replaced it silently. It asks; No leaves it byte for byte.
TEST_F(DesktopTest, GenerateAsksBeforeReplacingTheOpenedFont) {
    const QString font = QString::fromStdString(work.file("digits.fnt"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt"), font));
    const std::string before = test::readText(work.file("digits.fnt"));
    whenDialogIsUp({{"type", "--delay", "40", "digits.fnt"}, {"sleep", "0.4"}, {"key", "Return"}});
    chooseFromMenu(desk, *window, window->openFontAction());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return desk.finished() && panel->outputFileBox()->text() == font &&
               panel->generateButton()->isEnabled() && !QApplication::activeModalWidget();
    }));
    EXPECT_EQ(panel->imageFileBox()->text(), QString::fromStdString(work.file("digits-strip.pcx")));

    chooseInDialog(panel->imageButton(), QStringLiteral("digits.pcx"));
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return desk.finished() && panel->imageFileBox()->text().endsWith("/digits.pcx") &&
               !QApplication::activeModalWidget();
    }));
    desk.click(panel->symbolsBox());
    desk.act({{"sleep", "0.3"}, {"key", "ctrl+a"}, {"type", "--delay", "30", "9876543210"}});
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return desk.finished() && panel->symbolsBox()->toPlainText() == "9876543210"; }));

    // Every box that comes is read, and answered No where it can be.
    QStringList captions, texts;
    Watch answer([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow() || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        captions.append(box->windowTitle());
        texts.append(box->text());
        desk.act({{"sleep", "0.3"}});
        if (QAbstractButton* no = box->button(QMessageBox::No)) {
            desk.click(no);
        } else {
            desk.act({{"key", "Return"}});
        }
    });
    desk.click(panel->generateButton());
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return !captions.isEmpty() && desk.finished() && !QApplication::activeModalWidget();
    }));
    EXPECT_EQ(captions, QStringList{"Replace font"});
    EXPECT_EQ(texts, QStringList{"Replace <" + font + ">? It is the font that was opened."});
    EXPECT_EQ(test::readText(work.file("digits.fnt")), before) << "No keeps the font as it was";
}

// A window of its own that drags one file, as a file manager does, once the pointer moves on it
// with the button held.
class FileDragSource : public QWidget {
  public:
    explicit FileDragSource(QString path) : path_(std::move(path)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 120);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || started_) return;
        started_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path_)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QString path_;
    bool started_ = false;
};

// Fault: a font dropped on the window was refused as a picture and cleared the one loaded. It
// opens as Open font does.
TEST_F(DesktopTest, ADroppedFontOpens) {
    const QString font = QString::fromStdString(work.file("digits.fnt"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt"), font));
    FileDragSource source(font);
    source.move(window->frameGeometry().right() + 40, window->frameGeometry().top() + 40);
    source.show();
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return source.isVisible() && source.windowHandle()->isExposed(); }));
    QThread::msleep(300);
    const QPoint from = source.mapToGlobal(QPoint(60, 60));
    const QPoint to = panel->preview()->mapToGlobal(panel->preview()->rect().center());
    const auto at = [](QPoint p) {
        return std::pair{QString::number(p.x()), QString::number(p.y())};
    };
    const auto [fx, fy] = at(from);
    const auto [mx, my] = at((from + to) / 2);
    const auto [tx, ty] = at(to);
    desk.act({{"mousemove", fx, fy},
              {"sleep", "0.3"},
              {"mousedown", "1"},
              {"sleep", "0.2"},
              {"mousemove", QString::number(from.x() - 20), fy},
              {"sleep", "0.3"},
              {"mousemove", mx, my},
              {"sleep", "0.3"},
              {"mousemove", tx, ty},
              {"sleep", "0.5"},
              {"mousemove", QString::number(to.x() + 5), ty},
              {"sleep", "0.5"},
              {"mouseup", "1"}});
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return desk.finished() && panel->outputFileBox()->text() == font; }, 20000))
        << "the drop did not open the font";
    EXPECT_EQ(panel->symbolsBox()->toPlainText(), "0123456789");
    EXPECT_EQ(panel->imageFileBox()->text(), QString::fromStdString(work.file("digits-strip.pcx")));
    EXPECT_TRUE(panel->preview()->hasPicture());
}

// Fault: a stray click on a glyph re-picked the split colour for good. Ctrl+Z goes back.
TEST_F(DesktopTest, CtrlZRestoresTheSplitColor) {
    chooseInDialog(panel->imageButton(), QStringLiteral("digits.pcx"));
    ASSERT_TRUE(
        Desktop::waitUntil([&] { return desk.finished() && panel->preview()->hasPicture(); }));
    QWidget* control = panel->preview()->pictureControl();
    desk.click(control, QPoint(0, 5));
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return panel->swatch()->currentSplitColor() == makeSplitColor(255, 0, 255); }));
    ASSERT_EQ(panel->glyphSpans().size(), 10u);
    // The first column whose colour is not the split colour: a glyph.
    int x = 0;
    while (panel->preview()->picture().pixelColor(x, 5) == makeSplitColor(255, 0, 255)) ++x;
    desk.click(control, QPoint(x, 5));
    ASSERT_TRUE(Desktop::waitUntil(
        [&] { return panel->swatch()->currentSplitColor() != makeSplitColor(255, 0, 255); }));
    EXPECT_NE(panel->glyphSpans().size(), 10u);
    desk.act({{"sleep", "0.2"}, {"key", "ctrl+z"}});
    ASSERT_TRUE(Desktop::waitUntil([&] {
        return desk.finished() &&
               panel->swatch()->currentSplitColor() == makeSplitColor(255, 0, 255);
    })) << "Ctrl+Z did not restore the split colour";
    EXPECT_EQ(panel->glyphSpans().size(), 10u);
    EXPECT_TRUE(panel->statusLine()->text().startsWith("10 glyphs, 0 symbols"))
        << panel->statusLine()->text().toStdString();
    EXPECT_FALSE(window->mainPanel()->undoColorAction()->isEnabled());
}

// The program itself, started with empty settings and temporary folders, leaves nothing in
// either: not after Help, About and Exit, and not when the session ends it with SIGTERM.
TEST_F(DesktopTest, TheProgramLeavesNothingBehind) {
    // The program's window opens where this one is, so its menu items are where these are.
    const QPoint menu = window->menuBar()->mapToGlobal(
        window->menuBar()->actionGeometry(window->mainMenu()->menuAction()).center());
    window->mainMenu()->popup(window->menuBar()->mapToGlobal(
        window->menuBar()->actionGeometry(window->mainMenu()->menuAction()).bottomLeft()));
    ASSERT_TRUE(Desktop::waitUntil([&] { return window->mainMenu()->isVisible(); }));
    auto itemAt = [&](QAction* item) {
        return window->mainMenu()->mapToGlobal(window->mainMenu()->actionGeometry(item).center());
    };
    const QPoint helpItem = itemAt(window->helpAction());
    const QPoint aboutItem = itemAt(window->aboutAction());
    const QPoint exitItem = itemAt(window->exitAction());
    window->mainMenu()->hide();
    window.reset();

    test::TempDir settings, temporary, runtime;
    auto start = [&](QProcess& program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(settings.path()));
        env.insert("TMPDIR", QString::fromStdString(temporary.path()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(work.path()));
        program.start(QStringLiteral(TESSIVANE_BINARY_DIR "/app/tessivane"), {});
        ASSERT_TRUE(program.waitForStarted());
        QProcess search;
        search.start("xdotool",
                     {"search", "--sync", "--onlyvisible", "--pid",
                      QString::number(program.processId()), "--name", "Tessivane v0.5b"});
        ASSERT_TRUE(search.waitForFinished(15000));
        QThread::msleep(700);  // decorated and placed
    };
    // The event loop of the waits above may have seen the end already.
    auto ended = [](QProcess& program) {
        return program.state() == QProcess::NotRunning || program.waitForFinished(10000);
    };
    auto choose = [&](QPoint item) {
        desk.click(menu);
        desk.act({{"sleep", "0.5"}});
        ASSERT_TRUE(desk.waitForActions());
        desk.click(item);
        desk.act({{"sleep", "1.5"}});
        ASSERT_TRUE(desk.waitForActions());
    };

    QProcess program;
    start(program);
    choose(aboutItem);
    EXPECT_TRUE(temporary.names("spl").empty()) << "the About picture's file goes once it is read";
    choose(helpItem);
    EXPECT_TRUE(temporary.names("hlp").empty()) << "the guide's file goes once it is read";
    // Help stands over the main window's menu; closing it (Alt+F4) uncovers it.
    desk.act({{"key", "alt+F4"}, {"sleep", "0.5"}});
    ASSERT_TRUE(desk.waitForActions());
    choose(exitItem);
    ASSERT_TRUE(ended(program));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(temporary.names(), std::vector<std::string>{});
    EXPECT_EQ(settings.names(), std::vector<std::string>{});

    QProcess second;
    start(second);
    choose(aboutItem);
    second.terminate();
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << "SIGTERM ends it as Exit does";
    EXPECT_EQ(temporary.names(), std::vector<std::string>{});
    EXPECT_EQ(settings.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessivane
