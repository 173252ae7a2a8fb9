// The table of object kinds against the parts that hold the kinds: the object arrays the
// wiring creates and the passports the windows resolve.

#include "app/wiring/Wiring.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/model/PassportServices.h"
#include "scheme/model/SchemObjTypes.h"

#include <gtest/gtest.h>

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
