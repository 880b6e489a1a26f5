/*
 * Shows a decoded picture at a whole-number zoom in a scroll area, with column boxes painted over
 * it. A load decodes at once or, for slow formats, on a one-thread pool that posts its result back
 * through the event loop; both ways end in deliver, which swaps picture, bytes and messages
 * together. The preview owns the picture and the control borrows a bare pointer, so each change of
 * picture_ is followed by the control's setPicture. The control never resizes itself: after a new
 * picture, zoom or set of boxes the preview calls fitControl.
 */
#include "image/ui/picture_preview.h"

#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "image/ui/raster_qimage.h"

namespace tessivane {

namespace {

// Tints alternate so that neighbouring glyphs stand apart; marked boxes are red.
const QColor kTints[2] = {QColor(0, 110, 230), QColor(230, 120, 0)};
const QColor kMarked(220, 0, 0);
// Out of 255, so a plain box tints the picture by about a fifth; marked boxes get twice this, 112.
constexpr int kFillAlpha = 56;

// Multiplies in 64 bits and stops at QWIDGETSIZE_MAX, 16777215, the longest side Qt gives a
// widget. A picture 2000000 pixels wide at zoom 16 would need 32000000 and is cut to that limit.
int scaledUp(int value, int zoom) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{value} * zoom, QWIDGETSIZE_MAX));
}

}  // namespace

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(false);
    // Qt no longer erases the widget before a paint, so paintEvent has to fill the area around the
    // picture itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Picture"));
}

void PictureControl::setPicture(const RasterImage* picture) {
    picture_ = picture;
    update();
}

// The order by x is a precondition: boxAt and paintEvent bisect the list, and placeLabels sweeps
// it from left to right. The labels are placed again at once because paintEvent indexes
// labelShown_ by box number.
void PictureControl::setBoxes(std::vector<ColumnBox> boxes) {
    boxes_ = std::move(boxes);
    placeLabels();
    update();
}

// The value is taken as it is. It must be at least 1, since the hit tests and the painting divide
// by it; PicturePreview::setZoom clamps before calling.
void PictureControl::setZoom(int zoom) {
    zoom_ = zoom;
    placeLabels();
    update();
}

void PictureControl::setBoxesShown(bool shown) {
    if (shown == boxesShown_) return;
    boxesShown_ = shown;
    placeLabels();
    update();
}

int PictureControl::labelStripHeight() const {
    // Of the two extra lines, one is the first line under the picture, where small zooms draw the
    // bottom outline; the text starts on the next.
    return boxes_.empty() || !boxesShown_ ? 0 : fontMetrics().height() + 2;
}

// The zoom is a parameter so that fitZoom can try sizes without touching the control. The strip
// does not scale: a 100 x 20 picture at zoom 4 with a 17 pixel strip needs 400 x 97.
QSize PictureControl::contentSizeAt(int zoom) const {
    if (!picture_ || picture_->empty()) return {0, 0};
    return {scaledUp(picture_->width(), zoom),
            scaledUp(picture_->height(), zoom) + labelStripHeight()};
}

void PictureControl::placeLabels() {
    // Decided once for the whole strip, so a partial repaint draws the same labels as a full one.
    labelShown_.assign(boxes_.size(), false);
    if (!boxesShown_) return;
    const QFontMetrics metrics = fontMetrics();
    // The lowest int lets the first label start left of the picture's edge, at a negative
    // position.
    int freeFrom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const ColumnBox& box = boxes_[i];
        if (box.label.isEmpty()) continue;
        const int textWidth = metrics.horizontalAdvance(box.label);
        const int centre = scaledUp(box.x, zoom_) + scaledUp(box.width, zoom_) / 2;
        const int left = centre - textWidth / 2;
        // A label that would touch the last one placed is dropped, and the limit stays for the
        // next. A text 20 wide centred at 10 takes 0 to 19 and sets the limit to 21, which leaves
        // one blank pixel.
        if (left < freeFrom) continue;
        labelShown_[i] = true;
        freeFrom = left + textWidth + 1;
    }
}

std::optional<QPoint> PictureControl::pixelAt(QPoint position) const {
    // Negative positions are refused before the division, which rounds towards zero: -3 / 4 would
    // give 0 and hit the first pixel.
    if (!picture_ || position.x() < 0 || position.y() < 0) return std::nullopt;
    const int x = position.x() / zoom_;
    const int y = position.y() / zoom_;
    if (x >= picture_->width() || y >= picture_->height()) return std::nullopt;
    return QPoint(x, y);
}

const ColumnBox* PictureControl::boxAt(QPoint position) const {
    if (!picture_ || position.x() < 0 || position.y() < 0) return nullptr;
    if (position.y() >= scaledUp(picture_->height(), zoom_) + labelStripHeight()) return nullptr;
    const int x = position.x() / zoom_;
    // Finds the first box that starts after x; the one before it is the only candidate. With boxes
    // 8 wide at 0, 10 and 20, x = 12 finds the box at 10, while x = 18 falls in the gap behind it
    // and gives null.
    auto after = std::upper_bound(boxes_.begin(), boxes_.end(), x,
                                  [](int at, const ColumnBox& box) { return at < box.x; });
    if (after == boxes_.begin()) return nullptr;
    const ColumnBox& box = *std::prev(after);
    return x < box.x + box.width ? &box : nullptr;
}

bool PictureControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ColumnBox* box = boxAt(help->pos());
        if (box && !box->toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), box->toolTip, this);
        } else {
            // Takes down a tip left from a box the mouse has moved off; ignoring the event lets Qt
            // offer it to the parent widget.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void PictureControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Starts as the whole exposed region; the picture's rectangle is taken out below, and what
    // remains gets the face colour.
    QRegion background = event->region();
    const QColor face = palette().color(QPalette::Button);
    if (!picture_ || picture_->empty()) {
        for (const QRect& r : background) painter.fillRect(r, face);
        return;
    }
    const int z = zoom_;
    const QRect whole(0, 0, scaledUp(picture_->width(), z), scaledUp(picture_->height(), z));
    for (const QRect& exposed : event->region()) {
        const QRect shown = exposed & whole;
        if (shown.isEmpty()) continue;
        // The picture pixels that cover the exposed part, drawn as z x z squares.
        const QRect source(QPoint(shown.left() / z, shown.top() / z),
                           QPoint(shown.right() / z, shown.bottom() / z));
        const QImage part = toQImage(*picture_, source);
        if (part.isNull()) continue;
        // Whole squares are drawn even where only part is exposed, so the scale stays exact: at
        // zoom 4, exposed columns 5 to 10 need pixels 1 and 2 and fill 4 to 11. The painter clips
        // the excess to the event's region.
        const QRect target(source.left() * z, source.top() * z, source.width() * z,
                           source.height() * z);
        painter.drawImage(target, part);
    }
    background -= whole;
    for (const QRect& r : background) painter.fillRect(r, face);
    if (boxes_.empty() || !boxesShown_) return;

    const QRect dirty = event->rect();
    const int strip = labelStripHeight();
    const bool filled = z >= kFilledBoxZoom;
    auto first = std::upper_bound(boxes_.begin(), boxes_.end(), dirty.left() / z,
                                  [](int at, const ColumnBox& box) { return at < box.x; });
    // The box that starts before the exposed part may still reach into it.
    if (first != boxes_.begin()) --first;
    // An outline-only box starts a pixel left of its first column.
    for (auto it = first; it != boxes_.end() && scaledUp(it->x, z) - 1 <= dirty.right(); ++it) {
        const std::size_t index = static_cast<std::size_t>(it - boxes_.begin());
        // The tint follows the position in the full list, not among the boxes drawn now, so a box
        // keeps its colour through partial repaints.
        const QColor tone = it->marked ? kMarked : kTints[index % 2];
        const QRect box(scaledUp(it->x, z), 0, scaledUp(it->width, z), whole.height());
        if (filled) {
            QColor fill = tone;
            fill.setAlpha(it->marked ? 2 * kFillAlpha : kFillAlpha);
            painter.fillRect(box, fill);
            painter.setPen(QPen(tone, 0));
            painter.setBrush(Qt::NoBrush);
            // drawRect with a thin pen covers one pixel more than the rectangle's width and
            // height, hence the -1 to stay inside the box.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            // On the separator columns beside the glyph and the first line under the picture:
            // at this size a line inside would hide a glyph's edge.
            const int left = box.left() - 1;
            // QRect's right() is the last column inside. A box at x 10, 3 wide, at zoom 1 covers
            // 10 to 12 and gets its lines at 9 and 13.
            const int right = box.right() + 1;
            painter.fillRect(left, 0, 1, whole.height(), tone);
            painter.fillRect(right, 0, 1, whole.height(), tone);
            painter.fillRect(left, whole.height(), right - left + 1, 1, tone);
        }
        if (labelShown_[index]) {
            painter.setPen(it->marked ? kMarked : palette().color(QPalette::WindowText));
            // Widened equally on both sides, so the text stays centred where placeLabels measured
            // it; a longer label may spill over.
            const QRect label(box.left() - 40, whole.height() + 1, box.width() + 80, strip - 1);
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, it->label);
        }
    }
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // With a picture only the picture picks; a click on the labels under it is no choice.
    const bool onPicture = !picture_ || picture_->empty() || pixelAt(at).has_value();
    if (event->button() == Qt::LeftButton && onLeftClick && onPicture) {
        // Stored before the callback, which may ask for the keys of this very click.
        lastClickModifiers_ = event->modifiers();
        onLeftClick(at);
        return;
    }
    QWidget::mousePressEvent(event);
}

namespace {

// One shared empty picture takes the place of null, so picture() and the size getters can
// dereference picture_ without a test.
const std::shared_ptr<const RasterImage>& emptyPicture() {
    static const auto empty = std::make_shared<const RasterImage>();
    return empty;
}

bool decodesSlowly(const std::string& path) {
    // An extension with no known format counts as quick, so such a file is read and refused during
    // the call itself.
    const PictureFormat* format = pictureFormatForExtension(pictureExtension(path));
    return format && format->decodesSlowly;
}

}  // namespace

// The pointer to this record is also the identity of a load: collect delivers a result only while
// pending_ still points to it.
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
    // A small area to click before anything is loaded; with no picture in it, a click there reads
    // the background colour.
    control_->setGeometry(0, 0, 10, 10);
    control_->setPicture(picture_.get());
    setWidget(control_);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    // A single thread makes the decodes run one after another, in the order they were started.
    workers_.setMaxThreadCount(1);

    control_->onLeftClick = [this](QPoint position) {
        // Stored before the signal, which carries no position; slots read it through
        // lastClickPosition().
        lastClick_ = position;
        emit pictureClicked();
    };
}

PicturePreview::~PicturePreview() {
    // A running job still uses this object to post its result, so it must end first. Results
    // posted but not yet run are dropped by Qt with the object.
    workers_.waitForDone();
}

void PicturePreview::loadPicture(const QString& path, bool keepOnRefusal) {
    const std::string localPath = QFile::encodeName(path).toStdString();
    // A load that replaces a slow one still keeps what was shown before that one.
    if (!keepOnRefusal) {
        kept_.reset();
    } else if (!(pending_ && kept_) && bytes_) {
        // Skipped while a slow load with something kept is pending. With A shown, a slow B starts
        // and keeps A; if C then replaces B and is refused, A comes back, not the blank shown in
        // between.
        kept_ = Kept{picture_, bytes_};
    }
    // Only after the test above, which reads it. From here on the result of a replaced job no
    // longer matches in collect.
    pending_.reset();
    loadedOnce_ = true;
    if (decodesSlowly(localPath)) {
        // The old picture goes at once: nothing may be scanned or picked from it meanwhile.
        picture_ = emptyPicture();
        bytes_.reset();
        refusal_.clear();
        warnings_.clear();
        control_->setPicture(picture_.get());
        control_->resize(0, 0);
        auto load = std::make_shared<PendingLoad>();
        load->path = path;
        pending_ = load;
        // The worker writes only to the shared record, which its own reference keeps alive even if
        // the load is replaced. The queued call brings the result to the preview's thread, because
        // widgets may not be touched from another.
        workers_.start([this, load, localPath] {
            load->result = readPictureFile(localPath);
            QMetaObject::invokeMethod(
                this, [this, load] { collect(load); }, Qt::QueuedConnection);
        });
    } else {
        // Here the signals are emitted before loadPicture returns, unlike those of a slow decode.
        deliver(readPictureFile(localPath), path);
    }
    resetScroll();
}

void PicturePreview::collect(std::shared_ptr<PendingLoad> load) {
    if (load != pending_) return;  // replaced by a newer load, or delivered by finishLoading
    // Cleared before delivering, so isLoading() is already false in slots. The parameter is a copy
    // of the pointer and keeps the record alive.
    pending_.reset();
    deliver(std::move(load->result), load->path);
}

void PicturePreview::finishLoading() {
    if (!pending_) return;
    // Waits for replaced jobs still in the pool too. The queued call of the job delivered here
    // arrives later and finds no match.
    workers_.waitForDone();
    collect(pending_);
}

void PicturePreview::resetScroll() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void PicturePreview::deliver(PictureFile file, const QString& path) {
    const bool delivered = file.picture != nullptr;
    // Nothing is reset on this path: the zoom stays and zoomChanged is not emitted, as the earlier
    // picture returns.
    if (!delivered && kept_) {
        picture_ = std::move(kept_->picture);
        bytes_ = std::move(kept_->bytes);
        kept_.reset();
        control_->setPicture(picture_.get());
        fitControl();
        emit pictureRefused(path, QString::fromStdString(file.failure));
        return;
    }
    kept_.reset();
    picture_ = delivered ? std::move(file.picture) : emptyPicture();
    bytes_ = delivered ? std::move(file.bytes) : nullptr;
    refusal_ = delivered ? QString() : QString::fromStdString(file.failure);
    warnings_.clear();
    for (const std::string& warning : file.warnings) warnings_ << QString::fromStdString(warning);
    control_->setPicture(picture_.get());
    control_->setZoom(1);
    fitControl();
    // Signals come last, when picture, zoom and control size agree, so slots may query the
    // preview.
    emit zoomChanged(1);
    if (delivered) {
        emit pictureLoaded(picture_.get());
    } else {
        emit pictureRefused(path, refusal_);
    }
}

void PicturePreview::showPicture(std::shared_ptr<const RasterImage> picture) {
    // Refusing null keeps picture_ dereferenceable, and without file bytes there is no delivered
    // file to show a conversion of.
    if (!hasPicture() || !picture) return;
    picture_ = std::move(picture);
    control_->setPicture(picture_.get());
    fitControl();
}

SplitColor PicturePreview::backgroundColor() const {
    // The same palette role that paintEvent fills with, so a pick outside the picture gives the
    // colour on screen.
    const QColor c = control_->palette().color(QPalette::Button);
    return makeSplitColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                          static_cast<std::uint8_t>(c.blue()));
}

SplitColor PicturePreview::displayedColorAt(QPoint position) const {
    if (const auto pixel = control_->pixelAt(position)) {
        return picture_->pixelColor(pixel->x(), pixel->y());
    }
    return backgroundColor();
}

void PicturePreview::setBoxes(std::vector<ColumnBox> boxes) {
    control_->setBoxes(std::move(boxes));
    // Gaining the first box or losing the last adds or removes the label strip, which changes the
    // control's height.
    fitControl();
}

void PicturePreview::setBoxesShown(bool shown) {
    control_->setBoxesShown(shown);
    fitControl();
}

int PicturePreview::fitZoom() const {
    if (picture_->empty()) return kMinZoom;
    // The viewport's size as if no scroll bars were shown, so bars visible now do not lower the
    // answer. In a room of 460 x 272, a picture needing 500 across at zoom 5 and 400 x 97 at zoom
    // 4 gets 4.
    const QSize room = maximumViewportSize();
    for (int zoom = kMaxZoom; zoom > kMinZoom; --zoom) {
        const QSize needed = control_->contentSizeAt(zoom);
        if (needed.width() <= room.width() && needed.height() <= room.height()) return zoom;
    }
    return kMinZoom;
}

void PicturePreview::fitControl() {
    // Until the first load the control keeps its starting size, the area a click picks from.
    if (!loadedOnce_) return;
    control_->resize(control_->contentSize());
}

void PicturePreview::setZoom(int zoom, std::optional<QPoint> anchor) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    const int old = control_->zoom();
    if (zoom == old) return;
    const QPoint at = anchor.value_or(viewport()->rect().center());
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The picture point under the anchor, in picture pixels with a fraction.
    const double px = (h->value() + at.x()) / static_cast<double>(old);
    const double py = (v->value() + at.y()) / static_cast<double>(old);
    control_->setZoom(zoom);
    fitControl();
    // The bars learn the new size only when the resize reaches the scroll area; set them now so
    // the value below is not clipped to the old range.
    const QSize content = control_->size();
    h->setRange(0, std::max(0, content.width() - viewport()->width()));
    v->setRange(0, std::max(0, content.height() - viewport()->height()));
    // With scroll 100 and anchor 50 at zoom 1 the point is 150; at zoom 2 it lies at 300, so the
    // bar goes to 250. Near an edge the bar's range limits this and the point shifts.
    h->setValue(static_cast<int>(px * zoom) - at.x());
    v->setValue(static_cast<int>(py * zoom) - at.y());
    emit zoomChanged(zoom);
}

void PicturePreview::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // One notch is one step; a touchpad's small deltas add up to notches.
    wheelRest_ += event->angleDelta().y();
    // Division rounds towards zero and the rest keeps its sign: three deltas of 50 make one step
    // with 30 left over, and -130 makes one step back with -10 left.
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0) setZoom(zoom() + steps, event->position().toPoint());
    event->accept();
}

}  // namespace tessivane
