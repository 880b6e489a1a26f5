/*
 * Registers a two-entry table and checks lookups by name, in either letter case, and by type. The
 * table is state shared by the registering and loading functions, so the test ends by registering
 * an empty one and leaves neither entry behind.
 */
#include "base/resources.h"

#include <gtest/gtest.h>

#include <array>

namespace tessivane {
namespace {

TEST(ResourceTable, LooksUpByNameAndType) {
    static const std::array<uint8_t, 3> stream = {1, 2, 3};
    static const std::array<uint8_t, 2> bitmap = {'B', 'M'};
    const std::array<ResourceEntry, 2> table = {
        ResourceEntry{"STREAM0", ResourceType::stream, stream},
        ResourceEntry{"BITMAP0", ResourceType::bitmap, bitmap}};
    registerResourceTable(table);

    EXPECT_EQ(loadStreamResource("STREAM0"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(loadStreamResource("stream0"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(loadStreamResource("STREAM1").empty());
    EXPECT_TRUE(loadStreamResource("BITMAP0").empty()) << "the type is part of the lookup";
    EXPECT_EQ(loadResource("BITMAP0", ResourceType::bitmap), (std::vector<uint8_t>{'B', 'M'}));
    // The loaders report a missing entry as an empty vector, findResource as a result that tests
    // false.
    EXPECT_FALSE(findResource("ICON0", ResourceType::icon));

    registerResourceTable({});
    EXPECT_TRUE(loadStreamResource("STREAM0").empty()) << "a new table replaces the old one";
}

}  // namespace
}  // namespace tessivane
