#include "fontgen/ui/sample_text_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "fontgen/engine_render.h"
#include "fontgen/ui/placed_label.h"

namespace tessivane {

namespace {

constexpr int kRowHeight = 20;
constexpr int kViewTop = 42;

}  // namespace

SampleCanvas::SampleCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Sample text drawing"));
}

void SampleCanvas::setImage(QImage image) {
    image_ = std::move(image);
    resize(image_.size() * zoom_);
    update();
}

void SampleCanvas::setZoom(int zoom) {
    zoom_ = zoom;
    resize(image_.size() * zoom_);
    update();
}

void SampleCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The checkerboard is in screen pixels, so it reads as "nothing here" at any zoom.
    const QRect dirty = event->rect();
    const int n = kCheckerSize;
    for (int y = dirty.top() / n * n; y <= dirty.bottom(); y += n) {
        for (int x = dirty.left() / n * n; x <= dirty.right(); x += n) {
            const bool dark = ((x / n) + (y / n)) % 2 != 0;
            painter.fillRect(x, y, n, n, dark ? QColor(204, 204, 204) : QColor(255, 255, 255));
        }
    }
    if (image_.isNull()) return;
    const int z = zoom_;
    const QRect source(QPoint(dirty.left() / z, dirty.top() / z),
                       QPoint(dirty.right() / z, dirty.bottom() / z));
    const QRect shown = source & image_.rect();
    if (shown.isEmpty()) return;
    painter.drawImage(QRect(shown.topLeft() * z, shown.size() * z), image_, shown);
}

SampleTextBox::SampleTextBox(QWidget* parent) : QWidget(parent) {
    label_ = placedLabel(this, "Sample text", 10, 0, 70, 17);
    text_ = new QLineEdit(QStringLiteral("The quick brown fox 0123456789"), this);
    text_->setAccessibleName(QStringLiteral("Sample text"));
    label_->setBuddy(text_);
    bankLabel_ = placedLabel(this, "Bank:", 0, 19, 30, 17);
    bank_ = new QSpinBox(this);
    bank_->setAccessibleName(QStringLiteral("Palette bank"));
    bank_->setToolTip(QStringLiteral("The palette bank the engine draws with (Colors makes them)"));
    bankLabel_->setBuddy(bank_);
    view_ = new QScrollArea(this);
    view_->setBackgroundRole(QPalette::Button);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setWidgetResizable(false);
    canvas_ = new SampleCanvas(view_);
    view_->setWidget(canvas_);
    view_->viewport()->installEventFilter(this);
    message_ = new QLabel(view_->viewport());
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setMargin(4);

    connect(text_, &QLineEdit::textChanged, this, [this] { draw(); });
    connect(bank_, &QSpinBox::valueChanged, this, [this] { draw(); });
    setSampleFont(nullptr, QStringLiteral("there is no picture"));
}

void SampleTextBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int bankWidth = 60;
    text_->setGeometry(0, 19, std::max(100, w - bankWidth - 45), kRowHeight);
    bankLabel_->move(text_->geometry().right() + 8, 21);
    bank_->setGeometry(w - bankWidth, 19, bankWidth, kRowHeight);
    view_->setGeometry(0, kViewTop, w, std::max(0, height() - kViewTop));
    message_->setGeometry(view_->viewport()->rect());
}

bool SampleTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            wheelRest_ += wheel->angleDelta().y();
            const int steps = wheelRest_ / 120;
            wheelRest_ -= steps * 120;
            if (steps != 0) emit zoomAsked(steps);
            return true;
        }
    }
    if (event->type() == QEvent::Resize && message_) {
        message_->setGeometry(view_->viewport()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SampleTextBox::setSampleFont(const EngineFont* font, const QString& whyNone) {
    font_ = font;
    whyNone_ = whyNone;
    const int banks = font ? font->bankCount() : 0;
    {
        const QSignalBlocker quiet(bank_);
        bank_->setRange(0, std::max(0, banks - 1));
    }
    // A chooser only where there is a choice.
    bankLabel_->setVisible(banks > 1);
    bank_->setVisible(banks > 1);
    draw();
}

void SampleTextBox::setZoom(int zoom) {
    canvas_->setZoom(zoom);
}

void SampleTextBox::draw() {
    QString why = whyNone_;
    QImage drawn;
    if (font_) {
        RenderOptions options;
        options.bank = bank_->value();
        const RenderedText rendered = renderText(*font_, text_->text().toStdString(), options);
        if (rendered.image && rendered.image->width > 0 && rendered.image->height > 0) {
            const RgbaPixels& pixels = *rendered.image;
            drawn = QImage(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4,
                           QImage::Format_RGBA8888)
                        .copy();
            why.clear();
        } else {
            why = QString::fromStdString(rendered.error.empty() ? std::string("nothing to draw")
                                                                : rendered.error);
        }
    }
    canvas_->setImage(std::move(drawn));
    canvas_->setVisible(why.isEmpty());
    if (!why.isEmpty() && !why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    message_->setText(why.isEmpty() ? QString() : QStringLiteral("Nothing drawn: ") + why);
    message_->setVisible(!why.isEmpty());
}

}  // namespace tessivane
