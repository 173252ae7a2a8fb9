/*
 * Exercises TSchemObjectsArr with small test elements, from loading and sorting to lookup by id,
 * selection, group operations, copying and painting. Elements enter through Add, either appended
 * or put into slots reserved by SetLength, and their ArrayId must afterwards match their index
 * whatever is moved or removed. Selecting fills an operation buffer on which the group operations
 * work, while the copy buffer keeps records of its own. Visibility, the active contour and network
 * and the edited object's id come from global state that the tests set before the call concerned.
 * Static counters of created and destroyed elements show that the array releases what it holds.
 */
#include "ArrayTestObjects.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using TArr = TSchemObjectsArr<TTestElem>;

// Needs an array without empty slots, since each element is dereferenced unchecked.
std::vector<int> IdsInOrder(const TArr& arr)
{
    std::vector<int> ids;
    for (int i = 0; i < arr.Length(); ++i)
        ids.push_back(arr.GetObj(i)->Id());
    return ids;
}

// The invariant behind every move and removal: no slot is empty and each element's ArrayId is its
// index. The ASSERT leaves just this helper on an empty slot, not the calling test.
void ExpectPositionsConsistent(const TArr& arr)
{
    for (int i = 0; i < arr.Length(); ++i) {
        ASSERT_NE(arr.GetObj(i), nullptr) << i;
        EXPECT_EQ(arr.GetObj(i)->ArrayId(), i);
    }
}

// ---------------------------------------------------------------------------------------
// Drawing order

struct TSortCase
{
    const char* name;
    std::vector<int> zbufs;
};

// Sort must be stable: keys 5, 5, 1 loaded as ids 0, 1, 2 have to come out as 2, 0, 1.
TEST_F(ArraysTest, SortOrdersByZBufKeepingEqualKeysInTheirOrder)
{
    std::vector<int> ascending(20000);
    std::iota(ascending.begin(), ascending.end(), 0);
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> mixed;
    // A fixed seed gives the same 5000 keys on each run. With ten distinct values among them, long
    // runs of ties are certain.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
        mixed.push_back(int(rng() % 10));

    // The inputs range from three elements to 20000, with ties, sorted and reversed order, so that
    // the order of equal keys is checked at small and large sizes.
    const std::vector<TSortCase> cases = {
        {"three with a tie (small sort)", {5, 5, 1}},
        {"alternating ties", {2, 1, 2, 1, 2, 1, 2, 1}},
        {"all equal", std::vector<int>(3000, 100000)},
        {"already sorted, long", ascending},
        {"reversed, long", descending},
        {"few distinct keys", mixed},
    };
    for (const TSortCase& c : cases) {
        SCOPED_TRACE(c.name);
        TArr arr;
        // The id records the load position, so the order among equal keys can be checked.
        for (std::size_t i = 0; i < c.zbufs.size(); ++i)
            arr.Add(-1)->Set(int(i), c.zbufs[i]);
        arr.Sort();
        ASSERT_EQ(arr.Length(), int(c.zbufs.size()));
        ExpectPositionsConsistent(arr);
        // Comparing neighbours is enough: if each pair has ascending keys, and ascending ids where
        // the keys are equal, the whole array is in order.
        for (int i = 1; i < arr.Length(); ++i) {
            const TTestElem* a = arr.GetObj(i - 1);
            const TTestElem* b = arr.GetObj(i);
            ASSERT_LE(a->zBuf(), b->zBuf()) << i;
            if (a->zBuf() == b->zBuf())
                ASSERT_LT(a->Id(), b->Id()) << "equal keys changed their order at " << i;
        }
        // The last loaded element has the highest id, and it must still be found by that id
        // wherever the sort has put it.
        EXPECT_EQ(arr.Find(int(c.zbufs.size()) - 1)->Id(), int(c.zbufs.size()) - 1);
    }
}

// A moved element goes just past the end of the zBuf range. With zBufs 10 to 40, DoFirst gives 10
// - 1 = 9 and DoLast gives 40 + 1 = 41, so no other element needs a new value or a save.
TEST_F(ArraysTest, DoFirstAndDoLastMoveOneElementAndSaveItsZBuf)
{
    struct TCase
    {
        const char* name;
        bool first;
        // Position before the move, not an id. The values 4 and -1 lie outside the array and must
        // change nothing.
        int index;
        std::vector<int> order; // ids after the move
        int movedId; // 0: nothing moved
        int movedZBuf;
    };
    const std::vector<TCase> cases = {
        {"DoFirst from the middle", true, 2, {3, 1, 2, 4}, 3, 9},
        {"DoFirst from the end", true, 3, {4, 1, 2, 3}, 4, 9},
        {"DoFirst of the first", true, 0, {1, 2, 3, 4}, 0, 0},
        {"DoLast from the middle", false, 1, {1, 3, 4, 2}, 2, 41},
        {"DoLast from the start", false, 0, {2, 3, 4, 1}, 1, 41},
        {"DoLast of the last", false, 3, {1, 2, 3, 4}, 0, 0},
        {"DoFirst outside", true, 4, {1, 2, 3, 4}, 0, 0},
        {"DoLast outside", false, -1, {1, 2, 3, 4}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TArr arr;
        for (int id = 1; id <= 4; ++id)
            arr.Add(-1)->Set(id, id * 10);
        arr.Sort();
        if (c.first)
            arr.DoFirst(c.index);
        else
            arr.DoLast(c.index);
        EXPECT_EQ(IdsInOrder(arr), c.order);
        ExpectPositionsConsistent(arr);
        for (int i = 0; i < arr.Length(); ++i) {
            TTestElem* o = arr.GetObj(i);
            // Ids run from 1 to 4, so a movedId of 0 matches no element and every one is checked
            // as untouched.
            if (o->Id() == c.movedId) {
                EXPECT_EQ(o->zBuf(), c.movedZBuf);
                // Exactly one save, made with the argument false.
                EXPECT_EQ(o->Saves, std::vector<bool> {false});
            } else {
                EXPECT_EQ(o->zBuf(), o->Id() * 10);
                EXPECT_TRUE(o->Saves.empty());
            }
            // The id index follows the move.
            EXPECT_EQ(arr.Find(o->Id()), o);
        }
    }
}

// A lone element is already both first and last, so neither call may change its zBuf or save it.
TEST_F(ArraysTest, DoFirstAndDoLastOnOneElementDoNothing)
{
    TArr arr;
    arr.Add(-1)->Set(5, 3);
    arr.DoFirst(0);
    arr.DoLast(0);
    EXPECT_EQ(arr.GetObj(0)->zBuf(), 3);
    EXPECT_TRUE(arr.GetObj(0)->Saves.empty());
}

// ---------------------------------------------------------------------------------------
// Find

TEST_F(ArraysTest, FindOverAThousandSortedIds)
{
    TArr arr;
    // Loaded as the loader does: reserved slots filled in ascending id order, drawing order
    // shuffled, then sorted.
    arr.SetLength(1000);
    // Sets the fill position to the first slot. Each Add(arr.Capacity()) below then fills the next
    // reserved slot and moves the position on by one.
    arr.SetCapacity(0);
    std::vector<int> zbufs(1000);
    std::iota(zbufs.begin(), zbufs.end(), 0);
    // The fixed seed makes the drawing order repeatable, and shuffling makes it differ from the id
    // order.
    std::shuffle(zbufs.begin(), zbufs.end(), std::mt19937(3));
    for (int i = 0; i < 1000; ++i)
        arr.Add(arr.Capacity())->Set((i + 1) * 10, zbufs[std::size_t(i)]);

    struct TCase
    {
        const char* name;
        int id;
        bool present;
    };
    // Ids run from 10 to 10000 in steps of 10, so 4995 falls in a gap and 5 and 10010 lie just
    // beyond the two ends.
    const std::vector<TCase> cases = {
        {"first", 10, true},
        {"last", 10000, true},
        {"middle", 5000, true},
        {"second", 20, true},
        {"next to last", 9990, true},
        {"below all", 5, false},
        {"above all", 10010, false},
        {"between", 4995, false},
        {"zero", 0, false},
        {"new-object id", -1, false},
    };
    // Before the sort ids ascend with the position; afterwards they don't. Find has to answer
    // alike in both states, so it can't depend on the elements standing in id order.
    for (bool sorted : {false, true}) {
        if (sorted)
            arr.Sort();
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sorted ? " after the sort" : " before the sort"));
            TTestElem* o = arr.Find(c.id);
            if (c.present) {
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->Id(), c.id);
            } else {
                EXPECT_EQ(o, nullptr);
            }
        }
    }
    // Runs through all thousand ids after the sort, in case an entry apart from the sampled ones
    // was lost.
    for (int id = 10; id <= 10000; id += 10)
        ASSERT_NE(arr.Find(id), nullptr) << id;
}

// With 42 as the single element, 41 and 43 test a miss on either side of it, and the empty array
// must answer null.
TEST_F(ArraysTest, FindOnEmptyAndSingleElementArrays)
{
    TArr arr;
    EXPECT_EQ(arr.Find(1), nullptr);
    arr.Add(-1)->Set(42);
    EXPECT_EQ(arr.Find(42), arr.GetObj(0));
    EXPECT_EQ(arr.Find(41), nullptr);
    EXPECT_EQ(arr.Find(43), nullptr);
}

TEST_F(ArraysTest, FindSeesNewElementsBeforeAndAfterTheirFirstSave)
{
    TArr arr;
    Fill(arr, {10, 20, 30, 40, 50});
    arr.Sort();
    EXPECT_EQ(arr.Find(30)->Id(), 30);

    // A new element appended while the scheme is shown: id -1 until the server gives one.
    TTestElem* fresh = arr.Add(-1);
    EXPECT_EQ(arr.Find(-1), fresh);
    // The id is set on the element itself, not through the array, yet the next Find has to know 25
    // and no longer know -1.
    fresh->SetId(25); // the first save
    EXPECT_EQ(arr.Find(25), fresh);
    EXPECT_EQ(arr.Find(-1), nullptr);
    for (int id : {10, 20, 30, 40, 50})
        EXPECT_EQ(arr.Find(id)->Id(), id);

    // Elements moved by a removal are still found at their new positions.
    arr.Del(0);
    EXPECT_EQ(arr.Find(10), nullptr);
    for (int id : {20, 25, 30, 40, 50})
        EXPECT_EQ(arr.Find(id)->Id(), id);
    // The new element was appended at index 5 behind five others; removing the first moved it to
    // 4.
    EXPECT_EQ(arr.GetIndexById(25), 4);
    EXPECT_EQ(arr.GetIndexById(10), -1);

    // A paste of many new elements, each saved in turn, every one found as it goes.
    for (int i = 0; i < 100; ++i) {
        // Each round leaves no element with id -1 behind, so Find(-1) can mean just the one added
        // now. The ids given fall from 1000 to 901, the reverse of the order of adding.
        TTestElem* o = arr.Add(-1);
        ASSERT_EQ(arr.Find(-1), o) << i;
        o->SetId(1000 - i);
        ASSERT_EQ(arr.Find(1000 - i), o) << i;
    }
    // Samples the older elements and both ends of the pasted range, 901 and 1000.
    for (int id : {20, 25, 50, 901, 1000})
        EXPECT_EQ(arr.Find(id)->Id(), id);
}

// Every position holding an element with the id, as a walk over the array finds them.
std::vector<int> ScannedIndexesOfId(const TArr& arr, int id)
{
    std::vector<int> out;
    // Serves as the plain reference for the index: positions come out ascending, and empty slots
    // are passed over.
    for (int i = 0; i < arr.Length(); ++i)
        if (arr.GetObj(i) && arr.GetObj(i)->Id() == id)
            out.push_back(i);
    return out;
}

// The positions of an id (a mouse move while an object is edited goes only to them) follow
// the array through each kind of change, duplicate ids and elements saved for the first time
// among them.
TEST_F(ArraysTest, IndexesOfAnIdFollowEveryChange)
{
    TArr arr;
    Fill(arr, {10, 20, 30, 20, 40});
    // Includes ids that are absent at the start, 25, 50 and -1, so empty answers are compared as
    // well as the moment each one appears.
    const std::vector<int> ids = {10, 20, 25, 30, 40, 50, -1};
    const auto expectAsScan = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int id : ids) {
            // The list starts with a stale 99, so the call must replace the content even when the
            // id has no position at all.
            std::vector<int> listed {99};
            arr.IndexesOfId(id, listed);
            EXPECT_EQ(listed, ScannedIndexesOfId(arr, id)) << id;
        }
    };
    expectAsScan("loaded");
    TTestElem* fresh = arr.Add(-1);
    expectAsScan("a new element");
    fresh->SetId(25);
    expectAsScan("its first save");
    // Takes out the first of the two elements with id 20; the other moves from index 3 to 2 and
    // must be the one still listed.
    arr.Del(1);
    expectAsScan("one taken out of the middle");
    // Adds a second 20 again, with a zBuf of its own, so the sort that follows works on duplicate
    // ids.
    arr.Add(-1)->Set(20, 1);
    arr.Sort();
    expectAsScan("sorted");
    arr.DoFirst(3);
    expectAsScan("one moved to the bottom");
    arr.Add(-1)->Set(50, 0);
    arr.DoLast(0);
    expectAsScan("one moved to the top");
}

// ---------------------------------------------------------------------------------------
// Adding, removing, size

TEST_F(ArraysTest, AddAppendsOrFillsReservedSlots)
{
    {
        // An appended element is drawn on top: its zBuf is that of the element before it plus one,
        // here 7 + 1 = 8.
        SCOPED_TRACE("append after an element with zBuf 7");
        TArr arr;
        arr.Add(-1)->Set(1, 7);
        TTestElem* o = arr.Add(-1);
        EXPECT_EQ(o->zBuf(), 8);
        EXPECT_EQ(o->ArrayId(), 1);
        EXPECT_EQ(o->Id(), -1);
        EXPECT_EQ(arr.Capacity(), 2);
    }
    {
        // Negative indexes other than -1 append too. With no element before it to count from, the
        // new one keeps its initial 100000.
        SCOPED_TRACE("a lone element keeps its own zBuf");
        TArr arr;
        EXPECT_EQ(arr.Add(-5)->zBuf(), 100000);
    }
    {
        SCOPED_TRACE("reserved slots, then one more");
        TArr arr;
        arr.SetLength(3);
        EXPECT_EQ(arr.Length(), 3);
        EXPECT_EQ(arr.Capacity(), 0);
        EXPECT_EQ(arr.GetObj(0), nullptr);
        // Filling a slot leaves Length at 3 and raises Capacity by one, so Capacity names the next
        // slot to fill.
        for (int k = 0; k < 3; ++k) {
            TTestElem* o = arr.Add(arr.Capacity());
            EXPECT_EQ(o->ArrayId(), k);
            EXPECT_EQ(o->zBuf(), 100000); // a slot's element keeps the zBuf it is loaded with
            EXPECT_EQ(arr.Length(), 3);
            EXPECT_EQ(arr.Capacity(), k + 1);
        }
        // Index 3 is now past the last slot, so this appends: both sizes become 4 and the zBuf
        // follows the last slot's, 100000 + 1.
        TTestElem* extra = arr.Add(3);
        EXPECT_EQ(arr.Length(), 4);
        EXPECT_EQ(arr.Capacity(), 4);
        EXPECT_EQ(extra->ArrayId(), 3);
        EXPECT_EQ(extra->zBuf(), 100001);
    }
    // The arrays above have gone out of scope by now, so each element created must also have been
    // destroyed.
    EXPECT_EQ(TTestElem::Created, TTestElem::Destroyed);
}

TEST_F(ArraysTest, DelRemovesOneElementAndClosesTheGap)
{
    struct TCase
    {
        const char* name;
        int index;
        std::vector<int> order;
    };
    const std::vector<TCase> cases = {
        {"last", 3, {1, 2, 3}},
        {"first", 0, {2, 3, 4}},
        {"middle", 1, {1, 3, 4}},
        {"below", -1, {1, 2, 3, 4}},
        {"at Length", 4, {1, 2, 3, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is static, and the previous case's array added to it when it was destroyed,
        // so every case starts it from zero.
        TTestElem::Destroyed = 0;
        TArr arr;
        Fill(arr, {1, 2, 3, 4});
        // Puts the element about to be removed into the operation buffer. The two cases outside
        // the array use element 0 instead, which must stay there.
        arr.ElementToOper(c.index >= 0 && c.index < 4 ? c.index : 0);
        arr.Del(c.index);
        const bool removed = c.order.size() == 3;
        EXPECT_EQ(IdsInOrder(arr), c.order);
        ExpectPositionsConsistent(arr);
        // Read while the array still lives, so just the release made by Del is counted.
        EXPECT_EQ(TTestElem::Destroyed, removed ? 1 : 0);
        EXPECT_EQ(arr.Capacity(), removed ? 3 : 4);
        // A removed element does not stay behind in the operation buffer.
        EXPECT_EQ(arr.OperLength(), removed ? 0 : 1);
    }
}

// Shortening releases elements, lengthening adds empty slots, and a length of 0 also returns the
// fill position to 0.
TEST_F(ArraysTest, LengthSetterReservesAndEmpties)
{
    TArr arr;
    Fill(arr, {1, 2, 3, 4});
    arr.SelectAllVision();
    ASSERT_EQ(arr.OperLength(), 4);

    arr.SetLength(2); // cut off: released, and gone from the operation buffer
    EXPECT_EQ(arr.Length(), 2);
    // Cutting to 2 leaves the fill position where it was, so Capacity may exceed Length until it
    // is set again.
    EXPECT_EQ(arr.Capacity(), 4);
    EXPECT_EQ(TTestElem::Destroyed, 2);
    EXPECT_EQ(arr.OperLength(), 2);
    EXPECT_EQ(arr.Find(3), nullptr);
    EXPECT_EQ(arr.Find(2)->Id(), 2);

    arr.SetLength(5); // new slots empty; operations skip them
    EXPECT_EQ(arr.Length(), 5);
    EXPECT_EQ(arr.GetObj(4), nullptr);
    EXPECT_EQ(arr.GetIds(), ",1,2");
    EXPECT_FALSE(arr.HasElementByLayer(99));
    EXPECT_EQ(arr.Find(2)->Id(), 2);

    arr.SetLength(0);
    EXPECT_EQ(arr.Length(), 0);
    EXPECT_EQ(arr.Capacity(), 0);
    EXPECT_EQ(arr.OperLength(), 0);
    // Two were released by the cut to 2 and the remaining two by the cut to 0, each once.
    EXPECT_EQ(TTestElem::Destroyed, 4);
}

// A load that delivers fewer rows than were reserved leaves empty slots. Sort has to put them
// behind the filled ones, so that cutting the array at the fill position drops no element.
TEST_F(ArraysTest, SortMovesSlotsLeftEmptyByAShortLoadToTheEnd)
{
    TArr arr;
    arr.SetLength(4);
    arr.SetCapacity(0);
    arr.Add(arr.Capacity())->Set(1, 30);
    arr.Add(arr.Capacity())->Set(2, 10);
    // The zBufs 30 and 10 swap ids 1 and 2, and the two empty slots stay behind them.
    arr.Sort();
    ASSERT_EQ(arr.Length(), 4);
    EXPECT_EQ(arr.GetObj(0)->Id(), 2);
    EXPECT_EQ(arr.GetObj(1)->Id(), 1);
    EXPECT_EQ(arr.GetObj(2), nullptr);
    arr.SetLength(arr.Capacity()); // the loader trims to the fill position
    ExpectPositionsConsistent(arr);
}

TEST_F(ArraysTest, CancelChangeRemovesOnlyANeverSavedElement)
{
    {
        SCOPED_TRACE("a new element (editor id -1)");
        TArr arr;
        Fill(arr, {1, 2});
        TTestElem* fresh = arr.Add(-1);
        // This global id, together with the index passed to CancelChange, is what the cases vary:
        // -1 stands for an object that was never saved.
        EditorState.ObjId = -1;
        fresh->AddRef(); // watched beyond its release
        arr.CancelChange(2);
        EXPECT_EQ(fresh->Cancels, 1);
        // Just the test's own reference is left, so the array has given up its own. The Release
        // below then destroys the element, which makes the count of one destroyed.
        EXPECT_EQ(fresh->RefCount(), 1);
        fresh->Release();
        EXPECT_EQ(arr.Length(), 2);
        EXPECT_EQ(arr.Capacity(), 2);
        EXPECT_EQ(arr.Find(-1), nullptr);
        EXPECT_EQ(TTestElem::Destroyed, 1);
    }
    {
        SCOPED_TRACE("a saved element being edited");
        TTestElem::Destroyed = 0;
        TArr arr;
        Fill(arr, {1, 2, 3});
        EditorState.ObjId = 2;
        // The element was saved before, under id 2, so its change is cancelled but it stays in the
        // array.
        arr.CancelChange(1);
        EXPECT_EQ(arr.GetObj(1)->Cancels, 1);
        EXPECT_EQ(arr.Length(), 3);
        EXPECT_EQ(TTestElem::Destroyed, 0);
    }
    {
        SCOPED_TRACE("a never-saved element that is not the last one");
        TTestElem::Destroyed = 0;
        TArr arr;
        Fill(arr, {1, -1, 3});
        EditorState.ObjId = -1;
        // The element at the given index has to go, here the middle one, and the one behind it
        // must close the gap.
        arr.CancelChange(1);
        EXPECT_EQ(IdsInOrder(arr), (std::vector<int> {1, 3}));
        ExpectPositionsConsistent(arr);
        EXPECT_EQ(TTestElem::Destroyed, 1);
    }
}

TEST_F(ArraysTest, ClearAndDestructionReleaseEveryElementOnce)
{
    {
        TArr arr;
        Fill(arr, {1, 2, 3});
        arr.SelectAllVision();
        arr.ElementToCopy(0);
        arr.Clear();
        // All three are destroyed although they were selected and one was copied, so neither
        // buffer keeps an element alive.
        EXPECT_EQ(TTestElem::Destroyed, 3);
        EXPECT_EQ(arr.Length(), 0);
        EXPECT_EQ(arr.Capacity(), 0);
        EXPECT_EQ(arr.OperLength(), 0);
        EXPECT_EQ(arr.CopyLength(), 1); // the copy buffer outlives a reload
        Fill(arr, {4, 5});
    }
    // Three from the first fill and two from the second. The latter were released by the array's
    // destructor at the end of the block.
    EXPECT_EQ(TTestElem::Created, 5);
    EXPECT_EQ(TTestElem::Destroyed, 5);
}

// ---------------------------------------------------------------------------------------
// Selection

TEST_F(ArraysTest, SelectionOperations)
{
    Windows.HiddenLayers = {9};
    TArr arr;
    Fill(arr, {1, 2, 3, 4});
    arr.GetObj(1)->SetIdLayer(9); // invisible
    arr.GetObj(2)->SetIdLayer(5);
    arr.GetObj(3)->SetIdKontur(8);

    arr.SelectAllVision();
    // With false, each id has a comma before it; with true, the leading comma is left out. Id 2 is
    // missing because its layer 9 is hidden.
    EXPECT_EQ(arr.GetSelectIds(false), ",1,3,4");
    EXPECT_EQ(arr.GetOperIds(), ",1,3,4");
    EXPECT_EQ(Windows.Window.Invalidations, 3);
    // IsSelected takes an id, and -1 asks whether anything at all is selected. Id 2 is hidden and
    // id 99 doesn't exist, so both answer false.
    EXPECT_TRUE(arr.IsSelected(-1));
    EXPECT_TRUE(arr.IsSelected(3));
    EXPECT_FALSE(arr.IsSelected(2));
    EXPECT_FALSE(arr.IsSelected(99));

    // UnSelect takes an index, unlike IsSelected; -1 clears the whole selection and the operation
    // buffer with it.
    arr.UnSelect(-1);
    EXPECT_EQ(arr.GetSelectIds(false), "");
    EXPECT_EQ(arr.OperLength(), 0);
    EXPECT_FALSE(arr.IsSelected(-1));

    arr.SelectByLayer(5);
    EXPECT_EQ(arr.GetSelectIds(true), "3");
    // Selecting by contour adds to what is selected already: element 3 from the layer stays and 4
    // joins it.
    arr.SelectByKontur(8);
    EXPECT_EQ(arr.GetSelectIds(true), "3,4");
    arr.SelectByLayer(9); // only invisible elements: nothing
    EXPECT_EQ(arr.GetSelectIds(true), "3,4");

    // An index past the end deselects nothing but still rebuilds the operation buffer.
    arr.ElementToOper(0);
    // Element 1 goes into the buffer without being selected. That is why the rebuild made by the
    // next UnSelect drops it and leaves 3 and 4.
    EXPECT_EQ(arr.GetOperIds(), ",3,4,1");
    arr.UnSelect(arr.Length());
    EXPECT_EQ(arr.GetOperIds(), ",3,4");
    // Index 2 holds id 3, so 4 alone remains selected.
    arr.UnSelect(2);
    EXPECT_EQ(arr.GetOperIds(), ",4");

    // Only the selected element 4 changes its layer; 3 was deselected above and stays on layer 5.
    arr.SetLayerForSelected(6);
    EXPECT_EQ(arr.GetObj(3)->IdLayer(), 6);
    EXPECT_EQ(arr.GetObj(2)->IdLayer(), 5);
    EXPECT_TRUE(arr.HasElementByLayer(6));
    EXPECT_FALSE(arr.HasElementByLayer(7));
}

// The result tells whether the id exists, not whether it was selected: the hidden element 2 gives
// true but stays unselected, and the missing 3 gives false. Unlike SelectAllVision, this leaves
// the window uninvalidated.
TEST_F(ArraysTest, SelectByIdCountsAnInvisibleElementAsFound)
{
    Windows.HiddenLayers = {9};
    TArr arr;
    Fill(arr, {1, 2});
    arr.GetObj(1)->SetIdLayer(9);
    EXPECT_TRUE(arr.SelectById(2));
    EXPECT_FALSE(arr.GetObj(1)->IsSelected());
    EXPECT_FALSE(arr.SelectById(3));
    EXPECT_TRUE(arr.SelectById(1));
    EXPECT_TRUE(arr.GetObj(0)->IsSelected());
    EXPECT_EQ(arr.GetOperIds(), ",1");
    EXPECT_EQ(Windows.Window.Invalidations, 0);
}

TEST_F(ArraysTest, SelectInRectTakesTheActiveContourOnlyWhenAsked)
{
    struct TCase
    {
        const char* name;
        bool currentOnly;
        QString selected;
    };
    const std::vector<TCase> cases = {
        {"any contour", false, "1,2"},
        {"active contour only", true, "1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The contour restriction is a global setting, so each case sets it, together with the
        // active contour 4, before selecting.
        ParamSet.SelCurrKont = c.currentOnly;
        ActiveKontur.Id = 4;
        TArr arr;
        // Test elements are 10 wide and high here, so one at 40 ends exactly on the rectangle's
        // edge at 50 and counts as inside, while one at 45 reaches 55 and doesn't.
        arr.Add(-1)->Set(1, 0, 10, 10).SetIdKontur(4); // inside
        arr.Add(-1)->Set(2, 0, 40, 40).SetIdKontur(5); // inside, edges touching
        arr.Add(-1)->Set(3, 0, 45, 45).SetIdKontur(4); // sticks out
        arr.SelectInRect({0, 0, 50, 50});
        EXPECT_EQ(arr.GetSelectIds(true), c.selected);
    }
}

// ---------------------------------------------------------------------------------------
// Id lists

TEST_F(ArraysTest, IdListTexts)
{
    Windows.HiddenLayers = {9};
    TArr arr;
    Fill(arr, {12, 345, -1, 4, 9});
    EXPECT_EQ(arr.GetIds(), ",12,345,-1,4,9");

    TArr empty;
    EXPECT_EQ(empty.GetIds(), "");
    EXPECT_EQ(empty.GetSelectIds(true), "");
    EXPECT_EQ(empty.GetSelectIds(false), "");
    EXPECT_EQ(empty.GetStrByPriznak(0), "");

    TArr three;
    Fill(three, {12, 345, -1});
    EXPECT_EQ(three.GetIds(), ",12,345,-1");
    // The three parts ",12", ",345" and ",-1" take 3 + 4 + 3 = 10 characters; the minus sign has
    // to be counted as well.
    EXPECT_EQ(three.GetIds().size(), 10);

    arr.SelectById(4);
    arr.SelectById(9);
    EXPECT_EQ(arr.GetSelectIds(false), ",4,9");
    EXPECT_EQ(arr.GetSelectIds(true), "4,9");

    TArr marked;
    Fill(marked, {16, 17, 18});
    marked.GetObj(1)->SetPriznak(5);
    // GetStrByPriznak gives its list without a leading comma, for one id as for several.
    EXPECT_EQ(marked.GetStrByPriznak(5), "17");
    marked.GetObj(2)->SetPriznak(5);
    EXPECT_EQ(marked.GetStrByPriznak(5), "17,18");
    // A mark of 0 is looked up like any other and finds the one element left unmarked.
    EXPECT_EQ(marked.GetStrByPriznak(0), "16");

    arr.GetObj(0)->SetIdKontur(3);
    arr.GetObj(1)->SetIdKontur(3);
    arr.GetObj(1)->SetIdLayer(9); // invisible elements are not in a contour's list
    EXPECT_EQ(arr.GetIdsInKontur(3), ",12");
}

TEST_F(ArraysTest, IdListsThatMoveTheSelection)
{
    TArr arr;
    Fill(arr, {4, 9, 11});
    arr.GetObj(0)->SetIdNetwork(0); // belongs to no network
    arr.GetObj(1)->SetIdNetwork(2);
    arr.GetObj(2)->SetIdNetwork(2);
    ActiveNetwork.Id = 2; // 9 and 11 visible as the active network's objects
    arr.SelectAllVision();
    // With no active network, element 4 can be added by its id to the two selected above.
    ActiveNetwork.Id = 0;
    arr.SelectById(4);
    ASSERT_EQ(arr.GetSelectIds(true), "4,9,11");

    // Element 4 has network 0, so it is left out of the returned list and keeps that value,
    // although it is selected.
    EXPECT_EQ(arr.GetSelectIds_SetNetwork(3), ",9,11");
    EXPECT_EQ(arr.GetObj(0)->IdNetwork(), 0);
    EXPECT_EQ(arr.GetObj(1)->IdNetwork(), 3);
    EXPECT_EQ(arr.GetObj(2)->IdNetwork(), 3);

    // Contours have no such exception: all three are listed and changed.
    EXPECT_EQ(arr.GetSelectIds_SetKontur(6), ",4,9,11");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(arr.GetObj(i)->IdKontur(), 6);
}

// ---------------------------------------------------------------------------------------
// Operation buffer

TEST_F(ArraysTest, OperationBufferBoundsOnEmptyAndFilledBuffers)
{
    TArr arr;
    const TRealPoint p {5, 6};
    // An empty buffer hands the given point back, and the border values below stay as passed in,
    // so a caller can chain several arrays.
    const TRealPoint same = arr.SetMinOperPoint(p);
    EXPECT_EQ(same.X, 5);
    EXPECT_EQ(same.Y, 6);
    int minX = 1, minY = 2, maxX = 3, maxY = 4;
    arr.ChangeGlobBorder(minX, minY, maxX, maxY);
    EXPECT_EQ((std::vector<int> {minX, minY, maxX, maxY}), (std::vector<int> {1, 2, 3, 4}));
    EXPECT_EQ(arr.GetOperObj(0), nullptr);
    // There is no element 0 yet, so nothing is buffered and -1 is returned; otherwise the result
    // is the position in the buffer.
    EXPECT_EQ(arr.ElementToOper(0), -1);

    arr.Add(-1)->Set(1, 0, 20, -3);
    arr.Add(-1)->Set(2, 0, -4, 30);
    arr.Add(-1)->Set(3, 0, -100, -100); // not in the buffer
    EXPECT_EQ(arr.ElementToOper(0), 0);
    EXPECT_EQ(arr.ElementToOper(1), 1);
    EXPECT_EQ(arr.GetOperObj(1), arr.GetObj(1));
    // X and Y are lowered independently, starting from the given 5 and 6: -4 comes from the second
    // element and -3 from the first.
    const TRealPoint m = arr.SetMinOperPoint(p);
    EXPECT_EQ(m.X, -4);
    EXPECT_EQ(m.Y, -3);
    // The maxima include the element's size of 10: 20 + 10 = 30 and 30 + 10 = 40. The third
    // element would pull the minima to -100 if unbuffered elements counted.
    arr.ChangeGlobBorder(minX, minY, maxX, maxY);
    EXPECT_EQ((std::vector<int> {minX, minY, maxX, maxY}), (std::vector<int> {-4, -3, 30, 40}));
}

TEST_F(ArraysTest, OperLeftMinTakesNegativeCaptionOffsets)
{
    struct TCase
    {
        const char* name;
        double xCap, yCap;
        // A negative caption offset extends the element to the left or upwards: 50 - 15 = 35 and
        // 60 - 2.5 = 57.5.
        float delX, delY; // expected, starting from 1000, 1000
    };
    const std::vector<TCase> cases = {
        {"caption to the upper left", -15, -2.5, 35, 57.5},
        {"caption offsets of 0 or more change nothing", 0, 8, 50, 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSchemObjectsArr<TTestCapElem> arr;
        TTestCapElem* o = arr.Add(-1);
        o->Set(1, 0, 50, 60);
        o->xCap = c.xCap;
        o->yCap = c.yCap;
        arr.ElementToOper(0);
        // Both values are passed in and lowered in place, so they start well above anything
        // expected.
        float dx = 1000, dy = 1000;
        arr.GetOperLeftMin(0, dx, dy);
        EXPECT_FLOAT_EQ(dx, c.delX);
        EXPECT_FLOAT_EQ(dy, c.delY);
        arr.GetOperLeftMin(5, dx, dy); // outside the buffer: nothing
        EXPECT_FLOAT_EQ(dx, c.delX);
    }
}

// Elements 1 and 3 are buffered by selecting them, and 2 is left out to show that each operation
// passes it by.
TEST_F(ArraysTest, GroupOperationsActOnTheOperationBufferOnly)
{
    TArr arr;
    Fill(arr, {1, 2, 3});
    for (int i = 0; i < 3; ++i)
        arr.GetObj(i)->Set(i + 1, i, 10, 20);
    arr.SelectById(1);
    arr.SelectById(3);

    arr.OffsetOpers(5, -2);
    // Scaling follows the offset, which fixes the result: (10 + 5) * 2 = 30 and (20 - 2) * 0.5 =
    // 9. In the other order it would be 25 and 8.
    arr.ScaleOpers(2.0, 0.5, TRealPoint {0, 0});
    arr.SaveOpers();
    arr.CancelOpers();
    QImage img(10, 10, QImage::Format_ARGB32);
    // Declared after the image, the painter is destroyed first; Qt needs the paint device to
    // outlive a painter that is active on it.
    QPainter p(&img);
    arr.PaintAllOpers(p, 2.0f, 1, 2, TIntRect {0, 0, 9, 9}, opmPrint);

    for (int i : {0, 2}) {
        const TTestElem* o = arr.GetObj(i);
        EXPECT_FLOAT_EQ(o->Xo(), 30);
        EXPECT_FLOAT_EQ(o->Yo(), 9);
        EXPECT_EQ(o->Saves, std::vector<bool> {false});
        EXPECT_EQ(o->Cancels, 1);
        ASSERT_EQ(o->Paints.size(), 1u);
        EXPECT_EQ(o->Paints[0].Mode, opmPrint);
    }
    const TTestElem* untouched = arr.GetObj(1);
    EXPECT_FLOAT_EQ(untouched->Xo(), 10);
    EXPECT_TRUE(untouched->Saves.empty());
    EXPECT_EQ(untouched->Cancels, 0);
    EXPECT_TRUE(untouched->Paints.empty());

    arr.ClearOper();
    EXPECT_EQ(arr.OperLength(), 0);
}

// Each selected element gets one delete call with false. The elements are marked deleted but stay
// in the array, so the length remains 3 and the indexes don't shift.
TEST_F(ArraysTest, DeleteSelectedDeletesOnTheServerWithoutAsking)
{
    TArr arr;
    Fill(arr, {1, 2, 3});
    arr.SelectById(2);
    arr.SelectById(3);
    arr.DeleteSelected();
    EXPECT_TRUE(arr.GetObj(0)->DeleteCalls.empty());
    EXPECT_EQ(arr.GetObj(1)->DeleteCalls, std::vector<bool> {false});
    EXPECT_EQ(arr.GetObj(2)->DeleteCalls, std::vector<bool> {false});
    EXPECT_EQ(arr.Length(), 3);
    EXPECT_TRUE(arr.GetObj(2)->IsDeleted());
}

// ---------------------------------------------------------------------------------------
// Copy buffer

TEST_F(ArraysTest, CopyBufferRecords)
{
    TSchemObjectsArr<TTestSource> sources;
    sources.Add(-1)->Set(31).SetIdNetwork(4);
    EXPECT_EQ(sources.ElementToCopy(0), 0);
    const auto s = sources.GetCopyElem(0);
    EXPECT_EQ(s.Id, 31);
    EXPECT_EQ(s.IdObject, 77);
    EXPECT_EQ(s.IdNetwork, 4);
    EXPECT_EQ(s.IntParam, 3);

    TArr valves;
    Fill(valves, {5, 6});
    // Returns the position in the copy buffer, not in the array: element 1 becomes record 0, and
    // then element 0 becomes record 1.
    EXPECT_EQ(valves.ElementToCopy(1), 0);
    EXPECT_EQ(valves.ElementToCopy(0), 1);
    EXPECT_EQ(valves.ElementToCopy(2), -1);
    EXPECT_EQ(valves.GetCopyElem(0).Id, 6);
    EXPECT_EQ(valves.GetCopyElem(0).IntParam, 0);

    // Positions outside the buffer give a record of zeros instead of failing.
    for (int outside : {-1, 2}) {
        const auto z = valves.GetCopyElem(outside);
        EXPECT_EQ((std::vector<int> {z.Id, z.IdObject, z.IdNetwork, z.IntParam}), (std::vector<int> {0, 0, 0, 0}));
    }
    // A negative length is taken as 0. Growing from there adds zeroed records, not the earlier
    // copies.
    valves.SetCopyLength(-3);
    EXPECT_EQ(valves.CopyLength(), 0);
    valves.SetCopyLength(2);
    EXPECT_EQ(valves.CopyLength(), 2);
    EXPECT_EQ(valves.GetCopyElem(1).Id, 0);
}

// ---------------------------------------------------------------------------------------
// Attributes over all elements

TEST_F(ArraysTest, UpdatePriznakMarksTheLastContainingAreaOfTheLayer)
{
    TSchemObjectsArr<TTestArea> areas;
    // Makes a square area with its corner at (x, x). The order of these calls matters, because a
    // later area wins over an earlier one.
    auto area = [&](int id, int layer, int x, int size, bool polygon) {
        TTestArea* a = areas.Add(-1);
        a->Set(id, 0, float(x), float(x));
        a->SetIdLayer(layer);
        a->W = a->H = size;
        a->Polygon = polygon;
    };
    area(100, 1, 0, 100, true); // A
    area(200, 1, 50, 100, true); // B, overlapping A
    // Areas 300 and 400 cover every element and come last, so either would win everywhere if the
    // layer or the closed outline weren't checked.
    area(300, 2, -1000, 5000, true); // another layer
    area(400, 1, -1000, 5000, false); // an open line of the layer

    TArr arr;
    arr.Add(-1)->Set(1, 0, 10, 10); // in A only
    arr.Add(-1)->Set(2, 0, 60, 60); // in A and B
    arr.Add(-1)->Set(3, 0, 120, 120); // in B only
    arr.Add(-1)->Set(4, 0, 95, 95); // partly outside A, wholly inside B
    arr.Add(-1)->Set(5, 0, 500, 500); // in none
    // A mark left from before must be reset to 0, since this element lies in no area of the layer.
    arr.GetObj(4)->SetPriznak(7);

    arr.UpdatePriznak(1, areas);
    std::vector<int> marks;
    for (int i = 0; i < arr.Length(); ++i)
        marks.push_back(arr.GetObj(i)->Priznak());
    // Element 2 lies in both areas and takes the later one, 200. Element 4 spans 95 to 105, so it
    // sticks out of A, which ends at 100, and fits into B, which runs from 50 to 150.
    EXPECT_EQ(marks, (std::vector<int> {100, 200, 200, 200, 0}));
    EXPECT_EQ(arr.GetStrByPriznak(200), "2,3,4");
    EXPECT_EQ(arr.GetStrByPriznak(100), "1");
}

TEST_F(ArraysTest, ColoursRouteAndPassport)
{
    TSchemObjectsArr<TTestCapElem> arr;
    for (int id : {1, 2, 2}) {
        TTestCapElem* o = arr.Add(-1);
        o->Set(id);
        o->SetOnWay(true);
        o->UpdateColors(1, 2, 3, 4);
    }
    // A value of -1 leaves that colour as it is, so 1, 2, 3, 4 become 10, 2, 30, 4.
    arr.UpdateColors(10, -1, 30, -1);
    arr.UncheckPezoWay();
    for (int i = 0; i < arr.Length(); ++i) {
        const TTestCapElem* o = arr.GetObj(i);
        EXPECT_EQ((std::vector<TColor> {o->ColBorder(), o->ColBgnd(), o->ColEditBorder(), o->ColEditBgnd()}),
            (std::vector<TColor> {10, 2, 30, 4}));
        EXPECT_FALSE(o->OnWay());
    }
    // Two elements carry id 2, and just the first of them is to show its information; id 5 matches
    // none and does nothing.
    arr.InfoById(2);
    arr.InfoById(5);
    EXPECT_EQ(arr.GetObj(0)->Infos, 0);
    EXPECT_EQ(arr.GetObj(1)->Infos, 1);
    EXPECT_EQ(arr.GetObj(2)->Infos, 0);
}

TEST_F(ArraysTest, PaintAllPaintsFilledSlotsWithTheWindowsView)
{
    TArr arr;
    arr.SetLength(3);
    arr.SetCapacity(0);
    arr.Add(0)->Set(1);
    // Fills slot 2 and leaves slot 1 empty, so painting has to step over a gap in the middle of
    // the array.
    arr.Add(2)->Set(3);
    QImage img(10, 10, QImage::Format_ARGB32);
    QPainter p(&img);
    arr.PaintAll(Windows.Window, p, 1.5f);
    for (int i : {0, 2}) {
        const TTestElem* o = arr.GetObj(i);
        ASSERT_EQ(o->Paints.size(), 1u);
        const TTestElem::TPaint& call = o->Paints[0];
        EXPECT_FLOAT_EQ(call.Scale, 1.5f);
        // The scroll positions and the clip rectangle aren't passed to PaintAll: it takes them
        // from the window, while the scale comes from the caller.
        EXPECT_EQ(call.HorzPos, 7);
        EXPECT_EQ(call.VertPos, 9);
        EXPECT_EQ(call.ClipR, (TIntRect {1, 2, 300, 200}));
        EXPECT_EQ(call.Mode, opmScreen);
    }
}

} // namespace

// Runs a long mix of additions and removals and compares every answer of Find with a plain scan,
// covering duplicate ids, ids given late and ids that are missing.
TEST_F(ArraysTest, FindFollowsElementsTakenOutAndAdded)
{
    struct TCase
    {
        int elements;
        int steps;
    };
    // The long run takes out more elements than the index translates one by one and adds more
    // than it keeps apart, so it renumbers and merges its entries on the way.
    for (const TCase c : {TCase {60, 40}, TCase {600, 500}}) {
        SCOPED_TRACE(c.elements);
        TArr arr;
        // Duplicate ids and new objects (id -1, then given an id) among them, as after edits.
        for (int i = 0; i < c.elements; ++i)
            arr.Add(-1)->Set(i % 7 == 0 ? 5 : 100 + i, i);
        // Asks once before any change, so the steps below alter an array that has already been
        // searched by id.
        arr.Find(5);
        std::mt19937 rnd(11);
        for (int step = 0; step < c.steps; ++step) {
            // Every third step adds an element, which keeps id -1 on odd steps and gets 500 + step
            // on even ones. The other steps erase step % 4 + 1 elements, so step 5 takes out two,
            // but one element is always left.
            if (step % 3 == 0) {
                TTestElem* o = arr.Add(-1);
                o->Set(-1, 1000 + step);
                if (step % 2 == 0)
                    o->Set(500 + step, 1000 + step);
            } else {
                // One to three erases before the next question.
                for (int k = 0; k <= step % 4 && arr.Length() > 1; ++k)
                    arr.Del(int(rnd() % unsigned(arr.Length())));
            }
            // Every id answers the first element that carries it, as a scan does.
            for (int id : {5, -1, 100, 120, 159, 500, 518, 539, 650, 777, 998}) {
                TTestElem* scanned = nullptr;
                // Stops at the first match, which defines the answer for duplicates. In the long
                // run id 500 can belong both to a loaded element and to the one added at step 0.
                for (int i = 0; i < arr.Length() && !scanned; ++i) {
                    if (arr.GetObj(i)->Id() == id)
                        scanned = arr.GetObj(i);
                }
                // Covers misses too: ids 100 and 777 are never given to an element, so both sides
                // must be null.
                EXPECT_EQ(arr.Find(id), scanned) << step << ": " << id;
            }
            // Checking only every fifth step lets several additions and removals pile up between
            // two checks.
            if (step % 5 == 0)
                ExpectPositionsConsistent(arr);
        }
        ExpectPositionsConsistent(arr);
    }
}

// Removals may leave the stored positions to be put right later, so this test erases in two arrays
// first and only then reads an ArrayId.
TEST_F(ArraysTest, PositionsLeftOwingByErasesAreRightAtTheFirstRead)
{
    TArr first;
    TArr second;
    for (int i = 0; i < 50; ++i) {
        first.Add(-1)->Set(i, i);
        second.Add(-1)->Set(i, i);
    }
    {
        // An array that goes while it still owes its positions is forgotten with it.
        TArr gone;
        for (int i = 0; i < 5; ++i)
            gone.Add(-1)->Set(i, i);
        // The array leaves scope straight after this removal, without any position being read. The
        // reads further down must not touch it.
        gone.Del(1);
    }
    first.Del(3);
    // Index 10 now holds id 11, because id 3 has already gone.
    first.Del(10);
    second.Del(0);
    // Reading one element's position settles both arrays.
    EXPECT_EQ(first.GetObj(40)->ArrayId(), 40);
    ExpectPositionsConsistent(first);
    ExpectPositionsConsistent(second);
    // Ids 3 and 11 were removed in front of it, so id 12 stands at 12 - 2 = 10.
    EXPECT_EQ(first.GetIndexById(12), 10);
    EXPECT_EQ(second.GetObj(0)->Id(), 1);
}
