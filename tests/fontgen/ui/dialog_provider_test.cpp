#include "fontgen/ui/dialog_provider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <vector>

namespace tessivane {
namespace {

TEST(OpenDialog, OffersPcxFirstThenEveryPictureTheLoaderReads) {
    const QStringList expected = {
        "PCX Bitmap (*.pcx)",   "All pictures (*.pcx *.png *.bmp *.ico *.jpg *.jpeg)",
        "PNG (*.png)",          "Windows bitmap (*.bmp)",
        "Windows icon (*.ico)", "JPEG (*.jpg *.jpeg)",
    };
    EXPECT_EQ(pictureDialogFilters(), expected);
}

// Each dialog is made once and kept, but belongs to the window that asks this time: the save
// dialog first opened from the face strip dialog must not stay that hidden window's child.
TEST(FileDialogs, EachOpeningIsModalToTheWindowThatAsks) {
    QWidget first;
    QWidget second;
    QtDialogProvider dialogs;
    std::vector<QWidget*> owners;
    const auto cancelWhenOpen = [&owners] {
        QTimer::singleShot(0, [&owners] {
            auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            owners.push_back(open ? open->parentWidget() : nullptr);
            if (open) open->reject();
        });
    };
    cancelWhenOpen();
    EXPECT_FALSE(dialogs.chooseOutputFile(&first, "a.fnt"));
    cancelWhenOpen();
    EXPECT_FALSE(dialogs.chooseOutputFile(&second, "a.fnt"));
    cancelWhenOpen();
    EXPECT_FALSE(dialogs.chooseFaceFile(&first, "DejaVu Sans"));
    cancelWhenOpen();
    EXPECT_FALSE(dialogs.chooseFaceFile(&second, "DejaVu Sans"));
    EXPECT_EQ(owners, (std::vector<QWidget*>{&first, &second, &first, &second}));
}

}  // namespace
}  // namespace tessivane
