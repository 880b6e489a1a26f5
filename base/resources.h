// The named resources the program carries: a table that the embedded-resources library (or a
// test) registers, looked up by name and type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tessivane {

enum class ResourceType : uint16_t {
    bitmap = 2,   // a BMP file
    icon = 14,    // the program icon, a PNG file
    stream = 100  // a PackedStream
};

struct ResourceEntry {
    std::string_view name;
    ResourceType type;
    std::span<const uint8_t> bytes;
};

// Replaces the table. The names and bytes must outlive their use; the entries are copied.
void registerResourceTable(std::span<const ResourceEntry> table);

// The resource's bytes, matched by name (ASCII case ignored, as resource names are) and type.
std::optional<std::span<const uint8_t>> findResource(std::string_view name, ResourceType type);

// A copy of the type-100 resource of that name; empty when there is none.
std::vector<uint8_t> loadStreamResource(std::string_view name);

// A copy of any resource; empty when there is none.
std::vector<uint8_t> loadResource(std::string_view name, ResourceType type);

}  // namespace tessivane
