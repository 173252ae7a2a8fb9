/*
 * Checks two tables keyed by object kind: the selection rows in SelObjects and the registry that
 * maps a kind to its array. The first test needs no fixture, since it fills and empties SelObjects
 * itself. The second registers two arrays, then drives EditorState by kind and index and compares
 * the object it resolves with the element held in the array. Lookups that find nothing are
 * expected to give a null pointer or a length of zero.
 */
#include "ArrayTestObjects.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SelObjectsTable.h"

namespace {

TEST(SelObjectsTable, StartsWithTwentyThreeSelectedRowsInKindOrder)
{
    // Emptied first, so the null lookup holds whatever an earlier test left in the table.
    SelObjects.clear();
    EXPECT_EQ(SelObjectsRowOf(obPotr), nullptr);

    InitSelObjects();
    // An assertion rather than an expectation: the loop below indexes 23 rows and must not run on
    // a shorter table.
    ASSERT_EQ(SelObjects.size(), 23);
    const char* captions[23] = {
        "Потребитель",
        "Трубопровод",
        "Метка трубопровода",
        "Тепловая камера",
        "Котельная",
        "Линия/Полигон",
        "Надпись",
        "Шайба",
        "Регулятор",
        "Задвижка",
        "Перемычка",
        "Счетчик",
        "Водопроводный колодец",
        "Узел",
        "Участок",
        "Геодезическая отметка",
        "Метка участка",
        "Кадастровый участок",
        "Перепадный колодец",
        "Очистное сооружение",
        "ЦТП",
        "ПНС",
        "Резервуар чистой воды",
    };
    for (int i = 0; i < 23; ++i) {
        SCOPED_TRACE(i);
        // Kinds count from 1 and rows from 0, so row 0 holds kind 1 and row 22 holds kind 23.
        EXPECT_EQ(int(SelObjects[i].ObjType), i + 1);
        EXPECT_EQ(SelObjects[i].ObjCap, QString::fromUtf8(captions[i]));
        EXPECT_TRUE(SelObjects[i].IsSelected);
        // Compares addresses: the lookup must return the row inside SelObjects, not a copy, so
        // that changes through it reach the table.
        EXPECT_EQ(SelObjectsRowOf(TObjType(i + 1)), &SelObjects[i]);
    }
    EXPECT_EQ(SelObjectsRowOf(obNil), nullptr);
    EXPECT_EQ(SelObjectsRowOf(TObjType(24)), nullptr);

    // A later start (or a second call) begins with every kind selected again.
    SelObjects[12].IsSelected = false;
    InitSelObjects();
    EXPECT_TRUE(SelObjectsRowOf(obPozhGidr)->IsSelected);

    DoneSelObjects();
    EXPECT_TRUE(SelObjects.isEmpty());
}

// The program's editor-state host: the status bar and palette are the main window's part.
class TTestHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString& text) override { Status = text; }
    void RefreshPalette() override {}
    QString Status;
};

class ArrayRegistryTest : public ArraysTest
{
protected:
    void SetUp() override
    {
        ArraysTest::SetUp();
        RegisterService<IEditorStateHost>(&Host);
    }
    // The arrays are locals of the test body and are already destroyed here, so their kinds are
    // unregistered before the editor state is reset. For obUsel this is a second call, as the test
    // unregisters it too.
    void TearDown() override
    {
        UnregisterSchemArray(obUsel);
        UnregisterSchemArray(obPNS);
        RegisterService<IEditorStateHost>(nullptr);
        EditorState.Init();
        ArraysTest::TearDown();
    }
    TTestHost Host;
};

TEST_F(ArrayRegistryTest, EditorStateResolvesItsCurrentObjectThroughTheArrayOfItsKind)
{
    TSchemObjectsArr<TTestElem> nodes;
    Fill(nodes, {10, 20, 30});
    TSchemObjectsArr<TTestSource> pumps;
    Fill(pumps, {7});
    RegisterSchemArray(obUsel, nodes);
    RegisterSchemArray(obPNS, pumps);
    EXPECT_TRUE(IsSchemArrayRegistered(obUsel));
    EXPECT_FALSE(IsSchemArrayRegistered(obTruba));

    struct TCase
    {
        const char* name;
        TObjType kind;
        int index;
        TSchemObject* expected;
    };
    const std::vector<TCase> cases = {
        {"node 1", obUsel, 1, nodes.GetObj(1)},
        {"pump station 0", obPNS, 0, pumps.GetObj(0)},
        {"index past the end", obUsel, 3, nullptr},
        {"kind without an array", obTruba, 0, nullptr},
        {"no kind", obNil, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the index before the kind changes, so the previous case's index is not carried
        // over to the new kind.
        EditorState.SetCurIndex(-1);
        EditorState.SetObjType(c.kind);
        EditorState.SetCurIndex(c.index);
        EXPECT_EQ(EditorState.Obj(), c.expected);
    }

    EXPECT_EQ(SchemArrayLength(obUsel), 3);
    EXPECT_EQ(SchemArrayLength(obTruba), 0);
    // Found by id, not by position: 30 is the third id filled in, hence index 2.
    EXPECT_EQ(SchemArrayFind(obUsel, 30), nodes.GetObj(2));
    EXPECT_EQ(SchemArrayFind(obUsel, 31), nullptr);
    EXPECT_EQ(SchemArrayFind(obTruba, 30), nullptr);

    // The nodes array is still alive with three elements, so a null object at index 0 can only
    // come from the missing registration.
    UnregisterSchemArray(obUsel);
    EditorState.SetObjType(obUsel);
    EditorState.SetCurIndex(0);
    EXPECT_EQ(EditorState.Obj(), nullptr);
}

} // namespace
