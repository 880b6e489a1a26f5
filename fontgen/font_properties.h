// FontProperties: the seven numbers of a font's "[Def]" block.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivane {

// Each value is absent when its entry field holds no complete integer; an absent value is
// written as empty text.
struct FontProperties {
    std::optional<std::int32_t> sizeWidth = 0;
    std::optional<std::int32_t> sizeHeight = 0;
    std::optional<std::int32_t> spacingX = 0;
    std::optional<std::int32_t> spacingY = 0;
    std::optional<std::int32_t> colors = 255;
    std::optional<std::int32_t> offsetX = 0;
    std::optional<std::int32_t> offsetY = 0;
    friend bool operator==(const FontProperties&, const FontProperties&) = default;
};

}  // namespace tessivane
