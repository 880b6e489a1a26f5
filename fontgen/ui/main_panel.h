// MainPanel: the main panel that collects a font's inputs and runs Generate.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "fontgen/generation_run.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/run_preparation.h"
#include "fontgen/sample_font.h"
#include "fontgen/ui/dialog_provider.h"
#include "fontgen/ui/font_properties_box.h"
#include "fontgen/ui/sample_text_box.h"
#include "image/ui/picture_preview.h"
#include "image/ui/split_color_swatch.h"
#include "ui/status_line.h"

namespace tessivane {

class FaceStripDialog;

// The "Error" message for a picture file that gives no picture: names the file and the reason.
std::string refusalText(const std::string& path, const std::string& reason);

// The four conditions for Generate; each is set once and never cleared.
struct InputReadiness {
    bool outputChosen = false;
    bool imageLoaded = false;
    bool symbolsGiven = false;
    bool colorChosen = false;
    // The flags added in the order above, an unset one counting 0.
    int sum() const { return int{outputChosen} + imageLoaded + symbolsGiven + colorChosen; }
};

class MainPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 468;
    static constexpr int kHeight = 370;
    // The sample text shows once the panel is this much taller than its own size.
    static constexpr int kSampleBandMinimum = 110;

    explicit MainPanel(QWidget* parent = nullptr);
    ~MainPanel() override;

    // What the image and output buttons do with their dialog's answer. Choosing an image always
    // loads it, even the same path again: users re-export the strip and choose it once more.
    void chooseImageFile();
    void chooseOutputFile();
    void setImagePath(const QString& path);
    void setOutputPath(const QString& path);
    // Whether Generate writes an FNT v2 font (NAME.def beside NAME.sff): the symbols are then
    // Unicode characters and the sample is drawn from its sprites.
    bool fntV2Output() const;
    // "Open font...": the font's strip, written beside it under a new name, into the preview, its
    // symbols, [Def] values and a split colour its glyphs lack into the fields, and the font itself
    // as the output, so that Generate writes it back. A font that cannot be opened so is reported
    // and changes nothing; false then, or when the dialog was cancelled.
    void chooseFontFile();
    bool openFont(const QString& path);
    // The same for an FNT v2 font (NAME.def and the sprite file it names): its strip is an 8-bit
    // PCX, or an RGBA PNG for a font of true-colour sprites, and the symbols are Unicode.
    bool openFontV2(const QString& path);
    // A file given on the command line or dropped on the window: a font opens as Open font does,
    // anything else is taken for a picture. A picture that cannot be loaded is reported and
    // leaves the one loaded before. False when a font could not be opened.
    bool openFile(const QString& path);
    enum class FileKind { fntFont, defFont, picture };
    static FileKind fileKind(const QString& path);
    // Pressing Generate; also reachable with Enter while the button is enabled.
    void generate();

    // Replaces the dialogs and the run's prompts (tests answer without modal windows). Null goes
    // back to the real ones.
    void setDialogProvider(std::unique_ptr<DialogProvider> provider);
    void setRunPrompts(std::unique_ptr<RunPrompts> prompts);
    // The file system Generate writes on (tests inject faults); null: the real one.
    void setFileSystem(std::shared_ptr<FileSystem> fileSystem);
    RunPrompts& runPrompts() const { return *prompts_; }

    const InputReadiness& readiness() const { return readiness_; }
    // The run a press of Generate would prepare now, from the boxes as they stand (its warnings
    // only with `judged`); no inputs when the symbols do not fit the code page (`refusal` says
    // why).
    PreparedRun prepare(bool judged) const;
    // The inputs of prepare(false); nothing when the symbols do not fit (`error` then says why).
    std::optional<GenerationInputs> collectInputs(std::string* error) const;

    QPlainTextEdit* symbolsBox() const { return symbolsBox_; }
    QLineEdit* imageFileBox() const { return imageFileBox_; }
    QPushButton* imageButton() const { return imageButton_; }
    QLineEdit* outputFileBox() const { return outputFileBox_; }
    QPushButton* outputButton() const { return outputButton_; }
    QPushButton* generateButton() const { return generateButton_; }
    PicturePreview* preview() const { return preview_; }
    FontPropertiesBox* fontPropertiesBox() const { return fontProperties_; }
    SplitColorSwatch* swatch() const { return swatch_; }
    // Says how the glyphs and the symbols pair up, or what is missing for that.
    StatusLine* statusLine() const { return statusLine_; }
    // "Fit", then 1x to 16x: entry n is the zoom n.
    QComboBox* zoomBox() const { return zoomBox_; }
    QCheckBox* boxesBox() const { return boxesBox_; }
    SampleTextBox* sampleTextBox() const { return sample_; }
    // Shown only for a picture that is not engine-ready; checked, the scan, the preview and the
    // font use its engine-ready conversion.
    QCheckBox* convertBox() const { return convertBox_; }
    // The colour that becomes transparent in the converted picture, when one was picked.
    std::optional<SplitColor> transparentColor() const { return transparentColor_; }
    // Beside the convert box while it is ticked: the conversion's transparent colour, picked or
    // the converter's own; a click goes back to the converter's own.
    QToolButton* transparentSwatch() const { return transparentSwatch_; }
    void resetTransparentColor();
    // "Undo split color" (Ctrl+Z): the split and transparent colours before the last change of
    // either, for a click that re-picked them by mistake. Disabled while there is none.
    QAction* undoColorAction() const { return undoColorAction_; }
    void undoColors();
    // The engine's warnings are checked a moment after the last change; this checks a pending
    // one now.
    void flushWarnings();
    // Every glyph of the picture for the current split colour, symbol or not.
    const std::vector<GlyphSpan>& glyphSpans() const { return spans_; }
    // "Make strip from font...": the dialog that draws a face into a strip, made on first use as
    // the window's own and kept, opened with the symbols box's first line, the file to save and
    // the Colors. Its OK loads the strip into the preview, its symbols, split colour and [Def]
    // values into their boxes, and makes its font the file to save.
    FaceStripDialog* makeStripFromFace();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Enlarged beyond its own size, the panel gives the room to the preview; at its own size
    // everything stands where the layout puts it.
    void resizeEvent(QResizeEvent* event) override;
    // A picture file dropped anywhere on the panel is chosen as if in the open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* label(const char* text, int left, int top, int width, int height);
    QLineEdit* fileBox(const char* text, int left, int top, int width);
    QPushButton* browseButton(int left, int top);
    void setFlag(bool InputReadiness::*flag);
    void pickFromPreview();
    void reportRefusal(const QString& path, const QString& reason);
    // The glyphs are cut again when the picture or the split colour changes; typing only pairs
    // them with the symbols again.
    void refreshGlyphs();
    void refreshPairing();
    void markSymbols(int glyphs);
    void showStatus();
    void checkWarnings();
    void refreshSample();
    void zoomByKeys(int steps);
    void zoomToFit();
    void placeControls();
    void takePicture();
    // The preview shows the conversion while the box is checked, else the file's own decode.
    void convertPicture();
    // With `keepOnRefusal`, a file that gives no picture leaves the picture loaded before.
    void loadImage(const QString& path, bool keepOnRefusal);
    // After any change of the split or the transparent colour: the colours before it can be had
    // back.
    void noteColors();
    void showTransparentSwatch();
    // Before Generate writes over the font Open font named as the output; true to go on.
    bool confirmReplacingOpenedFont();

    std::unique_ptr<DialogProvider> dialogs_;
    std::unique_ptr<RunPrompts> prompts_;
    InputReadiness readiness_;
    GenerationRun run_;

    // Owned by the panel, their Qt parent, alone; listed in the order the constructor creates
    // them. The destructor deletes them in the panel's order of destruction.
    QLabel* symbolsLabel_ = nullptr;
    QPlainTextEdit* symbolsBox_ = nullptr;
    QLabel* imageLabel_ = nullptr;
    QPushButton* imageButton_ = nullptr;
    QLineEdit* imageFileBox_ = nullptr;
    QLabel* colorLabel_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* outputButton_ = nullptr;
    QLineEdit* outputFileBox_ = nullptr;
    QLabel* outputLabel_ = nullptr;
    PicturePreview* preview_ = nullptr;
    FontPropertiesBox* fontProperties_ = nullptr;
    SplitColorSwatch* swatch_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QCheckBox* boxesBox_ = nullptr;
    SampleTextBox* sample_ = nullptr;
    QCheckBox* convertBox_ = nullptr;
    QToolButton* transparentSwatch_ = nullptr;
    QAction* undoColorAction_ = nullptr;

    // The file's own decode while the preview may show its conversion, and the conversion while
    // the convert box is checked (its error when it failed; then the preview shows the decode).
    std::shared_ptr<const RasterImage> decoded_;
    std::optional<FontConversion> conversion_;
    // Picked by Shift+click while converting; unset: the converter's own choice.
    std::optional<SplitColor> transparentColor_;
    struct ColorPick {
        SplitColor split = 0;
        std::optional<SplitColor> transparent;
        friend bool operator==(const ColorPick&, const ColorPick&) = default;
    };
    std::optional<ColorPick> shownColors_;  // as noteColors last saw them
    std::vector<ColorPick> colorHistory_;   // the latest last
    bool undoingColors_ = false;

    // The font Open font made the output, until the user chooses an output or agrees to
    // replace it.
    std::optional<QString> openedFont_;
    // While a dropped file loads: the picture's name before it, shown again if it gives none.
    std::optional<QString> keptImagePath_;

    std::vector<GlyphSpan> spans_;
    bool nearSplitColor_ = false;  // no separator column, but one all but the split colour
    QString pairingStatus_;
    std::vector<std::string> warnings_;
    QTimer warningsTimer_;
    SampleFont sampleFont_;
    // Owned by the window, its Qt parent; null until first asked for.
    QPointer<FaceStripDialog> faceStrip_;
};

}  // namespace tessivane
