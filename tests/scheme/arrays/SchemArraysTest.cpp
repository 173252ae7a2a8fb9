// The global object arrays: their start state beside the object-kind table, their
// registration by kind, and the release of the loaded objects at the end.

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SchemArraysTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitSelObjects();
        InitSchemArrays();
    }
    void TearDown() override
    {
        DoneSchemArrays();
        DoneSelObjects();
    }
};

TEST_F(SchemArraysTest, AfterStartEveryArrayIsEmptyAndEveryKindSelectable)
{
    ASSERT_TRUE(TKamArr && UselArr && LineArr && GeoLabelArr && KadastrObjArr);
    EXPECT_EQ(TKamArr->Length(), 0);
    EXPECT_EQ(TKamArr->Capacity(), 0);
    EXPECT_EQ(UselArr->Length(), 0);
    EXPECT_EQ(UselArr->Capacity(), 0);
    EXPECT_EQ(LineArr->Length(), 0);
    EXPECT_EQ(LineArr->Capacity(), 0);
    EXPECT_EQ(GeoLabelArr->Length(), 0);
    EXPECT_EQ(GeoLabelArr->Capacity(), 0);
    EXPECT_EQ(KadastrObjArr->Length(), 0);
    EXPECT_EQ(KadastrObjArr->Capacity(), 0);

    ASSERT_EQ(SelObjects.size(), 23);
    for (const TSelObjects& row : SelObjects)
        EXPECT_TRUE(row.IsSelected) << row.ObjCap.toStdString();
    EXPECT_EQ(SelObjects[12].ObjType, TObjType(13));
    EXPECT_EQ(SelObjects[12].ObjCap, QStringLiteral("Водопроводный колодец"));
    EXPECT_EQ(SelObjects[22].ObjType, TObjType(23));
    EXPECT_EQ(SelObjects[22].ObjCap, QStringLiteral("Резервуар чистой воды"));
}

TEST_F(SchemArraysTest, TheCreationOrderNamesEveryKindOnce)
{
    std::vector<int> seen(ObjTypeCount, 0);
    for (TObjType kind : SchemArraysOrder)
        ++seen[kind];
    EXPECT_EQ(seen[obNil], 0);
    for (int k = 1; k < ObjTypeCount; ++k)
        EXPECT_EQ(seen[std::size_t(k)], 1) << k;
    EXPECT_EQ(SchemArraysOrder.front(), obPotr);
    EXPECT_EQ(SchemArraysOrder[7], obTKam);
    EXPECT_EQ(SchemArraysOrder[11], obLine);
    EXPECT_EQ(SchemArraysOrder.back(), obDrClear);
}

TEST_F(SchemArraysTest, ArraysAreReachedByKindAndSurviveASecondStart)
{
    TSchemObjectsArr<TTKam>* before = TKamArr;
    TTKam* kam = TKamArr->Add(-1);
    kam->SetId(42);
    InitSchemArrays(); // changes nothing: the arrays are never replaced
    EXPECT_EQ(TKamArr, before);
    EXPECT_EQ(SchemArrayFind(obTKam, 42), kam);
    EXPECT_EQ(SchemArrayObjectAt(obTKam, 0), kam);
    EXPECT_TRUE(IsSchemArrayRegistered(obKadastr));
    EXPECT_FALSE(IsSchemArrayRegistered(obNil));
}

TEST_F(SchemArraysTest, EndingWithASchemeLoadedReleasesEveryObjectExactlyOnce)
{
    // The test keeps one reference of its own to every object: after the end each must hold
    // exactly that one, so the arrays released theirs once and only once.
    std::vector<TSchemObject*> objs;
    for (int i = 0; i < 3; ++i) {
        objs.push_back(TKamArr->Add(-1));
        objs.push_back(UselArr->Add(-1));
        objs.push_back(LineArr->Add(-1));
        objs.push_back(GeoLabelArr->Add(-1));
        objs.push_back(KadastrObjArr->Add(-1));
    }
    for (TSchemObject* o : objs)
        o->AddRef();

    DoneSchemArrays();

    EXPECT_EQ(TKamArr, nullptr);
    EXPECT_EQ(KadastrObjArr, nullptr);
    EXPECT_FALSE(IsSchemArrayRegistered(obTKam));
    EXPECT_EQ(SchemArrayLength(obLine), 0);
    for (TSchemObject* o : objs) {
        EXPECT_EQ(o->RefCount(), 1);
        o->Release();
    }
}

} // namespace
