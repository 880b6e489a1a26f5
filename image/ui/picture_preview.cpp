#include "image/ui/picture_preview.h"

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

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

namespace {

const std::shared_ptr<const RasterImage>& emptyPicture() {
    static const auto empty = std::make_shared<const RasterImage>();
    return empty;
}

bool decodesSlowly(const std::string& path) {
    const std::string extension = pictureExtension(path);
    return extension == ".jpg" || extension == ".jpeg";
}

}  // namespace

struct PicturePreview::PendingLoad {
    QString path;
    PictureFile result;  // written by the worker, read after it has finished
};

PicturePreview::PicturePreview(QWidget* parent)
    : QScrollArea(parent), control_(new PictureControl(this)), picture_(emptyPicture()) {
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
    control_->setGeometry(0, 0, 10, 10);
    control_->setPicture(picture_.get());
    setWidget(control_);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    workers_.setMaxThreadCount(1);

    control_->onLeftClick = [this](QPoint position) {
        lastClick_ = position;
        emit pictureClicked();
    };
}

PicturePreview::~PicturePreview() {
    workers_.waitForDone();
}

void PicturePreview::loadPicture(const QString& path) {
    const std::string localPath = QFile::encodeName(path).toStdString();
    pending_.reset();
    if (decodesSlowly(localPath)) {
        // The old picture goes at once: nothing may be scanned or picked from it meanwhile.
        picture_ = emptyPicture();
        bytes_.reset();
        refusal_.clear();
        control_->setPicture(picture_.get());
        control_->resize(0, 0);
        auto load = std::make_shared<PendingLoad>();
        load->path = path;
        pending_ = load;
        workers_.start([this, load, localPath] {
            load->result = readPictureFile(localPath);
            QMetaObject::invokeMethod(
                this, [this, load] { collect(load); }, Qt::QueuedConnection);
        });
    } else {
        deliver(readPictureFile(localPath), path);
    }
    resetScroll();
}

void PicturePreview::collect(std::shared_ptr<PendingLoad> load) {
    if (load != pending_) return;  // replaced by a newer load, or delivered by finishLoading
    pending_.reset();
    deliver(std::move(load->result), load->path);
}

void PicturePreview::finishLoading() {
    if (!pending_) return;
    workers_.waitForDone();
    collect(pending_);
}

void PicturePreview::resetScroll() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void PicturePreview::deliver(PictureFile file, const QString& path) {
    const bool delivered = file.picture != nullptr;
    picture_ = delivered ? std::move(file.picture) : emptyPicture();
    bytes_ = delivered ? std::move(file.bytes) : nullptr;
    refusal_ = delivered ? QString() : QString::fromStdString(file.failure);
    control_->setPicture(picture_.get());
    control_->resize(picture_->width(), picture_->height());
    if (delivered) {
        emit pictureLoaded(picture_.get());
    } else {
        emit pictureRefused(path, refusal_);
    }
}

SplitColor PicturePreview::backgroundColor() const {
    const QColor c = control_->palette().color(QPalette::Button);
    return makeSplitColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                          static_cast<std::uint8_t>(c.blue()));
}

SplitColor PicturePreview::displayedColorAt(QPoint position) const {
    const int x = position.x();
    const int y = position.y();
    if (x >= 0 && y >= 0 && x < picture_->width() && y < picture_->height()) {
        return picture_->pixelColor(x, y);
    }
    return backgroundColor();
}

}  // namespace tessivane
