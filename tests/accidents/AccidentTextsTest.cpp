// The accident texts: what the server's collection gives the tables, what the windows write
// back in which member order, the estimate's minutes, the building order and the key filter.

#include "accidents/AccidentTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Accidents;

namespace {

// Comparing as UTF-8 std::string lets the Cyrillic literals be used directly and makes a failed
// check print readable text.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The text must match the pattern exactly, or the result is an invalid date and time. The moment
// is in local time with zero milliseconds.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Four buildings give five rows because the total is appended last. Members missing from the text,
// such as every load of the last building, must read as zero.
TEST(AccidentTextsTest, TheBuildingTableCountsCategoriesSumsLoadsAndEndsWithTheTotal)
{
    const QString text = QStringLiteral(
        R"({"Potr":[{"Id":5,"Tip":1,"Caption":"Дом 1","Category":1,"People":10,"OtopR":0.1,"GVSR":0.05,"VentR":0,)"
        R"("OtopT":0.2,"GVST":0,"VentT":0},)"
        R"({"Id":6,"Tip":1,"Caption":"Школа","Category":0,"People":0,"OtopR":0.05,"OtopT":0.1},)"
        R"({"Id":7,"Tip":1,"Caption":"Склад","Category":4,"People":3,"OtopR":0,"OtopT":0},)"
        R"({"Id":8,"Tip":1,"Caption":"Больница","Category":3,"People":2}]})");
    const TPotrTable t = ReadPotrs(text, 1.0);
    ASSERT_EQ(t.Rows.size(), 5);
    // A category is counted at its number minus one: category 1 goes to index 0 and category 3 to
    // index 2.
    EXPECT_EQ(t.Categories[0], 1);
    EXPECT_EQ(t.Categories[1], 0);
    EXPECT_EQ(t.Categories[2], 1) << "categories 0 and 4 are listed but not counted";
    // People are summed over all buildings, including those whose category is not counted: 10 + 0
    // + 3 + 2 = 15.
    EXPECT_EQ(t.People, 15);
    // The sum runs over all kinds of load: 0.1 + 0.05 from the first building and 0.05 from the
    // second. The total row instead adds up each load separately, so its OtopR is 0.15.
    EXPECT_DOUBLE_EQ(t.SumNagrR, 0.2);
    EXPECT_DOUBLE_EQ(t.SumNagrT, 0.3);
    const TPotrRec& total = t.Rows.last();
    EXPECT_EQ(total.Id, -1);
    EXPECT_EQ(S(total.Caption), "ИТОГО");
    EXPECT_EQ(total.People, 15);
    EXPECT_DOUBLE_EQ(total.OtopR, 0.15);
    EXPECT_EQ(S(PotrCell(total, 2)), "") << "no category on the total row";
    EXPECT_EQ(S(PotrCell(t.Rows[0], 2)), "1");
    EXPECT_EQ(S(PotrCell(t.Rows[0], 3)), "0.1");
}

// An empty text is accepted like an empty object, although it is not valid JSON, and so is an
// object that has only other members.
TEST(AccidentTextsTest, ATextWithoutBuildingsGivesTheTotalRowAloneAndEstimatesOfZero)
{
    for (const char* text : {"", "{}", R"({"Pipe":{"DlinaP":12.5}})"}) {
        const TPotrTable t = ReadPotrs(QString::fromUtf8(text), 1.0);
        ASSERT_EQ(t.Rows.size(), 1) << text;
        EXPECT_EQ(t.Rows[0].Id, -1);
        EXPECT_EQ(t.People, 0);
        EXPECT_EQ(t.Categories[0] + t.Categories[1] + t.Categories[2], 0);
        EXPECT_EQ(S(EstimateText(t.SumNagrR * 1.5)), "0.000");
    }
    EXPECT_EQ(ReadPipeLength(QStringLiteral(R"({"Pipe":{"DlinaP":12.5}})")), 12.5);
    // A missing length must stay distinguishable from a length of zero, hence the optional.
    EXPECT_FALSE(ReadPipeLength(QStringLiteral("{}")).has_value());
}

TEST(AccidentTextsTest, LoadsAreShownInTheUsersUnitAndWrittenBackInTheServersUnit)
{
    // The factor is applied on reading and undone on writing: 250 becomes 0.25 in the table and
    // returns as 250.0.
    const double gcal = 0.001; // "ГКал/ч" against "МКал/ч"
    const TPotrTable t =
        ReadPotrs(QStringLiteral(R"({"Potr":[{"Id":3,"Tip":1,"Caption":"Дом","OtopR":250,"GVST":100}]})"), gcal);
    EXPECT_EQ(S(PotrCell(t.Rows[0], 3)), "0.25");
    const QString written = PotrsToJson(t.Rows, gcal);
    // The whole string is compared, so the test fixes the order of the members too, and that loads
    // keep a decimal part while counts do not. Loads absent from the input are written as 0.0.
    EXPECT_EQ(S(written),
        R"({"Potr":[{"Id":3,"Caption":"Дом","Tip":1,"People":0,"Category":0,"OtopR":250.0,)"
        R"("GVSR":0.0,"VentR":0.0,"OtopT":0.0,"GVST":100.0,"VentT":0.0}]})")
        << "the members in their order, the total row left out";
    // With only the total row there is nothing to write, and the member itself is omitted rather
    // than written as an empty array.
    EXPECT_EQ(S(PotrsToJson({t.Rows.last()}, gcal)), "{}");
}

TEST(AccidentTextsTest, ValvesReadSupplyFirstAndWriteInTheirOrder)
{
    // The return valves come first in the text on purpose: the supply valves must lead the list
    // whatever the order of the members.
    const QString text = QStringLiteral(R"({"ZadsO":[{"Id":2,"IdTK":9,"TKCap":"ТК-1","Caption":"З-2","Cod":"b"}],)"
                                        R"("ZadsP":[{"Id":1,"IdTK":9,"TKCap":"ТК-1","Caption":"З-1","Cod":"a"}]})");
    const QList<TZadInfo> zads = ReadZads(text);
    ASSERT_EQ(zads.size(), 2);
    EXPECT_EQ(zads[0].Id, 1);
    EXPECT_TRUE(zads[0].isPod);
    EXPECT_EQ(S(ZadEntryFromText(zads[0])), "[П] З-1 (a)");
    // The two entry forms differ in a letter that looks the same on screen, so these literals must
    // not be retyped by eye.
    EXPECT_EQ(S(ZadEntryFromText(zads[1])), "[O] З-2 (b)") << "a Latin O";
    EXPECT_EQ(S(ZadEntryMoved(zads[1])), "[О]З-2 (b)") << "a Cyrillic О, no blank";
    EXPECT_EQ(S(ZadsToJson(zads)),
        R"({"ZadsP":[{"Id":1,"IdTK":9,"TKCap":"ТК-1","Caption":"З-1","Cod":"a"}],)"
        R"("ZadsO":[{"Id":2,"IdTK":9,"TKCap":"ТК-1","Caption":"З-2","Cod":"b"}]})");
    // The short form carries the ids alone, grouped in the same order. A group without valves is
    // left out, as the next two checks show.
    EXPECT_EQ(S(ZadIdsToJson(zads)), R"({"ZadsP":[{"Id":1}],"ZadsO":[{"Id":2}]})");
    EXPECT_EQ(S(ZadIdsToJson({zads[1]})), R"({"ZadsO":[{"Id":2}]})") << "only return valves";
    EXPECT_EQ(S(ZadIdsToJson({})), "{}");
}

TEST(AccidentTextsTest, CandidatesKeepTheirChamberAndPipe)
{
    // The direction comes from the IsPod member here, whereas for the valves in use it follows
    // from the array that holds them.
    const QList<TZadRec> c = ReadCandidates(
        QStringLiteral(R"({"ArmForUse":[{"Id":4,"IdTK":9,"TKCap":"ТК-1","Caption":"З-4","Cod":"d","IsPod":false}]})"));
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].Id, 4);
    EXPECT_EQ(c[0].IdTK, 9);
    EXPECT_EQ(S(c[0].TKCap), "ТК-1");
    EXPECT_FALSE(c[0].IsPod);
    EXPECT_TRUE(ReadCandidates(QString()).isEmpty());
    // Moved into use and back, it keeps every field.
    const TZadRec back = ZadRecOf(ZadInfoOf(c[0]));
    EXPECT_EQ(back.Id, 4);
    EXPECT_EQ(back.IdTK, 9);
    // Joining the three texts checks them in one comparison; the separator shows which one is
    // wrong.
    EXPECT_EQ(S(back.TKCap + "|" + back.Caption + "|" + back.Cod), "ТК-1|З-4|d");
    EXPECT_FALSE(back.IsPod);
    EXPECT_EQ(S(ZadEntryMoved(ZadInfoOf(c[0]))), "[О]З-4 (d)");
}

TEST(AccidentTextsTest, ATextThatIsNoObjectOrAMemberOfTheWrongTypeFailsWithAMessage)
{
    // In turn: an array at the root, no JSON at all, an object where the list belongs, a list
    // element that is no object, then an id, a caption and a load of the wrong type.
    const char* bad[] = {"[1,2]", "не JSON", R"({"Potr":{}})", R"({"Potr":[1]})", R"({"Potr":[{"Id":"5"}]})",
        R"({"Potr":[{"Caption":7}]})", R"({"Potr":[{"OtopR":"x"}]})"};
    for (const char* text : bad) {
        try {
            ReadPotrs(QString::fromUtf8(text), 1.0);
            // This records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "read: " << text;
        } catch (const EAccidentText& e) {
            // Either opening is accepted, since the test does not fix which of the two messages a
            // given text produces.
            EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Данные по аварии")) ||
                e.Text().startsWith(QStringLiteral("Неверный формат")))
                << S(e.Text());
        }
    }
    // An id must be a whole number, a flag must be a real boolean and not 1, and the pipe must be
    // an object.
    EXPECT_THROW(ReadZads(QStringLiteral(R"({"ZadsP":[{"Id":1.5}]})")), EAccidentText);
    EXPECT_THROW(ReadCandidates(QStringLiteral(R"({"ArmForUse":[{"IsPod":1}]})")), EAccidentText);
    EXPECT_THROW(ReadPipeLength(QStringLiteral(R"({"Pipe":3})")), EAccidentText);
}

TEST(AccidentTextsTest, TheEstimateCountsWholeMinutesEitherWay)
{
    struct TCase
    {
        const char* begin;
        const char* end;
        qint64 minutes;
    };
    // The first pair is 89 minutes and 1 second apart yet counts as 90, so the result is not the
    // elapsed time cut to minutes. An end before the beginning still gives a positive count.
    const TCase cases[] = {
        {"2026-03-01 10:00:59", "2026-03-01 11:30:00", 90},
        {"2026-03-01 11:30:00", "2026-03-01 10:00:59", 89}, // the end's millisecond now shortens it
        {"2026-03-01 08:00:00", "2026-03-01 10:00:00", 120},
        {"2026-03-01 10:00:00", "2026-03-01 10:00:00", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DamMinutes(At(c.begin), At(c.end)), c.minutes) << c.begin << " " << c.end;
    EXPECT_EQ(S(FloatText(90 / 60.0)), "1.5");
    EXPECT_EQ(S(EstimateText(0.2 * 1.5)), "0.300");
    EXPECT_EQ(S(EstimateText(12345.6789)), "12345.679");
    // The hours and the estimate in the user's notation.
    const QLocale previous;
    // The default locale belongs to the whole process. The previous one is taken before the change
    // and put back at the end, because other checks here expect a decimal point.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(S(FloatText(90 / 60.0)), "1,5");
    // Three decimals and no grouping of thousands, with the decimal comma as the only difference
    // from the check above.
    EXPECT_EQ(S(EstimateText(12345.6789)), "12345,679");
    QLocale::setDefault(previous);
}

TEST(AccidentTextsTest, TheBuildingOrderLeavesTheTotalRowOutOfEveryComparison)
{
    // Each pair of values is chosen so that the order differs between columns: a has fewer people
    // (5 against 7) but the higher category (3 against 1) and the larger VentT.
    TPotrRec a {1, 1, QStringLiteral("Б"), 5, 3};
    TPotrRec b {2, 1, QStringLiteral("а"), 7, 1};
    a.VentT = 2;
    b.VentT = 1;
    TPotrRec total {-1, 0, QStringLiteral("ИТОГО"), 12, 0};
    // Б is U+0411 and а is U+0430, so the plain code order puts the capital first; an order that
    // ignored case would reverse them.
    EXPECT_TRUE(PotrLess(a, b, 0)) << "case-sensitive: Б before а";
    EXPECT_TRUE(PotrLess(a, b, 1));
    EXPECT_TRUE(PotrLess(b, a, 2));
    EXPECT_TRUE(PotrLess(b, a, 8));
    // False in both directions for each of the nine columns means that the comparison never places
    // the total row before or after a building.
    for (int column = 0; column < 9; ++column) {
        EXPECT_FALSE(PotrLess(total, a, column));
        EXPECT_FALSE(PotrLess(a, total, column));
    }
}

TEST(AccidentTextsTest, TheNumericKeyFilterPassesDigitsMinusAndBackspaceAndTurnsSeparators)
{
    struct TCase
    {
        QChar key;
        QChar sep;
        QChar result;
    };
    // Each case is the key typed, the separator in force and the expected key. A point and a comma
    // both turn into that separator, and a null character means that the key is swallowed.
    const TCase cases[] = {{QLatin1Char('5'), QLatin1Char(','), QLatin1Char('5')},
        {QLatin1Char('.'), QLatin1Char(','), QLatin1Char(',')}, {QLatin1Char(','), QLatin1Char('.'), QLatin1Char('.')},
        {QLatin1Char('-'), QLatin1Char('.'), QLatin1Char('-')}, {QChar(8), QLatin1Char('.'), QChar(8)},
        {QLatin1Char('e'), QLatin1Char('.'), QChar()}, {QLatin1Char(' '), QLatin1Char('.'), QChar()}};
    // The key is reported as its code because backspace and blank would not be visible in the
    // message.
    for (const TCase& c : cases)
        EXPECT_EQ(FilterNumericKey(c.key, c.sep), c.result) << int(c.key.unicode());
}
