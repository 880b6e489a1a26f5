#include "fontgen/ui/dialog_provider.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessivane
