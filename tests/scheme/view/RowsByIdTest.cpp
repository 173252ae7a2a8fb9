// The rows of a view mode's answer by object id: ids close together, spread far apart, negative,
// repeated, in any order, and none at all, each found as the answer gave it and nothing else.

#include "scheme/view/RowsById.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace {

TEST(RowsById, EveryIdFindsItsLastRowAndNoOtherIdFindsOne)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct
    {
        const char* Name;
        std::vector<int> Ids;
    } cases[] = {
        {"a model's ids, close together and out of order", {7, 3, 4, 12, 5, 9, 8, 100, 41}},
        {"spread far apart", {1, 1'000'000, 2'000'000'000, -5, 77}},
        {"the whole range of ids", {kMin, kMax, 0, -1, 1}},
        {"negative ids of new objects", {-3, -1, -2, -10}},
        {"one id twice, the later row counts", {5, 6, 5, 7, 6}},
        {"one row", {42}},
        {"no rows", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TById<int> rows;
        std::map<int, int> expected;
        rows.Reserve(int(c.Ids.size()));
        for (std::size_t i = 0; i < c.Ids.size(); ++i) {
            rows.Add(c.Ids[i], int(i));
            expected[c.Ids[i]] = int(i);
        }
        rows.Index();
        EXPECT_EQ(rows.IsEmpty(), c.Ids.empty());
        for (const auto& [id, row] : expected) {
            const int* found = rows.Find(id);
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(*found, row) << id;
        }
        for (const int id : {kMin, kMin + 1, -4, 0, 2, 6, 10, 99, 101, 999'999, kMax - 1, kMax})
            EXPECT_EQ(rows.Contains(id), expected.count(id) == 1) << id;
        int values = 0;
        rows.EachValue([&](int) { ++values; });
        EXPECT_EQ(values, int(c.Ids.size()));
    }
}

} // namespace
