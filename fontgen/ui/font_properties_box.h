// FontPropertiesBox: the Font Properties group box with its seven integer fields.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <memory>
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

    IntField* sizeWidthField() const { return sizeWidth_.get(); }
    IntField* sizeHeightField() const { return sizeHeight_.get(); }
    IntField* spacingXField() const { return spacingX_.get(); }
    IntField* spacingYField() const { return spacingY_.get(); }
    IntField* offsetXField() const { return offsetX_.get(); }
    IntField* offsetYField() const { return offsetY_.get(); }
    IntField* colorsField() const { return colors_.get(); }

  private:
    std::unique_ptr<QLabel> label(const char* text, int left, int top, int width, int height);
    std::unique_ptr<IntField> field(const char* text, int left, int top);

    // Declared in creation order, so they go in reverse.
    std::unique_ptr<QLabel> charSizeLabel_;
    std::unique_ptr<QLabel> widthLabel_;
    std::unique_ptr<QLabel> heightLabel_;
    std::unique_ptr<IntField> sizeWidth_;
    std::unique_ptr<IntField> sizeHeight_;
    std::unique_ptr<QLabel> spacingLabel_;
    std::unique_ptr<IntField> spacingX_;
    std::unique_ptr<IntField> spacingY_;
    std::unique_ptr<QLabel> offsetLabel_;
    std::unique_ptr<IntField> offsetX_;
    std::unique_ptr<IntField> offsetY_;
    std::unique_ptr<QLabel> colorDepthLabel_;
    std::unique_ptr<IntField> colors_;
};

}  // namespace tessivane
