#include "help/ui/window_shape.h"

#include <QVector>

namespace tessivane {

namespace {

// Unites neighbours pairwise, so a bitmap full of holes costs n log n rather than n squared.
QRegion uniteAll(QVector<QRegion> regions) {
    if (regions.isEmpty()) return {};
    while (regions.size() > 1) {
        QVector<QRegion> next;
        next.reserve(regions.size() / 2 + 1);
        for (qsizetype i = 0; i + 1 < regions.size(); i += 2) {
            next.append(regions[i].united(regions[i + 1]));
        }
        if (regions.size() % 2 == 1) next.append(regions.back());
        regions = std::move(next);
    }
    return regions.front();
}

}  // namespace

QRegion opaqueRegion(const QImage& bitmap) {
    const QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
    QVector<QRegion> rows;
    QVector<QRect> runs;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        runs.clear();
        int x = 0;
        while (x < pixels.width()) {
            while (x < pixels.width() && (row[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
            const int start = x;
            while (x < pixels.width() && (row[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            if (x > start) runs.append(QRect(start, y, x - start, 1));
        }
        if (runs.isEmpty()) continue;
        // One row's runs form a single band, which is what setRects accepts.
        QRegion band;
        band.setRects(runs.constData(), static_cast<int>(runs.size()));
        rows.append(band);
    }
    return uniteAll(std::move(rows));
}

}  // namespace tessivane
