// The Font Properties fields: the integer rule as the user types, and the picture height.
#include "fontgen/ui/font_properties_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <climits>
#include <string>

#include "tests/support/ui_test_support.h"

namespace tessivane {
namespace {

// Keys in a typed script besides plain characters.
constexpr char kHome = '\x01';
constexpr char kEnd = '\x02';
constexpr char kSelectAll = '\x03';
constexpr char kBackspace = '\b';

void type(QLineEdit* field, const std::string& script) {
    for (char c : script) {
        switch (c) {
            case kHome:
                QTest::keyClick(field, Qt::Key_Home);
                break;
            case kEnd:
                QTest::keyClick(field, Qt::Key_End);
                break;
            case kSelectAll:
                field->selectAll();
                break;
            case kBackspace:
                QTest::keyClick(field, Qt::Key_Backspace);
                break;
            default:
                QTest::keyClicks(field, QString(QChar(c)));
        }
    }
}

std::string all(const std::string& typed) {
    return std::string(1, kSelectAll) + typed;
}

TEST(FontPropertiesPanel, FreshPanelReadsTheDefaults) {
    FontPropertiesBox panel;
    const FontProperties expected{0, 0, 0, 0, 255, 0, 0};
    EXPECT_EQ(panel.fontProperties(), expected);
    EXPECT_EQ(panel.title(), "Font Properties");
    EXPECT_EQ(panel.geometry(), QRect(270, 5, 192, 203));
    EXPECT_EQ(panel.colorsField()->geometry(), QRect(10, 169, 80, 20));
    EXPECT_EQ(panel.sizeHeightField()->geometry(), QRect(100, 50, 80, 20));
}

TEST(FontPropertiesPanel, EveryFieldIsNamedAfterItsLabel) {
    FontPropertiesBox panel;
    const std::pair<IntField*, const char*> expected[] = {
        {panel.sizeWidthField(), "Width"},
        {panel.sizeHeightField(), "Height"},
        {panel.spacingXField(), "Space between letters X"},
        {panel.spacingYField(), "Space between letters Y"},
        {panel.offsetXField(), "Offset X"},
        {panel.offsetYField(), "Offset Y"},
        {panel.colorsField(), "Color Depth"},
    };
    for (const auto& [field, name] : expected) EXPECT_EQ(field->accessibleName(), name);
}

struct TypingCase {
    const char* name;
    std::string script;  // typed into the width field, which starts as "0" with the caret at 0
    const char* text;    // what the field shows afterwards
    int caret;
    std::optional<std::int32_t> value;
};

// Without it GoogleTest prints the raw bytes of a case, padding included, which memcheck reports
// as a read of uninitialised memory.
void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << c.name;
}

class FieldRule : public ::testing::TestWithParam<TypingCase> {};

TEST_P(FieldRule, TypedTextIsKeptLeftAloneOrUndone) {
    const TypingCase& c = GetParam();
    FontPropertiesBox panel;
    IntField* field = panel.sizeWidthField();
    type(field, c.script);
    EXPECT_EQ(field->text().toStdString(), c.text);
    EXPECT_EQ(field->cursorPosition(), c.caret);
    EXPECT_EQ(field->value(), c.value);
    EXPECT_EQ(panel.fontProperties().sizeWidth, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, FieldRule,
    ::testing::Values(
        TypingCase{"Hex_dollar", all("$1F"), "$1F", 3, 31},
        TypingCase{"Hex_capital_0X", all("0X10"), "0X10", 4, 16},
        TypingCase{"Negative", all("-12"), "-12", 3, -12},
        TypingCase{"Plus", all("+7"), "+7", 2, 7},
        TypingCase{"Wraps_to_zero", all("4294967296"), "4294967296", 10, 0},
        TypingCase{"Wraps_to_minimum", all("2147483648"), "2147483648", 10, INT32_MIN},
        // The default's caret stands at its start, so an undo puts it back there.
        TypingCase{"Letter_after_default_is_undone", std::string{kEnd} + "a", "0", 0, 0},
        TypingCase{"Emptied_field_has_no_value", std::string{kEnd, kBackspace}, "", 0,
                   std::nullopt},
        TypingCase{"Lone_minus_stays", all("-"), "-", 1, std::nullopt},
        TypingCase{"Second_minus_goes_to_last_accepted", all("--"), "0", 0, 0},
        TypingCase{"Lone_dollar_and_0x_stay", all("0x"), "0x", 2, std::nullopt},
        TypingCase{"Space_is_undone", all("12 "), "12", 2, 12},
        // The caret returns to where it was when "12" was accepted, not where "x" went in.
        TypingCase{"Undo_restores_accepted_caret", all("12") + kHome + "x", "12", 2, 12},
        TypingCase{"Undo_skips_incomplete_text", all("5") + kSelectAll + "+" + "+", "5", 1, 5},
        TypingCase{"Non_ascii_is_undone", all("7") + "\xC3", "7", 1, 7}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(FontPropertiesPanel, PastedTextFollowsTheSameRule) {
    FontPropertiesBox panel;
    IntField* field = panel.spacingXField();
    field->selectAll();
    field->insert("0x1g");
    EXPECT_EQ(field->text(), "0");
    field->selectAll();
    field->insert("$ff");
    EXPECT_EQ(panel.fontProperties().spacingX, 255);
}

TEST(FontPropertiesPanel, PictureHeightOverwritesTheHeightAndKeepsTheCaret) {
    FontPropertiesBox panel;
    IntField* height = panel.sizeHeightField();
    type(height, all("1234"));
    height->setCursorPosition(1);
    panel.takePictureHeight(23);
    EXPECT_EQ(height->text(), "23");
    EXPECT_EQ(height->cursorPosition(), 1);
    EXPECT_EQ(panel.fontProperties().sizeHeight, 23);

    // The written height is the new last accepted text: a bad key goes back to it.
    type(height, "z");
    EXPECT_EQ(height->text(), "23");
    EXPECT_EQ(height->cursorPosition(), 1);

    // A typed height stays until the next picture.
    type(height, all("8"));
    EXPECT_EQ(panel.fontProperties().sizeHeight, 8);
    panel.takePictureHeight(0);
    EXPECT_EQ(panel.fontProperties().sizeHeight, 0);
}

// The fields and their labels go in the reverse of the order they were made in.
TEST(FontPropertiesBox, DestroysItsControlsInTheReverseOfTheirCreation) {
    std::vector<QObject*> made;
    std::vector<QObject*> gone;
    {
        FontPropertiesBox box;
        for (QObject* child : box.children()) {
            if (!child->isWidgetType()) continue;
            made.push_back(child);
            QObject::connect(child, &QObject::destroyed, [&gone, child] { gone.push_back(child); });
        }
        ASSERT_EQ(made.size(), 13u) << "six labels and seven fields";
        EXPECT_EQ(made[3], box.sizeWidthField()) << "the table's order: three labels first";
        EXPECT_EQ(made.back(), box.colorsField());
    }
    EXPECT_EQ(gone, std::vector<QObject*>(made.rbegin(), made.rend()));
}

}  // namespace
}  // namespace tessivane
