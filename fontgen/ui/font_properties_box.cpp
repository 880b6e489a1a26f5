/*
 * Shows a font's sizes, spacing, offsets and color count as seven integer fields at fixed places
 * in a group box, and converts them to and from FontProperties. Each field passes every change of
 * its text, typed or set by code, to checkIntText and goes back to its last accepted text when the
 * new one is rejected. A field whose text is not an accepted number reads as no value, and a
 * missing value is written as empty text.
 */
#include "fontgen/ui/font_properties_box.h"

#include <algorithm>
#include <utility>

#include "fontgen/int_field.h"
#include "fontgen/ui/placed_label.h"

namespace tessivane {

// The base class sets the default text before the signal is connected, so applyRule never sees it;
// lastAccepted_ takes it unchecked, and it must therefore be a text the rule accepts.
IntField::IntField(const QString& defaultText, QWidget* parent)
    : QLineEdit(defaultText, parent), lastAccepted_(defaultText), lastCaret_(0) {
    setCursorPosition(0);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { applyRule(text); });
}

std::optional<std::int32_t> IntField::value() const {
    const IntTextCheck check = checkIntText(text().toStdString());
    if (check.verdict != IntTextVerdict::accepted) return std::nullopt;
    return check.value;
}

// An accepted text is remembered with its caret. An incomplete one stays in the box but is not
// remembered, so after "12", then an incomplete text, then a rejected one, the field returns to
// "12".
void IntField::applyRule(const QString& text) {
    if (restoring_) return;
    switch (checkIntText(text.toStdString()).verdict) {
        case IntTextVerdict::accepted:
            lastAccepted_ = text;
            lastCaret_ = cursorPosition();
            break;
        case IntTextVerdict::incomplete:
            break;
        case IntTextVerdict::rejected:
            // setText emits textChanged and so calls this function again before it returns; the
            // flag makes that inner call leave at once.
            restoring_ = true;
            setText(lastAccepted_);
            setCursorPosition(lastCaret_);
            restoring_ = false;
            break;
    }
}

// setText moves the caret to the end, so the old place is put back, cut to the new length: caret 4
// in "1234" becomes 2 in "16". The length is read from the box and not from the argument, since
// applyRule may have refused the new text.
void IntField::setTextKeepingCaret(const QString& text) {
    const int caret = cursorPosition();
    setText(text);
    setCursorPosition(std::min(caret, static_cast<int>(this->text().size())));
    // applyRule ran inside setText and noted the caret at the end; this corrects it, so that a
    // later rejected key does not make the caret jump.
    if (this->text() == lastAccepted_) lastCaret_ = cursorPosition();
}

FontPropertiesBox::FontPropertiesBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Font Properties"), parent) {
    setGeometry(270, 5, 192, 203);
    // Qt's default Tab order follows the order of creation, so moving these lines changes how the
    // keyboard walks through the fields; the list in the destructor mirrors it.
    charSizeLabel_ = label("Char Size", 10, 20, 49, 17);
    widthLabel_ = label("Width:", 10, 35, 35, 17);
    heightLabel_ = label("Heght:", 99, 35, 36, 17);
    sizeWidth_ = field("0", 10, 50);
    sizeHeight_ = field("0", 100, 50);
    spacingLabel_ = label("Space between letters:", 10, 73, 113, 17);
    spacingX_ = field("0", 10, 89);
    spacingY_ = field("0", 100, 89);
    offsetLabel_ = label("Offset:", 10, 113, 35, 17);
    offsetX_ = field("0", 10, 129);
    offsetY_ = field("0", 100, 129);
    colorDepthLabel_ = label("Color Depth:", 10, 153, 63, 17);
    colors_ = field("255", 10, 169);

    // Screen readers and UI tests tell the fields apart by these; the group box's title alone
    // would name all seven alike.
    const std::pair<IntField*, const char*> names[] = {
        {sizeWidth_, "Width"},
        {sizeHeight_, "Height"},
        {spacingX_, "Space between letters X"},
        {spacingY_, "Space between letters Y"},
        {offsetX_, "Offset X"},
        {offsetY_, "Offset Y"},
        {colors_, "Color Depth"},
    };
    for (const auto& [field, name] : names) field->setAccessibleName(QString::fromUtf8(name));
    widthLabel_->setBuddy(sizeWidth_);
    heightLabel_->setBuddy(sizeHeight_);
    spacingLabel_->setBuddy(spacingX_);
    offsetLabel_->setBuddy(offsetX_);
    colorDepthLabel_->setBuddy(colors_);
}

FontPropertiesBox::~FontPropertiesBox() {
    // The controls go in the reverse of their creation; Qt alone would delete them in order.
    const QWidget* const controls[] = {
        colors_,      colorDepthLabel_, offsetY_,       offsetX_,    offsetLabel_,
        spacingY_,    spacingX_,        spacingLabel_,  sizeHeight_, sizeWidth_,
        heightLabel_, widthLabel_,      charSizeLabel_,
    };
    // A deleted child takes itself off its parent's list, so QGroupBox does not delete it a second
    // time.
    for (const QWidget* control : controls) delete control;
}

QLabel* FontPropertiesBox::label(const char* text, int left, int top, int width, int height) {
    return placedLabel(this, text, left, top, width, height);
}

// With a width of 80, the columns at 10 and 100 leave a gap of 10 between them.
IntField* FontPropertiesBox::field(const char* text, int left, int top) {
    auto* made = new IntField(QString::fromUtf8(text), this);
    made->setGeometry(left, top, 80, 20);
    return made;
}

FontProperties FontPropertiesBox::fontProperties() const {
    FontProperties values;
    values.sizeWidth = sizeWidth_->value();
    values.sizeHeight = sizeHeight_->value();
    values.spacingX = spacingX_->value();
    values.spacingY = spacingY_->value();
    values.colors = colors_->value();
    values.offsetX = offsetX_->value();
    values.offsetY = offsetY_->value();
    return values;
}

// Only the height changes, through the caret-keeping setter, so a user typing in that field does
// not lose the place.
void FontPropertiesBox::takePictureHeight(int pictureHeight) {
    sizeHeight_->setTextKeepingCaret(QString::number(pictureHeight));
}

// The reverse of fontProperties. Each text goes through its field's own rule, just as typed text
// does.
void FontPropertiesBox::setFontProperties(const FontProperties& values) {
    const auto put = [](IntField* field, const std::optional<std::int32_t>& value) {
        field->setTextKeepingCaret(value ? QString::number(*value) : QString());
    };
    put(sizeWidth_, values.sizeWidth);
    put(sizeHeight_, values.sizeHeight);
    put(spacingX_, values.spacingX);
    put(spacingY_, values.spacingY);
    put(colors_, values.colors);
    put(offsetX_, values.offsetX);
    put(offsetY_, values.offsetY);
}

}  // namespace tessivane
