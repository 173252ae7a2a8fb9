// The colour table handed to the objects already on the scheme, on the real object arrays:
// which keys each array takes, what the objects keep of their own, and that a colour a view
// mode gave is replaced.

#include "SchemWorld.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemColorsApply.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/SchemObject.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// What an object had before: as if a view mode had coloured it.
constexpr TColor OwnBorder = 0x010101, OwnBgnd = 0x020202, OwnEditBorder = 0x030303, OwnEditBgnd = 0x040404;

// Every test starts with two objects of each kind in SchemArraysOrder, all carrying the same four
// own colours, so a colour that was kept can be told from one that was handed out.
class SchemColorsApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSchemWorld();
        // Every row its own colour, so that a wrong key shows.
        TColor next = 0x100000;
        // Numbering from 0x100000 keeps every table colour above the own colours, the largest of
        // which is 0x040404, and away from black, so no expected value can match by accident.
        for (TColElement& e : ColElements)
            for (TParColor& c : e.ColorsArr)
                c.aColor = next++;
        for (TObjType kind : SchemArraysOrder) {
            const TSchemArrayAccess* a = RegisteredSchemArray(kind);
            ASSERT_NE(a, nullptr) << int(kind);
            // Two objects per array show whether a change reaches past the first element.
            for (int i = 0; i < 2; ++i) {
                TSchemObject* o = a->AddNew();
                ASSERT_NE(o, nullptr) << int(kind);
                // This must come before ApplySchemColors in the tests, since the cases marked
                // "own" expect exactly these four values afterwards.
                o->UpdateColors(OwnBorder, OwnBgnd, OwnEditBorder, OwnEditBgnd);
            }
        }
    }
    void TearDown() override
    {
        TearDownSchemWorld();
        // ColElements is global and SetUp rewrites each of its rows, so the table is put back for
        // whatever runs next in the same process.
        ResetSchemColors();
    }
};

struct TExpected
{
    TObjType Kind;
    const char* Border; // a key; "own": the object's own colour stays; "black": 0
    const char* Bgnd;
    const char* EditBorder;
    const char* EditBgnd;
};

// Turns a key of the case table into the colour expected on the object; own is used just for the
// key "own". An unknown key records a failure and gives -2. EXPECT is used because the fatal
// ASSERT macros can't stand in a function that returns a value.
TColor Expect(const char* key, TColor own)
{
    if (QLatin1String(key) == QLatin1String("own"))
        return own;
    if (QLatin1String(key) == QLatin1String("black"))
        return 0;
    const TParColor* c = FindSchemColor(QString::fromLatin1(key));
    EXPECT_NE(c, nullptr) << key;
    return c ? c->aColor : -2;
}

TEST_F(SchemColorsApplyTest, EveryArrayTakesItsKeysAndSectionLabelsKeepTheirOwn)
{
    // Some rows repeat keys on purpose: the four source kinds share the Ist keys, obKanal and
    // obTruba take their edit colour as the normal border too, and obKadastr uses its border key
    // for the background.
    const TExpected cases[] = {
        {obPotr, "PotrBorder", "PotrBgnd", "PotrBorderEdit", "PotrBgndEdit"},
        {obKotel, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"},
        {obCTP, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"},
        {obPNS, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"},
        {obReservuar, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit"},
        {obKanal, "UchEdit", "UchMain", "UchEdit", "UchEdit"},
        {obTruba, "PipeEdit", "PipeMain", "PipeEdit", "PipeEdit"},
        {obTKam, "TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit"},
        {obUsel, "TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit"},
        {obZad, "ZadBorder", "ZadBgnd", "ZadBorderEdit", "ZadBgndEdit"},
        {obRegul, "RegBorder", "RegBgnd", "RegBorderEdit", "RegBgndEdit"},
        {obShaiba, "ShaibaBorder", "ShaibaBgnd", "ShaibaBorderEdit", "ShaibaBgndEdit"},
        {obPeremuchka, "PeremBorder", "PeremBgnd", "PeremBorderEdit", "PeremBgndEdit"},
        {obPipeLab, "LabMain", "black", "LabEdit", "black"},
        {obLine, "own", "own", "LineBorderEdit", "LineBgndEdit"},
        {obSchetchik, "SchetBorder", "SchetBgnd", "SchetBorderEdit", "SchetBgndEdit"},
        {obPozhGidr, "GidrantBorder", "GidrantBgnd", "GidrantBorderEdit", "GidrantBgndEdit"},
        {obTxt, "own", "own", "TextEdit", "TextEdit"},
        {obGeoLab, "GeoBorder", "GeoBgnd", "GeoBorderEdit", "GeoBgndEdit"},
        {obKadastr, "KadastrBorder", "KadastrBorder", "KadastrBorderEdit", "KadastrBorderEdit"},
        {obDrKolodec, "DrKolodecBorder", "DrKolodecBgnd", "DrKolodecBorderEdit", "DrKolodecBgndEdit"},
        {obDrClear, "DrClearBorder", "DrClearBgnd", "DrClearBorderEdit", "DrClearBgndEdit"},
        {obUchLab, "own", "own", "own", "own"},
    };
    // The meter's four are the first four rows of its own element.
    const TColElement* meter = nullptr;
    for (const TColElement& e : ColElements)
        if (e.Cap == QStringLiteral("Счетчик"))
            meter = &e;
    ASSERT_NE(meter, nullptr);
    // Reads by position and compares with the lookup by key, which ties the Schet keys to this
    // element's rows 0 and 3. The second argument plays no part, as the key isn't "own".
    EXPECT_EQ(meter->ColorsArr[0].aColor, Expect("SchetBorder", 0));
    EXPECT_EQ(meter->ColorsArr[3].aColor, Expect("SchetBgndEdit", 0));

    ApplySchemColors();

    for (const TExpected& c : cases) {
        // Fatal, because the loop below reads elements 0 and 1 and the application must not change
        // how many there are.
        ASSERT_EQ(SchemArrayLength(c.Kind), 2) << int(c.Kind);
        for (int i = 0; i < 2; ++i) {
            const TSchemObject* o = SchemArrayObjectAt(c.Kind, i);
            ASSERT_NE(o, nullptr);
            SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " element " << i);
            EXPECT_EQ(o->ColBorder(), Expect(c.Border, OwnBorder));
            EXPECT_EQ(o->ColBgnd(), Expect(c.Bgnd, OwnBgnd));
            EXPECT_EQ(o->ColEditBorder(), Expect(c.EditBorder, OwnEditBorder));
            EXPECT_EQ(o->ColEditBgnd(), Expect(c.EditBgnd, OwnEditBgnd));
        }
    }
}

// Checks the key table itself without applying it: a kind listed twice makes insert report false,
// and a key that no colour row carries is caught here. KeepOwnColor and BlackColor are markers,
// not rows, so they are passed over.
TEST_F(SchemColorsApplyTest, TheKeyTableNamesTwentyTwoArraysAndOnlyKeysOfTheColourTable)
{
    std::set<TObjType> kinds;
    for (const TArrayColorKeys& a : ArrayColorKeys()) {
        EXPECT_TRUE(kinds.insert(a.Kind).second) << "twice: " << int(a.Kind);
        for (const QString& key : {a.Border, a.Bgnd, a.EditBorder, a.EditBgnd})
            if (key != KeepOwnColor && key != BlackColor)
                EXPECT_NE(FindSchemColor(key), nullptr) << key.toStdString();
    }
    // The 23 kinds of the case table less obUchLab, whose objects keep all four of their colours.
    EXPECT_EQ(kinds.size(), 22u);
    EXPECT_EQ(kinds.count(obUchLab), 0u);
    EXPECT_EQ(kinds.count(obNil), 0u);
}

TEST_F(SchemColorsApplyTest, ASecondApplicationTakesTheNewColoursAndAnEmptyArrayIsSkipped)
{
    // A second application with other colours reaches the same objects again.
    FindSchemColor(QStringLiteral("PipeMain"))->aColor = 0x00ABCDEF;
    ApplySchemColors();
    EXPECT_EQ(SchemArrayObjectAt(obTruba, 0)->ColBgnd(), 0x00ABCDEF);
    // Emptying one array must neither stop the run nor disturb the others, so the check afterwards
    // reads an object of obPotr.
    RegisteredSchemArray(obTruba)->Clear();
    ASSERT_EQ(SchemArrayLength(obTruba), 0);
    ApplySchemColors();
    EXPECT_EQ(SchemArrayObjectAt(obPotr, 0)->ColBorder(), SchemColor(QStringLiteral("PotrBorder")));
}

} // namespace
