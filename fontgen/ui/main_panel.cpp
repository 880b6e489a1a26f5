#include "fontgen/ui/main_panel.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <map>

#include "base/ascii.h"
#include "base/file_output.h"
#include "base/file_read.h"
#include "base/utf8.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/fnt_v2/font_extract_v2.h"
#include "fontgen/font_extract.h"
#include "fontgen/font_format.h"
#include "fontgen/glyph_findings.h"
#include "fontgen/ui/face_strip_dialog.h"
#include "fontgen/ui/message_box_prompts.h"
#include "fontgen/ui/placed_label.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "ui/classic_font.h"
#include "ui/focus_outline.h"

namespace tessivane {

namespace {

std::string localPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

std::string refusalText(const std::string& path, const std::string& reason) {
    return "Cannot load picture <" + shownName(path) + ">:\r\n" + reason;
}

MainPanel::MainPanel(QWidget* parent)
    : QWidget(parent),
      dialogs_(std::make_unique<QtDialogProvider>()),
      prompts_(std::make_unique<MessageBoxPrompts>(this)) {
    setFont(classicFont());
    setGeometry(0, 0, kWidth, kHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    symbolsLabel_ = label("String of symbols", 15, 5, 83, 17);

    symbolsBox_ = new QPlainTextEdit(this);
    symbolsBox_->setGeometry(5, 25, 260, 40);
    symbolsBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    symbolsBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    symbolsBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    symbolsBox_->setTabChangesFocus(true);

    imageLabel_ = label("Image file", 15, 75, 49, 17);
    imageButton_ = browseButton(245, 94);
    imageFileBox_ = fileBox("Select", 5, 95, 240);
    colorLabel_ = label("Chose split color", 270, 215, 87, 17);

    generateButton_ = new QPushButton(QStringLiteral("Generate"), this);
    generateButton_->setGeometry(295, 323, 125, 25);
    generateButton_->setEnabled(false);
    generateButton_->setDefault(true);

    outputButton_ = browseButton(440, 284);
    outputFileBox_ = fileBox("File to save", 270, 285, 170);
    outputLabel_ = label("File to save", 280, 265, 58, 17);

    preview_ = new PicturePreview(this);
    preview_->setGeometry(5, 120, 260, 245);
    fontProperties_ = new FontPropertiesBox(this);
    fontProperties_->setGeometry(270, 5, 192, 203);
    swatch_ = new SplitColorSwatch(this);
    swatch_->setGeometry(270, 230, 60, 20);
    swatch_->setColorChooser(dialogs_.get());

    // Added below the Generate button, where the layout leaves a line free.
    statusLine_ = new StatusLine(this);
    statusLine_->setGeometry(270, 351, 192, 17);
    // In the free end of the "Image file" line, above the preview it zooms.
    zoomLabel_ = label("Zoom:", 175, 75, 28, 17);
    zoomBox_ = new QComboBox(this);
    zoomBox_->setGeometry(205, 73, 60, 20);
    // Entry 0 is "Fit", entry n the zoom n.
    zoomBox_->addItem(QStringLiteral("Fit"));
    for (int zoom = PicturePreview::kMinZoom; zoom <= PicturePreview::kMaxZoom; ++zoom)
        zoomBox_->addItem(QStringLiteral("%1x").arg(zoom));
    zoomBox_->setCurrentIndex(1);
    zoomBox_->setAccessibleName(QStringLiteral("Zoom"));
    zoomBox_->setToolTip(QStringLiteral(
        "Zoom: Ctrl+wheel on the picture, Ctrl+plus, Ctrl+minus; Fit (Ctrl+0): the largest zoom "
        "that shows the whole picture"));
    zoomLabel_->setBuddy(zoomBox_);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0) {
            zoomToFit();
        } else if (index > 0) {
            preview_->setZoom(index);
        }
    });
    connect(preview_, &PicturePreview::zoomChanged, this, [this](int zoom) {
        const QSignalBlocker quiet(zoomBox_);
        zoomBox_->setCurrentIndex(zoom);
    });
    // Left of the zoom, on the "Image file" line: the boxes can hide what they mark.
    boxesBox_ = new QCheckBox(QStringLiteral("Boxes"), this);
    boxesBox_->setGeometry(110, 75, 60, 17);
    boxesBox_->setChecked(true);
    boxesBox_->setAccessibleName(QStringLiteral("Glyph boxes"));
    boxesBox_->setToolTip(QStringLiteral("The glyph boxes and symbols over the picture (Ctrl+B)"));
    connect(boxesBox_, &QCheckBox::toggled, preview_, &PicturePreview::setBoxesShown);
    auto* boxesKey = new QAction(this);
    boxesKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    boxesKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(boxesKey, &QAction::triggered, boxesBox_, &QCheckBox::toggle);
    addAction(boxesKey);
    auto* fitKey = new QAction(this);
    fitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    fitKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(fitKey, &QAction::triggered, this, [this] { zoomToFit(); });
    addAction(fitKey);
    const std::pair<QKeySequence, int> zoomKeys[] = {
        {QKeySequence::ZoomIn, 1},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
        {QKeySequence::ZoomOut, -1},
    };
    for (const auto& [keys, steps] : zoomKeys) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, steps = steps] { zoomByKeys(steps); });
        addAction(action);
    }
    swatch_->setAccessibleName(QStringLiteral("Split color"));

    sample_ = new SampleTextBox(this);
    sample_->hide();
    sample_->setColorChooser(dialogs_.get());
    // Between the output file and Generate, where the layout leaves a line free.
    convertBox_ = new QCheckBox(QStringLiteral("Convert to an engine-ready PCX"), this);
    convertBox_->setGeometry(270, 306, 192, 17);
    convertBox_->setAccessibleName(convertBox_->text());
    convertBox_->hide();
    connect(convertBox_, &QCheckBox::toggled, this, [this] {
        convertPicture();
        refreshGlyphs();
    });
    // Under the end of the convert box, beside Generate, shown with the conversion it belongs to.
    transparentSwatch_ = new QToolButton(this);
    transparentSwatch_->setGeometry(437, 327, 17, 17);
    transparentSwatch_->setAutoRaise(false);
    transparentSwatch_->setFocusPolicy(Qt::StrongFocus);
    transparentSwatch_->setAccessibleName(QStringLiteral("Transparent color"));
    transparentSwatch_->hide();
    connect(transparentSwatch_, &QToolButton::clicked, this, [this] { resetTransparentColor(); });
    undoColorAction_ = new QAction(QStringLiteral("Undo split color"), this);
    undoColorAction_->setShortcut(QKeySequence::Undo);
    // Anywhere in the window; a text box with the keyboard undoes its own typing first.
    undoColorAction_->setShortcutContext(Qt::WindowShortcut);
    undoColorAction_->setEnabled(false);
    connect(undoColorAction_, &QAction::triggered, this, [this] { undoColors(); });
    addAction(undoColorAction_);
    warningsTimer_.setSingleShot(true);
    warningsTimer_.setInterval(150);
    connect(&warningsTimer_, &QTimer::timeout, this, [this] { checkWarnings(); });
    // Every field is part of the font the sample draws and the warnings judge.
    for (IntField* field : {fontProperties_->sizeWidthField(), fontProperties_->sizeHeightField(),
                            fontProperties_->spacingXField(), fontProperties_->spacingYField(),
                            fontProperties_->offsetXField(), fontProperties_->offsetYField(),
                            fontProperties_->colorsField()}) {
        connect(field, &QLineEdit::textChanged, this, [this] { refreshPairing(); });
    }
    placeControls();

    setAcceptDrops(true);
    // The symbols box would take a dropped file's name as text.
    symbolsBox_->viewport()->installEventFilter(this);

    // The line that counts stays in view: the box is one line high, and scrolling to the caret
    // on a later line would show an empty box while it holds symbols.
    // The box scrolls with its bar's signals blocked, but every scroll asks for an update.
    connect(symbolsBox_, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int) {
        QScrollBar* bar = symbolsBox_->verticalScrollBar();
        if (bar->value() != 0) bar->setValue(0);
    });

    // Tab follows the panel as it reads, column by column, not the order of creation; every
    // stop shows that it has the keyboard.
    swatch_->setFocusPolicy(Qt::StrongFocus);
    preview_->setFocusPolicy(Qt::StrongFocus);
    new FocusOutline(preview_);  // each owned by the one it outlines
    // The default button looks focused already; with the keyboard it must look more so.
    new FocusOutline(generateButton_);
    QWidget* const stops[] = {symbolsBox_,
                              imageButton_,
                              imageFileBox_,
                              swatch_,
                              fontProperties_->sizeWidthField(),
                              fontProperties_->sizeHeightField(),
                              fontProperties_->spacingXField(),
                              fontProperties_->spacingYField(),
                              fontProperties_->offsetXField(),
                              fontProperties_->offsetYField(),
                              fontProperties_->colorsField(),
                              outputButton_,
                              outputFileBox_,
                              convertBox_,
                              transparentSwatch_,
                              generateButton_,
                              boxesBox_,
                              zoomBox_,
                              preview_,
                              sample_->textBox()};
    for (std::size_t i = 1; i < std::size(stops); ++i) setTabOrder(stops[i - 1], stops[i]);

    connect(imageButton_, &QPushButton::clicked, this, [this] { chooseImageFile(); });
    connect(outputButton_, &QPushButton::clicked, this, [this] { chooseOutputFile(); });
    connect(generateButton_, &QPushButton::clicked, this, [this] { generate(); });
    connect(symbolsBox_, &QPlainTextEdit::textChanged, this, [this] {
        if (!firstLine(symbolsBox_->toPlainText().toStdString()).empty()) {
            setFlag(&InputReadiness::symbolsGiven);
        }
        refreshPairing();
    });
    connect(preview_, &PicturePreview::pictureLoaded, this, [this](const RasterImage*) {
        keptImagePath_.reset();
        takePicture();
        fontProperties_->takePictureHeight(preview_->pictureHeight());
        setFlag(&InputReadiness::imageLoaded);
        refreshGlyphs();
    });
    connect(preview_, &PicturePreview::pictureRefused, this,
            [this](const QString& path, const QString& reason) {
                if (keptImagePath_ && preview_->hasPicture()) {
                    // The preview kept the picture before it: so does everything else.
                    imageFileBox_->setText(*std::exchange(keptImagePath_, std::nullopt));
                    refreshGlyphs();  // a slow decode let them go meanwhile
                    reportRefusal(path, reason);
                    return;
                }
                keptImagePath_.reset();
                takePicture();
                refreshGlyphs();
                reportRefusal(path, reason);
            });
    connect(preview_, &PicturePreview::pictureClicked, this, [this] { pickFromPreview(); });
    connect(swatch_, &SplitColorSwatch::splitColorChosen, this, [this](SplitColor) {
        setFlag(&InputReadiness::colorChosen);
        // The split columns keep their exact colour in the conversion.
        convertPicture();
        refreshGlyphs();
        noteColors();
    });
    refreshGlyphs();
}

MainPanel::~MainPanel() {
    warningsTimer_.stop();
    symbolsBox_->viewport()->removeEventFilter(this);
    // The panel's order of destruction; whatever is left, QWidget deletes after.
    delete transparentSwatch_;
    delete convertBox_;
    delete sample_;
    delete boxesBox_;
    delete zoomBox_;
    delete zoomLabel_;
    delete statusLine_;
    delete outputLabel_;
    delete outputFileBox_;
    delete outputButton_;
    delete generateButton_;
    delete colorLabel_;
    delete swatch_;
    delete fontProperties_;
    delete imageFileBox_;
    delete preview_;
    delete imageButton_;
    delete imageLabel_;
    delete symbolsBox_;
    delete symbolsLabel_;
}

QLabel* MainPanel::label(const char* text, int left, int top, int width, int height) {
    return placedLabel(this, text, left, top, width, height);  // the panel owns it
}

QLineEdit* MainPanel::fileBox(const char* text, int left, int top, int width) {
    auto* made = new QLineEdit(QString::fromUtf8(text), this);
    made->setGeometry(left, top, width, 20);
    made->setReadOnly(true);
    QPalette colors = made->palette();
    colors.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    made->setPalette(colors);
    return made;
}

QPushButton* MainPanel::browseButton(int left, int top) {
    auto* made = new QPushButton(QStringLiteral("..."), this);
    made->setGeometry(left, top, 20, 20);
    made->setAutoDefault(false);
    return made;
}

void MainPanel::setDialogProvider(std::unique_ptr<DialogProvider> provider) {
    dialogs_ = provider ? std::move(provider) : std::make_unique<QtDialogProvider>();
    swatch_->setColorChooser(dialogs_.get());
    sample_->setColorChooser(dialogs_.get());
}

void MainPanel::setRunPrompts(std::unique_ptr<RunPrompts> prompts) {
    prompts_ = prompts ? std::move(prompts) : std::make_unique<MessageBoxPrompts>(this);
}

void MainPanel::setFileSystem(std::shared_ptr<FileSystem> fileSystem) {
    run_ = fileSystem ? GenerationRun(std::move(fileSystem)) : GenerationRun();
}

void MainPanel::chooseImageFile() {
    if (auto path = dialogs_->chooseImageFile(window(), imageFileBox_->text())) setImagePath(*path);
}

void MainPanel::chooseOutputFile() {
    if (auto path = dialogs_->chooseOutputFile(window(), outputFileBox_->text())) {
        setOutputPath(*path);
        // Chosen in the dialog, which asked about an existing file itself.
        openedFont_.reset();
    }
}

void MainPanel::setImagePath(const QString& path) {
    loadImage(path, false);
}

void MainPanel::loadImage(const QString& path, bool keepOnRefusal) {
    if (!keepOnRefusal) {
        keptImagePath_.reset();
    } else if (!(keptImagePath_ && preview_->isLoading())) {
        // Replacing a slow load that keeps a picture, this one keeps the same.
        keptImagePath_ =
            preview_->hasPicture() ? std::optional(imageFileBox_->text()) : std::nullopt;
    }
    imageFileBox_->setText(path);
    preview_->loadPicture(path, keptImagePath_.has_value());
    // A JPEG arrives later; until then nothing of the picture before is cut or counted.
    if (preview_->isLoading()) refreshGlyphs();
}

void MainPanel::setOutputPath(const QString& path) {
    const bool wasV2 = fntV2Output();
    outputFileBox_->setText(path);
    setFlag(&InputReadiness::outputChosen);
    if (fntV2Output() == wasV2) return;
    // An FNT v2 font cuts its sprites from any picture, true colour and alpha kept: a conversion
    // is then the user's choice (for palette banks), where FNT v1 needs one for all but a PCX.
    if (!convertBox_->isHidden() && pictureExtension(localPath(imageFileBox_->text())) != ".pcx" &&
        convertBox_->isChecked() == fntV2Output()) {
        convertBox_->setChecked(!fntV2Output());  // cuts again, and pairs
        return;
    }
    // The format decides which symbols the box takes and what the sample draws.
    refreshPairing();
}

bool MainPanel::fntV2Output() const {
    return fontFormatFor(localPath(outputFileBox_->text())).unicodeSymbols();
}

void MainPanel::chooseFontFile() {
    if (auto path = dialogs_->chooseFontFile(window())) openFont(*path);
}

bool MainPanel::openFont(const QString& path) {
    if (fileKind(path) == FileKind::defFont) return openFontV2(path);
    const std::string fontPath = localPath(path);
    const auto refuse = [&](const std::string& reason) {
        prompts_->reportFailure(reason);
        return false;
    };
    const FontExtraction extraction = extractFontFile(fontPath);
    if (!extraction.font) return refuse(extraction.error);
    const ExtractedFont& font = *extraction.font;

    // The box must give back the very bytes: its text is windows-1252, and a text document turns
    // some characters into others (a no-break space into a space).
    const std::string& bytes = font.symbols;
    const std::optional<std::string> decoded = decodeSymbols(bytes);
    if (!decoded) {
        for (const char byte : bytes) {
            if (!decodeSymbol(static_cast<std::uint8_t>(byte))) {
                return refuse(fontPath + ": the symbol " +
                              symbolName(static_cast<std::uint8_t>(byte)) +
                              " has no character in windows-1252, which the symbols box holds; "
                              "tessivane-cli extract makes this font again");
            }
        }
    }
    const QString symbols = QString::fromStdString(decoded.value_or(std::string()));
    QTextDocument probe;
    probe.setPlainText(symbols);
    const std::string typed = probe.toPlainText().toStdString();
    const std::string back = encodeSymbols(firstLine(typed)).bytes.value_or(std::string());
    if (back != bytes) {
        std::size_t first = 0;
        while (first < bytes.size() && first < back.size() && bytes[first] == back[first]) ++first;
        const auto code = static_cast<std::uint8_t>(bytes[std::min(first, bytes.size() - 1)]);
        return refuse(fontPath + ": the symbol " + symbolName(code) +
                      " cannot stand in the symbols box; tessivane-cli extract makes this font "
                      "again");
    }
    const std::optional<std::vector<std::uint8_t>> strip = encodePcx(font.strip);
    if (!strip) return refuse(fontPath + ": its strip cannot be encoded");
    // The strip of an earlier opening of the same font is taken again rather than written anew.
    bool reused = false;
    const std::string stripPath = stripPathFor(fontPath, *strip, &reused);
    if (stripPath.empty())
        return refuse(fontPath + ": every name for its strip beside it is taken");
    if (!reused) {
        if (const AtomicWriteResult written = writeFileAtomically(stripPath, *strip); !written) {
            return refuse("Cannot write the strip <" + stripPath + "> of the font:\r\n" +
                          written.reason);
        }
    }

    symbolsBox_->setPlainText(symbols);
    setOutputPath(path);
    // Named by the opening, not by the user in the save dialog: Generate asks before replacing it.
    openedFont_ = path;
    setImagePath(QFile::decodeName(QByteArray::fromStdString(stripPath)));
    preview_->finishLoading();
    if (!preview_->hasPicture()) return false;  // said by its refusal
    // After the picture, whose height would otherwise replace the Size height.
    fontProperties_->setFontProperties(font.properties);
    swatch_->setSplitColor(font.splitColor);
    // The colour before the font's belongs to another picture.
    colorHistory_.clear();
    undoColorAction_->setEnabled(false);
    return true;
}

bool MainPanel::openFontV2(const QString& path) {
    const std::string fontPath = localPath(path);
    const auto refuse = [&](const std::string& reason) {
        prompts_->reportFailure(reason);
        return false;
    };
    const FontV2Files files = readFontV2Files(fontPath);
    if (!files.error.empty()) return refuse(files.error);
    if (!files.sff) {
        return refuse(fontPath + ": the engine cannot load this font: the sprite file " +
                      (files.sffPath.empty() ? std::string() : "<" + files.sffPath + "> ") +
                      "cannot be read: " + files.sffError);
    }
    const EngineFontV2Load loaded = loadEngineFontV2(readFontDef(files.defText), *files.sff);
    if (!loaded.font)
        return refuse(fontPath + ": the engine cannot load this font: " + loaded.error);
    const FontExtractionV2 extraction = extractFontV2(*loaded.font);
    if (!extraction.font) return refuse(fontPath + ": " + extraction.error);
    const ExtractedFontV2& font = *extraction.font;

    // The box must give back the very code points: a text document turns some characters into
    // others (a no-break space into a space, a paragraph separator into a line break).
    const FntV2Symbols codes = readFntV2Symbols(font.symbols);
    if (!codes.ok()) {
        return refuse(fontPath + ": " + codes.error +
                      ", which the symbols box cannot hold; tessivane-cli extract makes this font "
                      "again");
    }
    const QString symbols = QString::fromStdString(font.symbols);
    QTextDocument probe;
    probe.setPlainText(symbols);
    const std::u32string back = probe.toPlainText().toStdU32String();
    for (std::size_t i = 0; i < codes.codes.size(); ++i) {
        if (i < back.size() && back[i] == codes.codes[i]) continue;
        return refuse(fontPath + ": the symbol U+" + hexText(codes.codes[i], 4) +
                      " cannot stand in the symbols box; tessivane-cli extract makes this font "
                      "again");
    }
    const std::optional<StripFileV2> strip = encodeStripV2(font.strip);
    if (!strip) return refuse(fontPath + ": its strip cannot be encoded");
    // The strip of an earlier opening of the same font is taken again rather than written anew.
    bool reused = false;
    const std::string stripPath =
        stripPathBeside(fontPath, strip->bytes, strip->extension, &reused);
    if (stripPath.empty())
        return refuse(fontPath + ": every name for its strip beside it is taken");
    if (!reused) {
        if (const AtomicWriteResult written = writeFileAtomically(stripPath, strip->bytes);
            !written) {
            return refuse("Cannot write the strip <" + stripPath + "> of the font:\r\n" +
                          written.reason);
        }
    }

    // The output first: it decides that the box takes the symbols as Unicode.
    setOutputPath(path);
    symbolsBox_->setPlainText(symbols);
    openedFont_ = path;
    setImagePath(QFile::decodeName(QByteArray::fromStdString(stripPath)));
    preview_->finishLoading();
    if (!preview_->hasPicture()) return false;  // said by its refusal
    fontProperties_->setFontProperties(font.properties);
    swatch_->setSplitColor(font.splitColor);
    colorHistory_.clear();
    undoColorAction_->setEnabled(false);
    return true;
}

MainPanel::FileKind MainPanel::fileKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("fnt")) return FileKind::fntFont;
    if (suffix == QLatin1String("def")) return FileKind::defFont;
    return FileKind::picture;
}

bool MainPanel::openFile(const QString& path) {
    // The boxes show where the file is, not where the program happened to be started.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    switch (fileKind(absolute)) {
        case FileKind::fntFont:
        case FileKind::defFont:
            return openFont(absolute);
        case FileKind::picture:
            break;
    }
    // A file that gives no picture leaves the one loaded before, and its name in the box.
    loadImage(absolute, true);
    return true;
}

void MainPanel::takePicture() {
    decoded_ = preview_->hasPicture() ? preview_->sharedPicture() : nullptr;
    transparentColor_.reset();
    // A new picture: the colours before the last ones are another picture's.
    if (shownColors_) shownColors_->transparent.reset();
    colorHistory_.clear();
    undoColorAction_->setEnabled(false);
    const auto bytes = preview_->pictureFileBytes();
    const std::string path = localPath(imageFileBox_->text());
    const bool pcx = pictureExtension(path) == ".pcx";
    const bool ready = !bytes || carriedAsItIs(path, *bytes);
    {
        const QSignalBlocker quiet(convertBox_);
        convertBox_->setChecked(!ready && !pcx && !fntV2Output());
    }
    convertBox_->setVisible(!ready);
    convertPicture();
}

void MainPanel::convertPicture() {
    conversion_.reset();
    transparentSwatch_->hide();
    if (!decoded_ || !preview_->hasPicture()) return;
    if (convertBox_->isHidden() || !convertBox_->isChecked()) {
        preview_->showPicture(decoded_);
        return;
    }
    conversion_ = convertForFont(*decoded_, swatch_->currentSplitColor(), transparentColor_);
    preview_->showPicture(conversion_->image ? conversion_->image : decoded_);
    showTransparentSwatch();
}

void MainPanel::showTransparentSwatch() {
    // Entry 0 of the converted picture is the colour that became transparent.
    std::optional<SplitColor> shown = transparentColor_;
    if (!shown && conversion_ && conversion_->image && !conversion_->image->palette().empty()) {
        const Rgb& first = conversion_->image->palette().front();
        shown = makeSplitColor(first.red, first.green, first.blue);
    }
    transparentSwatch_->setVisible(conversion_ && conversion_->image);
    if (!transparentSwatch_->isVisibleTo(this)) return;
    QPixmap face(11, 11);
    face.fill(shown ? QColor(redOf(*shown), greenOf(*shown), blueOf(*shown)) : QColor(Qt::white));
    transparentSwatch_->setIcon(QIcon(face));
    const QString name = shown ? QStringLiteral("#%1%2%3")
                                     .arg(redOf(*shown), 2, 16, QLatin1Char('0'))
                                     .arg(greenOf(*shown), 2, 16, QLatin1Char('0'))
                                     .arg(blueOf(*shown), 2, 16, QLatin1Char('0'))
                                     .toUpper()
                               : QStringLiteral("none");
    transparentSwatch_->setToolTip(
        transparentColor_
            ? QStringLiteral("Transparent color %1, picked by Shift+click; click to go back to "
                             "the converter's own")
                  .arg(name)
            : QStringLiteral("Transparent color %1, the converter's own; Shift+click the "
                             "picture to pick another")
                  .arg(name));
}

void MainPanel::resetTransparentColor() {
    if (!transparentColor_) return;
    transparentColor_.reset();
    convertPicture();
    refreshGlyphs();
    noteColors();
}

void MainPanel::noteColors() {
    const std::optional<SplitColor> split = swatch_->currentSplitColor();
    if (!split) return;  // nothing to go back to before the first colour
    const ColorPick now{*split, transparentColor_};
    if (!undoingColors_ && shownColors_ && *shownColors_ != now)
        colorHistory_.push_back(*shownColors_);
    shownColors_ = now;
    undoColorAction_->setEnabled(!colorHistory_.empty());
}

void MainPanel::undoColors() {
    if (colorHistory_.empty()) return;
    const ColorPick before = colorHistory_.back();
    colorHistory_.pop_back();
    undoingColors_ = true;
    transparentColor_ = before.transparent;
    swatch_->setSplitColor(before.split);  // converts, cuts and notes again
    undoingColors_ = false;
}

void MainPanel::setFlag(bool InputReadiness::*flag) {
    readiness_.*flag = true;
    if (readiness_.sum() >= 4) generateButton_->setEnabled(true);
}

void MainPanel::pickFromPreview() {
    // Shift+click while converting names the transparent colour, read from the picture as it
    // was decoded (the converted one shows it already moved to entry 0).
    const bool converting = !convertBox_->isHidden() && convertBox_->isChecked();
    PictureControl* control = preview_->pictureControl();
    if (converting && (control->lastClickModifiers() & Qt::ShiftModifier) && decoded_) {
        if (const auto pixel = control->pixelAt(preview_->lastClickPosition())) {
            transparentColor_ = decoded_->pixelColor(pixel->x(), pixel->y());
            convertPicture();
            refreshGlyphs();
            noteColors();
        }
        return;
    }
    swatch_->setSplitColor(preview_->displayedColorAt(preview_->lastClickPosition()));
}

void MainPanel::refreshGlyphs() {
    const auto color = swatch_->currentSplitColor();
    spans_ = preview_->hasPicture() && color ? findGlyphs(preview_->picture(), *color)
                                             : std::vector<GlyphSpan>{};
    // Only a picture cut into no more than one glyph can lack every separator column.
    nearSplitColor_ =
        spans_.size() <= 1 && color && splitColorNearlyFillsColumn(preview_->picture(), *color);
    refreshPairing();
}

namespace {

// How a symbol reads under its box and in its tool tip: a space would show as nothing.
QString shownSymbol(const QString& symbol) {
    return symbol == QStringLiteral(" ") ? QStringLiteral("\u2423") : symbol;
}

}  // namespace

void MainPanel::refreshPairing() {
    const QString typed = symbolsBox_->toPlainText();
    const qsizetype lineEnd = typed.indexOf(QLatin1Char('\n'));
    const QString line = lineEnd < 0 ? typed : typed.left(lineEnd);
    const bool laterLines = lineEnd >= 0 && !typed.mid(lineEnd + 1).trimmed().isEmpty();
    QStringList symbols;
    for (const char32_t codePoint : line.toUcs4()) symbols.append(QString::fromUcs4(&codePoint, 1));

    const int glyphs = static_cast<int>(spans_.size());
    std::vector<ColumnBox> boxes;
    boxes.reserve(spans_.size());
    for (int g = 0; g < glyphs; ++g) {
        const GlyphSpan& span = spans_[static_cast<std::size_t>(g)];
        ColumnBox box{span.x, span.width, {}, {}, g >= symbols.size()};
        const QString where = QStringLiteral("x %1, width %2").arg(span.x).arg(span.width);
        if (box.marked) {
            box.label = QStringLiteral("?");
            box.toolTip = QStringLiteral("No symbol: ") + where;
        } else {
            box.label = shownSymbol(symbols[g]);
            box.toolTip = QStringLiteral("Symbol \"%1\": ").arg(symbols[g]) + where;
        }
        boxes.push_back(std::move(box));
    }
    preview_->setBoxes(std::move(boxes));
    markSymbols(preview_->hasPicture() && swatch_->currentSplitColor() ? glyphs : -1);

    QString status;
    // As the output's format stores them: a byte of windows-1252 each for FNT v1, any Unicode
    // character up to U+7FFF for FNT v2, counted by code point either way.
    const FontSymbols stored = fontFormatFor(localPath(outputFileBox_->text()))
                                   .encodeSymbols(line.toStdString(), kDefaultCodePage);
    const std::string& symbolsError = stored.error;
    std::size_t repeated = 0;
    if (stored.symbols) {
        std::map<char32_t, int> named;
        for (std::size_t g = 0; g < std::min(spans_.size(), stored.symbols->size()); ++g)
            if (++named[(*stored.symbols)[g]] == 2) ++repeated;
    }
    if (preview_->isLoading()) {
        status = QStringLiteral("Loading the picture...");
    } else if (!preview_->hasPicture()) {
        status = preview_->refusal().isEmpty()
                     ? QStringLiteral("Choose a picture file.")
                     : QStringLiteral("No picture: ") + preview_->refusal();
    } else if (!swatch_->currentSplitColor()) {
        status = QStringLiteral("Pick the split color.");
    } else if (!symbolsError.empty()) {
        status = QString::fromStdString(symbolsError);
    } else {
        const QString leftOver =
            symbols.mid(std::min<qsizetype>(glyphs, symbols.size())).join(QString());
        status = QString::fromStdString(pairingSummary(
            spans_.size(), static_cast<std::size_t>(symbols.size()), leftOver.toStdString()));
        // Where the glyphs without a symbol are: a "?" under a narrow glyph may find no room.
        if (glyphs > symbols.size()) {
            QStringList columns;
            for (qsizetype g = symbols.size(); g < glyphs && columns.size() < 5; ++g)
                columns.append(QString::number(spans_[static_cast<std::size_t>(g)].x));
            if (glyphs - symbols.size() > columns.size()) columns.append(QStringLiteral("..."));
            status += (columns.size() == 1 ? QStringLiteral(", at column ")
                                           : QStringLiteral(", at columns ")) +
                      columns.join(QStringLiteral(", "));
        }
        if (repeated > 0)
            status += QStringLiteral("; %1 repeated")
                          .arg(repeated == 1 ? QStringLiteral("1 symbol")
                                             : QStringLiteral("%1 symbols").arg(repeated));
        if (nearSplitColor_)
            status +=
                QStringLiteral("; ") + QString::fromUtf8(kNearSplitColorText.data(),
                                                         qsizetype(kNearSplitColorText.size()));
    }
    if (laterLines) status += QStringLiteral("; only the first line of symbols counts");
    pairingStatus_ = status;
    const bool scanned = preview_->hasPicture() && swatch_->currentSplitColor() && stored.symbols;
    if (!scanned) warnings_.clear();
    showStatus();
    refreshSample();
    // The engine's view of the picture costs more than a keystroke should: it is asked for once
    // the typing pauses (and at once by Generate).
    if (scanned) warningsTimer_.start();
}

void MainPanel::showStatus() {
    QString status = pairingStatus_;
    if (preview_->hasPicture())
        for (const QString& warning : preview_->pictureWarnings())
            status += QStringLiteral("; warning: ") + warning;
    if (conversion_) {
        const std::vector<std::string> told =
            conversion_->image
                ? conversion_->warnings
                : std::vector{"the picture cannot be converted: " + conversion_->error};
        for (const std::string& warning : told)
            status += QStringLiteral("; warning: ") + QString::fromStdString(warning);
    }
    for (const std::string& warning : warnings_) {
        // The engine's sentence on the counts says again what the status already says, and the
        // picture's own warnings lead the run's as they lead the status.
        if (!warning.empty() && warning.front() >= '0' && warning.front() <= '9') continue;
        if (preview_->pictureWarnings().contains(QString::fromStdString(warning))) continue;
        if (nearSplitColor_ && warning == kNearSplitColorText) continue;  // said with the counts
        status += QStringLiteral("; warning: ") + QString::fromStdString(warning);
    }
    statusLine_->setStatus(status);
}

void MainPanel::flushWarnings() {
    if (!warningsTimer_.isActive()) return;
    warningsTimer_.stop();
    checkWarnings();
}

void MainPanel::checkWarnings() {
    const PreparedRun prepared = prepare(true);
    warnings_ = prepared.inputs ? prepared.inputs->warnings : std::vector<std::string>{};
    showStatus();
}

void MainPanel::refreshSample() {
    std::string error;
    const std::optional<GenerationInputs> inputs =
        preview_->hasPicture() ? collectInputs(&error) : std::nullopt;
    if (!preview_->hasPicture()) error = "there is no picture";
    // An FNT v2 font is drawn from its sprites, an FNT v1 one from its picture and map.
    const bool v2 = fntV2Output();
    const EngineFont* font = nullptr;
    const EngineFontV2* fontV2 = nullptr;
    if (inputs) {
        if (v2)
            fontV2 = sampleFont_.updateV2(*inputs) ? &*sampleFont_.fontV2() : nullptr;
        else
            font = sampleFont_.update(*inputs) ? &*sampleFont_.font() : nullptr;
        error = sampleFont_.error();
    }
    if (v2)
        sample_->setSampleFont(fontV2, QString::fromStdString(error));
    else
        sample_->setSampleFont(font, QString::fromStdString(error));
}

// Symbols without a glyph in red, and the lines after the first, which do not count, greyed.
// `glyphs` is -1 while nothing has been cut.
void MainPanel::markSymbols(int glyphs) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* document = symbolsBox_->document();
    const QTextBlock first = document->firstBlock();
    if (glyphs >= 0) {
        // Positions count UTF-16 units; a symbol outside the basic plane takes two.
        const QString text = first.text();
        int position = 0;
        for (int symbol = 0; position < text.size(); ++symbol) {
            const int length = text.at(position).isHighSurrogate() ? 2 : 1;
            if (symbol >= glyphs) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(document);
                mark.cursor.setPosition(first.position() + position);
                mark.cursor.setPosition(first.position() + text.size(), QTextCursor::KeepAnchor);
                mark.format.setForeground(QColor(200, 0, 0));
                mark.format.setFontUnderline(true);
                marks.append(mark);
                break;
            }
            position += length;
        }
    }
    if (first.next().isValid()) {
        QTextEdit::ExtraSelection rest;
        rest.cursor = QTextCursor(document);
        rest.cursor.setPosition(first.next().position());
        rest.cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        rest.format.setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        rest.format.setFontItalic(true);
        marks.append(rest);
    }
    symbolsBox_->setExtraSelections(marks);
}

PreparedRun MainPanel::prepare(bool judged) const {
    RunRequest request;
    request.typedSymbols = symbolsBox_->toPlainText().toStdString();
    request.imagePath = localPath(imageFileBox_->text());
    request.outputPath = localPath(outputFileBox_->text());
    // The fields took the picture's height when it was loaded.
    request.fontProperties = fontProperties_->fontProperties();
    request.splitColor = swatch_->currentSplitColor().value_or(0);
    // A conversion that failed leaves the file as it is, as the preview shows.
    const bool converted = conversion_ && conversion_->image;
    request.convert = converted;
    request.transparentColor = transparentColor_;
    if (!convertBox_->isHidden() && !convertBox_->isChecked())
        request.pictureAdvice = "tick \"" + convertBox_->text().toStdString() + "\"";
    // What is wrong with the picture itself comes first among the warnings after Generate.
    std::vector<std::string> pictureWarnings;
    for (const QString& warning : preview_->pictureWarnings())
        pictureWarnings.push_back(warning.toStdString());
    return prepareRun(request,
                      {preview_->sharedPicture(), preview_->pictureFileBytes(), true,
                       converted ? &*conversion_ : nullptr, std::move(pictureWarnings)},
                      judged);
}

std::optional<GenerationInputs> MainPanel::collectInputs(std::string* error) const {
    PreparedRun prepared = prepare(false);
    if (!prepared.inputs && error) *error = prepared.refusal;
    return std::move(prepared.inputs);
}

void MainPanel::reportRefusal(const QString& path, const QString& reason) {
    prompts_->reportFailure(refusalText(localPath(path), reason.toStdString()));
}

void MainPanel::generate() {
    preview_->finishLoading();
    // A refused picture is never written, nor the map of the one before it.
    if (!preview_->hasPicture()) {
        reportRefusal(imageFileBox_->text(), preview_->refusal());
        return;
    }
    PreparedRun prepared = prepare(true);
    if (!prepared.inputs) {
        prompts_->reportFailure(prepared.refusal);
        return;
    }
    warningsTimer_.stop();
    warnings_ = prepared.inputs->warnings;
    showStatus();
    if (!confirmReplacingOpenedFont()) return;
    if (run_.run(*prepared.inputs, *prompts_) != RunOutcome::pictureChanged) return;
    // Edited on disk since it was scanned: show what the file holds now before saying so. A file
    // that no longer decodes has said so through its refusal.
    preview_->loadPicture(imageFileBox_->text());
    preview_->finishLoading();
    if (preview_->hasPicture())
        prompts_->reportFailure(pictureChangedText(prepared.inputs->imagePath));
}

FaceStripDialog* MainPanel::makeStripFromFace() {
    if (!faceStrip_) {
        faceStrip_ = new FaceStripDialog(window());
        connect(faceStrip_, &FaceStripDialog::stripWritten, this,
                [this](const FaceStripMade& made) {
                    symbolsBox_->setPlainText(made.symbols);
                    setOutputPath(made.fontPath);
                    setImagePath(made.stripPath);
                    preview_->finishLoading();
                    if (!preview_->hasPicture()) return;  // said by its refusal
                    // After the picture, whose height would otherwise replace the Size height.
                    fontProperties_->setFontProperties(made.properties);
                    swatch_->setSplitColor(made.splitColor);
                    // The colour before the strip's belongs to another picture.
                    colorHistory_.clear();
                    undoColorAction_->setEnabled(false);
                });
    }
    const QString typed = symbolsBox_->toPlainText();
    const std::optional<std::int32_t> colors = fontProperties_->fontProperties().colors;
    faceStrip_->prepare(dialogs_.get(), typed.left(typed.indexOf(QLatin1Char('\n'))),
                        readiness_.outputChosen ? outputFileBox_->text() : QString(),
                        colors && *colors >= 1 && *colors <= 255 ? *colors : 255);
    faceStrip_->open();
    return faceStrip_;
}

bool MainPanel::confirmReplacingOpenedFont() {
    if (!openedFont_ || *openedFont_ != outputFileBox_->text()) return true;
    const std::string path = localPath(*openedFont_);
    struct stat info {};
    // Nothing there any more: nothing is replaced.
    if (::lstat(path.c_str(), &info) != 0) return true;
    if (!prompts_->confirmReplaceOpened(path)) return false;
    // Asked once: the answer makes it the user's choice.
    openedFont_.reset();
    return true;
}

void MainPanel::zoomByKeys(int steps) {
    // About the mouse when it is over the picture, else about the middle of the view.
    const QPoint mouse = preview_->viewport()->mapFromGlobal(QCursor::pos());
    const bool over = preview_->viewport()->rect().contains(mouse);
    preview_->setZoom(preview_->zoom() + steps,
                      over ? std::optional<QPoint>(mouse) : std::optional<QPoint>());
}

void MainPanel::zoomToFit() {
    preview_->setZoom(preview_->fitZoom());
    // The box says the zoom Fit came to, even when it was the zoom already.
    const QSignalBlocker quiet(zoomBox_);
    zoomBox_->setCurrentIndex(preview_->zoom());
}

void MainPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void MainPanel::placeControls() {
    // Extra room beyond the panel's own size: the left column widens, the right one moves along.
    const int dw = std::max(0, width() - kWidth);
    const int dh = std::max(0, height() - kHeight);
    // Room enough below the layout: the sample text takes a band across the bottom, growing more
    // slowly than the preview above it.
    const int band =
        dh >= kSampleBandMinimum ? kSampleBandMinimum + (dh - kSampleBandMinimum) / 3 : 0;
    sample_->setVisible(band > 0);
    if (band > 0) sample_->setGeometry(5, kHeight + dh - band, kWidth - 11 + dw, band - 5);
    symbolsBox_->resize(260 + dw, 40);
    imageFileBox_->resize(240 + dw, 20);
    imageButton_->move(245 + dw, 94);
    // Right-aligned to its box: the label is as wide as its text in the font at hand.
    zoomLabel_->move(203 + dw - zoomLabel_->width(), 75);
    zoomBox_->move(205 + dw, 73);
    preview_->resize(260 + dw, 245 + dh - band);
    fontProperties_->move(270 + dw, 5);
    colorLabel_->move(270 + dw, 215);
    swatch_->move(270 + dw, 230);
    outputLabel_->move(280 + dw, 265);
    outputFileBox_->move(270 + dw, 285);
    outputButton_->move(440 + dw, 284);
    generateButton_->move(295 + dw, 323);
    statusLine_->move(270 + dw, 351);
    convertBox_->move(270 + dw, 306);
    transparentSwatch_->move(437 + dw, 327);
}

namespace {

// The one local file of a drag, if it carries exactly one.
std::optional<QString> droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

}  // namespace

void MainPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedFile(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void MainPanel::dropEvent(QDropEvent* event) {
    const auto file = droppedFile(event->mimeData());
    if (!file) {
        QWidget::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    openFile(*file);
}

bool MainPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == symbolsBox_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData())) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (droppedFile(drop->mimeData())) {
                dropEvent(drop);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainPanel::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        generateButton_->isEnabled()) {
        generateButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tessivane
