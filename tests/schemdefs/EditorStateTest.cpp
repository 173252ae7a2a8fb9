/*
 * Checks how the editor state keeps its modes, operation, object kind and index, and what it asks
 * of its host when they change. The fixture registers a recording host as a service and then calls
 * Init; the setters reach the host through that service, and the tests read back the status texts,
 * lookups and palette refreshes it recorded. The kind is set before the index, because the current
 * object is resolved from the two together. Expected values sit in case tables where many
 * combinations matter. The last two tests cover a state with no host registered and the start
 * values of the global state.
 */
#include "schemdefs/EditorState.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Stands in for the main window, the object arrays and the editor palette. The editor state
// never dereferences its object, so distinct addresses stand for the objects of an array.
class TFakeHost : public IEditorStateHost
{
public:
    void SetStatusPanel1(const QString& text) override { Status << text; }

    TSchemObject* ObjectAt(TObjType kind, int index) override
    {
        // Logged before the range check, so a lookup that throws is counted too: {obTKam, 3} must
        // leave one entry.
        Lookups.emplace_back(kind, index);
        // A kind that is not in Counts has an empty array, so index 0 already throws for it. Only
        // the upper end is checked here; the tests expect a negative index never to reach the
        // host.
        const int count = Counts.count(kind) ? Counts.at(kind) : 0;
        if (index >= count)
            throw std::out_of_range("index beyond the array's end");
        // The key alone decides; the stored bool is not read.
        if (NullAt.count({kind, index}))
            return nullptr;
        return Object(index);
    }

    void RefreshPalette() override { ++Refreshes; }

    // Gives the address of a slot as an opaque pointer, to be compared and never read through. The
    // index has to stay within the 8 slots.
    static TSchemObject* Object(int index) { return reinterpret_cast<TSchemObject*>(&gSlots[index]); }

    std::map<TObjType, int> Counts;
    std::map<std::pair<TObjType, int>, bool> NullAt;
    QStringList Status;
    std::vector<std::pair<TObjType, int>> Lookups;
    int Refreshes = 0;

private:
    static inline long long gSlots[8] = {};
};

class EditorStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Valid indexes are 0 to 2 for obTKam and 0 to 1 for obTruba; other kinds are empty.
        Host.Counts = {{obTKam, 3}, {obTruba, 2}};
        RegisterService<IEditorStateHost>(&Host);
        State.Init();
    }
    // Runs before the fixture's members are destroyed, so the registry does not keep a pointer to
    // a dead Host.
    void TearDown() override { RegisterService<IEditorStateHost>(nullptr); }

    TFakeHost Host;
    TEditorState State;
};

TEST_F(EditorStateTest, InitGivesTheStartState)
{
    // Moves the fields away from their start values, so that the checks after Init show a real
    // reset.
    State.SetModeFlags({emEditor, emSelect});
    State.SavedModeFlags = {emEditor};
    State.SetOperation(opNewByPix);
    State.SetObjType(obTKam);
    State.SetCurIndex(1);
    State.ObjId = 55;
    // Without a current object at this point, the null check after Init would prove nothing.
    ASSERT_NE(State.Obj(), nullptr);

    State.Init();
    EXPECT_EQ(State.ModeFlags(), TEditModes {emInfo});
    EXPECT_TRUE(State.SavedModeFlags.IsEmpty());
    EXPECT_EQ(State.Operation(), opNil);
    EXPECT_EQ(State.ObjType(), obNil);
    EXPECT_EQ(State.ObjId, -1);
    EXPECT_EQ(State.ObjIndex(), -1);
    EXPECT_EQ(State.Obj(), nullptr);
}

TEST_F(EditorStateTest, ModeFlagsWriteTheirWordsIntoTheStatusBar)
{
    State.SetModeFlags(TEditModes::FromBits((1u << 1) | (1u << 8)));
    State.SetModeFlags(TEditModes::FromBits(1u << 4));
    State.SetModeFlags({emInfo});
    // Each call writes its own text in place of the last. Bit 4 has no word, yet it still writes
    // an empty string, which clears the panel. The list has no entry from the Init in SetUp, so
    // Init sets the start mode without touching the status bar.
    EXPECT_EQ(Host.Status, QStringList({" РЕДАКТОР ЛИНЕЙКА", "", " ИНФО"}));
    EXPECT_EQ(State.StatusText(), " ИНФО");
    EXPECT_EQ(State.ModeFlags(), TEditModes {emInfo});
}

TEST_F(EditorStateTest, ObjTypeWritesItsCaptionUnlessNone)
{
    State.SetModeFlags({emEditor});
    State.SetObjType(obNil);
    EXPECT_EQ(Host.Status, QStringList({" РЕДАКТОР"}));

    State.SetObjType(obTKam);
    State.SetObjType(obReservuar);
    // The kind's caption replaces the mode words instead of being added to them.
    EXPECT_EQ(Host.Status, QStringList({" РЕДАКТОР", "РЕД -> Тепловая камера", "РЕД -> Резервуар чистой воды"}));
    EXPECT_EQ(State.ObjType(), obReservuar);

    // obNil leaves the status as it was and drops the current object.
    State.SetObjType(obTKam);
    State.SetCurIndex(2);
    ASSERT_EQ(State.Obj(), TFakeHost::Object(2));
    const qsizetype written = Host.Status.size();
    State.SetObjType(obNil);
    EXPECT_EQ(Host.Status.size(), written);
    EXPECT_EQ(State.StatusText(), "РЕД -> Тепловая камера");
    EXPECT_EQ(State.Obj(), nullptr);
    // Dropping the kind clears the object but leaves the index at 2, so an index of 0 or more does
    // not mean that there is an object.
    EXPECT_EQ(State.ObjIndex(), 2);
}

TEST_F(EditorStateTest, CurrentObjectIsResolvedFromKindAndIndex)
{
    struct
    {
        TObjType kind;
        int index;
        TSchemObject* obj;
        // Whether the host has to be asked: with no kind or a negative index the answer is null
        // without a lookup.
        bool looksUp;
        const char* what;
    } const cases[] = {
        {obTKam, 0, TFakeHost::Object(0), true, "first of the array"},
        {obTKam, 2, TFakeHost::Object(2), true, "last of the array"},
        {obTKam, 3, nullptr, true, "beyond the array's end: the lookup throws"},
        {obTruba, 1, nullptr, true, "the array answers none"},
        {obTKam, -1, nullptr, false, "no index"},
        {obNil, 0, nullptr, false, "no kind"},
        {obKotel, 0, nullptr, true, "empty array"},
    };
    Host.NullAt[{obTruba, 1}] = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State.Init();
        State.SetObjType(c.kind);
        State.SetCurIndex(0); // a valid object first, so that a stale one would show
        // The valid index set just above may have made a lookup of its own, which must not be
        // counted.
        Host.Lookups.clear();
        State.SetCurIndex(c.index);
        EXPECT_EQ(State.ObjIndex(), c.index);
        EXPECT_EQ(State.Obj(), c.obj);
        // Counted after Obj() has been read, so setting the index and reading the object together
        // cost one lookup at most.
        EXPECT_EQ(Host.Lookups.size(), c.looksUp ? 1u : 0u);
    }
}

TEST_F(EditorStateTest, PaletteRefreshesOnlyForAnEditedObject)
{
    struct
    {
        TEditModes modes;
        TOper oper;
        TObjType kind;
        int index;
        // The refresh depends on the mode, operation, kind and index, not on whether an object was
        // found: index 5 is past the 3 chambers, its lookup throws, and the palette is refreshed
        // all the same.
        bool refresh;
        const char* what;
    } const cases[] = {
        {{emEditor}, opNil, obTKam, 0, true, "editor, object taken"},
        {{emEditor, emSelect}, opNewByPix, obTruba, 1, true, "other modes on as well"},
        {{emEditor}, opNil, obTKam, 5, true, "index beyond the end still refreshes"},
        {{emEditor}, opNil, obTKam, -1, false, "no index"},
        {{emEditor}, opNil, obNil, 0, false, "no kind"},
        {{emInfo}, opNil, obTKam, 0, false, "information mode"},
        {{}, opNil, obTKam, 0, false, "no mode"},
        {{emEditor}, opFastElems, obTKam, 0, false, "fast placing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State.Init();
        State.SetModeFlags(c.modes);
        State.SetOperation(c.oper);
        State.SetObjType(c.kind);
        // Reset after the other setters, so that the count belongs to SetCurIndex alone.
        Host.Refreshes = 0;
        State.SetCurIndex(c.index);
        EXPECT_EQ(Host.Refreshes, c.refresh ? 1 : 0);
    }
}

TEST_F(EditorStateTest, WithoutAHostNothingBreaks)
{
    // The state went through Init with a host present, so a host pointer kept from then would show
    // up as entries in the recorder below.
    RegisterService<IEditorStateHost>(nullptr);
    State.SetModeFlags({emEditor, emRuler});
    State.SetObjType(obTKam);
    EXPECT_EQ(State.StatusText(), "РЕД -> Тепловая камера");
    State.SetCurIndex(0);
    EXPECT_EQ(State.ObjIndex(), 0);
    // With no host to ask, the index is stored but the object stays null.
    EXPECT_EQ(State.Obj(), nullptr);
    State.SetModeFlags({emEditor, emRuler});
    EXPECT_EQ(State.StatusText(), " РЕДАКТОР ЛИНЕЙКА");
    EXPECT_TRUE(Host.Status.isEmpty());
    EXPECT_TRUE(Host.Lookups.empty());
    EXPECT_EQ(Host.Refreshes, 0);
}

TEST(EditorStateGlobals, StartInTheInformationModeWithNothingCurrent)
{
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_EQ(EditorState.Obj(), nullptr);
    EXPECT_EQ(CurVertex, -1);
}

} // namespace
