// PicturePreview: the scrollable, zoomable preview of the chosen picture, with boxes over columns.
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "image/picture_loader.h"
#include "image/raster_image.h"

namespace tessivane {

// A run of picture columns drawn as a box over the picture, with a label under it.
struct ColumnBox {
    int x = 0;
    int width = 0;
    QString label;        // under the box; empty draws nothing
    QString toolTip;      // shown while the mouse rests on the box or its label
    bool marked = false;  // drawn in red: something is wrong with this one
};

// The widget inside the preview that shows the picture from its top-left corner, each picture
// pixel as a square of `zoom` screen pixels, the boxes over it and their labels in a strip below.
class PictureControl : public QWidget {
  public:
    explicit PictureControl(QWidget* parent);

    // The picture to show; not owned, it must outlive the control or be replaced first.
    void setPicture(const RasterImage* picture);
    // Sorted by x, not overlapping.
    void setBoxes(std::vector<ColumnBox> boxes);
    const std::vector<ColumnBox>& boxes() const { return boxes_; }
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    // Switched off, the picture shows bare: no tint, outline or label (hovering still tells).
    void setBoxesShown(bool shown);
    bool boxesShown() const { return boxesShown_; }
    // Below this zoom a box is only an outline around its columns, on the separators beside
    // them and under the picture, so that a glyph of a few pixels shows every pixel untouched.
    static constexpr int kFilledBoxZoom = 4;

    // The size the control takes for its picture, zoom and boxes.
    QSize contentSize() const { return contentSizeAt(zoom_); }
    QSize contentSizeAt(int zoom) const;
    // The picture pixel under a point of the control, if any.
    std::optional<QPoint> pixelAt(QPoint position) const;
    // The box under a point of the control (over the picture or on its label), if any.
    const ColumnBox* boxAt(QPoint position) const;
    int labelStripHeight() const;

    std::function<void(QPoint)> onLeftClick;
    // The keys held at the last left click (Shift picks the transparent colour instead).
    Qt::KeyboardModifiers lastClickModifiers() const { return lastClickModifiers_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void placeLabels();

    const RasterImage* picture_ = nullptr;
    Qt::KeyboardModifiers lastClickModifiers_;
    std::vector<ColumnBox> boxes_;
    std::vector<bool> labelShown_;  // labels that fit beside their neighbours at this zoom
    int zoom_ = 1;
    bool boxesShown_ = true;
};

class PicturePreview : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int kLineStep = 16;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 16;

    explicit PicturePreview(QWidget* parent = nullptr);
    ~PicturePreview() override;

    // Reads and decodes the file (a JPEG on a worker thread, its result arriving through the
    // event loop), shows it at 1x and scrolls to 0,0. Whatever was shown before is no longer
    // used: the file is either delivered (pictureLoaded) or refused (pictureRefused).
    // With `keepOnRefusal`, a file that gives no picture leaves the one shown before (gone only
    // while a slow decode runs): pictureRefused comes with hasPicture() still true.
    void loadPicture(const QString& path, bool keepOnRefusal = false);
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
    // Shows, scans and picks from another picture of the file delivered (a conversion of its
    // decode), the file bytes staying as they are; the same size keeps the zoom and scroll.
    void showPicture(std::shared_ptr<const RasterImage> picture);
    int pictureWidth() const { return picture_->width(); }
    int pictureHeight() const { return picture_->height(); }
    // Why the last file was refused; empty after a delivery.
    const QString& refusal() const { return refusal_; }
    // What is wrong with the delivered picture though it was read ("the picture's data ends
    // early: 3 of 10 rows"), one sentence each; empty for a sound one.
    const QStringList& pictureWarnings() const { return warnings_; }

    void setBoxes(std::vector<ColumnBox> boxes);
    void setBoxesShown(bool shown);

    int zoom() const { return control_->zoom(); }
    // The largest zoom, up to 16x, at which the whole picture and its labels fit the view
    // without scroll bars; 1 when not even 1x does.
    int fitZoom() const;
    // Clamped to 1..16. The picture point under `anchor` (viewport coordinates; the middle of
    // the view without one) stays under it.
    void setZoom(int zoom, std::optional<QPoint> anchor = std::nullopt);

    // Where the last left click on the picture control landed, in the control's coordinates.
    QPoint lastClickPosition() const { return lastClick_; }
    // The colour shown at a point of the picture control: the picture's pixel under it at the
    // current zoom, or the background where no picture is drawn.
    SplitColor displayedColorAt(QPoint position) const;
    SplitColor backgroundColor() const;

    PictureControl* pictureControl() const { return control_; }

  signals:
    void pictureClicked();
    // Fired for every picture delivered; valid only during the call.
    void pictureLoaded(const tessivane::RasterImage* delivered);
    // The file named by `path` gave no picture; `reason` is one sentence.
    void pictureRefused(const QString& path, const QString& reason);
    void zoomChanged(int zoom);

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    struct PendingLoad;
    void deliver(PictureFile file, const QString& path);
    void collect(std::shared_ptr<PendingLoad> load);
    void fitControl();

    PictureControl* control_;
    std::shared_ptr<const RasterImage> picture_;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    QString refusal_;
    QStringList warnings_;
    QPoint lastClick_;
    std::shared_ptr<PendingLoad> pending_;
    struct Kept {
        std::shared_ptr<const RasterImage> picture;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    std::optional<Kept> kept_;
    bool loadedOnce_ = false;
    int wheelRest_ = 0;
    // Last member: its jobs post back to this preview, so it is waited for before anything goes.
    QThreadPool workers_;
};

}  // namespace tessivane
