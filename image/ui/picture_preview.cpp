#include "image/ui/picture_preview.h"

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "image/picture_loader.h"
#include "image/ui/raster_qimage.h"

namespace tessivane {

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureControl::setPicture(const RasterImage* picture) {
    picture_ = picture;
    update();
}

void PictureControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QRegion background = event->region();
    if (picture_ && !picture_->empty()) {
        const QRect whole(0, 0, picture_->width(), picture_->height());
        for (const QRect& exposed : event->region()) {
            const QRect drawn = exposed & whole;
            if (!drawn.isEmpty()) painter.drawImage(drawn.topLeft(), toQImage(*picture_, drawn));
        }
        background -= whole;
    }
    const QColor fill = palette().color(QPalette::Button);
    for (const QRect& r : background) painter.fillRect(r, fill);
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onLeftClick) {
        onLeftClick(event->position().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

PicturePreview::PicturePreview(QWidget* parent)
    : QScrollArea(parent),
      control_(new PictureControl(this)),
      decoder_(new AsyncPictureDecoder(this)) {
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
    control_->setGeometry(0, 0, 10, 10);
    control_->setPicture(&picture_);
    setWidget(control_);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);

    control_->onLeftClick = [this](QPoint position) {
        lastClick_ = position;
        emit pictureClicked();
    };
    connect(decoder_, &AsyncPictureDecoder::decoded, this,
            [this](const RasterImage& picture) { deliver(picture); });
}

void PicturePreview::loadPicture(const QString& path) {
    decoder_->start(path);
    PictureDelivery delivery = loadPictureFile(QFile::encodeName(path).toStdString());
    if (delivery.delivered) deliver(std::move(delivery.picture));
    resetScroll();
}

void PicturePreview::resetScroll() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void PicturePreview::deliver(std::optional<RasterImage> delivered) {
    if (delivered) {
        picture_ = std::move(*delivered);
        control_->update();
    }
    control_->resize(picture_.width(), picture_.height());
    emit pictureLoaded(delivered ? &picture_ : nullptr);
}

SplitColor PicturePreview::backgroundColor() const {
    const QColor c = control_->palette().color(QPalette::Button);
    return makeSplitColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                          static_cast<std::uint8_t>(c.blue()));
}

SplitColor PicturePreview::displayedColorAt(QPoint position) const {
    const int x = position.x();
    const int y = position.y();
    if (x >= 0 && y >= 0 && x < picture_.width() && y < picture_.height()) {
        return picture_.pixelColor(x, y);
    }
    return backgroundColor();
}

}  // namespace tessivane
