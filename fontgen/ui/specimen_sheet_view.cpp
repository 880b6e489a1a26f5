/*
 * Loads a font file, draws its glyphs with their findings as one sheet and shows that in a
 * scrolling window. showFont takes one of two paths by the font's format; both load the font as
 * the engine does, inspect the same bytes for findings and end in a list of cells for
 * drawSpecimenSheet. A failure on the way leaves sheet_ null and its reason in the label.
 */
#include "fontgen/ui/specimen_sheet_view.h"

#include <QFileDialog>
#include <QFileInfo>

#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fontgen/font_format.h"
#include "fontgen/specimen_sheet.h"
#include "fontgen/ui/dialog_provider.h"

namespace tessivane {

SpecimenSheetView::SpecimenSheetView(QWidget* parent) : QScrollArea(parent) {
    setWindowFlag(Qt::Window);
    // Closing deletes the view, so it must be made with new, and pointers to it end there.
    setAttribute(Qt::WA_DeleteOnClose);
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMargin(4);
    setWidget(picture_);
    setWidgetResizable(true);
    resize(480, 320);
}

bool SpecimenSheetView::showFont(const QString& path) {
    setWindowTitle(QStringLiteral("Sheet of ") + QFileInfo(path).fileName());
    // Cleared first, so that a failure does not leave the sheet of an earlier font.
    sheet_ = QImage();
    const auto fail = [&](const std::string& why) {
        picture_->setPixmap(QPixmap());
        picture_->setText(QStringLiteral("No sheet: ") + QString::fromStdString(why));
        return false;
    };
    const std::string fontPath = path.toStdString();
    std::vector<SheetCell> cells;
    if (isFntV2Path(fontPath)) {
        // The .def and the sprite file it names, found where the engine looks.
        const FontV2Files files = readFontV2Files(fontPath);
        if (!files.error.empty()) return fail(files.error);
        // Tested before the load below, which dereferences the sprite file.
        if (!files.sff) return fail(files.sffPath + ": " + files.sffError);
        const EngineFontV2Load load = loadEngineFontV2(readFontDef(files.defText), *files.sff);
        if (!load.font) return fail("the engine cannot load this font: " + load.error);
        const FntV2Report report = inspectFontV2(files.defText, files.sff, files.sffError);
        cells = v2SheetCells(
            *load.font, findingsBySpriteCode(report.findings, load.font->def().bankBySprite()));
    } else {
        const FontFileBytes file = readFontFile(fontPath);
        if (!file.bytes) return fail(file.error);
        const EngineFontLoad load = loadEngineFont(*file.bytes);
        if (!load.font) return fail(fontLoadFailure(load));
        const FntReport report = readFnt(*file.bytes);
        cells = fntSheetCells(*load.font, findingsByMapLine(report.findings));
    }
    const SheetImage drawn = drawSpecimenSheet(cells);
    if (!drawn.error.empty()) return fail(drawn.error);
    const RgbaPixels& image = drawn.image;
    sheet_ = QImage(image.rgba.data(), image.width, image.height, image.width * 4,
                    QImage::Format_RGBA8888)
                 .copy();
    // The text goes first: QLabel holds one or the other, and setting a text afterwards would drop
    // the picture.
    picture_->setText(QString());
    picture_->setPixmap(QPixmap::fromImage(sheet_));
    // The extra 24 covers the label's margin of 4 on each side with some to spare. A sheet of 1200
    // by 300 opens at 960 by 324 and scrolls.
    resize(std::min(sheet_.width() + 24, 960), std::min(sheet_.height() + 24, 640));
    return true;
}

void chooseFontAndShowSheet(QWidget* owner) {
    const QString path =
        QFileDialog::getOpenFileName(owner, QStringLiteral("Font sheet"), QString(),
                                     fontDialogFilters().join(QStringLiteral(";;")));
    if (path.isEmpty()) return;
    auto* view = new SpecimenSheetView(owner);
    // The result can be ignored, as the view is shown either way and gives the reason itself.
    view->showFont(path);
    view->show();
}

}  // namespace tessivane
