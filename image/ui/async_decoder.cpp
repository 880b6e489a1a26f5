#include "image/ui/async_decoder.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <cstring>
#include <optional>

namespace tessivane {

namespace {

std::optional<RasterImage> decodeFile(const QString& path) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() || image.width() == 0 || image.height() == 0) return std::nullopt;
    if (image.hasAlphaChannel()) {
        // Transparent parts come out white, as the icon reader draws them.
        QImage canvas(image.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
        painter.end();
        image = std::move(canvas);
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    auto picture = RasterImage::create(image.width(), image.height(), PixelFormat::screen);
    if (!picture) return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(picture->row(y), image.constScanLine(y), picture->stride());
    }
    return picture;
}

}  // namespace

AsyncPictureDecoder::AsyncPictureDecoder(QObject* parent) : QObject(parent) {}

void AsyncPictureDecoder::start(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return;
    // No picture we hold needs a larger file; Qt's readers are not asked to look at one.
    if (static_cast<std::uint64_t>(info.size()) > RasterImage::kMaxFileBytes) return;
    const quint64 ticket = ++generation_;
    const QString fullPath = info.absoluteFilePath();
    QTimer::singleShot(0, this, [this, ticket, fullPath] {
        if (ticket != generation_) return;  // replaced by a newer load
        if (const std::optional<RasterImage> picture = decodeFile(fullPath)) emit decoded(*picture);
        emit finished();
    });
}

}  // namespace tessivane
