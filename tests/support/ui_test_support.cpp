/*
 * Saves pictures for the widget tests and sends clicks directly to a widget, which has handled
 * both events when clickAt returns.
 */
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "image/pcx_writer.h"

namespace tessivane::test {

void writePcx(const RasterImage& picture, const std::string& path) {
    // A failed ASSERT leaves this function alone; the calling test runs on.
    ASSERT_TRUE(writePcxFile(picture, path)) << path;
}

void clickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    // The button is already up on release, so the held buttons are none.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

}  // namespace tessivane::test
