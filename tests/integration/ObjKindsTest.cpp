// The table of object kinds against the parts that hold the kinds: the object arrays the
// wiring creates, the passports the windows resolve and the colour elements.

#include "app/wiring/Wiring.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemColorsApply.h"
#include "schemdefs/PassportServices.h"
#include "schemdefs/SchemColors.h"
#include "schemdefs/SchemObjTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ObjKindsTest, EveryKindWithAnArrayHasOneAndEveryPassportIsAWindowOfTheObjects)
{
    TAppWiring wiring;
    const QStringList windows = ObjInfoWindowClasses();
    for (const TObjKind& k : ObjKinds) {
        SCOPED_TRACE(k.Array ? k.Array : "no array");
        EXPECT_EQ(k.Array != nullptr, IsSchemArrayRegistered(k.Kind)) << int(k.Kind);
        if (k.Passport)
            EXPECT_TRUE(windows.contains(QString::fromLatin1(k.Passport))) << k.Passport;
        EXPECT_EQ(ObjTypeFromTip(k.Tip), k.Kind) << k.Tip;
    }
}

// The colour element a kind's objects paint with (its colour row) is the element whose keys its
// array takes again when the user changes the colours: a kind pointed at another element would
// paint in one colour and be recoloured in another.
TEST(ObjKindsTest, EveryKindPaintsAndIsRecolouredFromOneElement)
{
    InitColElements();
    for (const TArrayColorKeys& a : ArrayColorKeys()) {
        SCOPED_TRACE(ObjTypeCaption(a.Kind).toStdString());
        const int row = ObjKind(a.Kind).ColorRow;
        ASSERT_GE(row, 0);
        EXPECT_EQ(ColElements[std::size_t(row)].Cap, ColElementCaption(a.Kind));
        for (const QString& key : {a.Border, a.Bgnd, a.EditBorder, a.EditBgnd}) {
            if (key == KeepOwnColor || key == BlackColor)
                continue;
            const TParColor* c = FindSchemColor(key);
            ASSERT_TRUE(c) << key.toStdString();
            const auto& rows = ColElements[std::size_t(row)].ColorsArr;
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const TParColor& r) { return &r == c; }))
                << key.toStdString() << " is not a row of " << ColElementCaption(a.Kind).toStdString();
        }
    }
}
