// The column model of the source-data grids: a typed cell loaded from a data set row, its
// text, an edited text read back, the sort order and equality, the totals, the write-back;
// and the column tables of every kind with the user's rules, heat unit and diameter kind.

#include "sourcedata/model/ColTables.h"
#include "sourcedata/model/TabValue.h"

#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using T = TValueType;

// The Russian locale of the users, put back after each test.
class TColumnModelTest : public ::testing::Test
{
protected:
    // Saves the globals that the column code reads, then gives it its own data module. Russian is
    // set because the expected texts use a decimal comma and dates such as 05.03.2024.
    void SetUp() override
    {
        fLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        fParams = ParamSet;
        fRules = AccRules;
        fDm = std::make_unique<TDm>();
        Dm = fDm.get();
    }
    void TearDown() override
    {
        // The global pointer does not own the module, so it is cleared before fDm destroys the
        // object it points at.
        Dm = nullptr;
        fDm.reset();
        QLocale::setDefault(fLocale);
        ParamSet = fParams;
        AccRules = fRules;
    }
    // One row of the given fields into cdsDop.
    TClientDataSet& Row(const QList<TFieldDef>& fields, const TRow& row)
    {
        // The values in row belong to the fields by position, so both lists need the same order.
        // The returned data set is the shared cdsDop: a second call replaces the row that earlier
        // references show.
        TDataPacket p;
        p.Fields = fields;
        p.Rows.append(row);
        Dm->cdsDop->LoadPacket(p);
        Dm->cdsDop->First();
        return *Dm->cdsDop;
    }
    static TColCapField Col(TFType type, const QString& field, double koef = 1.0)
    {
        TColCapField c;
        // The defaults come first, because InitColCapField also sets the type and the factor that
        // are overwritten below. Koef turns a stored value into the shown one by multiplication.
        InitColCapField(c, QStringLiteral("ZavisimSource"), QStringLiteral("Id"));
        c.fType = type;
        c.Field = field;
        c.Koef = koef;
        return c;
    }

    // The values SetUp found, kept for TearDown; fDm alone owns the data module.
    QLocale fLocale;
    TParamSet fParams;
    QList<TAccRules> fRules;
    std::unique_ptr<TDm> fDm;
};

TEST_F(TColumnModelTest, ACellShowsItsValueByTypeAndFactor)
{
    TClientDataSet& ds =
        Row({{QStringLiteral("Nagr"), T::Double}, {QStringLiteral("Kol"), T::Int32}, {QStringLiteral("Use"), T::Bool16},
                {QStringLiteral("D0"), T::DateTime}, {QStringLiteral("D1"), T::DateTime},
                {QStringLiteral("D2"), T::DateTime}, {QStringLiteral("Sposob"), T::Int32},
                {QStringLiteral("Bad"), T::Int32}, {QStringLiteral("Prin"), T::Int32},
                {QStringLiteral("PrinCap"), T::WideString}, {QStringLiteral("Cod"), T::WideString}},
            {2500.0, 7, true, QVariant(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)), 1, 9, 12, QStringLiteral("Горсеть"),
                QStringLiteral("ТК-1")});
    // The field holds an index into strValues, counted from 0: the stored 1 shows the second
    // entry.
    TColCapField list = Col(TFType::tpArrStr, QStringLiteral("Sposob"));
    list.strValues = {QStringLiteral("элев."), QStringLiteral("прямое")};
    TColCapField outside = list;
    outside.Field = QStringLiteral("Bad");
    // The field holds the number of the linked object, here 12, and FieldCap names the field with
    // the text that is shown in its place.
    TColCapField link = Col(TFType::tpLink, QStringLiteral("Prin"));
    link.FieldCap = QStringLiteral("PrinCap");
    // For numbers the factor is applied first: 2500 times 0.001 shows as "2,5". For dates the time
    // of day decides: an empty date shows nothing, midnight shows the date alone and another time
    // is shown in full.
    struct
    {
        TColCapField col;
        QString shown;
    } cases[] = {
        {Col(TFType::tpFloat, QStringLiteral("Nagr"), 0.001), QStringLiteral("2,5")},
        {Col(TFType::tpFloat, QStringLiteral("Nagr")), QStringLiteral("2500")},
        {Col(TFType::tpInt, QStringLiteral("Kol")), QStringLiteral("7")},
        {Col(TFType::tpBool, QStringLiteral("Use")), QStringLiteral("+")},
        {Col(TFType::tpDate, QStringLiteral("D0")), QString()},
        {Col(TFType::tpDate, QStringLiteral("D1")), QStringLiteral("05.03.2024")},
        {Col(TFType::tpDate, QStringLiteral("D2")), QStringLiteral("05.03.2024 14:30:15")},
        {list, QStringLiteral("прямое")},
        // A list index the list does not have shows empty.
        {outside, QString()},
        {link, QStringLiteral("Горсеть")},
        {Col(TFType::tpString, QStringLiteral("Cod")), QStringLiteral("ТК-1")},
    };
    for (const auto& c : cases) {
        TTabValue v;
        LoadTabValue(v, ds, c.col);
        EXPECT_EQ(TabValueText(v), c.shown) << c.col.Field.toStdString();
        // The cell takes its type from the column, not from the field of the data set.
        EXPECT_EQ(v.vType(), c.col.fType);
    }
}

TEST_F(TColumnModelTest, AnEditedTextIsStoredInTheServersUnitAndWrittenBack)
{
    TClientDataSet& ds =
        Row({{QStringLiteral("Id"), T::Int32}, {QStringLiteral("Nagr"), T::Double}, {QStringLiteral("D"), T::DateTime}},
            {5, 2500.0, QVariant()});
    const TColCapField heat = Col(TFType::tpFloat, QStringLiteral("Nagr"), 0.001);
    TTabValue v;
    LoadTabValue(v, ds, heat);
    // The user types in the shown unit, so the text is divided by the factor: 3 / 0.001 is stored
    // as 3000. The last argument is the text that goes with the value; for a list the two differ.
    SetTabValueFromText(v, QStringLiteral("3"), heat, QStringLiteral("3"));
    EXPECT_EQ(v.AsFloat(), 3000.0);
    EXPECT_EQ(TabValueText(v), QStringLiteral("3"));
    SetTabValueFromText(v, QStringLiteral("1,25"), heat, QStringLiteral("1,25"));
    EXPECT_EQ(v.AsFloat(), 1250.0);
    // A field takes a value only while its row is being edited. Nothing is posted in this test, so
    // the date writes further down depend on this same Edit.
    ds.Edit();
    WriteTabValueToField(ds, v, heat);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Nagr"))->AsFloat(), 1250.0);

    const TColCapField date = Col(TFType::tpDate, QStringLiteral("D"));
    TTabValue d;
    // Gives an empty cell of the column's type without reading a row, so the date comes from the
    // typed text alone.
    InitTabValue(d, date);
    SetTabValueFromText(d, QStringLiteral("05.03.2024"), date, QStringLiteral("05.03.2024"));
    WriteTabValueToField(ds, d, date);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsDateTime().date(), QDate(2024, 3, 5));
    // A moment as the grid shows it under a locale of two-digit years reads back in this century.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // This locale writes the year with two digits, which Qt by default reads as 19xx. 2024 would
    // come back as 1924 if the cell did not correct the century.
    const QString shown = TabDateText(DateTimeToDays(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))));
    SetTabValueFromText(d, shown, date, shown);
    WriteTabValueToField(ds, d, date);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)))
        << shown.toStdString();
    // The texts below are meant for the Russian locale again, where the comma is the decimal
    // separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // A text that does not convert is refused and the cell keeps its value.
    for (const QString& bad : {QString(), QStringLiteral("-"), QStringLiteral("abc")}) {
        // The conversion has to succeed before the cell is changed, so the 1250 stored above
        // survives all three refusals.
        EXPECT_THROW(SetTabValueFromText(v, bad, heat, bad), ETabValueConvert);
        EXPECT_EQ(v.AsFloat(), 1250.0);
    }
    TTabValue i;
    InitTabValue(i, Col(TFType::tpInt, QStringLiteral("Kol")));
    // "1,5" is a valid number but no integer; it is refused instead of being rounded.
    EXPECT_THROW(
        SetTabValueFromText(i, QStringLiteral("1,5"), Col(TFType::tpInt, QStringLiteral("Kol")), {}), ETabValueConvert);
}

TEST_F(TColumnModelTest, TextsCompareWithOnlyLatinLettersFolded)
{
    // Fills a cell with plain text directly, so no column or conversion has a part in the
    // comparison.
    auto text = [](const QString& s) {
        TTabValue v;
        SetTabValueStr(v, s);
        return v;
    };
    // Folding covers the letters A to Z alone: "ТК-1a" equals "ТК-1A", but "тк-1" and "ТК-1"
    // differ because their Cyrillic letters are compared as they are.
    struct
    {
        QString a, b;
        bool equal;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("ABC"), true},
        {QStringLiteral("ТК-1a"), QStringLiteral("ТК-1A"), true},
        {QStringLiteral("тк-1"), QStringLiteral("ТК-1"), false},
        {QStringLiteral("abc"), QStringLiteral("abcd"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabValuesEqual(text(c.a), text(c.b), TFType::tpString), c.equal) << c.a.toStdString();
    // By character code "B" (66) comes before "a" (97). The negative result shows that the order
    // folds case just as equality does.
    EXPECT_LT(CompareTabValues(text(QStringLiteral("a")), text(QStringLiteral("B")), TFType::tpString), 0);
}

TEST_F(TColumnModelTest, ListsSortByIndexAndTotalsAddStoredValues)
{
    TColCapField list = Col(TFType::tpArrStr, QStringLiteral("Sposob"));
    list.strValues = {QStringLiteral("элев."), QStringLiteral("прямое")};
    // elev is left as InitTabValue made it, which for a list is index 0, its first entry.
    TTabValue elev, direct;
    InitTabValue(elev, list);
    InitTabValue(direct, list);
    // For a list the first text is the index and the last one is the entry to show.
    SetTabValueFromText(direct, QStringLiteral("1"), list, QStringLiteral("прямое"));
    // "элев." (index 0) before "прямое" (index 1), although "п" sorts before "э" as a text.
    EXPECT_LT(CompareTabValues(elev, direct, TFType::tpArrStr), 0);

    const TColCapField heat = Col(TFType::tpFloat, QStringLiteral("Nagr"), 0.001);
    TTabValue total, a, b;
    InitTabValue(total, heat);
    // A total to which nothing has been added shows empty, not "0".
    EXPECT_EQ(TabValueText(total), QString());
    InitTabValue(a, heat);
    InitTabValue(b, heat);
    SetTabValueFromText(a, QStringLiteral("1"), heat, QStringLiteral("1"));
    SetTabValueFromText(b, QStringLiteral("0,5"), heat, QStringLiteral("0,5"));
    // Totals add the stored values and apply the factor only for display: 1000 + 500 = 1500, shown
    // as "1,5". Each summand must therefore be in the server's unit.
    AddToTotal(total, a, heat);
    AddToTotal(total, b, heat);
    EXPECT_EQ(total.AsFloat(), 1500.0);
    EXPECT_EQ(TabValueText(total), QStringLiteral("1,5"));
    // Clearing takes away the value but keeps the type, so the same cell can start the next total.
    ClearTotalValue(total);
    EXPECT_EQ(TabValueText(total), QString());
    EXPECT_EQ(total.vType(), TFType::tpFloat);
}

TEST_F(TColumnModelTest, TheDescriptorNamesTableKeyAndField)
{
    TColCapField c;
    InitColCapField(c, QStringLiteral("Pipes"), QStringLiteral("Id2D"));
    c.Field = QStringLiteral("DlinaP");
    // The descriptor joins table, key and field, which together tell where a column's value is
    // stored.
    EXPECT_EQ(ColFieldDescr(c), QStringLiteral("Table=Pipes, IdField=Id2D, Field=DlinaP"));
    // These are the defaults that a column table starts from; an access of 1 is read only, so a
    // column is not editable unless something raises it.
    EXPECT_EQ(c.Access, 1);
    EXPECT_TRUE(c.GlobalReplace);
    EXPECT_EQ(c.fType, TFType::tpFloat);
    EXPECT_EQ(c.ColWidth, 70);
    EXPECT_EQ(c.Koef, 1.0);
}

// ---- Column tables

TEST_F(TColumnModelTest, EveryKindHasItsColumnCountAndTable)
{
    // The tables are built from these globals, so both are set here and not left to what an
    // earlier step put there.
    AccRules.clear();
    ParamSet.ExpOpt.IsAbonent = true;
    // Maps each kind to its number of columns and its main table. Several kinds share a table with
    // different columns: kinds 1 and 10 both use ZavisimSource, with 12 and 11 columns.
    const std::map<int, std::pair<int, QString>> want = {{0, {10, "NezavisimSource"}}, {1, {12, "ZavisimSource"}},
        {2, {8, "GVSparSource"}}, {3, {9, "GVS2stupSource"}}, {4, {15, "GVSelevSource"}}, {5, {15, "GVSposlZSOSource"}},
        {7, {7, "VentNVSource"}}, {8, {9, "VentVVSource"}}, {9, {18, "GVSpredZSOSource"}}, {12, {9, "HVS_Source"}},
        {13, {5, "VvodInfo"}}, {1000, {10, "BuildingInfo"}}, {10, {11, "ZavisimSource"}}, {11, {9, "NezavisimSource"}},
        {20, {7, "GVSparSource"}}, {30, {7, "GVS2stupSource"}}, {40, {14, "GVSelevSource"}},
        {50, {14, "GVSposlZSOSource"}}, {70, {6, "VentNVSource"}}, {80, {8, "VentVVSource"}},
        {90, {17, "GVSpredZSOSource"}}, {100, {21, "PipeProkladParams"}}, {103, {17, "TkInfo"}}, {110, {14, "ZadInfo"}},
        {111, {4, "Schem"}}, {200, {15, "Pipes"}}, {201, {7, "Pipes"}}, {202, {8, "Pipes"}}};
    // The loop below visits only the kinds listed here, so a newly added kind would go unnoticed
    // without this count.
    EXPECT_EQ(SourceTableKinds().size(), want.size());
    for (const auto& [kind, w] : want) {
        TColsArr cols;
        GetColsArr(kind, cols);
        // Asserted, because the checks below index into cols.
        ASSERT_EQ(int(cols.size()), w.first) << kind;
        EXPECT_EQ(KindTable(kind).Table, w.second) << kind;
        const bool consumer = kind < 10 || kind == 12 || kind == 13;
        // The equality tests both directions: consumer kinds must have the subscriber number as
        // their second column, and the others must not.
        EXPECT_EQ(cols[1].ColCap == QStringLiteral("Абонентский номер"), consumer) << kind;
        for (const TColCapField& c : cols) {
            EXPECT_TRUE(c.GlobalReplace);
            EXPECT_FALSE(c.IsSumm);
        }
    }
    for (int none : {6, 14, 999}) {
        // Starts with three columns, so the test sees that an unknown kind empties the list
        // instead of leaving it as it was.
        TColsArr cols(3);
        GetColsArr(none, cols);
        EXPECT_TRUE(cols.empty()) << none;
    }
    TColsArr c30;
    GetColsArr(30, c30);
    EXPECT_EQ(c30.back().ColCap, QStringLiteral("Диаметр шайб, мм"));
    TColsArr c50;
    GetColsArr(50, c50);
    EXPECT_EQ(c50[8].ColCap, QStringLiteral("Тип присоединения"));
    EXPECT_EQ(c50[8].fType, TFType::tpArrStr);
}

TEST_F(TColumnModelTest, RulesHeatUnitAndDiameterKindShapeTheColumns)
{
    // Each rule ties a column's name to an access level. The heat load gets 2 here and therefore
    // rises above the read-only default.
    AccRules = {{QStringLiteral("Dat_Potr_ZSO_Teplo"), 2}, {QStringLiteral("Dat_Potr_ZSO_Nagr_ES"), 1},
        {QStringLiteral("Dat_Potr_ZSO_Sopr"), 2}, {QStringLiteral("Dat_Potr_ZSO_Drossel"), 0}};
    // Values are stored in МКал/ч. With 1 the caption changes to ГКал/ч and the factor to 0.001,
    // so a stored 2500 shows as 2,5; with 0 the factor is 1.
    ParamSet.Tables.EdIzm = 1;
    ParamSet.Tables.IspDiam = 1;
    ParamSet.ExpOpt.IsAbonent = false;
    TColsArr cols;
    // Rules and options are read while the table is built, so a changed setting takes effect only
    // when GetColsArr runs again.
    GetColsArr(1, cols);
    EXPECT_EQ(cols[2].ColCap, QStringLiteral("Расчетная тепловая нагрузка, ГКал/ч"));
    EXPECT_EQ(cols[2].Koef, 0.001);
    EXPECT_TRUE(cols[2].inParent);
    EXPECT_EQ(cols[2].Access, 2);
    EXPECT_EQ(cols[3].Access, 1);
    EXPECT_FALSE(cols[1].isVisible); // the subscriber number without the option
    EXPECT_EQ(cols[0].ColWidth, 160);
    // Hidden columns stay in the list, so the positions of the other columns do not depend on
    // rules or options.
    for (int i = 6; i <= 11; ++i)
        EXPECT_FALSE(cols[i].isVisible) << i;
    // A hidden list column still carries its entries.
    EXPECT_EQ(cols[6].strValues, QStringList({QStringLiteral("элев."), QStringLiteral("прямое")}));

    TColsArr pipes;
    GetColsArr(200, pipes);
    EXPECT_EQ(pipes[3].ColCap, QStringLiteral("Диаметр условный под. , мм"));
    // The columns of one grid can live in different tables. Kind 200 has Pipes as its main table,
    // but this column belongs to PipesInfo with the key Id, while column 5 uses Id2D. Write-back
    // has to take table and key from the column, not from the kind.
    EXPECT_EQ(pipes[2].Table, QStringLiteral("PipesInfo"));
    EXPECT_EQ(pipes[2].IdField, QStringLiteral("Id"));
    EXPECT_EQ(pipes[5].IdField, QStringLiteral("Id2D"));

    // Cold water has no rule on any column: all read only.
    AccRules.clear();
    TColsArr cold;
    GetColsArr(12, cold);
    // A column without a rule falls back to 1. The first two columns are left out of this check.
    for (size_t i = 2; i < cold.size(); ++i)
        EXPECT_EQ(cold[i].Access, 1) << i;

    ParamSet.Tables.EdIzm = 0;
    TColsArr mcal;
    GetColsArr(0, mcal);
    EXPECT_EQ(mcal[2].ColCap, QStringLiteral("Расчетная тепловая нагрузка, МКал/ч"));
    EXPECT_EQ(mcal[2].Koef, 1.0);
    TColsArr vvod;
    GetColsArr(13, vvod);
    // Another column from a foreign table: the main table of kind 13 is VvodInfo, but this value
    // belongs to Schem.
    EXPECT_EQ(ColFieldDescr(vvod[2]), QStringLiteral("Table=Schem, IdField=Id, Field=Geo"));
}

} // namespace
