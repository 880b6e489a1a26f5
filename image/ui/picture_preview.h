// PicturePreview: the scrollable preview of the chosen picture.
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/picture_loader.h"
#include "image/raster_image.h"

namespace tessivane {

// The widget inside the preview that shows the picture from its top-left corner.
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
    ~PicturePreview() override;

    // Reads and decodes the file (a JPEG on a worker thread, its result arriving through the
    // event loop), then scrolls to 0,0. Whatever was shown before is no longer used: the file is
    // either delivered (pictureLoaded) or refused (pictureRefused).
    void loadPicture(const QString& path);
    // A decode still running on the worker is waited for and delivered now.
    void finishLoading();
    bool isLoading() const { return pending_ != nullptr; }
    void resetScroll();

    // The displayed picture: the one decode of the file that the scan and the pick use.
    const RasterImage& picture() const { return *picture_; }
    // The same picture, shared, and the file bytes it was decoded from (null when none).
    std::shared_ptr<const RasterImage> sharedPicture() const { return picture_; }
    std::shared_ptr<const std::vector<std::uint8_t>> pictureFileBytes() const { return bytes_; }
    bool hasPicture() const { return bytes_ != nullptr; }
    int pictureWidth() const { return picture_->width(); }
    int pictureHeight() const { return picture_->height(); }
    // Why the last file was refused; empty after a delivery.
    const QString& refusal() const { return refusal_; }

    // Where the last left click on the picture control landed, in the control's coordinates.
    QPoint lastClickPosition() const { return lastClick_; }
    // The colour shown at a point of the picture control: the picture's pixel, or the
    // background where no picture is drawn.
    SplitColor displayedColorAt(QPoint position) const;
    SplitColor backgroundColor() const;

    PictureControl* pictureControl() const { return control_; }

  signals:
    void pictureClicked();
    // Fired for every picture delivered; valid only during the call.
    void pictureLoaded(const tessivane::RasterImage* delivered);
    // The file named by `path` gave no picture; `reason` is one sentence.
    void pictureRefused(const QString& path, const QString& reason);

  private:
    struct PendingLoad;
    void deliver(PictureFile file, const QString& path);
    void collect(std::shared_ptr<PendingLoad> load);

    PictureControl* control_;
    std::shared_ptr<const RasterImage> picture_;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    QString refusal_;
    QPoint lastClick_;
    std::shared_ptr<PendingLoad> pending_;
    // Last member: its jobs post back to this preview, so it is waited for before anything goes.
    QThreadPool workers_;
};

}  // namespace tessivane
