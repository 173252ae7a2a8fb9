// The kinds of the selection by parameters: their lists and defaults, and the statement each
// kind's ticked parameters make, text for text.

#include "output/SelElements.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the SQL an element builds from its ticked parameters, and the parameter lists, defaults
// and load units an element starts with. In the statement test a table row gives the kind, the
// unit code, an optional change and a context; a new element is made, changed, and then asked for
// its statement. Parameters are addressed by index, so inserting or reordering one in a kind's
// list shifts the indexes used here. The statement test also switches the process-wide default
// locale and has to put it back.
TSelContext Ctx(const QString& konturs = QStringLiteral("3,5"))
{
    // The expected statements show where these go: 7 as IdObject, 2 as IdNetwork and 11 as IdUser.
    // The contour list lands inside IN (...) as it is written here.
    return {7, 2, 11, konturs};
}

// The parameter of kind k at index i, included in the query.
aValue& Tick(TElement& e, int i)
{
    // The reference points into e.Values, so it is good only while the element lives and its list
    // is not resized.
    aValue& v = e.Values.at(std::size_t(i));
    v.inZapr = true;
    // The element has a flag of its own beside the parameter's. Both start false, so ticking
    // raises both.
    e.InZapr = true;
    return v;
}

// One row of the statement test.
struct TSqlCase
{
    const char* Name;
    TElemType Kind;
    // Unit code for heat loads: 0 gives Mcal/h, 1 gives Gcal/h.
    int EdIzm;
    // May be null, which leaves the element as constructed; the loop tests it first, because
    // calling an empty std::function throws.
    std::function<void(TElement&)> Set;
    TSelContext Context;
    const char* Expected; // the whole statement, or (when Part is set) a piece it must hold
    // True looks for Expected anywhere in the statement, false compares the whole text.
    bool Part;
};

TEST(SelElementsTest, StatementsAreWrittenTextForText)
{
    // The full statements keep one order after WHERE: object, ticked condition, contours, then the
    // network for kinds that narrow by it. Pieces that begin or end with AND also pin their place
    // between neighbouring conditions.
    const TSqlCase cases[] = {
        {"the CTP example", etCTP, 0,
            [](TElement& e) {
                // The ticked field shows up twice: as an extra column after Schem.Id and inside
                // Between. Whole bounds print without a fraction.
                aValue& v = Tick(e, 0);
                v.aFloatMin = 100;
                v.aFloatMax = 150;
            },
            Ctx(),
            "SELECT Schem.Cod as aName, Schem.Id,Schem.Geo FROM Schem INNER JOIN Istochnik ON Istochnik.IdNetwork=2 "
            "AND Schem.Id = Istochnik.Id AND Schem.Vid=2 AND Schem.IdObject=7 AND Schem.IdObject=Istochnik.IdObject "
            "INNER JOIN IstCTPInfo ON IstCTPInfo.ID = Schem.Id AND Schem.Vid=2 AND IstCTPInfo.IdObject=Schem.IdObject "
            "WHERE Schem.IdObject=7 AND ((Schem.Geo) Between 100 AND 150) AND Schem.IdKontur IN (3,5)",
            false},
        {"no contour and no parameter: a full statement with IN (0) and the network", etShaiba, 0, nullptr,
            Ctx(QStringLiteral("0")),
            "SELECT Schem.Cod as aName, Schem.Id FROM Schem INNER JOIN ShaibaTable ON Schem.ID = ShaibaTable.Id AND "
            "Schem.IdObject=ShaibaTable.IdObject AND Schem.IdObject=7 INNER JOIN Pipes ON "
            "ShaibaTable.IdObject=Pipes.IdObject and ShaibaTable.Id=Pipes.Id2d WHERE Schem.IdObject=7 AND "
            "Schem.IdKontur IN (0) AND Schem.IdNetwork=2",
            false},
        {"the consumer kind with a street", etPotr, 0,
            [](TElement& e) {
                // Of the directory choice only the id reaches the statement, as Streets.Id=12; the
                // street's name does not appear in it.
                aValue& v = Tick(e, 0);
                v.aStrId = {QStringLiteral("Садовая"), 12, siStreets};
            },
            Ctx(),
            "SELECT Schem.Cod as aName, Schem.Id,Streets.Id,Streets.ShortCap as StreetCap,Addresses.Number,"
            "Addresses.Block,Addresses.Structure,VvodInfo.VvodNumber FROM Schem INNER JOIN VvodInfo ON "
            "VvodInfo.Id=Schem.Id AND VvodInfo.IdObject=7 LEFT OUTER JOIN BuildingInfo ON "
            "BuildingInfo.IdAddr=VvodInfo.IdAddr  LEFT OUTER JOIN Organizations ON Organizations.Id=BuildingInfo.Prin "
            "LEFT OUTER JOIN Nazn ON Nazn.Id=BuildingInfo.Nazn LEFT OUTER JOIN Addresses ON "
            "Addresses.Id=VvodInfo.IdAddr  LEFT OUTER JOIN Streets ON Streets.Id=Addresses.IdStreet  WHERE "
            "Schem.IdObject=7 AND Streets.Id=12 AND Schem.IdKontur IN (3,5) AND Schem.IdNetwork=2",
            false},
        {"a heating system's joins and an expression with its alias", etZSO, 0, [](TElement& e) { Tick(e, 15); }, Ctx(),
            "SELECT Schem.Cod as aName, Schem.Id,ZavisimRes.Rashod_F/ZavisimRes.Rashod_P AS ZSOKoefRazReg,"
            "Streets.ShortCap as StreetCap,Addresses.Number,Addresses.Block,Addresses.Structure,VvodInfo.VvodNumber "
            "FROM Schem INNER JOIN VvodInfo ON VvodInfo.Id=Schem.Id AND VvodInfo.IdObject=7 LEFT OUTER JOIN "
            "BuildingInfo ON BuildingInfo.IdAddr=VvodInfo.IdAddr  INNER JOIN ZavisimSource ON Schem.IdObject=7 AND "
            "ZavisimSource.IdObject=Schem.IdObject AND Schem.ID = SubString(ZavisimSource.COD,5,60) INNER JOIN Pipes "
            "ON Pipes.Id2d=0 AND (ZavisimSource.IdObject=Pipes.IdObject) AND (ZavisimSource.Cod=Pipes.Kusel) LEFT "
            "OUTER JOIN UchRes ON UchRes.IdNetwork=2 AND Pipes.Id=UchRes.Id AND UchRes.IdObject=Pipes.IdObject AND "
            "UchRes.IdUser=11 LEFT OUTER JOIN ZavisimRes ON ZavisimRes.IdNetwork=2 AND "
            "ZavisimRes.Id=ZavisimSource.Id AND ZavisimRes.IdObject=ZavisimSource.IdObject AND ZavisimRes.IdUser=11 "
            "LEFT OUTER JOIN Addresses ON Addresses.Id=VvodInfo.IdAddr  LEFT OUTER JOIN Streets ON "
            "Streets.Id=Addresses.IdStreet  WHERE Schem.IdObject=7 AND "
            "((ZavisimRes.Rashod_F/ZavisimRes.Rashod_P) Between 0 AND 100) AND Schem.IdKontur IN (3,5) AND "
            "Schem.IdNetwork=2",
            false},
        {"a load of 1.5 to 2 Gcal/h goes out in Mcal/h", etZSO, 1,
            [](TElement& e) {
                // Unit code 1 gives the load a factor of 0.001, and the bounds leave divided by
                // it: 1.5 / 0.001 = 1500 and 2 / 0.001 = 2000.
                aValue& v = Tick(e, 0);
                v.aFloatMin = 1.5;
                v.aFloatMax = 2;
            },
            Ctx(), " AND ((ZavisimSource.Nagr) Between 1500 AND 2000)", true},
        {"a fraction with a point", etPipe, 0,
            [](TElement& e) {
                // Under the Russian locale set below, a locale-aware conversion would write 0,25,
                // and the comma would break the SQL.
                aValue& v = Tick(e, 0);
                v.aFloatMin = 0.25;
                v.aFloatMax = 0.5;
            },
            Ctx(), " AND ((Pipes.DiamP) Between 0.25 AND 0.5)", true},
        {"the second choice of a list is code 1", etPipe, 0, [](TElement& e) { Tick(e, 15).aArrStr.N = 1; }, Ctx(),
            " AND Pipes.TipReg=1 AND", true},
        {"Не задано replaces the range", etPipe, 0, [](TElement& e) { Tick(e, 16).NoValue = true; }, Ctx(),
            " AND (PipesInfo.DataVvoda is Null) AND", true},
        {"a date range from the start of the first day to the end of the last", etPipe, 0,
            [](TElement& e) {
                // Month and day carry no leading zero in the expected text. The upper bound ends
                // at 23:59:59, so a record stamped 15:00 on 7 March still falls in the range.
                aValue& v = Tick(e, 17);
                v.aDateMin = QDate(2014, 3, 5);
                v.aDateMax = QDate(2014, 3, 7);
            },
            Ctx(),
            " AND ((PipesInfo.DataRem) Between CAST('2014-3-5 00:00:00.000' AS DateTime) AND CAST('2014-3-7 "
            "23:59:59.000' AS DateTime))",
            true},
        {"a directory left at Нет", etTk, 0, [](TElement& e) { Tick(e, 4).aStrId.Id = -1; }, Ctx(),
            " AND (TkInfo.Prin<= 0 OR TkInfo.Prin IS NULL) AND Schem.IdKontur IN (3,5)", true},
        {"a yes/no parameter", etPNS, 0, [](TElement& e) { Tick(e, 6).aBool = true; }, Ctx(),
            " AND PNSTable.IsDopNapor=1 AND", true},
        {"an integer range, bounds as stored", etPerem, 0,
            [](TElement& e) {
                // The minimum is above the maximum and one bound is negative, which pins that
                // bounds are neither swapped nor clamped.
                aValue& v = Tick(e, 2);
                v.aIntMin = 300;
                v.aIntMax = -2;
            },
            Ctx(), " AND ((PeremTable.Diam) Between 300 AND -2)", true},
        {"a quote in a text stays one literal", etPotr, 0,
            [](TElement& e) { Tick(e, 5).aString = QStringLiteral("д'Артаньян 5"); }, Ctx(),
            " AND BuildingInfo.Dogovor='д''Артаньян 5' AND", true},
        {"boiler houses, CTPs and chambers do not narrow by network", etTk, 0, nullptr, Ctx(),
            "WHERE Schem.IdObject=7 AND Schem.IdKontur IN (3,5)", true},
    };
    // A default-constructed QLocale holds the current default, so this has to come before
    // setDefault.
    const QLocale saved;
    // Russian uses a decimal comma, which makes any number formatted through the default locale
    // visible in the compared text.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    for (const TSqlCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new element for each row keeps one row's ticks out of the next. Kind and unit are
        // fixed here, before Set runs.
        TElement e(c.Kind, c.EdIzm);
        if (c.Set)
            c.Set(e);
        const QString sql = e.BuildSQL(c.Context);
        if (c.Part)
            EXPECT_TRUE(sql.contains(QString::fromUtf8(c.Expected))) << sql.toStdString();
        else
            EXPECT_EQ(sql.toStdString(), c.Expected);
    }
    // The EXPECT checks above do not leave the function, so this line is reached after a mismatch.
    // An ASSERT in the loop would return early and leave later tests on the Russian locale.
    QLocale::setDefault(saved);
    // The kinds that do not narrow by network end right after the contours.
    for (const TElemType k : {etKot, etCTP, etTk})
        EXPECT_TRUE(TElement(k, 0).BuildSQL(Ctx()).endsWith(QStringLiteral(" AND Schem.IdKontur IN (3,5)")));
}

TEST(SelElementsTest, KindsHaveTheirListsAndDefaults)
{
    // Indexed by the TElemType value. If kElemTypeCount grows, the missing entry becomes 0 and the
    // size check fails for a new kind that has parameters.
    const int counts[kElemTypeCount] = {10, 25, 20, 18, 19, 26, 32, 18, 20, 36, 7, 3, 9, 5, 3, 11, 8, 2};
    // Index of the first result parameter, from which all the rest are results, or -1 for a kind
    // without any. Kind 1 has 25 parameters and 12 here, so 12 to 24 are results.
    const int firstResult[kElemTypeCount] = {-1, 12, 8, 6, 7, 10, 15, 6, 8, 21, -1, -1, -1, -1, -1, -1, -1, -1};
    const TElemsArr elems = CreateElements(0);
    const QDate today = QDate::currentDate();
    for (int k = 0; k < kElemTypeCount; ++k) {
        SCOPED_TRACE(k);
        const TElement& e = *elems[std::size_t(k)];
        // Has to be an ASSERT: the loop below indexes up to counts[k] and would read past the end
        // of a shorter list.
        ASSERT_EQ(int(e.Values.size()), counts[k]);
        EXPECT_EQ(e.aType, TElemType(k));
        EXPECT_FALSE(e.InZapr);
        // Kinds up to etVentVV share grid 0; from etPipe on each has its own, etPipe 1, the next
        // kind 2 and so on.
        EXPECT_EQ(e.GridInd, k <= etVentVV ? 0 : k - etPipe + 1);
        EXPECT_LE(e.Cap.size(), 50);
        for (int i = 0; i < counts[k]; ++i) {
            const aValue& v = e.Values[std::size_t(i)];
            // The test for -1 is needed because i >= -1 holds for each index and would expect
            // results in kinds that have none.
            EXPECT_EQ(v.isResult, firstResult[k] >= 0 && i >= firstResult[k]) << i;
            EXPECT_FALSE(v.inZapr);
            EXPECT_TRUE(v.isVisible);
            EXPECT_EQ(v.aString, QStringLiteral("Нет"));
            EXPECT_EQ(v.aStrId.name, QStringLiteral("Нет"));
            // The untouched choice has id 0. The statement test sets -1 instead to ask for rows
            // with no directory entry.
            EXPECT_EQ(v.aStrId.Id, 0);
            EXPECT_EQ(v.aDateMin, today);
            EXPECT_EQ(v.aDateMax, today);
            EXPECT_EQ(v.aFloatMin, 0.0);
            // These defaults are what a parameter that is merely ticked sends, as in the heating
            // system row with Between 0 AND 100.
            EXPECT_EQ(v.aFloatMax, 100.0);
            EXPECT_EQ(v.aArrStr.N, 0);
            // Comparing the two conditions checks both directions: a list parameter has choices,
            // and other types have none.
            EXPECT_EQ(v.aType == tpArrStr, !v.aArrStr.StrValues.isEmpty());
        }
    }
    // The years of construction start at 1995..2007, other integer ranges at 0..100.
    EXPECT_EQ(elems[etPotr]->Values[2].aIntMin, 1995);
    EXPECT_EQ(elems[etPotr]->Values[2].aIntMax, 2007);
    EXPECT_EQ(elems[etTk]->Values[2].aIntMin, 1995);
    EXPECT_EQ(elems[etPerem]->Values[2].aIntMax, 100);
    // The order matters, since aArrStr.N is an index into the list and goes into the SQL as the
    // code. The default N of 0 stands on the first entry.
    EXPECT_EQ(elems[etZad]->Values[5].aArrStr.StrValues,
        QStringList({QStringLiteral("???"), QStringLiteral("Фланцевое"), QStringLiteral("Муфтовое"),
            QStringLiteral("Приварное")}));
    EXPECT_EQ(elems[etPNS]->Values[4].aFieldCap, QStringLiteral("Schem"));
}

// The unit code chooses both the caption's ending and IzmKoef in the constructor, so elements of
// different units can exist side by side.
TEST(SelElementsTest, HeatLoadsTakeTheUnitWhenTheElementIsMade)
{
    const TElement mcal(etZSO, 0);
    const TElement gcal(etZSO, 1);
    EXPECT_EQ(mcal.Values[0].aCap, QStringLiteral("Нагрузка,МКал/ч"));
    EXPECT_EQ(mcal.Values[0].IzmKoef, 1.0);
    EXPECT_EQ(gcal.Values[0].aCap, QStringLiteral("Нагрузка,ГКал/ч"));
    // One Mcal is 0.001 Gcal, so the factor turns a stored load into the shown unit.
    EXPECT_EQ(gcal.Values[0].IzmKoef, 0.001);
    EXPECT_EQ(gcal.Values[24].aCap, QStringLiteral("Тепловая нагрузка (факт),ГКал/ч"));
    // Not a load: no unit, no factor; the pipes' losses carry their unit in the caption.
    EXPECT_EQ(gcal.Values[1].IzmKoef, 1.0);
    const TElement pipe(etPipe, 1);
    EXPECT_EQ(pipe.Values[32].aCap, QStringLiteral("Расчетные тепловые потери (под.), Мкал/ч"));
    EXPECT_EQ(pipe.Values[32].IzmKoef, 1.0);
}

} // namespace
