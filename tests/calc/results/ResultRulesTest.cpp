// The rules of the result tables that need no server: the classes of specific loss at their
// limits, the colours by misregulation coefficient, the number formats, and the declarations
// themselves (every column, total, group and printed column in range).

#include "calc/results/ResultTable.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QLocale>

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(ResultRulesTest, ASpecificLossOnALimitBelongsToTheLowerClass)
{
    const struct
    {
        double Loss;
        int Class;
    } cases[] = {{3.0, 0}, {5.0, 0}, {5.01, 1}, {6.2, 1}, {8.0, 1}, {8.01, 2}, {50.0, 2}, {50.5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ResLossClass(c.Loss, 5, 8, 50), c.Class) << c.Loss;
    EXPECT_EQ(ResLossClassColour(0), QColor(166, 211, 255));
    EXPECT_EQ(ResLossClassColour(3), QColor(222, 190, 84));
}

TEST(ResultRulesTest, NumbersFollowTheLocaleAndTheHeatUnit)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::uint8_t unit = ParamSet.Tables.EdIzm;
    const QString sep = QString(QLocale().decimalPoint());
    EXPECT_EQ(FormatResValue(-1, ResFmt::N), QStringLiteral("-1") + sep + QStringLiteral("00"));
    EXPECT_EQ(FormatResValue(12.345, "%.1f"), QStringLiteral("12") + sep + QStringLiteral("3"));
    EXPECT_EQ(FormatResValue(-12.5, "%6.2f"), QStringLiteral("-12") + sep + QStringLiteral("50"));
    EXPECT_EQ(FormatResValue(150, ResFmt::General), QStringLiteral("150"));
    ParamSet.Tables.EdIzm = 1;
    EXPECT_EQ(FormatResValue(1234.5 * EdIzmKoefs[1], ResFmt::Heat), QStringLiteral("1") + sep + QStringLiteral("2345"));
    EXPECT_EQ(ResText(QStringLiteral("Тепл. нагр. {unit} План")), QStringLiteral("Тепл. нагр. ГКал/ч План"));
    ParamSet.Tables.EdIzm = 0;
    EXPECT_EQ(FormatResValue(12.5, ResFmt::Heat), QStringLiteral("12") + sep + QStringLiteral("50"));
    ParamSet.Tables.EdIzm = unit;
    QLocale::setDefault(before);
}

// A section is marked when its recommended diameter is off the current one by more than the
// deviation; exactly at the bound it is not, whatever the diameters.
TEST(ResultRulesTest, RecommendedDiametersAreMarkedBeyondTheDeviationOnly)
{
    const TResTableDecl* d = FindResTableDecl(QStringLiteral("TUchHolRecDiamsForm"));
    ASSERT_TRUE(d && d->Mark);
    const struct
    {
        double Current, Recommended, Deviation;
        bool Marked;
    } cases[] = {{100, 104, 5, false}, {100, 106, 5, true}, {100, 94, 5, true}, {100, 105, 5, false},
        {100, 95, 5, false}, {80, 84, 5, false}, {80, 76, 5, false}, {63, 66.15, 5, false}, {78, 81.9, 5, false},
        {82, 86.2, 5, true}, {100, 100, 0, false}, {100, 101, 0, true}, {0, 50, 5, true}, {100, 150, -1, false}};
    TDataPacket p;
    p.Fields = {{QStringLiteral("Diam"), TValueType::Double}, {QStringLiteral("DiamV"), TValueType::Double}};
    for (const auto& c : cases)
        p.Rows.append(TRow {c.Current, c.Recommended});
    TClientDataSet ds(QStringLiteral("dspTest"), nullptr);
    ds.LoadPacket(p);
    const TResRowReader r(ds);
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i)
        EXPECT_EQ(d->Mark(r, cases[i].Deviation), cases[i].Marked) << cases[i].Current << " " << cases[i].Recommended;
    EXPECT_EQ(i, int(std::size(cases)));
}

// Every declaration names only columns, values and groups it has.
TEST(ResultRulesTest, EveryDeclarationIsWhole)
{
    // The twelve of consumers and pipes, the two of wastewater, the five throttle-device tables;
    // each class once.
    ASSERT_EQ(ResTableDecls().size(), 19);
    QSet<QString> classes;
    for (const TResTableDecl& d : ResTableDecls())
        classes.insert(QString::fromLatin1(d.ClassName));
    EXPECT_EQ(classes.size(), ResTableDecls().size());
    for (const TResTableDecl& d : ResTableDecls()) {
        SCOPED_TRACE(d.ClassName);
        const int cols = int(d.Columns.size());
        ASSERT_GT(cols, 0);
        EXPECT_TRUE(bool(d.Fill));
        for (const TResColumn& c : d.Columns) {
            EXPECT_TRUE(bool(c.Text));
            EXPECT_LT(c.SortKey, d.ValueCount);
            EXPECT_GE(c.SortKey, -2);
        }
        for (const TResHeaderGroup& g : d.HeaderPanel)
            EXPECT_LE(g.First + std::max<int>(1, int(g.Subs.size())), cols) << g.Title.toStdString();
        for (const TResTotal& t : d.Totals) {
            EXPECT_LT(t.Value, d.ValueCount);
            EXPECT_LT(t.Col, cols);
        }
        for (int c : d.Print.Columns)
            EXPECT_LT(c, cols);
        for (const TResHeaderGroup& g : d.Print.Header)
            EXPECT_LE(g.First + std::max<int>(1, int(g.Subs.size())), int(d.Print.Columns.size()))
                << g.Title.toStdString();
        if (!d.Sheet.TreeCaptions)
            EXPECT_EQ(int(d.Sheet.Headers.size()), cols);
        for (const TResSheetExtra& e : d.Sheet.Extra)
            EXPECT_LT(e.Value, d.ValueCount);
        for (const TResDetailGroup& g : d.Detail)
            for (const TResDetailLine& l : g.Lines)
                for (const TResDetailValue& v : l.Values)
                    EXPECT_LT(v.Value, d.ValueCount);
        // A table that chooses its system takes its print's captions from the choice.
        EXPECT_TRUE(!d.Print.Preview.isEmpty() || !d.Choice.isEmpty());
        for (const TResSystemChoice& c : d.Choice) {
            EXPECT_EQ(c.Codes.size(), c.Items.size());
            EXPECT_EQ(c.Rules.size(), c.Items.size());
            EXPECT_EQ(c.PrintLabels.size(), c.Items.size());
        }
    }
}

} // namespace
