/*
 * Draws the symbols the user names from a font face into a strip, previews it, and on OK writes it
 * beside the chosen font. A change to any value that shapes or checks the strip restarts one
 * timer, settle_, whose timeout calls redraw; redraw opens the face if its name changed, draws,
 * looks for a reason to refuse, and ends in finish on each of its paths. finish sets the message,
 * the OK button and the canvas together from strip_ and that reason. accept first draws a change
 * still waiting, then trusts the OK button's state, writes the file, closes the dialog and emits
 * stripWritten. prepare is to be called before each showing, since it supplies the dialogs and the
 * color count.
 */
#include "fontgen/ui/face_strip_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>
#include <vector>

#include "base/file_output.h"
#include "base/utf8.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v2/font_extract_v2.h"
#include "fontgen/font_extract.h"
#include "fontgen/font_format.h"
#include "image/pcx_writer.h"
#include "ui/classic_font.h"

namespace tessivane {

namespace {

// Gives the path as bytes in the platform's file name encoding, which the file functions here
// take; accept turns the strip's path back with decodeName, the reverse.
std::string localPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString shown(const std::string& text) {
    return QString::fromStdString(shownName(text));
}

// The 95 characters from space (0x20) to tilde (0x7E); the bound 0x7F is itself left out, and it
// still fits a signed char, so the loop ends.
QString printableAscii() {
    QString symbols;
    for (char c = 0x20; c < 0x7F; ++c) symbols.append(QLatin1Char(c));
    return symbols;
}

// The strip as the canvas paints it: index 0 transparent, as the engine draws it.
QImage shownImage(const RasterImage& strip) {
    const int w = strip.width();
    const int h = strip.height();
    if (strip.pixelFormat() == PixelFormat::indexed8) {
        QImage image(w, h, QImage::Format_Indexed8);
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            // A palette may hold fewer than 256 colours; the rest of the table is filled with
            // Rgb{}, so that every byte a pixel can hold has an entry.
            const Rgb c = static_cast<std::size_t>(i) < strip.palette().size()
                              ? strip.palette()[static_cast<std::size_t>(i)]
                              : Rgb{};
            // Entry 0 gets alpha 0 whatever colour the palette gives it, which lets the canvas's
            // checkerboard show through.
            table[i] = i == 0 ? qRgba(0, 0, 0, 0) : qRgb(c.red, c.green, c.blue);
        }
        image.setColorTable(table);
        // Row by row, because QImage pads each row to a multiple of 4 bytes: a strip 5 pixels wide
        // has 8 bytes a row there, so one copy of the whole block would slant the picture.
        for (int y = 0; y < h; ++y) std::copy_n(strip.row(y), w, image.scanLine(y));
        return image;
    }
    // An RGBA strip holds blue, green, red and alpha, as ARGB32 lies in memory.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::copy_n(strip.row(y), static_cast<std::size_t>(w) * 4, image.scanLine(y));
    return image;
}

// The swatches start with a colour: the swatch itself starts with none.
SplitColorSwatch* swatch(QWidget* parent, SplitColor color, const char* name) {
    auto* made = new SplitColorSwatch(parent);
    made->setFixedSize(40, 20);
    made->setSplitColor(color);
    made->setAccessibleName(QString::fromUtf8(name));
    made->setToolTip(QString::fromUtf8(name) + QStringLiteral(": click to choose"));
    return made;
}

// The range is set before the value: a new QSpinBox goes from 0 to 99 and would clamp a value
// outside that, such as a negative one.
QSpinBox* spinBox(QWidget* parent, int minimum, int maximum, int value, const char* name) {
    auto* made = new QSpinBox(parent);
    made->setRange(minimum, maximum);
    made->setValue(value);
    made->setAccessibleName(QString::fromUtf8(name));
    return made;
}

}  // namespace

StripCanvas::StripCanvas(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the background before a paint, so paintEvent has to cover every dirty
    // pixel itself; the checkerboard does that even with no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Strip"));
}

// The widget is exactly the image's size times the zoom, so the scroll area's bars follow it: 100
// x 12 at zoom 2 makes 200 x 24. An empty image makes it 0 x 0. The update is needed as well,
// because a resize to the same size repaints nothing.
void StripCanvas::setImage(QImage image) {
    image_ = std::move(image);
    resize(image_.size() * zoom_);
    update();
}

// The zoom must be at least 1, as paintEvent divides by it; the dialog's zoom box keeps it from 1
// to 16.
void StripCanvas::setZoom(int zoom) {
    zoom_ = zoom;
    resize(image_.size() * zoom_);
    update();
}

void StripCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A middle grey, so that white and black glyphs both stand out; in screen pixels, so that it
    // reads as "nothing here" at any zoom.
    const QRect dirty = event->rect();
    constexpr int n = 8;
    // Rounding down to a multiple of 8 ties the squares to the widget's corner, not to the dirty
    // area, so partial repaints join without a seam: a dirty top of 13 starts at 8. The bounds use
    // <= because QRect's bottom and right are the last pixels inside it.
    for (int y = dirty.top() / n * n; y <= dirty.bottom(); y += n) {
        for (int x = dirty.left() / n * n; x <= dirty.right(); x += n) {
            const bool dark = ((x / n) + (y / n)) % 2 != 0;
            painter.fillRect(x, y, n, n, dark ? QColor(96, 96, 96) : QColor(128, 128, 128));
        }
    }
    if (image_.isNull()) return;
    const int z = zoom_;
    // The image pixels under the dirty area, rounded outwards so that a pixel touched only in part
    // is drawn whole. At zoom 4, dirty columns 5 to 10 give image columns 1 to 2, which are
    // painted over screen columns 4 to 11.
    const QRect source(QPoint(dirty.left() / z, dirty.top() / z),
                       QPoint(dirty.right() / z, dirty.bottom() / z));
    const QRect part = source & image_.rect();
    if (part.isEmpty()) return;
    painter.drawImage(QRect(part.topLeft() * z, part.size() * z), image_, part);
}

// The widgets get their first values before any signal is connected, so building the dialog
// schedules nothing; the single redraw at the end sets the first message and the state of OK.
FaceStripDialog::FaceStripDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Make strip from font"));
    setFont(classicFont());
    setSizeGripEnabled(true);

    face_ = new QLineEdit(this);
    face_->setPlaceholderText(QStringLiteral("a face file, or a family such as DejaVu Sans:bold"));
    face_->setAccessibleName(QStringLiteral("Face"));
    face_->setToolTip(
        QStringLiteral("A TrueType, OpenType or bitmap face file (.ttf, .otf, .ttc, .pcf, .bdf), "
                       "or the name of an installed family"));
    faceButton_ = new QPushButton(QStringLiteral("..."), this);
    faceButton_->setFixedWidth(24);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press this one.
    faceButton_->setAutoDefault(false);
    faceButton_->setAccessibleName(QStringLiteral("Choose a face file"));
    symbols_ = new QLineEdit(printableAscii(), this);
    symbols_->setAccessibleName(QStringLiteral("Symbols"));
    symbols_->setToolTip(QStringLiteral("The symbols to draw, in strip order"));
    pixelSize_ = spinBox(this, 1, kMaxRasterPixelSize, 16, "Pixel size");
    pixelSize_->setSuffix(QStringLiteral(" px"));
    mode_ = new QComboBox(this);
    mode_->setAccessibleName(QStringLiteral("Mode"));
    // The order matters: rasterOptions and chooseFontFile go by the index, 0 for mono, 1 for gray
    // and 2 for color.
    mode_->addItem(QStringLiteral("mono"));
    mode_->addItem(QStringLiteral("gray"));
    mode_->addItem(QStringLiteral("color"));
    mode_->setItemData(0, QStringLiteral("One bit per pixel, hinted for it: crisp at small sizes"),
                       Qt::ToolTipRole);
    mode_->setItemData(1,
                       QStringLiteral("Anti-aliased: a ramp of palette entries at the top of the "
                                      "palette, recoloured by Colors banks"),
                       Qt::ToolTipRole);
    // An RGBA strip, which only an FNT v2 font keeps as it is.
    mode_->setItemData(2,
                       QStringLiteral("Anti-aliased in true colour, the coverage as alpha: for an "
                                      "FNT v2 font (.def)"),
                       Qt::ToolTipRole);
    color_ = swatch(this, makeSplitColor(255, 255, 255), "Glyph color");
    outline_ = spinBox(this, 0, kMaxRasterOutline, 0, "Outline");
    outline_->setSuffix(QStringLiteral(" px"));
    outline_->setToolTip(QStringLiteral("A border this wide around each glyph; 0 for none"));
    outlineColor_ = swatch(this, makeSplitColor(0, 0, 0), "Outline color");
    shadow_ = new QCheckBox(QStringLiteral("Shadow"), this);
    shadow_->setToolTip(QStringLiteral("A drop shadow under each glyph, x pixels right, y down"));
    shadowX_ = spinBox(this, -kMaxRasterShadow, kMaxRasterShadow, 1, "Shadow x");
    shadowY_ = spinBox(this, -kMaxRasterShadow, kMaxRasterShadow, 1, "Shadow y");
    shadowColor_ = swatch(this, makeSplitColor(0, 0, 0), "Shadow color");
    skipMissing_ =
        new QCheckBox(QStringLiteral("Leave out the symbols the face has no glyph for"), this);
    fontFile_ = new QLineEdit(this);
    fontFile_->setReadOnly(true);
    fontFile_->setPlaceholderText(QStringLiteral("choose the font the strip is for"));
    fontFile_->setAccessibleName(QStringLiteral("Font to save"));
    fontFile_->setToolTip(QStringLiteral("The strip is written beside it as NAME-strip.pcx"));
    fontButton_ = new QPushButton(QStringLiteral("..."), this);
    fontButton_->setFixedWidth(24);
    fontButton_->setAutoDefault(false);
    fontButton_->setAccessibleName(QStringLiteral("Choose the font to save"));
    zoom_ = spinBox(this, 1, 16, 2, "Zoom");
    zoom_->setSuffix(QStringLiteral("x"));
    view_ = new QScrollArea(this);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setWidgetResizable(false);
    view_->setMinimumHeight(90);
    canvas_ = new StripCanvas(view_);
    // Given by hand, because the zoom box is connected to the canvas only further down and has
    // already taken its first value.
    canvas_->setZoom(zoom_->value());
    view_->setWidget(canvas_);
    // Four lines high whatever it says, so that the fields above never move as it grows; a
    // longer text scrolls.
    message_ = new QPlainTextEdit(this);
    message_->setReadOnly(true);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setBackgroundRole(QPalette::Window);
    message_->viewport()->setAutoFillBackground(false);
    message_->setAccessibleName(QStringLiteral("What the strip says"));
    message_->setFixedHeight(4 * message_->fontMetrics().lineSpacing() +
                             2 * static_cast<int>(message_->document()->documentMargin()));
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // okButton looks the button up in buttons_, so this cannot come before the box is made. From
    // here on finish alone switches it.
    okButton()->setEnabled(false);

    // With stretch, the free width goes to the right of the widgets and they stay together on the
    // left; without it, the widgets share the width and the line edit grows.
    const auto row = [](std::initializer_list<QWidget*> widgets, bool stretch) {
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets) line->addWidget(w);
        if (stretch) line->addStretch(1);
        return line;
    };
    // The buddy is the widget that gets the focus when the letter after & in the caption is
    // pressed with Alt.
    const auto caption = [this](const char* text, QWidget* buddy) {
        auto* made = new QLabel(QString::fromUtf8(text), this);
        made->setBuddy(buddy);
        return made;
    };
    auto* form = new QFormLayout;
    form->addRow(caption("&Face:", face_), row({face_, faceButton_}, false));
    form->addRow(caption("S&ymbols:", symbols_), symbols_);
    form->addRow(
        caption("&Pixel size:", pixelSize_),
        row({pixelSize_, caption("&Mode:", mode_), mode_, caption("Color:", color_), color_},
            true));
    form->addRow(caption("&Outline:", outline_),
                 row({outline_, outlineColor_, shadow_, caption("x", shadowX_), shadowX_,
                      caption("y", shadowY_), shadowY_, shadowColor_},
                     true));
    form->addRow(QString(), skipMissing_);
    form->addRow(caption("Font to sa&ve:", fontFile_), row({fontFile_, fontButton_}, false));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* stripLine = row({caption("Strip, as the engine sees it:", view_)}, true);
    stripLine->addWidget(caption("&Zoom:", zoom_));
    stripLine->addWidget(zoom_);
    layout->addLayout(stripLine);
    layout->addWidget(view_, 1);
    layout->addWidget(message_);
    layout->addWidget(buttons_);
    resize(600, 440);

    // Single shot, so one burst of changes ends in one redraw and the timer then rests until the
    // next change.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { redraw(); });
    connect(face_, &QLineEdit::textChanged, this, [this] { schedule(); });
    connect(symbols_, &QLineEdit::textChanged, this, [this] { schedule(); });
    // The box is read-only to the user, but setText still emits textChanged, so a newly chosen
    // font is checked like any other change.
    connect(fontFile_, &QLineEdit::textChanged, this, [this] { schedule(); });
    for (QSpinBox* box : {pixelSize_, outline_, shadowX_, shadowY_})
        connect(box, &QSpinBox::valueChanged, this, [this] { schedule(); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { schedule(); });
    for (QCheckBox* box : {shadow_, skipMissing_})
        connect(box, &QCheckBox::toggled, this, [this] { schedule(); });
    for (SplitColorSwatch* s : {color_, outlineColor_, shadowColor_})
        connect(s, &SplitColorSwatch::splitColorChosen, this, [this] { schedule(); });
    connect(shadow_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{shadowX_, shadowY_, shadowColor_})
            w->setEnabled(on);
    });
    // The box starts unchecked and toggled has not fired yet, so the handler above has not set
    // this first state.
    for (QWidget* w : std::initializer_list<QWidget*>{shadowX_, shadowY_, shadowColor_})
        w->setEnabled(false);
    // The zoom goes straight to the canvas: it changes neither the strip nor whether OK is
    // allowed, so nothing is drawn again.
    connect(zoom_, &QSpinBox::valueChanged, canvas_, &StripCanvas::setZoom);
    connect(faceButton_, &QPushButton::clicked, this, [this] { chooseFaceFile(); });
    connect(fontButton_, &QPushButton::clicked, this, [this] { chooseFontFile(); });
    connect(buttons_, &QDialogButtonBox::accepted, this, &FaceStripDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &FaceStripDialog::reject);
    redraw();
}

FaceStripDialog::~FaceStripDialog() {
    settle_.stop();
}

// Setting the boxes may start the timer through textChanged, but the redraw at the end stops it,
// so one call draws once. colors_ has to be set before that redraw, which reads it through
// rasterOptions. The dialogs pointer is kept and used later by both choose functions and the
// swatches, so it must stay valid as long as they can be used.
void FaceStripDialog::prepare(DialogProvider* dialogs, const QString& symbols,
                              const QString& fontPath, std::int32_t colors) {
    dialogs_ = dialogs;
    for (SplitColorSwatch* s : {color_, outlineColor_, shadowColor_}) s->setColorChooser(dialogs);
    if (!symbols.isEmpty()) symbols_->setText(symbols);
    // The first symbols in view, not the last.
    symbols_->setCursorPosition(0);
    if (!fontPath.isEmpty()) fontFile_->setText(fontPath);
    colors_ = colors;
    // Opened again, it reads the face again (the file may have been mended or replaced since)
    // and shows at once what OK would write.
    faceLooked_ = false;
    redraw();
}

// Does nothing until prepare has given the dialogs. Cancel leaves the box alone; a new path set in
// it schedules a redraw through textChanged.
void FaceStripDialog::chooseFaceFile() {
    if (!dialogs_) return;
    if (auto path = dialogs_->chooseFaceFile(this, face_->text())) face_->setText(*path);
}

void FaceStripDialog::chooseFontFile() {
    if (!dialogs_) return;
    // A first name from the face and the size, in the folder the save dialog starts in.
    QString initial = fontFile_->text();
    // The suggestion is made only when no font is chosen yet and the last redraw opened a face.
    // The family "DejaVu Sans" at 16 px gives "DejaVuSans-16.fnt", or "DejaVuSans-16.def" in color
    // mode; a face without a family name gives "font-16.fnt".
    if (initial.isEmpty() && named_.face) {
        QString family = QString::fromStdString(named_.face->familyName());
        family.remove(QLatin1Char(' '));
        initial = (family.isEmpty() ? QStringLiteral("font") : family) + QLatin1Char('-') +
                  QString::number(pixelSize_->value()) +
                  // A color strip makes an FNT v2 font.
                  (mode_->currentIndex() == 2 ? QStringLiteral(".def") : QStringLiteral(".fnt"));
    }
    if (auto path = dialogs_->chooseOutputFile(this, initial)) fontFile_->setText(*path);
}

// Reads the fields as they stand now, which may be newer than strip_ while the timer runs. The
// shadow's offsets and colour are filled in even when the shadow is off; o.shadow tells whether it
// is wanted.
RasterOptions FaceStripDialog::rasterOptions() const {
    RasterOptions o;
    o.pixelSize = pixelSize_->value();
    o.mode = mode_->currentIndex() == 1   ? RasterMode::gray
             : mode_->currentIndex() == 2 ? RasterMode::color
                                          : RasterMode::mono;
    // A swatch can be without a colour; white is also what this one starts with.
    o.color = color_->currentSplitColor().value_or(makeSplitColor(255, 255, 255));
    o.colors = colors_;
    o.outline = outline_->value();
    o.outlineColor = outlineColor_->currentSplitColor().value_or(0);
    o.shadow = shadow_->isChecked();
    o.shadowX = shadowX_->value();
    o.shadowY = shadowY_->value();
    o.shadowColor = shadowColor_->currentSplitColor().value_or(0);
    o.skipMissing = skipMissing_->isChecked();
    return o;
}

// Starting a running timer begins its 40 ms anew, so ten changes 20 ms apart draw once, 40 ms
// after the last.
void FaceStripDialog::schedule() {
    settle_.start();
}

// A running timer means that a change is not yet in strip_; when it is at rest, strip_ and the
// message already match the fields.
void FaceStripDialog::flushPreview() {
    if (settle_.isActive()) redraw();
}

// Runs from the timer, from flushPreview, from prepare and once from the constructor. Each way out
// goes through finish, so the message, the OK button and the canvas never keep the state of an
// earlier strip.
void FaceStripDialog::redraw() {
    // Drops the pending draw, since this one covers it; flushPreview then finds nothing left to
    // do.
    settle_.stop();
    // Cleared first, so that every early return below leaves no strip and finish turns OK off.
    strip_.reset();
    const QString name = face_->text().trimmed();
    if (name.isEmpty()) {
        // Lets go of the face and forgets the lookup, so the same name typed again is looked up
        // afresh.
        named_ = {};
        faceLooked_ = false;
        finish(
            QStringLiteral("Choose a face file, or type the name of an installed family such "
                           "as \"DejaVu Sans\"."));
        return;
    }
    // Finding a family asks fontconfig, and a face file is read whole: once per name.
    if (!faceLooked_ || name != faceName_) {
        // A failed lookup is remembered too: while the name stays the same, other changes repeat
        // its error without searching again, until prepare clears faceLooked_.
        named_ = openNamedFace(localPath(name));
        faceName_ = name;
        faceLooked_ = true;
    }
    if (!named_.face) {
        finish(QString::fromStdString(named_.error));
        return;
    }
    QString line = symbols_->text();
    // Only the first line counts, as in the main panel's symbols box.
    if (const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))); end >= 0)
        line.truncate(end);
    // Whole code points, not UTF-16 units: a symbol above U+FFFF takes two QChars in the box but
    // must count as one cell.
    const QList<uint> characters = line.toUcs4();
    std::u32string symbols;
    for (const uint c : characters) symbols.push_back(static_cast<char32_t>(c));
    RasterResult drawn = named_.face->rasterize(symbols, rasterOptions());
    if (!drawn.strip) {
        finish(shown(named_.path) + QStringLiteral(": ") + QString::fromStdString(drawn.error));
        return;
    }
    // Stored before the checks below, so a strip that cannot be accepted is still shown, with the
    // reason over its description and OK off.
    strip_ = std::move(drawn.strip);

    // What stops OK: the symbols box must hold the symbols as they are, and the font must be one
    // Generate may write.
    std::string utf8;
    // Taken from the strip and not from the box, so symbols left out for want of a glyph are not
    // held against the font.
    for (const char32_t c : strip_->symbols) appendUtf8(utf8, c);
    const QString drawnSymbols = QString::fromStdString(utf8);
    // Sends the symbols through a text document and back. toPlainText returns a no-break space as
    // a plain space, for instance, so a string with U+00A0 comes back different and is refused
    // below.
    QTextDocument probe;
    probe.setPlainText(drawnSymbols);
    const std::string fontPath = localPath(fontFile_->text());
    QString problem;
    // The symbols as the font to save stores them: windows-1252 for .fnt, Unicode for .def.
    const FontFormat& format = fontFormatFor(fontPath);
    // The first test to fail gives the message. Those on the symbols and the pixel format come
    // before those on the path, so the user is asked to choose a font only once the symbols can be
    // stored.
    if (const FontSymbols stored = format.encodeSymbols(utf8, kDefaultCodePage); !stored.symbols) {
        problem = QString::fromStdString(stored.error);
    } else if (strip_->strip.pixelFormat() == PixelFormat::rgba32 && !format.unicodeSymbols()) {
        problem = QStringLiteral(
            "the color mode makes a true-colour strip, which only an FNT v2 font keeps: choose "
            "a .def font to save, or another mode");
    } else if (probe.toPlainText() != drawnSymbols) {
        problem = QStringLiteral(
            "a symbol cannot stand in the symbols box (a no-break space, a "
            "line break); leave it out");
    } else if (fontPath.empty()) {
        problem = QStringLiteral(
            "Choose the font the strip is for: the strip is written beside "
            "it.");
    } else if (isSameFile(fontPath, named_.path)) {
        // Generating that font would write over the very file the glyphs are drawn from.
        problem = shown(fontPath) + QStringLiteral(" is the face itself; choose another font.");
    }
    finish(problem);
}

// Takes the reason why OK must stay off, or an empty string when there is none. With no strip the
// reason stands alone; with one, its size, notes and skipped symbols follow, joined by semicolons.
void FaceStripDialog::finish(const QString& problem) {
    QStringList said;
    if (strip_) {
        const RasterImage& image = strip_->strip;
        // Rows count from 0 in this text: a baseline of 13 is said as "below row 12", which leaves
        // 13 rows above it.
        said << QStringLiteral("%1 cells, %2 x %3, baseline below row %4")
                    .arg(strip_->symbols.size())
                    .arg(image.width())
                    .arg(image.height())
                    .arg(strip_->baseline - 1);
        for (const std::string& note : strip_->notes) said << QString::fromStdString(note);
        if (!strip_->skipped.empty()) {
            std::string list;
            for (const char32_t c : strip_->skipped)
                list += (list.empty() ? "" : ", ") + symbolName(c);
            said << QStringLiteral("left out, for want of a glyph: ") +
                        QString::fromStdString(list);
        }
    }
    // What stops OK comes first, on a line of its own.
    const QString about = said.join(QStringLiteral("; "));
    // The line break goes in only when both parts have text; otherwise joining them gives just the
    // one that has.
    message_->setPlainText(problem.isEmpty() || about.isEmpty()
                               ? problem + about
                               : problem + QLatin1Char('\n') + about);
    // accept relies on this state, so a new reason to refuse a strip has to arrive here as a
    // problem.
    okButton()->setEnabled(strip_ && problem.isEmpty());
    // After the message is set, because showStrip may append a line to it that setPlainText would
    // wipe out.
    showStrip();
    // Last, so that a listener finds the message, the button and the canvas already in step.
    emit previewUpdated();
}

void FaceStripDialog::showStrip() {
    if (!strip_) {
        canvas_->setImage({});
        return;
    }
    const RasterImage& image = strip_->strip;
    // One side is widened to 64 bits before the product, which could pass the range of int. The
    // limit is 16,777,216 pixels: 4096 x 4096 is still shown, one row more is not. Only the
    // picture is dropped; OK keeps the state finish gave it.
    if (std::int64_t{image.width()} * image.height() > kMaxShownPixels) {
        canvas_->setImage({});
        message_->appendPlainText(QStringLiteral("The strip is too large to show here."));
        return;
    }
    canvas_->setImage(shownImage(image));
}

void FaceStripDialog::accept() {
    // OK may be pressed within the 40 ms after a change; without this the strip from before that
    // change would be written. The redraw can also find a problem, so the button is tested after
    // it.
    flushPreview();
    if (!okButton()->isEnabled() || !strip_) return;
    const std::string fontPath = localPath(fontFile_->text());
    // Replaces the message and leaves strip_ and the OK button as they are, so the user can try
    // again or change a field. Each failure below returns through it before the dialog closes.
    const auto refuse = [this](const std::string& why) {
        message_->setPlainText(QString::fromStdString(why));
    };
    // A color strip is written as an RGBA PNG, the others as an 8-bit PCX.
    const std::optional<StripFileV2> file = encodeStripV2(strip_->strip);
    if (!file)
        return refuse(
            "the strip cannot be written as " +
            std::string(strip_->strip.pixelFormat() == PixelFormat::rgba32 ? "PNG" : "PCX"));
    // For a color strip these are the PNG's bytes. The reference points into file, which lives to
    // the end of the function.
    const std::vector<std::uint8_t>& pcx = file->bytes;
    // The same strip made again is the one already beside the font, not one more copy.
    bool reused = false;
    // An extension other than .pcx has to be passed on, as stripPathFor takes none. Either call
    // may set reused when the file it names already holds these bytes, and an empty path means
    // that no name is free.
    const std::string stripPath = file->extension == ".pcx"
                                      ? stripPathFor(fontPath, pcx, &reused)
                                      : stripPathBeside(fontPath, pcx, file->extension, &reused);
    if (stripPath.empty())
        return refuse(shownName(fontPath) + ": every name for its strip beside it is taken");
    // A reused file already has the right content, so it is not written. A failed write ends here
    // with the dialog open and nothing emitted.
    if (!reused) {
        if (const AtomicWriteResult written = writeFileAtomically(stripPath, pcx); !written)
            return refuse("Cannot write the strip <" + shownName(stripPath) +
                          ">: " + written.reason);
    }

    std::string symbols;
    for (const char32_t c : strip_->symbols) appendUtf8(symbols, c);
    // The options are read from the fields again; they are those strip_ was drawn with, because
    // flushPreview ran at the top.
    const FaceStripMade made{QFile::decodeName(QByteArray::fromStdString(stripPath)),
                             fontFile_->text(), QString::fromStdString(symbols), strip_->splitColor,
                             stripFontProperties(*strip_, rasterOptions())};
    // The dialog closes before the signal goes out, so whoever receives the strip acts after it is
    // gone; made is a local copy that does not depend on the fields any more.
    QDialog::accept();
    emit stripWritten(made);
}

}  // namespace tessivane
