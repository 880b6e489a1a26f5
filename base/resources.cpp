/*
 * Keeps one table for the whole process and searches it from the start; until
 * registerResourceTable fills it, lookups find nothing.
 */
#include "base/resources.h"

#include <algorithm>

#include "base/ascii.h"

namespace tessivane {

namespace {

std::vector<ResourceEntry>& table() {
    // Built on first use, so registration also works during static initialization.
    static std::vector<ResourceEntry> entries;
    return entries;
}

}  // namespace

void registerResourceTable(std::span<const ResourceEntry> entries) {
    table().assign(entries.begin(), entries.end());
}

std::optional<std::span<const uint8_t>> findResource(std::string_view name, ResourceType type) {
    for (const ResourceEntry& entry : table()) {
        // Of duplicate entries the first wins.
        if (entry.type == type && iequalsAscii(entry.name, name)) return entry.bytes;
    }
    return std::nullopt;
}

std::vector<uint8_t> loadResource(std::string_view name, ResourceType type) {
    const auto bytes = findResource(name, type);
    // A resource of zero bytes gives the same result as a missing one.
    if (!bytes) return {};
    return {bytes->begin(), bytes->end()};
}

std::vector<uint8_t> loadStreamResource(std::string_view name) {
    return loadResource(name, ResourceType::stream);
}

}  // namespace tessivane
