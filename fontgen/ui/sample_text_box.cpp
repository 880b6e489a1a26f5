/*
 * Draws a line of text in a borrowed font and shows it enlarged over checks or a plain colour, or
 * says why there is nothing to show. A new font goes from setSampleFont through takeFont, which
 * fits the bank box and the text to it, to draw, which reads the boxes, renders the text and hands
 * the picture to the canvas. Typing, a change of bank and a chosen background lead back to draw,
 * while the zoom goes straight to the canvas. The font is kept as a bare pointer and read again at
 * each draw, so the caller must keep it alive until another is set.
 */
#include "fontgen/ui/sample_text_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_set>

#include "fontgen/engine_render.h"
#include "fontgen/ui/placed_label.h"

namespace tessivane {

namespace {

constexpr int kRowHeight = 20;
// The text row ends at 19 + 20 = 39, which leaves a gap of three pixels above the view.
constexpr int kViewTop = 42;
// Longer than this, the font's symbols would fill the text box past any use.
constexpr int kMaxFilledSymbols = 96;

const QColor kLightChecks[2] = {QColor(255, 255, 255), QColor(204, 204, 204)};
const QColor kDarkChecks[2] = {QColor(24, 24, 32), QColor(56, 56, 68)};

// The weights add up to 1000, so the result stays within 0 to 255. Pure green gives 587 * 255 /
// 1000 = 149, just under the 150 that checksFor counts as light.
int luma(QRgb c) {
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

QLabel* placed(QWidget* parent, const char* text, int left, int top, int width) {
    return placedLabel(parent, text, left, top, width, 17);
}

}  // namespace

SampleBackground::Kind checksFor(const QImage& drawn) {
    // Light pixels are lost on the light checks and dark ones on the dark; the checks go against
    // the most of them. Transparent pixels have no say.
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    std::uint64_t light = 0;
    std::uint64_t opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The cast relies on the conversion above: a row of ARGB32 is a row of QRgb words.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above 0 counts in full, so a faint edge pixel weighs as much as a solid
            // one.
            if (qAlpha(row[x]) == 0) continue;
            ++opaque;
            if (luma(row[x]) >= 150) ++light;
        }
    }
    // It takes more than half: of 10 opaque pixels, 5 light ones give 10 > 10 and keep the light
    // checks, 6 give 12 > 10 and turn them dark.
    return opaque > 0 && 2 * light > opaque ? SampleBackground::darkChecks
                                            : SampleBackground::lightChecks;
}

SampleCanvas::SampleCanvas(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the widget before painting, so paintEvent has to cover the whole
    // dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Sample text drawing"));
}

void SampleCanvas::setImage(QImage image) {
    image_ = std::move(image);
    // The view does not size its widget, so the canvas sets its own size, from which the scroll
    // bars follow; a null image makes it 0 by 0. The update is still needed, as a new image of the
    // same size causes no resize.
    resize(image_.size() * zoom_);
    update();
}

// paintEvent divides by the zoom, so it must be at least 1; the zoom box's range keeps to that.
void SampleCanvas::setZoom(int zoom) {
    zoom_ = zoom;
    resize(image_.size() * zoom_);
    update();
}

void SampleCanvas::setBackground(SampleBackground background) {
    background_ = std::move(background);
    update();
}

void SampleCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (background_.kind == SampleBackground::plain) {
        painter.fillRect(dirty, background_.color);
    } else {
        // The checks are in screen pixels, so they read as "nothing here" at any zoom.
        const QColor* checks =
            background_.kind == SampleBackground::darkChecks ? kDarkChecks : kLightChecks;
        const int n = kCheckerSize;
        // Rounding down to a multiple of n starts on a check's edge, so the pattern stays in step
        // however small the repainted part is: a dirty top of 21 starts at 16. What sticks out of
        // the dirty area is clipped by the painter.
        for (int y = dirty.top() / n * n; y <= dirty.bottom(); y += n) {
            for (int x = dirty.left() / n * n; x <= dirty.right(); x += n) {
                painter.fillRect(x, y, n, n, checks[((x / n) + (y / n)) % 2]);
            }
        }
    }
    if (image_.isNull()) return;
    const int z = zoom_;
    // The image pixels under the dirty area, both corners included. At zoom 2, dirty columns 5 to
    // 9 give pixels 2 to 4, drawn over columns 4 to 9: pixels are drawn whole, so a partial
    // repaint lines up with what is already there.
    const QRect source(QPoint(dirty.left() / z, dirty.top() / z),
                       QPoint(dirty.right() / z, dirty.bottom() / z));
    const QRect shown = source & image_.rect();
    if (shown.isEmpty()) return;
    painter.drawImage(QRect(shown.topLeft() * z, shown.size() * z), image_, shown);
}

SampleTextBox::SampleTextBox(QWidget* parent) : QWidget(parent) {
    label_ = placed(this, "Sample text", 10, 0, 70);
    backgroundLabel_ = placed(this, "Background:", 0, 1, 60);
    background_ = new QComboBox(this);
    background_->addItems({QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark"),
                           QStringLiteral("Color...")});
    background_->setAccessibleName(QStringLiteral("Sample background"));
    background_->setToolTip(
        QStringLiteral("What the font's transparent pixels are drawn over; Auto takes dark checks "
                       "for light glyphs and light checks for dark ones"));
    backgroundLabel_->setBuddy(background_);
    zoomLabel_ = placed(this, "Zoom:", 0, 1, 30);
    zoomBox_ = new QSpinBox(this);
    zoomBox_->setRange(kMinZoom, kMaxZoom);
    zoomBox_->setSuffix(QStringLiteral("x"));
    zoomBox_->setValue(kDefaultZoom);
    zoomBox_->setAccessibleName(QStringLiteral("Sample zoom"));
    zoomBox_->setToolTip(
        QStringLiteral("The sample's zoom, apart from the picture's (Ctrl+wheel "
                       "on the sample)"));
    zoomLabel_->setBuddy(zoomBox_);
    // Ours until the user types: a font of a few symbols would show mostly spaces in it.
    filledText_ = QStringLiteral("The quick brown fox 0123456789");
    text_ = new QLineEdit(filledText_, this);
    text_->setAccessibleName(QStringLiteral("Sample text"));
    label_->setBuddy(text_);
    bankLabel_ = placed(this, "Bank:", 0, 21, 30);
    bank_ = new QSpinBox(this);
    bank_->setAccessibleName(QStringLiteral("Palette bank"));
    bank_->setToolTip(QStringLiteral("The palette bank the engine draws with (Colors makes them)"));
    bankLabel_->setBuddy(bank_);
    view_ = new QScrollArea(this);
    view_->setBackgroundRole(QPalette::Button);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setWidgetResizable(false);
    canvas_ = new SampleCanvas(view_);
    // The zoom box got its value before it was connected, so the canvas has to be told the first
    // zoom directly.
    canvas_->setZoom(kDefaultZoom);
    view_->setWidget(canvas_);
    // The filter gets the viewport's wheel events before the view scrolls by them, and its
    // resizes, which the message must follow.
    view_->viewport()->installEventFilter(this);
    message_ = new QLabel(view_->viewport());
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setMargin(4);

    setTabOrder(text_, bank_);
    setTabOrder(bank_, background_);
    setTabOrder(background_, zoomBox_);

    // Connected last, since draw uses the canvas, the message and the boxes, which must all exist
    // by then.
    connect(text_, &QLineEdit::textChanged, this, [this] { draw(); });
    connect(bank_, &QSpinBox::valueChanged, this, [this] { draw(); });
    connect(zoomBox_, &QSpinBox::valueChanged, canvas_, &SampleCanvas::setZoom);
    // activated comes from the user's choice and also when the same entry is picked again, so
    // "Color..." can be used twice in a row to change the colour.
    connect(background_, &QComboBox::activated, this,
            [this](int index) { chooseBackground(index); });
    // A bare nullptr would fit both overloads, hence the cast. This first call also hides the bank
    // box and puts up the message.
    setSampleFont(static_cast<const EngineFont*>(nullptr), QStringLiteral("there is no picture"));
}

// The first row is placed from the right, each item from its neighbour's place, so the order of
// these lines matters. With w = 400 and labels 60 and 30 wide, the zoom box is at 350, its label
// at 316, the background box at 226 and its label at 162. Labels are moved, not resized, because
// placedLabel may have widened them.
void SampleTextBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    // The first row: the caption at the left, the background and the zoom at the right.
    const int zoomWidth = 50;
    const int backgroundWidth = 80;
    zoomBox_->setGeometry(w - zoomWidth, 0, zoomWidth, 19);
    zoomLabel_->move(zoomBox_->x() - 4 - zoomLabel_->width(), 2);
    background_->setGeometry(zoomLabel_->x() - 10 - backgroundWidth, 0, backgroundWidth, 19);
    backgroundLabel_->move(background_->x() - 4 - backgroundLabel_->width(), 2);
    const int bankWidth = 60;
    // At w = 400 the text is 295 wide and ends at column 294, which puts the bank label at 302 and
    // the bank box at 340.
    text_->setGeometry(0, 19, std::max(100, w - bankWidth - 45), kRowHeight);
    bankLabel_->move(text_->geometry().right() + 8, 21);
    bank_->setGeometry(w - bankWidth, 19, bankWidth, kRowHeight);
    view_->setGeometry(0, kViewTop, w, std::max(0, height() - kViewTop));
    message_->setGeometry(view_->viewport()->rect());
}

bool SampleTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One notch is one step; a touchpad's small deltas add up to notches.
            wheelRest_ += wheel->angleDelta().y();
            const int steps = wheelRest_ / 120;
            // The remainder keeps its sign and waits for the next event: three deltas of 50 make
            // 150, which is one step with 30 left over.
            wheelRest_ -= steps * 120;
            if (steps != 0) setZoom(zoom() + steps);
            // Taken even when no step is complete, or the view would scroll between steps while
            // Ctrl is held.
            return true;
        }
    }
    // message_ is made just after the filter is installed, hence the null test.
    if (event->type() == QEvent::Resize && message_) {
        message_->setGeometry(view_->viewport()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SampleTextBox::setZoom(int zoom) {
    // Goes through the box, whose valueChanged sets the canvas, so the number shown and the zoom
    // in use agree.
    zoomBox_->setValue(std::clamp(zoom, kMinZoom, kMaxZoom));
}

// The box already shows the new entry when this runs, but backgroundIndex_ keeps the old one until
// the choice is settled, so there is something to go back to. With no chooser set, "Color..." acts
// as if cancelled.
void SampleTextBox::chooseBackground(int index) {
    if (index == colorBackground) {
        const SplitColor was = makeSplitColor(static_cast<std::uint8_t>(plainColor_.red()),
                                              static_cast<std::uint8_t>(plainColor_.green()),
                                              static_cast<std::uint8_t>(plainColor_.blue()));
        const auto chosen = chooser_ ? chooser_->chooseColor(window(), was) : std::nullopt;
        if (!chosen) {
            // Cancelled: the background stays what it was.
            const QSignalBlocker quiet(background_);
            background_->setCurrentIndex(backgroundIndex_);
            return;
        }
        plainColor_ = QColor(redOf(*chosen), greenOf(*chosen), blueOf(*chosen));
    }
    backgroundIndex_ = index;
    draw();
}

void SampleTextBox::setSampleFont(const EngineFont* font, const QString& whyNone) {
    font_ = font;
    fontV2_ = nullptr;
    takeFont(whyNone, font ? font->bankCount() : 0);
}

void SampleTextBox::setSampleFont(const EngineFontV2* font, const QString& whyNone) {
    font_ = nullptr;
    fontV2_ = font;
    takeFont(whyNone, font ? static_cast<int>(font->banks().size()) : 0);
}

void SampleTextBox::takeFont(const QString& whyNone, int banks) {
    whyNone_ = whyNone;
    {
        // A smaller range can change the value, as from bank 5 to 2 in a font of three, and the
        // signal would draw the new font with the old text.
        const QSignalBlocker quiet(bank_);
        bank_->setRange(0, std::max(0, banks - 1));
    }
    // A chooser only where there is a choice.
    bankLabel_->setVisible(banks > 1);
    bank_->setVisible(banks > 1);
    // The text is settled before the draw, since fillFromFont changes it without a signal.
    fillFromFont();
    draw();
}

// For v2 the first bank alone is asked, the same one that fillFromFont takes its symbols from,
// whatever bank is chosen in the box.
bool SampleTextBox::hasSymbol(char32_t code) const {
    if (font_) return font_->lineFor(code) != nullptr;
    if (fontV2_) {
        const std::vector<std::int32_t> banks = fontV2_->banks();
        return !banks.empty() && code <= 0x7FFF &&
               fontV2_->glyph(banks.front(), static_cast<std::int32_t>(code)) != nullptr;
    }
    return false;
}

void SampleTextBox::fillFromFont() {
    // The symbols the engine draws from text, in the order of the map (of code points for v2),
    // each once; a space has no glyph to show and 0x80 to 0x9F cannot be typed to the engine.
    std::vector<std::int32_t> codes;
    if (font_) {
        for (const EngineMapLine& line : font_->text().map) codes.push_back(line.code);
    } else if (fontV2_) {
        const std::vector<std::int32_t> banks = fontV2_->banks();
        const auto group =
            banks.empty() ? fontV2_->groups().end() : fontV2_->groups().find(banks.front());
        if (group != fontV2_->groups().end()) {
            for (const auto& [code, glyph] : group->second) codes.push_back(code);
            std::sort(codes.begin(), codes.end());
        }
    } else {
        // With no font the text is left alone, so it is still there when a font comes back.
        return;
    }
    QString symbols;
    std::unordered_set<std::int32_t> seen;
    int filled = 0;
    for (const std::int32_t code : codes) {
        // Counts the symbols kept, not the codes passed over, so skipped codes and repeats do not
        // use up the limit.
        if (filled >= kMaxFilledSymbols) break;
        if (code <= 0x20 || code > 0x10FFFF || undrawableSymbol(code)) continue;
        if (code >= 0xD800 && code <= 0xDFFF) continue;  // no character of text
        if (!seen.insert(code).second) continue;
        const auto point = static_cast<char32_t>(code);
        symbols += QString::fromUcs4(&point, 1);
        ++filled;
    }
    if (symbols.isEmpty()) return;
    const QString typed = text_->text();
    bool named = false;
    // One symbol other than a space is enough: for a font of digits "7a" names a glyph, while
    // "abc" does not and gives way to the digits.
    for (const char32_t c : typed.toUcs4()) {
        if (c != U' ' && hasSymbol(c)) {
            named = true;
            break;
        }
    }
    // The user's own text stays while it shows any glyph; ours follows the font.
    if (named && typed != filledText_) return;
    if (typed == symbols) return;
    // Remembered so that the next font can tell this text from the user's and replace it.
    filledText_ = symbols;
    const QSignalBlocker quiet(text_);
    text_->setText(symbols);
}

void SampleTextBox::draw() {
    // An empty `why` stands for success from here on. With no font the caller's reason goes
    // through unchanged, so it must not be empty or no message appears.
    QString why = whyNone_;
    QImage drawn;
    if (font_ || fontV2_) {
        RenderOptions options;
        options.bank = bank_->value();
        const std::string text = text_->text().toStdString();
        if (fontV2_) {
            // The bank box counts the font's banks; sprite groups need not start at 0.
            const std::vector<std::int32_t> banks = fontV2_->banks();
            if (!banks.empty())
                options.bank =
                    banks[std::min(static_cast<std::size_t>(options.bank), banks.size() - 1)];
        }
        const RenderedText rendered =
            fontV2_ ? renderTextV2(*fontV2_, text, options) : renderText(*font_, text, options);
        if (rendered.image && rendered.image->width > 0 && rendered.image->height > 0) {
            const RgbaPixels& pixels = *rendered.image;
            // This QImage only borrows the renderer's pixels, which go at the end of the block;
            // copy() gives `drawn` its own.
            drawn = QImage(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4,
                           QImage::Format_RGBA8888)
                        .copy();
            why.clear();
        } else {
            why = QString::fromStdString(rendered.error.empty() ? std::string("nothing to draw")
                                                                : rendered.error);
        }
    }
    SampleBackground background;
    switch (backgroundIndex_) {
        case lightBackground:
            background.kind = SampleBackground::lightChecks;
            break;
        case darkBackground:
            background.kind = SampleBackground::darkChecks;
            break;
        case colorBackground:
            background.kind = SampleBackground::plain;
            background.color = plainColor_;
            break;
        default:
            // Reads the drawing, so it has to come before the image is moved into the canvas
            // below.
            background.kind = checksFor(drawn);
            break;
    }
    canvas_->setBackground(background);
    canvas_->setImage(std::move(drawn));
    // The canvas and the message share the viewport, so exactly one of them is shown.
    canvas_->setVisible(why.isEmpty());
    if (!why.isEmpty() && !why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    message_->setText(why.isEmpty() ? QString() : QStringLiteral("Nothing drawn: ") + why);
    message_->setVisible(!why.isEmpty());
}

}  // namespace tessivane
