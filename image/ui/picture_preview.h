// PicturePreview: the scrollable preview of the chosen picture.
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>

#include "image/raster_image.h"
#include "image/ui/async_decoder.h"

namespace tessivane {

// The widget inside the preview that shows the picture unscaled from its top-left corner.
class PictureControl : public QWidget {
  public:
    explicit PictureControl(QWidget* parent);

    // The picture to show; not owned, it must outlive the control or be replaced first.
    void setPicture(const RasterImage* picture);
    std::function<void(QPoint)> onLeftClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const RasterImage* picture_ = nullptr;
};

class PicturePreview : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int kLineStep = 16;

    explicit PicturePreview(QWidget* parent = nullptr);

    // Starts the asynchronous decode, decodes at once by the extension, then scrolls to 0,0.
    void loadPicture(const QString& path);
    void resetScroll();

    const RasterImage& picture() const { return picture_; }
    int pictureWidth() const { return picture_.width(); }
    int pictureHeight() const { return picture_.height(); }

    // Where the last left click on the picture control landed, in the control's coordinates.
    QPoint lastClickPosition() const { return lastClick_; }
    // The colour shown at a point of the picture control: the picture's pixel, or the
    // background where no picture is drawn.
    SplitColor displayedColorAt(QPoint position) const;
    SplitColor backgroundColor() const;

    PictureControl* pictureControl() const { return control_; }

    // Every decoder hands its result here; none keeps the old picture but still reports.
    void deliver(std::optional<RasterImage> delivered);

  signals:
    void pictureClicked();
    // `delivered` is null when the decoder delivered no picture; valid only during the call.
    void pictureLoaded(const tessivane::RasterImage* delivered);

  private:
    PictureControl* control_;
    AsyncPictureDecoder* decoder_;
    RasterImage picture_;
    QPoint lastClick_;
};

}  // namespace tessivane
