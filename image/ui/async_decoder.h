// AsyncPictureDecoder: the About picture decoded by Qt's image readers after the window is made.
#pragma once

#include <QObject>
#include <QString>

#include "image/raster_image.h"

namespace tessivane {

class AsyncPictureDecoder : public QObject {
    Q_OBJECT
  public:
    explicit AsyncPictureDecoder(QObject* parent = nullptr);

    // Starts decoding the file; the result arrives later through the event loop, after the
    // caller has returned. A newer start replaces a pending one, so a stale picture never arrives.
    // A missing file, or one larger than any picture we hold, starts nothing.
    void start(const QString& path);

  signals:
    // A picture in the screen format, only for a non-zero size.
    void decoded(const tessivane::RasterImage& picture);
    // After each decode that was not replaced, whether it gave a picture or not: the file has
    // been read and is no longer needed.
    void finished();

  private:
    quint64 generation_ = 0;
};

}  // namespace tessivane
