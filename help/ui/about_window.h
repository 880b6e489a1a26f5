// AboutWindow: the frameless About picture window.
#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "help/temp_file_slot.h"
#include "image/ui/async_decoder.h"

namespace tessivane {

// The About window's picture: its own bitmap, drawn to fit with the aspect kept, on the
// button face. Any click on it asks the window to close.
class AboutPictureControl : public QWidget {
  public:
    explicit AboutPictureControl(QWidget* parent, std::function<void()> clicked);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
    std::function<void()> clicked_;
};

class AboutWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    // Builds the window hidden and starts decoding the picture, once.
    explicit AboutWindow(QWidget* owner);
    ~AboutWindow() override;

    // Makes the window visible and brings it to the front.
    void showWindow();

    // The picture as the control shows it: null until the decoder has delivered, then with the
    // texts already drawn in.
    const QImage& picture() const { return picture_->picture(); }
    const TempFileSlot& slot() const { return slot_; }

    // The eleven lines drawn at (250, 11 i + 20), and the notice at (100, 285).
    static QStringList textLines();
    static QString copyrightNotice();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void pictureDecoded(const RasterImage& decoded);

    // In creation order, destroyed in reverse.
    QImage background_;
    AboutPictureControl* picture_;
    TempFileSlot slot_{"splsh", ".bmp"};
    std::vector<uint8_t> raw_;
    AsyncPictureDecoder decoder_;
    QPointer<QWidget> focusOwner_;
};

// The lines of a text whose lines end in CR LF or in CR alone.
QStringList splitTextLines(const QString& text);

}  // namespace tessivane
