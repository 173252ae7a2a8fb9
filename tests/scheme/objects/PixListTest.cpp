// The vertex list of the scheme objects against a plain vector doing the same edits: inserts
// and removals at either end and in the middle across the four vertices kept inside, growing
// past them into a block and back, copies and moves of both forms, and equality.

#include "scheme/objects/PixList.h"

#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TModel = std::vector<TRealPoint>;

// An edit: 'a' append, 'p' prepend, 'i' insert before at, 'r' remove at, 'l' remove the last,
// 'z' resize to at. A negative at counts from the end (-1: the last vertex).
struct TEdit
{
    char op;
    int at = 0;
};

::testing::AssertionResult Same(const TPixList& got, const TModel& want)
{
    if (got.size() != qsizetype(want.size()))
        return ::testing::AssertionFailure() << "size " << got.size() << ", want " << want.size();
    for (std::size_t i = 0; i < want.size(); ++i)
        if (got[qsizetype(i)].X != want[i].X || got[qsizetype(i)].Y != want[i].Y)
            return ::testing::AssertionFailure()
                << "vertex " << i << " is (" << got[qsizetype(i)].X << ", " << got[qsizetype(i)].Y << "), want ("
                << want[i].X << ", " << want[i].Y << ")";
    // Four vertices or fewer are always kept inside, more always in a block.
    if (got.IsOnHeap() != (want.size() > std::size_t(TPixList::InlineCount)))
        return ::testing::AssertionFailure()
            << want.size() << " vertices " << (got.IsOnHeap() ? "in" : "outside") << " a block";
    return ::testing::AssertionSuccess();
}

// Vertices k .. k + n - 1, each of its own value.
TModel Points(int n, int k = 0)
{
    TModel m;
    for (int i = k; i < k + n; ++i)
        m.push_back({float(i), float(100 + i)});
    return m;
}

TModel LastMoved(TModel m)
{
    m.back().Y += 1;
    return m;
}

TPixList ListOf(const TModel& m)
{
    return TPixList(std::span<const TRealPoint>(m));
}

void Apply(TPixList& list, TModel& model, TEdit e, float value)
{
    const TRealPoint p {value, -value};
    const int n = int(model.size());
    const int at = e.at < 0 ? n + e.at : e.at;
    switch (e.op) {
    case 'a':
        list.append(p);
        model.push_back(p);
        break;
    case 'p':
        list.prepend(p);
        model.insert(model.begin(), p);
        break;
    case 'i':
        list.insert(at, p);
        model.insert(model.begin() + at, p);
        break;
    case 'r':
        list.removeAt(at);
        model.erase(model.begin() + at);
        break;
    case 'l':
        list.removeLast();
        model.pop_back();
        break;
    case 'z':
        list.resize(at);
        model.resize(std::size_t(at));
        break;
    }
}

struct TEditCase
{
    const char* name;
    int start; // vertices to begin with
    std::vector<TEdit> edits;
};

const std::vector<TEditCase>& EditCases()
{
    static const std::vector<TEditCase> cases = {
        {"appended past four into a block, removed from the end back inside", 0,
            {{'a'}, {'a'}, {'a'}, {'a'}, {'a'}, {'a'}, {'l'}, {'l'}, {'l'}}},
        {"prepended to a full list, the first removed", 4, {{'p'}, {'r', 0}, {'p'}, {'p'}, {'r', 0}, {'r', 0}}},
        {"inserted in the middle of a full list and removed there", 4, {{'i', 2}, {'i', 1}, {'r', 2}, {'r', 3}}},
        {"inserted at the end of a full list, the vertex before it removed", 4, {{'i', 4}, {'r', -2}, {'i', -1}}},
        {"a long list taken down from the middle, the front and the end", 7,
            {{'r', 3}, {'r', 0}, {'r', -1}, {'r', 1}, {'r', 0}, {'r', 0}, {'r', 0}}},
        {"grown past its block twice, then emptied from the middle", 0,
            {{'a'}, {'a'}, {'a'}, {'a'}, {'a'}, {'p'}, {'a'}, {'a'}, {'i', 3}, {'a'}, {'a'}, {'p'}, {'a'}, {'r', 5},
                {'r', 5}, {'r', 5}, {'r', 5}, {'r', 5}, {'r', 5}, {'r', 5}, {'r', 5}, {'r', 1}, {'r', 0}, {'r', 0},
                {'r', 0}, {'r', 0}}},
        {"resized up with (0, 0) vertices and down again", 2, {{'z', 9}, {'z', 3}, {'z', 5}, {'z', 0}, {'a'}}},
    };
    return cases;
}

TEST(PixList, EditsMatchAVectorAcrossTheVerticesKeptInside)
{
    for (const TEditCase& c : EditCases()) {
        TModel model = Points(c.start);
        TPixList list = ListOf(model);
        ASSERT_TRUE(Same(list, model)) << c.name;
        float value = 1000;
        for (std::size_t k = 0; k < c.edits.size(); ++k) {
            Apply(list, model, c.edits[k], ++value);
            ASSERT_TRUE(Same(list, model)) << c.name << ", after edit " << k;
        }
    }
}

// Every way of copying or moving a list of n vertices into a list that held m.
TEST(PixList, CopiesAndMovesKeepBothFormsApart)
{
    for (const int n : {0, 3, 4, 5, 9}) {
        for (const int m : {0, 2, 6, 12}) {
            const std::string at = std::to_string(n) + " over " + std::to_string(m);
            const TModel source = Points(n);
            const TModel before = Points(m, 50);
            {
                TPixList from = ListOf(source);
                TPixList to = ListOf(before);
                to = from;
                EXPECT_TRUE(Same(to, source)) << "copied " << at;
                EXPECT_TRUE(Same(from, source)) << "copy's source " << at;
                if (n > 0) {
                    to[0] = {-1, -1}; // the copy owns its vertices
                    EXPECT_TRUE(Same(from, source)) << "source after the copy changed " << at;
                }
            }
            {
                TPixList from = ListOf(source);
                TPixList to = ListOf(before);
                to = std::move(from);
                EXPECT_TRUE(Same(to, source)) << "moved " << at;
                EXPECT_TRUE(Same(from, {})) << "moved from " << at;
                from.append({7, 7}); // a moved-from list is usable
                EXPECT_TRUE(Same(from, {{7, 7}})) << at;
                EXPECT_TRUE(Same(to, source)) << "moved, after its source was reused " << at;
            }
        }
        const TPixList from = ListOf(Points(n));
        TPixList copy(from);
        EXPECT_TRUE(Same(copy, Points(n))) << "copy-constructed " << n;
        TPixList moved(std::move(copy));
        EXPECT_TRUE(Same(moved, Points(n))) << "move-constructed " << n;
        TPixList self = ListOf(Points(n));
        const TPixList& alias = self;
        self = alias;
        EXPECT_TRUE(Same(self, Points(n))) << "assigned to itself " << n;
        // Through the lists of the interfaces outside the objects and back.
        EXPECT_TRUE(Same(TPixList(QList<TRealPoint>(from)), Points(n))) << "through a QList " << n;
    }
}

TEST(PixList, EqualityComparesTheVerticesAsNumbers)
{
    const float nan = std::nanf("");
    struct TCase
    {
        const char* name;
        TPixList a;
        TPixList b;
        bool equal;
    };
    const TCase cases[] = {
        {"both empty", {}, {}, true},
        {"the same vertices inside", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, true},
        {"the same vertices in blocks", ListOf(Points(6)), ListOf(Points(6)), true},
        {"the last of a block differs", ListOf(Points(6)), ListOf(LastMoved(Points(6))), false},
        {"one vertex fewer", {{1, 2}, {3, 4}}, {{1, 2}}, false},
        {"the same vertices in another order", {{1, 2}, {3, 4}}, {{3, 4}, {1, 2}}, false},
        {"negative zero equals zero", {{-0.0f, 0}}, {{0, -0.0f}}, true},
        {"not-a-number equals nothing", {{nan, 0}}, {{nan, 0}}, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

} // namespace

// Lists of many sizes made, grown, shrunk and dropped on several threads at once, as a load's
// fill threads and the window's thread do: each keeps its own vertices.
TEST(PixList, ListsOnSeveralThreadsKeepTheirOwnVertices)
{
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            std::vector<std::pair<TPixList, TModel>> kept;
            for (int round = 0; round < 3000; ++round) {
                const int n = 1 + (round * 7 + t) % 24;
                TModel model;
                for (int k = 0; k < n; ++k)
                    model.push_back({float(t * 1000 + k), float(round)});
                TPixList list = ListOf(model);
                if (round % 3 == 0) {
                    list.removeAt(0);
                    model.erase(model.begin());
                }
                if (round % 5 == 0) {
                    list.insert(0, {-1, -1});
                    model.insert(model.begin(), {-1, -1});
                }
                kept.emplace_back(std::move(list), std::move(model));
                if (kept.size() > 50)
                    kept.erase(kept.begin(), kept.begin() + 25);
            }
            for (const auto& [list, model] : kept)
                wrong[std::size_t(t)] += Same(list, model) ? 0 : 1;
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
}
