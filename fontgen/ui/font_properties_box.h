// FontPropertiesBox: the Font Properties group box with its seven integer fields.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <optional>

#include "fontgen/font_properties.h"

namespace tessivane {

// A one-line box that holds only integer text: a change that can never become an integer is
// undone to the last accepted text and its caret, not to whatever stood there before.
class IntField : public QLineEdit {
  public:
    IntField(const QString& defaultText, QWidget* parent);

    // The current text's integer, or nothing unless the text is a complete integer.
    std::optional<std::int32_t> value() const;
    // Writes the text as a change of its own, then puts the caret back where it was.
    void setTextKeepingCaret(const QString& text);

  private:
    void applyRule(const QString& text);

    QString lastAccepted_;
    int lastCaret_ = 0;
    bool restoring_ = false;
};

class FontPropertiesBox : public QGroupBox {
  public:
    explicit FontPropertiesBox(QWidget* parent = nullptr);
    ~FontPropertiesBox() override;

    // The seven values as they stand now, each parsed from its field.
    FontProperties fontProperties() const;
    // Writes the picture's height into the height field, keeping the caret.
    void takePictureHeight(int pictureHeight);
    // Writes all seven values into their fields; an absent one leaves its field empty.
    void setFontProperties(const FontProperties& values);

    IntField* sizeWidthField() const { return sizeWidth_; }
    IntField* sizeHeightField() const { return sizeHeight_; }
    IntField* spacingXField() const { return spacingX_; }
    IntField* spacingYField() const { return spacingY_; }
    IntField* offsetXField() const { return offsetX_; }
    IntField* offsetYField() const { return offsetY_; }
    IntField* colorsField() const { return colors_; }

  private:
    QLabel* label(const char* text, int left, int top, int width, int height);
    IntField* field(const char* text, int left, int top);

    // The box's children, in the order they are created in.
    QLabel* charSizeLabel_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    QLabel* heightLabel_ = nullptr;
    IntField* sizeWidth_ = nullptr;
    IntField* sizeHeight_ = nullptr;
    QLabel* spacingLabel_ = nullptr;
    IntField* spacingX_ = nullptr;
    IntField* spacingY_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    IntField* offsetX_ = nullptr;
    IntField* offsetY_ = nullptr;
    QLabel* colorDepthLabel_ = nullptr;
    IntField* colors_ = nullptr;
};

}  // namespace tessivane
