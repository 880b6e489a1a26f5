/*
 * Shows a fixed-size picture window whose shape comes from a bitmap resource and whose picture is
 * decoded in the background. The constructor unpacks the picture stream into a temporary file and
 * starts the decoder; the decoded image then gets the texts drawn into it and goes to the child
 * control that fills the window. A click or Escape closes the window, which only hides it, so the
 * picture is decoded once and kept for later showings. Showing remembers which window had the
 * focus, and closing hands it back.
 */
#include "help/ui/about_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "help/ui/window_shape.h"
#include "image/ui/raster_qimage.h"
#include "ui/program_icon.h"
#include "version.h"

namespace tessivane {

namespace {

// Pixels from the top of one text line to the next. It stays fixed while the font follows the
// screen's resolution.
constexpr int kLineStep = 11;

// 8 points at the screen's resolution, as a cell height in pixels: 11 at 96 dpi.
int textPixelHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    // Adding 36, half of 72, rounds to the nearest pixel: at 96 dpi, 804 / 72 gives 11.
    return (8 * dpi + 36) / 72;
}

QFont aboutFont() {
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(textPixelHeight());
    return font;
}

void drawLine(QPainter& painter, int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    // The rectangle is far wider than the picture and two font heights tall, so it does not cut
    // the line itself. The y given is the top of the text, not its baseline. The font must have
    // been set in pixels, as aboutFont() does, or pixelSize() returns -1.
    painter.drawText(QRect(x, y, 4096, 2 * painter.font().pixelSize()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

AboutPictureControl::AboutPictureControl(QWidget* parent, std::function<void()> clicked)
    : QWidget(parent), clicked_(std::move(clicked)) {}

void AboutPictureControl::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void AboutPictureControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (picture_.isNull()) return;
    // A picture of 800 by 300 in a control of 400 by 300 becomes 400 by 150 and starts at y = 75;
    // the fill above colours the bands left over.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawImage(target, picture_);
}

void AboutPictureControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (clicked_) clicked_();
}

AboutWindow::AboutWindow(QWidget* owner)
    // A dialog to the window system: it belongs to the main window and stays above it.
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint),
      picture_(new AboutPictureControl(this, [this] { close(); })) {
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programIcon());
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (const auto bitmap = findResource("BITMAP0", ResourceType::bitmap)) {
        // Data that fails to load leaves the image null; the window then keeps its plain
        // rectangular shape.
        background_.loadFromData(bitmap->data(), static_cast<int>(bitmap->size()), "BMP");
    }
    if (!background_.isNull()) setMask(opaqueRegion(background_));

    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen's own origin is added because it need not be at 0, 0. On a 1920 by 1080 screen at
    // the origin the window lands at 760, 390. Without a screen the area equals the window and the
    // result is 0, 0.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, kWidth, kHeight);
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);

    picture_->setGeometry(0, 0, kWidth, kHeight);
    // It has no frame and no close button, so Escape closes it as a click does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    raw_ = loadStreamResource("STREAM0");
    // Both signals are connected before start() is called, so no result can arrive unheard.
    connect(&decoder_, &AsyncPictureDecoder::decoded, this, &AboutWindow::pictureDecoded);
    // The decoder reads the file after we return; once it has, the picture is in memory and the
    // file goes, so a program killed later leaves nothing in the temporary folder.
    connect(&decoder_, &AsyncPictureDecoder::finished, this, [this] { slot_.discard(); });
    // If unpacking or writing fails, the decoder is not started and the control goes on showing
    // its plain fill.
    if (const auto unpacked = unpackStream(raw_)) {
        if (const auto path = slot_.write(*unpacked)) {
            decoder_.start(QString::fromStdString(*path));
        }
    }
}

// Members go in reverse order of declaration, so the decoder is gone before the slot deletes any
// file still left.
AboutWindow::~AboutWindow() = default;

// An empty CMake version leaves its line blank instead of removing it, so the lines after it keep
// their places.
QStringList AboutWindow::textLines() {
    const QString text =
        QStringLiteral("Tessivane (v") + QLatin1String(kVersion) +
        QStringLiteral(")\r\n\r\nTessivane\r\nfor M.U.G.E.N.\r\n\r\nCreated with:\r\nQt ") +
        QStringLiteral(TESSIVANE_QT_VERSION) + QStringLiteral(" Widgets\r\n") +
        (QStringLiteral(TESSIVANE_CMAKE_VERSION).isEmpty()
             ? QString()
             : QStringLiteral("CMake ") + QStringLiteral(TESSIVANE_CMAKE_VERSION)) +
        QStringLiteral("\r\nCompilator used:\r\n") + QStringLiteral(TESSIVANE_COMPILER_NAME) +
        QStringLiteral("\r\n") + QStringLiteral(TESSIVANE_COMPILER_VERSION);
    return splitTextLines(text);
}

QString AboutWindow::copyrightNotice() {
    return QStringLiteral("\u00A9 2026 the Tessivane developers \u00B7 issue tracker");
}

void AboutWindow::pictureDecoded(const RasterImage& decoded) {
    // RGB32 is a format QPainter can draw into, which indexed images are not. A null image stays
    // null through the conversion and is dropped on the next line.
    QImage picture = toQImage(decoded).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return;
    {
        // Drawn into the bitmap, never onto the screen, so the texts stay through repaints.
        QPainter painter(&picture);
        painter.setFont(aboutFont());
        painter.setPen(Qt::black);
        painter.setBackgroundMode(Qt::TransparentMode);
        drawLine(painter, 100, 285, copyrightNotice());
        const QStringList lines = textLines();
        for (int i = 0; i < lines.size(); ++i) drawLine(painter, 250, kLineStep * i + 20, lines[i]);
    }
    // The inner block has ended the painter by now; the image must not be handed on while one is
    // still active on it.
    picture_->setPicture(std::move(picture));
}

void AboutWindow::showWindow() {
    // Read before show() and activateWindow(), which may move the focus here.
    QWidget* focus = QApplication::focusWidget();
    focusOwner_ = focus ? focus->window() : QApplication::activeWindow();
    if (focusOwner_ == this) focusOwner_ = nullptr;
    show();
    raise();
    activateWindow();
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!background_.isNull()) painter.drawImage(0, 0, background_);
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from carrying out the close, so the window survives with its
    // picture.
    event->ignore();
    hide();
    // The QPointer turns null if that window has been deleted in the meantime.
    if (focusOwner_) {
        focusOwner_->activateWindow();
        focusOwner_ = nullptr;
    }
}

// An LF is swallowed only right after a CR; a lone LF stays inside its line. The last line is
// added even when empty, so empty text gives one empty line and a final CR gives an extra one.
QStringList splitTextLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r')) {
            lines.append(line);
            line.clear();
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            line += text[i];
        }
    }
    lines.append(line);
    return lines;
}

}  // namespace tessivane
