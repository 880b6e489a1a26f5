/*
 * Keeps one process-wide list of resource entries that registerResourceTable replaces as a whole
 * and the lookups search by type and name, so registration has to come before the first lookup,
 * and loading hands out a copy of the bytes found.
 */
#include "help/resources.h"

#include <algorithm>

namespace tessivane {

namespace {

std::vector<ResourceEntry>& table() {
    static std::vector<ResourceEntry> entries;
    return entries;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

}  // namespace

void registerResourceTable(std::span<const ResourceEntry> entries) {
    table().assign(entries.begin(), entries.end());
}

std::optional<std::span<const uint8_t>> findResource(std::string_view name, ResourceType type) {
    // Names match regardless of ASCII case; with duplicates the first registered entry wins.
    for (const ResourceEntry& entry : table()) {
        if (entry.type == type && sameName(entry.name, name)) return entry.bytes;
    }
    return std::nullopt;
}

std::vector<uint8_t> loadResource(std::string_view name, ResourceType type) {
    const auto bytes = findResource(name, type);
    // A missing resource and an empty one look alike here.
    if (!bytes) return {};
    return {bytes->begin(), bytes->end()};
}

std::vector<uint8_t> loadStreamResource(std::string_view name) {
    return loadResource(name, ResourceType::stream);
}

}  // namespace tessivane
