// RtfDocument: what the RTF reader keeps of a document, ready for a view to lay out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessivane {

enum class RtfAlignment { left, center, right, justify };

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string fontFamily;         // empty: the view's default
    int32_t halfPoints = 0;         // 0: the view's default size
    std::optional<uint32_t> color;  // 0x00RRGGBB; none: automatic
    bool operator==(const RtfCharFormat&) const = default;
};

// Text in UTF-8; a tab is '\t', a line break inside the paragraph is U+2028.
struct RtfRun {
    std::string text;
    RtfCharFormat format;
};

enum class RtfPictureKind { png, jpeg };

struct RtfPicture {
    RtfPictureKind kind = RtfPictureKind::png;
    std::vector<uint8_t> bytes;
    int32_t width = 0;       // \picw, in pixels
    int32_t height = 0;      // \pich
    int32_t goalWidth = 0;   // \picwgoal, in twips; 0 when absent
    int32_t goalHeight = 0;  // \pichgoal
    int32_t scaleX = 100;    // percent
    int32_t scaleY = 100;
};

// Lengths in twips (1/1440 inch).
struct RtfParagraphFormat {
    RtfAlignment alignment = RtfAlignment::left;
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t firstIndent = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    bool operator==(const RtfParagraphFormat&) const = default;
};

using RtfInline = std::variant<RtfRun, RtfPicture>;

struct RtfParagraph {
    RtfParagraphFormat format;
    std::vector<RtfInline> content;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
};

// Reads RTF as word processors write it. Bad input gives whatever could be read: never a crash,
// never a hang, and work bounded by the input's length.
RtfDocument parseRtf(std::string_view rtf);

// The document's text, paragraphs separated by '\n' and pictures left out.
std::string plainText(const RtfDocument& document);

}  // namespace tessivane
