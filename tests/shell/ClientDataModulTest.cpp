/*
 * Feeds data sets filled in memory and hand-set session variables to the access-rule, caption,
 * text and comparison helpers, and checks their answers against tables of cases. MakeDataSet is
 * the common route for the tests that need rows: it turns field and row lists into a packet and
 * loads that packet into a TClientDataSet. Tests that change AccRules or ParamSet run on
 * DmSessionStateTest, which puts both back afterwards. DmAccessRules and DmCaptions are aliases of
 * that one fixture, so each group has its own suite name over the same saved state. The plain TEST
 * cases pass everything as arguments and need no fixture.
 */
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>
#include <memory>
#include <utility>

namespace {

using FieldList = QList<std::pair<const char*, TValueType>>;

// A data set filled locally, as the server would fill it.
std::unique_ptr<TClientDataSet> MakeDataSet(const FieldList& fields, const QList<TRow>& rows)
{
    // Every field gets the same last two values (0, false), so the cases differ only in field name
    // and type.
    TDataPacket p;
    for (const auto& [name, type] : fields)
        p.Fields.append(TFieldDef {QString::fromUtf8(name), type, 0, false});
    // Cells belong to fields by position: a row must list its values in the order of the field
    // list, with a null QVariant where the field is null.
    p.Rows = rows;
    auto ds = std::make_unique<TClientDataSet>(QStringLiteral("dspTest"), nullptr);
    ds->LoadPacket(p);
    return ds;
}

// Saves and restores the session variables the helpers read.
class DmSessionStateTest : public ::testing::Test
{
protected:
    // Takes the copies before the test body runs. TearDown runs even when an ASSERT leaves the
    // body early, so changes made by one test do not reach the next.
    void SetUp() override
    {
        fRules = AccRules;
        fParams = ParamSet;
    }
    void TearDown() override
    {
        AccRules = fRules;
        ParamSet = fParams;
    }

private:
    // QList shares its data until one side is changed, so clearing or refilling AccRules leaves
    // this copy as it was.
    QList<TAccRules> fRules;
    TParamSet fParams;
};

// ---------------------------------------------------------------------------
// Access rules

using DmAccessRules = DmSessionStateTest;

// An unknown name and a rule stored with 0 give the same answer, so a caller cannot tell "closed"
// from "not listed".
TEST_F(DmAccessRules, GetAccessFindsFirstExactName)
{
    AccRules.clear();
    EXPECT_EQ(GetAccess(QStringLiteral("Dat_Obj_Edit")), 0) << "no rules loaded";

    // The repeated name carries 2 first and 1 last: a lookup that took the last or the lowest
    // entry would answer 1 and fail the first case.
    AccRules = {{QStringLiteral("Dat_Obj_Edit"), 2}, {QStringLiteral("Spravochnik_Diams"), 1},
        {QStringLiteral("fn_Edit"), 0}, {QStringLiteral("Dat_Obj_Edit"), 1}};
    const struct
    {
        const char* name;
        int access;
    } cases[] = {
        {"Dat_Obj_Edit", 2}, // the first of two rules of that name
        {"Spravochnik_Diams", 1},
        {"fn_Edit", 0},
        {"Dat_Potr_Caption", 0}, // not in the list: closed
        {"dat_obj_edit", 0}, // names match exactly
        {"Dat_Obj_Edit ", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAccess(QString::fromUtf8(c.name)), c.access) << c.name;
}

// With canEditBase false and isBaseObject true, access 2 drops to 1 for every rule but
// Dat_Obj_Versions, Dat_Obj_Edit and Dat_Obj_Del. So Ish_Import_Excel goes from 2 to 1 while
// Dat_Obj_Edit keeps 2. Values 1 and 0 are not lowered further, and a null access type reads as 0
// in all four combinations.
TEST(DmAccessRulesRows, BaseModelRuleWhenReadingRows)
{
    const FieldList fields = {{"ObjName", TValueType::WideString}, {"AccessType", TValueType::Byte}};
    auto ds = MakeDataSet(fields,
        {
            {QStringLiteral("Dat_Obj_Versions"), 2},
            {QStringLiteral("Dat_Obj_Edit"), 2},
            {QStringLiteral("Dat_Obj_Del"), 2},
            {QStringLiteral("Ish_Import_Excel"), 2},
            {QStringLiteral("fn_Edit"), 1},
            {QStringLiteral("Spravochnik_Diams"), 0},
            {QStringLiteral("dat_obj_del"), 2}, // not one of the three
            {QStringLiteral("Nulled"), QVariant()},
        });
    // Runs parallel to the rows above and to each types list below; a row added in one place must
    // be added in all three.
    const QStringList names = {"Dat_Obj_Versions", "Dat_Obj_Edit", "Dat_Obj_Del", "Ish_Import_Excel", "fn_Edit",
        "Spravochnik_Diams", "dat_obj_del", "Nulled"};
    const struct
    {
        bool canEditBase;
        bool isBaseObject;
        QList<int> types;
    } cases[] = {
        // Only a base model that the user may not change lowers full access.
        {false, true, {2, 2, 2, 1, 1, 0, 1, 0}},
        {true, true, {2, 2, 2, 2, 1, 0, 2, 0}},
        {false, false, {2, 2, 2, 2, 1, 0, 2, 0}},
        {true, false, {2, 2, 2, 2, 1, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "canEditBase " << c.canEditBase << " isBaseObject " << c.isBaseObject);
        const QList<TAccRules> rules = ReadAccessRules(*ds, c.canEditBase, c.isBaseObject);
        // Has to be an ASSERT: the loop indexes names and types by the position in rules, so a
        // longer answer would run past their ends.
        ASSERT_EQ(rules.size(), names.size());
        for (int i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].RuleName, names[i]);
            EXPECT_EQ(rules[i].AccType, c.types[i]) << names[i].toStdString();
        }
    }
}

// The column is Int32 here so that it can carry values a byte cannot. Cut to a byte, 258 would
// become 2, which is full access, and -1 would become 255; both must read as 0, as must the plain
// unknown value 3.
TEST(DmAccessRulesRows, ReadingOddAnswers)
{
    // Access types the rules do not know stay closed instead of wrapping into a byte.
    auto ints = MakeDataSet({{"ObjName", TValueType::WideString}, {"AccessType", TValueType::Int32}},
        {{QStringLiteral("A"), 3}, {QStringLiteral("B"), -1}, {QStringLiteral("C"), 258}});
    const QList<TAccRules> rules = ReadAccessRules(*ints, true, false);
    ASSERT_EQ(rules.size(), 3);
    for (const TAccRules& r : rules)
        EXPECT_EQ(r.AccType, 0) << r.RuleName.toStdString();

    // An empty answer, even one without fields, is an empty list.
    auto empty = MakeDataSet({}, {});
    // The fields are missed only when there is a row to read. This set has no fields and no rows
    // and gives an empty list, while the next one has a row and throws.
    EXPECT_TRUE(ReadAccessRules(*empty, false, true).isEmpty());

    // Rows without the rule fields are an error of the data set.
    auto wrong = MakeDataSet({{"Name", TValueType::WideString}}, {{QStringLiteral("A")}});
    EXPECT_THROW(ReadAccessRules(*wrong, false, false), EDataSetError);
}

// The list is emptied even though the load fails: the rule with access 2 set here must not outlive
// the exception, or rules from an earlier load would stay in force.
TEST_F(DmAccessRules, LoadWithoutDataModuleLeavesEveryRuleClosed)
{
    // A precondition, not a result: the exception below is expected because there is no data
    // module to ask.
    ASSERT_EQ(Dm, nullptr);
    AccRules = {{QStringLiteral("Dat_Obj_Edit"), 2}};
    EXPECT_THROW(LoadAccessRules(), EDataSetError);
    EXPECT_TRUE(AccRules.isEmpty());
    EXPECT_EQ(GetAccess(QStringLiteral("Dat_Obj_Edit")), 0);
}

// ---------------------------------------------------------------------------
// Captions

using DmCaptions = DmSessionStateTest;

// The separators stand in the order house number, block, structure, entrance. Each is written only
// together with its own part, so "ул. Мира" with block "2" and no number gives "ул. Мира корп.2".
// An empty street does not drop the separator after it, hence ",5,2". Only the exact entrance text
// "0" is skipped; "00" is printed.
TEST_F(DmCaptions, MakeAddressCaption)
{
    const TCaptionDeviders given {
        QStringLiteral(", д."), QStringLiteral(" корп."), QStringLiteral(" стр."), QStringLiteral(" ввод ")};
    const struct
    {
        bool separators;
        const char* parts[5];
        const char* caption;
    } cases[] = {
        {true, {"ул. Мира", "5", "2", "1", "3"}, "ул. Мира, д.5 корп.2 стр.1 ввод 3"},
        {true, {"ул. Мира", "5", "", "", "0"}, "ул. Мира, д.5"}, // entrance "0" is left out
        {true, {"ул. Мира", "", "2", "", ""}, "ул. Мира корп.2"},
        {true, {"ул. Мира", "", "", "1", "00"}, "ул. Мира стр.1 ввод 00"},
        {true, {"", "", "", "", ""}, ""},
        {false, {"ул. Мира", "5", "2", "1", "3"}, "ул. Мира,5,2,1,3"}, // empty separators give ","
        {false, {"ул. Мира", "5", "", "", "0"}, "ул. Мира,5"},
        {false, {"", "5", "", "", "2"}, ",5,2"},
    };
    for (const auto& c : cases) {
        // The value-initialised struct has four empty separators, the state in which the caption
        // falls back to commas.
        ParamSet.CaptionDeviders = c.separators ? given : TCaptionDeviders {};
        const QString caption = MakeAddressCaption(QString::fromUtf8(c.parts[0]), QString::fromUtf8(c.parts[1]),
            QString::fromUtf8(c.parts[2]), QString::fromUtf8(c.parts[3]), QString::fromUtf8(c.parts[4]));
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << c.caption;
    }
}

// Two halves of eight fields in the same order, _NU for the start node and _KU for the end node;
// only Nusel and Kusel break the suffix pattern. The rows in the tests below are written in this
// order.
const FieldList kPipeFields = {
    {"SchemID_NU", TValueType::Int32},
    {"Nusel", TValueType::WideString},
    {"Cod_NU", TValueType::WideString},
    {"ShortCap_NU", TValueType::WideString},
    {"Number_NU", TValueType::WideString},
    {"Block_NU", TValueType::WideString},
    {"Structure_NU", TValueType::WideString},
    {"VvodNumber_NU", TValueType::WideString},
    {"SchemID_KU", TValueType::Int32},
    {"Kusel", TValueType::WideString},
    {"Cod_KU", TValueType::WideString},
    {"ShortCap_KU", TValueType::WideString},
    {"Number_KU", TValueType::WideString},
    {"Block_KU", TValueType::WideString},
    {"Structure_KU", TValueType::WideString},
    {"VvodNumber_KU", TValueType::WideString},
};

// The caption is chosen in three steps: SchemID 0 gives Nusel or Kusel, otherwise a non-empty Cod
// is used, otherwise the address is built. The second row's end shows the last step: " ул. Мира ",
// " 5 ", " 1 " and " 0 " are trimmed, the entrance becomes "0" and is dropped, and the result is
// "ул. Мира д.5,1".
TEST_F(DmCaptions, NodeCaptionsOfPipeRows)
{
    // Set and empty separators are mixed on purpose: the comma replaces each empty one by itself,
    // so the third row reads "пр. Победы д.10,2,3 вв.4".
    ParamSet.CaptionDeviders = {QStringLiteral(" д."), QString(), QString(), QStringLiteral(" вв.")};
    const QVariant n; // null field
    auto ds = MakeDataSet(kPipeFields,
        {
            // start not on the scheme: its node code; end with a code of its own
            {0, "Zav_12", "ТК-1", "ул. Мира", "5", n, n, n, 7, "Kus_1", "ТК-2", n, n, n, n, n},
            // null SchemID counts as 0; an empty code falls back to the address, trimmed
            {QVariant(), "U-3", n, n, n, n, n, n, 9, "K", "", " ул. Мира ", " 5 ", " 1 ", n, " 0 "},
            // address with every part; end not on the scheme
            {4, "X", "", "пр. Победы", "10", "2", "3", "4", 0, "GVSpar_7", "ТК-9", n, n, n, n, n},
        });
    const struct
    {
        const char* start;
        const char* end;
    } expected[] = {
        {"Zav_12", "ТК-2"},
        {"U-3", "ул. Мира д.5,1"},
        {"пр. Победы д.10,2,3 вв.4", "GVSpar_7"},
    };
    int row = 0;
    // The caption functions take no row argument and read the current record, so the cursor moves
    // in step with the index into expected.
    for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(StartNodeCaption(*ds), QString::fromUtf8(expected[row].start));
        EXPECT_EQ(EndNodeCaption(*ds), QString::fromUtf8(expected[row].end));
        EXPECT_EQ(
            SectionCaption(*ds), QString::fromUtf8(expected[row].start) + " - " + QString::fromUtf8(expected[row].end));
    }
    // Without this count a data set that loaded no rows would skip the loop and pass.
    EXPECT_EQ(row, 3);
}

TEST_F(DmCaptions, NodeCaptionWithMissingFieldIsEmpty)
{
    // Without "Block_NU": the start caption fails only where it needs the address.
    FieldList fields = kPipeFields;
    // Removes the field from a copy of the list, so the rows below hold 15 values instead of 16:
    // after the number come structure and entrance, then the end node's eight.
    fields.removeIf([](const auto& f) { return qstrcmp(f.first, "Block_NU") == 0; });
    const QVariant n;
    auto ds = MakeDataSet(fields,
        {
            {5, "N1", "", "ул. Мира", "5", n, n, 5, "K1", "ТК-2", n, n, n, n, n},
            {0, "N1", "", "ул. Мира", "5", n, n, 5, "K1", "ТК-2", n, n, n, n, n},
            {5, "N1", "ТК-1", "ул. Мира", "5", n, n, 5, "K1", "ТК-2", n, n, n, n, n},
        });
    ds->First();
    // This row is on the scheme and has an empty code, so the address is needed and the missing
    // field makes the whole caption empty. No exception comes out, unlike ReadAccessRules with its
    // fields missing.
    EXPECT_EQ(StartNodeCaption(*ds), "");
    EXPECT_EQ(EndNodeCaption(*ds), "ТК-2");
    // The dash is joined in even when one side is empty.
    EXPECT_EQ(SectionCaption(*ds), " - ТК-2");
    ds->Next();
    EXPECT_EQ(StartNodeCaption(*ds), "N1");
    ds->Next();
    EXPECT_EQ(StartNodeCaption(*ds), "ТК-1");

    // A data set of another kind altogether.
    auto other = MakeDataSet({{"Id", TValueType::Int32}}, {{1}});
    EXPECT_EQ(StartNodeCaption(*other), "");
    EXPECT_EQ(EndNodeCaption(*other), "");
}

// The text before the first '_' is compared as a whole, not as a leading match: "Zavod_1" and
// "GVS_1" get nothing although they start like known codes. Codes that are not in the table give
// an empty suffix, so the result can be appended without a check.
TEST(DmTextHelpers, SystemSuffix)
{
    const struct
    {
        const char* code;
        const char* suffix;
    } cases[] = {
        {"Zav_101", " (зав.с.о.)"},
        {"GVSpar_101", " (ГВС п/в)"},
        {"GVSot_1", " (ГВС отк)"},
        {"GVS2sm_1", " (ГВС 2см)"},
        {"GVSel_1", " (ГВС дроссель/откр)"},
        {"GVS2sp_1", " (ГВС 2-ст. посл.+ЗСО)"},
        {"Vnv_1", " (Вент. НВ)"},
        {"Vvv_1", " (Вент. ВВ)"},
        {"GVS1p_1", " (ГВС пред.)"},
        {"Zav_1_2", " (зав.с.о.)"}, // only the part before the first '_' counts
        {"GVSpar", " (ГВС п/в)"}, // no '_': the whole code
        {"Zav", " (зав.с.о.)"},
        {"", ""},
        {"_Zav", ""},
        {"zav_1", ""}, // prefixes match exactly
        {"GVS_1", ""}, // a prefix of a prefix is not one
        {"Zavod_1", ""},
        {"Potr_1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemSuffix(QString::fromUtf8(c.code)), QString::fromUtf8(c.suffix)) << c.code;
}

// NormalizeDecimal turns the first '.' or ',' into the wanted separator, whichever of the two it
// was, and drops the first '-' only on request. CommaToPoint trims white space, then replaces the
// first comma, so "1,5,6" becomes "1.5,6" and is left for the later number parsing to refuse.
TEST(DmTextHelpers, DecimalTexts)
{
    const struct
    {
        const char* in;
        bool dropMinus;
        char sep;
        const char* out;
    } normalize[] = {
        {"-1.5", true, ',', "1,5"},
        {"-1.5", false, ',', "-1,5"},
        {"-1,5", true, '.', "1.5"},
        {"1,5", false, ',', "1,5"},
        {"1.5.5", false, ',', "1,5.5"}, // the first separator only
        {"1-2-3", true, '.', "12-3"}, // the first minus only
        {"", true, ',', ""},
    };
    for (const auto& c : normalize)
        EXPECT_EQ(NormalizeDecimal(QString::fromUtf8(c.in), c.dropMinus, QLatin1Char(c.sep)), QString::fromUtf8(c.out))
            << c.in << " sep " << c.sep;

    const struct
    {
        const char* in;
        const char* out;
    } comma[] = {{" 1,5 ", "1.5"}, {"1,5,6", "1.5,6"}, {"12", "12"}, {"\t-0,25\n", "-0.25"}, {"", ""}};
    for (const auto& c : comma)
        EXPECT_EQ(CommaToPoint(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    const struct
    {
        double in;
        // The expected texts have at most 15 significant digits. That hides the binary rounding of
        // 0.1 + 0.2, which gives "0.3", and cuts 1/3 after fifteen threes.
        const char* out;
    } floats[] = {{1.5, "1.5"}, {-0.25, "-0.25"}, {100, "100"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {123456.789, "123456.789"}, {0, "0"}};
    for (const auto& c : floats)
        EXPECT_EQ(FloatToStrPoint(c.in), QString::fromUtf8(c.out)) << c.in;
    // The text parses back with '.' as the separator.
    EXPECT_DOUBLE_EQ(FloatToStrPoint(1e-7).toDouble(), 1e-7);
    // Very small and very large values may be written with an exponent, so these two checks
    // compare the number read back and leave the form of the text open.
    EXPECT_DOUBLE_EQ(FloatToStrPoint(-2.5e20).toDouble(), -2.5e20);
}

// An inner quote is doubled so that it stays part of the text. In the last case the result starts
// with three quotes: the opening one and the pair that stands for the single quote in the input.
// An empty text still gives a pair of quotes, not nothing.
TEST(DmTextHelpers, QuoteStrGivesOneLiteral)
{
    EXPECT_EQ(QuoteStr("ТК-1"), "'ТК-1'");
    EXPECT_EQ(QuoteStr(""), "''");
    EXPECT_EQ(QuoteStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuoteStr("' or 1=1 --"), "''' or 1=1 --'");
}

// ---------------------------------------------------------------------------
// Comparisons

TEST(DmComparisons, ThreeWayAnswers)
{
    // NaN is neither less nor greater than a number, so neither comparison holds and the answer is
    // 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double a, b;
        int r;
    } doubles[] = {{1, 2, -1}, {2, 1, 1}, {1.5, 1.5, 0}, {-0.0, 0.0, 0}, {-1e300, 1e300, -1}, {nan, 1, 0}};
    for (const auto& c : doubles)
        EXPECT_EQ(CompareDoubles(c.a, c.b), c.r) << c.a << " " << c.b;

    const struct
    {
        // The last pair needs real comparisons: the difference between the smallest and the
        // largest int does not fit in an int, so a subtraction could not give the sign.
        int a, b, r;
    } ints[] = {
        {1, 2, -1}, {2, 1, 1}, {7, 7, 0}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1}};
    for (const auto& c : ints)
        EXPECT_EQ(CompareInts(c.a, c.b), c.r) << c.a << " " << c.b;

    // One millisecond is enough to order two times. The equal case builds its value anew, so it
    // compares contents and not a shared copy.
    const QDateTime t1(QDate(2024, 1, 1), QTime(10, 0));
    const QDateTime t2 = t1.addMSecs(1);
    EXPECT_EQ(CompareDateTimes(t1, t2), -1);
    EXPECT_EQ(CompareDateTimes(t2, t1), 1);
    EXPECT_EQ(CompareDateTimes(t1, QDateTime(QDate(2024, 1, 1), QTime(10, 0))), 0);
}

// Only true against false gives 1; the other three pairs give -1, including both equal ones.
// Callers must not wait for 0 from this function.
TEST(DmComparisons, CompareBoolsNeverAnswersEqual)
{
    const struct
    {
        bool a, b;
        int r;
    } cases[] = {{true, false, 1}, {false, true, -1}, {true, true, -1}, {false, false, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CompareBools(c.a, c.b), c.r) << c.a << " " << c.b;
}

} // namespace
