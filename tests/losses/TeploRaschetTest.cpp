// The balances of the heat losses with flows over hand-worked networks: the periods and their
// counts, the directory's water temperatures matched and interpolated, the year's climate, the
// make-up water, the leakage shared out by hours and heads, the SARZ water, the sections'
// losses by laying kind and the 14 result rows, with the cases where a step must give up.

#include "losses/TeploRaschet.h"

#include <gtest/gtest.h>

namespace {

using namespace TeploRaschet;

// Two months and the year: a heating month of 700 hours and a summer month of 300 hours in
// which the network is filled; 1000 hours in the year.
TNetworkParams TwoMonths()
{
    TNetworkParams n;
    n.CapNetwork = QStringLiteral("Отопление");
    const QList<TPeriodRow> rows = {
        {1, QString(), false, 2, -5, 5, 700, true, false, false, 11},
        {13, QString(), true, 0, 0, 0, 1000, false, false, false, 13},
        {7, QStringLiteral("лето"), false, 10, 15, 15, 300, false, true, false, 17},
    };
    FillNetworkPeriods(n, rows);
    n.Periods[0].tempP = 90;
    n.Periods[0].tempO = 50;
    n.Periods[1].tempP = 70;
    n.Periods[1].tempO = 40;
    n.Periods[2].tempP = 80;
    n.Periods[2].tempO = 45;
    n.Volume.Vug = 40;
    n.Volume.Vul = 10;
    n.Volume.Vs = 50;
    SumVolumes(n);
    return n;
}

TEST(TeploRaschetTest, PeriodsFillTheMonthsInOrderAndTheYearLast)
{
    const TNetworkParams n = TwoMonths();
    ASSERT_EQ(n.Periods.size(), 3);
    EXPECT_EQ(n.Periods[0].Cap, QStringLiteral("Январь"));
    EXPECT_EQ(n.Periods[1].Cap, QStringLiteral("Июль (лето)"));
    EXPECT_EQ(n.Periods[2].Cap, QStringLiteral("Среднегодовое"));
    EXPECT_EQ(n.Periods[2].KolChasov, 1000);
    EXPECT_EQ(n.Periods[1].Id, 17);
    EXPECT_EQ(n.Nzap, 1);
    EXPECT_EQ(n.Nisp, 0);
    EXPECT_EQ(n.Notop, 1);
    EXPECT_EQ(n.Nnootop, 1);
    EXPECT_EQ(n.Volume.Votop, 100);
    EXPECT_EQ(n.Volume.Vnootop, 40);
}

TEST(TeploRaschetTest, DirectoryTemperaturesAreMatchedOrInterpolated)
{
    const QList<TWaterRow> rows = {{95, 80, 50}, {130, 100, 60}, {150, 120, 70}};
    const struct
    {
        double Matched;
        double P, O;
        bool Inter;
    } cases[] = {
        {130, 100, 60, false}, // the regime itself
        {140, 110, 65, true}, // halfway between 130 and 150
        {70, 80, 50, true}, // below the first regime: its row
        {160, 0, 0, false}, // above the last: nothing
    };
    for (const auto& c : cases) {
        TPeriodRec p;
        bool inter = false;
        MatchWaterTemps(rows, c.Matched, p, inter);
        EXPECT_DOUBLE_EQ(p.tempP, c.P) << c.Matched;
        EXPECT_DOUBLE_EQ(p.tempO, c.O) << c.Matched;
        EXPECT_EQ(inter, c.Inter) << c.Matched;
    }
    double a = 0, b = 0;
    EXPECT_TRUE(GrafikNumbers(QStringLiteral("150/70"), a, b));
    EXPECT_EQ(a, 150);
    EXPECT_EQ(b, 70);
    EXPECT_FALSE(GrafikNumbers(QStringLiteral("150"), a, b));
}

TEST(TeploRaschetTest, TheYearsClimateIsTheHourWeightedMeanWhereItIsMissing)
{
    TNetworkParams n = TwoMonths();
    ASSERT_TRUE(AnnualClimate(n));
    EXPECT_DOUBLE_EQ(n.Periods[2].TempVozd, (700 * -5.0 + 300 * 15.0) / 1000);
    EXPECT_DOUBLE_EQ(n.Periods[2].TempGrunt, (700 * 2.0 + 300 * 10.0) / 1000);

    // A negative stored temperature is a real one.
    TNetworkParams cold = TwoMonths();
    cold.Periods[2].TempVozd = -1.5;
    cold.Periods[2].TempGrunt = 4;
    ASSERT_TRUE(AnnualClimate(cold));
    EXPECT_EQ(cold.Periods[2].TempVozd, -1.5);

    // No yearly hours: refused, nothing divided.
    TNetworkParams none = TwoMonths();
    none.Periods[2].KolChasov = 0;
    EXPECT_FALSE(AnnualClimate(none));
    EXPECT_EQ(none.Periods[2].TempVozd, 0);
}

TEST(TeploRaschetTest, MakeUpWaterOfFillingAndTesting)
{
    TNetworkParams n = TwoMonths();
    QStringList log;
    ASSERT_TRUE(CalcMakeup(n, true, 990, 45, QStringLiteral("Котельная"), log));
    EXPECT_DOUBLE_EQ(n.Gzap, 150);
    EXPECT_DOUBLE_EQ(n.Tempers.Thz, 15);
    EXPECT_DOUBLE_EQ(n.Qzap, 150 * 990 * 30 * 0.001);
    EXPECT_TRUE(log.isEmpty());
    // No testing month: heat 0 and the log line; the run goes on.
    ASSERT_TRUE(CalcMakeup(n, false, 990, 45, QStringLiteral("Котельная"), log));
    EXPECT_DOUBLE_EQ(n.Gisp, 50);
    EXPECT_EQ(n.Qisp, 0);
    EXPECT_EQ(log, QStringList {QStringLiteral("Котельная - Расчет тепловых потерь с ПСВ на испытании не выполнен!")});
    // No density: the run ends.
    log.clear();
    EXPECT_FALSE(CalcMakeup(n, true, 0, 45, QStringLiteral("Котельная"), log));
    EXPECT_EQ(log, QStringList {QStringLiteral("Котельная - Не удалось вычислить плотность теплоносителя!")});
}

TEST(TeploRaschetTest, LeakageIsSharedByHoursAndHeads)
{
    TNetworkParams n = TwoMonths();
    QStringList log;
    double askedAt = 0;
    CalcLeakLosses(
        n,
        [&](double t) -> std::optional<double> {
            askedAt = t;
            return 980;
        },
        0.5, QStringLiteral("Котельная"), log);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(askedAt, (80 + 45) / 2.0);
    EXPECT_EQ(n.Tempers.TotP, 90);
    EXPECT_EQ(n.Tempers.TotV, -5);
    // 0.25 % an hour of the heating volume for 700 hours and of the summer volume for 300.
    const double gh = 0.7 * 0.25, gn = 0.3 * 0.1, g = gh + gn;
    EXPECT_DOUBLE_EQ(n.Periods[0].Gut, 700 * g);
    EXPECT_DOUBLE_EQ(n.Periods[1].Gut, 300 * g);
    // Cold water of the year from the months: (700·5 + 300·15) / 1000 = 8.
    const double q = 1000 * 980 * g * (0.5 * 80 + 0.5 * 45 - 8) * 0.001;
    EXPECT_NEAR(n.Periods[0].Qut, q * gh / g, 1e-9);
    EXPECT_NEAR(n.Periods[1].Qut, q * gn / g, 1e-9);
    EXPECT_EQ(n.Periods[2].PLg, 980);

    // No heating month: all the heat to the others.
    TNetworkParams summer = TwoMonths();
    summer.Periods[0].IsOtop = false;
    CalcLeakLosses(
        summer, [](double) { return std::optional<double>(980); }, 0.5, QStringLiteral("К"), log);
    EXPECT_NEAR(
        summer.Periods[0].Qut + summer.Periods[1].Qut, 1000 * 980 * (0.1) * (0.5 * 80 + 0.5 * 45 - 8) * 0.001, 1e-9);

    // Nothing to leak: refused with its line, the months at 0.
    TNetworkParams empty = TwoMonths();
    empty.Volume = {};
    empty.Periods[0].Gut = 7;
    log.clear();
    CalcLeakLosses(
        empty, [](double) { return std::optional<double>(980); }, 0.5, QStringLiteral("К"), log);
    EXPECT_EQ(log, QStringList {QStringLiteral("К - Расчет потерь с утечками не выполнен! Слой сетей: Отопление")});
    EXPECT_EQ(empty.Periods[0].Gut, 0);

    // The density not received: logged, the heat 0.
    TNetworkParams noDensity = TwoMonths();
    log.clear();
    CalcLeakLosses(
        noDensity, [](double) { return std::optional<double>(); }, 0.5, QStringLiteral("К"), log);
    EXPECT_EQ(log, QStringList {QStringLiteral("Ошибка получения плотности теплоносителя!")});
    EXPECT_EQ(noDensity.Periods[0].Qut, 0);
    EXPECT_GT(noDensity.Periods[0].Gut, 0);
}

TEST(TeploRaschetTest, SarzWaterGoesToTheMonthsByHours)
{
    TNetworkParams n = TwoMonths();
    ASSERT_TRUE(CalcSARZLosses(n, 24));
    EXPECT_DOUBLE_EQ(n.Periods[0].GSARZ, 700 * 24 / 1000.0);
    EXPECT_DOUBLE_EQ(n.Periods[1].QSARZ, 300 * 80 * 24 / 1000.0);
    n.Periods[2].KolChasov = 0;
    EXPECT_FALSE(CalcSARZLosses(n, 24));
}

TEST(TeploRaschetTest, SectionLossesScaleByTheMonthsHeads)
{
    TNetworkParams n = TwoMonths();
    n.Periods[2].TempGrunt = 5;
    n.Periods[2].TempVozd = 3;
    n.Tempers = {90, 50, 5, 2, -5, 0, 0};
    TUchSums a, b;
    a.Add(1, 6, 4); // channel
    a.Add(2, 2, 1); // overhead
    a.Add(9, 100, 100); // unknown laying: left out
    b.Add(3, 3, 2); // channel-less, heating season only
    ASSERT_TRUE(CalcUchMonths(n, a, b, 8, 18));
    const double jan = (90 + 50 - 4) / 115.0 * 10 * 700 + (90 + 5) / 77.0 * 2 * 700 + (50 + 5) / 42.0 * 1 * 700 +
        (90 + 50 - 4) / 136.0 * 5 * 700;
    const double jul = (70 + 40 - 20) / 115.0 * 10 * 300 + (70 - 15) / 77.0 * 2 * 300 + (40 - 15) / 42.0 * 1 * 300;
    EXPECT_NEAR(n.Periods[0].Quch, jan, 1e-9);
    EXPECT_NEAR(n.Periods[1].Quch, jul, 1e-9);

    // A month without water temperatures loses nothing.
    TNetworkParams noWater = n;
    noWater.Periods[1].tempO = 0;
    ASSERT_TRUE(CalcUchMonths(noWater, a, b, 8, 18));
    EXPECT_EQ(noWater.Periods[1].Quch, 0);

    // The year's supply at the air's temperature: no reference head, refused, months kept.
    TNetworkParams flat = n;
    flat.Periods[2].TempVozd = 80;
    EXPECT_FALSE(CalcUchMonths(flat, a, b, 8, 18));
    EXPECT_EQ(flat.Periods[0].Quch, n.Periods[0].Quch);
}

TEST(TeploRaschetTest, TheResultRowsAddUpPerMonthAndOverTheYear)
{
    TNetworkParams n = TwoMonths();
    QStringList log;
    ASSERT_TRUE(CalcMakeup(n, true, 990, 45, QStringLiteral("К"), log));
    CalcLeakLosses(
        n, [](double) { return std::optional<double>(980); }, 0.5, QStringLiteral("К"), log);
    ASSERT_TRUE(CalcSARZLosses(n, 24));
    n.Periods[0].Quch = 1000;
    n.Periods[1].Quch = 300;
    const QList<TResultRow> rows = NetworkResultRows(n, QStringLiteral("ГКал"));
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[13].Cap, QStringLiteral("ИТОГО тепловые потери, ГКал"));
    EXPECT_EQ(rows[0].Cap, QStringLiteral("Режим работы, ч"));
    EXPECT_EQ(rows[0].Values, (QList<double> {700, 300, 1000}));
    EXPECT_EQ(rows[3].Values, (QList<double> {0, 150, 150})) << "the filling water in its month";
    const TPeriodRec& jul = n.Periods[1];
    EXPECT_DOUBLE_EQ(rows[7].Values[1], jul.GSARZ + jul.Gut + 150);
    EXPECT_DOUBLE_EQ(rows[13].Values[1], jul.QSARZ + jul.Qut + jul.Quch + n.Qzap);
    EXPECT_DOUBLE_EQ(jul.Summ, rows[13].Values[1]);
    for (const TResultRow& r : rows.mid(3))
        EXPECT_DOUBLE_EQ(r.Values[2], r.Values[0] + r.Values[1]) << r.Cap.toStdString();
}

} // namespace
