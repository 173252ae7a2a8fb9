// The pump group's chart as it is built from the pump group's, the network's and the source's
// values: its step and range, its curves, its design point and the central washer's message.

#include "passports/consumers/PumpGroupChart.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Two parallel pumps meeting a network of 45 m between supply and return at 300 t/h.
TPumpGroupInput Demo()
{
    TPumpGroupInput in;
    in.Kol = 2;
    in.Nominal = 200;
    in.Napor = 60;
    // Resistance of a single pump. Two in parallel carry half the flow each, so at 300 t/h the
    // group loses 0.0005 · 150² = 11.25 m.
    in.Sopr = 0.0005;
    // 0 connects the pumps in parallel, 1 in series.
    in.Schem = 0;
    in.RashodP = 300;
    in.NaporP = 65;
    // The network's resistance is not an input; it follows from the heads and the flow: (65 − 20)
    // / 300² = 0.0005. It equals Sopr in this data but is a separate value.
    in.NaporO = 20;
    // Taken off the heads only when Absolute is set.
    in.Geo = 8;
    // Loss in the heater between the pumps and the network: 0.00002 · 300² = 1.8 m.
    in.SoprSP = 0.00002;
    return in;
}

// Puts the default locale's decimal sign into an expected number, so the message test passes
// whichever locale it runs under.
QString Dec(const char* number)
{
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

TEST(PumpGroupChartTest, TheStepIsAWholeFiftiethOfTheWorkingRangeAndAtLeastOne)
{
    // The steps match 1.25 · Nominal / 100 rounded with halves going up: 200 gives 2.5 and so 3,
    // 1000 gives 12.5 and so 13. A flow of 20 gives 0.25, which is lifted to 1, as are zero and
    // negative flows.
    const struct
    {
        double Nominal;
        double Step;
    } cases[] = {{20, 1}, {200, 3}, {0, 1}, {-50, 1}, {1000, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(PumpCurveStep(c.Nominal), c.Step) << c.Nominal;
}

TEST(PumpGroupChartTest, TwoParallelPumpsReachTwiceTheirRangeAndTheAxisAddsATenth)
{
    TPumpGroupInput in = Demo();
    in.Nominal = 100;
    // A small design flow, 1.05 · 100 = 105, stays inside the pumps' range and leaves the axis to
    // them.
    in.RashodP = 100;
    TChart chart;
    TPumpDesignPoint p;
    ASSERT_EQ(BuildPumpChart(in, chart, p), TPumpBuild::Built);
    const TChartSeries& pumps = chart.Series(kPumpCurve);
    // first() and last() need a non-empty list.
    ASSERT_FALSE(pumps.Points.isEmpty());
    // Gmax = 2 × 1.25 × 100 = 250, step 1: the curve runs from 0 to 249.
    EXPECT_EQ(pumps.Points.first().X, 0);
    EXPECT_EQ(pumps.Points.last().X, 249);
    EXPECT_EQ(pumps.Points.size(), 250);
    EXPECT_FALSE(chart.Bottom.Automatic);
    // A tenth beyond the range: 250 · 1.1.
    EXPECT_DOUBLE_EQ(chart.Bottom.Max, 275);
    // A design flow beyond the range widens the axis to 1.05 × G.
    in.RashodP = 400;
    // The same chart is built again, and now 400 · 1.05 = 420 is beyond 275, so the design flow
    // sets the axis.
    ASSERT_EQ(BuildPumpChart(in, chart, p), TPumpBuild::Built);
    EXPECT_DOUBLE_EQ(chart.Bottom.Max, 420);
}

TEST(PumpGroupChartTest, TheDesignPointLiesOnEachCurveAtTheDesignFlow)
{
    TChart chart;
    TPumpDesignPoint p;
    ASSERT_EQ(BuildPumpChart(Demo(), chart, p), TPumpBuild::Built);
    // Hn(300) = 60 + 20 − ¼ · 0.0005 · 300² = 68.75; the network 0.0005 · 300² + 20 = 65.
    EXPECT_DOUBLE_EQ(p.RashodSeti, 300);
    EXPECT_DOUBLE_EQ(p.NaporNasos, 68.75);
    EXPECT_NEAR(p.NaporIstok, 65, 1e-9);
    EXPECT_NEAR(p.NaporPodogrev, 68.75 - 0.00002 * 90000, 1e-9);
    for (int s : {kPumpPoint, kNetworkPoint, kOutletPoint}) {
        ASSERT_EQ(chart.Series(s).Points.size(), 1) << s;
        EXPECT_EQ(chart.Series(s).Points[0].X, 300);
        // The radius is a hundredth of the head span widened by a fifth: 48.75 · 1.2 / 100 =
        // 0.585.
        EXPECT_NEAR(chart.Series(s).Points[0].Radius, (68.75 - 20) * 1.2 / 100, 1e-9);
    }
    // Every curve keeps its X in ascending order; the network curve stops at the pumps' cap.
    for (int s = 0; s < chart.SeriesCount(); ++s)
        for (qsizetype i = 1; i < chart.Series(s).Points.size(); ++i)
            ASSERT_LT(chart.Series(s).Points[i - 1].X, chart.Series(s).Points[i].X) << s;
    // The cap is the pump head over the return head, 80 m. The network curve 0.0005 · G² + 20
    // reaches it near 346 t/h, past the design flow of 300.
    for (const TChartPoint& pt : chart.Series(kNetworkCurve).Points)
        EXPECT_LE(pt.Y, 60 + 20);
    // After the heater 66.95 m remain against the network's 65, so there are 1.95 m to throttle.
    EXPECT_FALSE(chart.Series(kThrottledCurve).Points.isEmpty());
    EXPECT_TRUE(chart.Series(kNetworkPoint).Marks);
}

TEST(PumpGroupChartTest, ANegativeThrottleResistanceDrawsNoThrottledCurve)
{
    // One pump of 10 m in series cannot reach the network's 45 m: the throttle would be negative.
    TPumpGroupInput in = Demo();
    in.Schem = 1;
    in.Kol = 1;
    in.Napor = 10;
    TChart chart;
    TPumpDesignPoint p;
    // The result is left unread, since this test is about which curves get drawn.
    BuildPumpChart(in, chart, p);
    EXPECT_FALSE(chart.Series(kPumpCurve).Points.isEmpty());
    EXPECT_TRUE(chart.Series(kThrottledCurve).Points.isEmpty());
}

TEST(PumpGroupChartTest, AbsoluteHeadsMoveTheCurvesButNotTheNetworkResistance)
{
    TPumpGroupInput in = Demo();
    TChart relative, absolute;
    TPumpDesignPoint a, b;
    ASSERT_EQ(BuildPumpChart(in, relative, a), TPumpBuild::Built);
    in.Absolute = true;
    ASSERT_EQ(BuildPumpChart(in, absolute, b), TPumpBuild::Built);
    // At zero flow the network curve starts at the return head, here less Geo. Its resistance
    // comes from the difference of two heads, in which Geo cancels out.
    EXPECT_DOUBLE_EQ(absolute.Series(kNetworkCurve).Points[0].Y, 20 - 8);
    EXPECT_NEAR(b.NaporIstok, a.NaporIstok - 8, 1e-9);
    EXPECT_NEAR(b.NaporNasos, a.NaporNasos - 8, 1e-9);
}

TEST(PumpGroupChartTest, ImpossibleDataFailAndANetworkAbove1000MetresStopsTheBuild)
{
    // Recognisable values in the order flow, pump head, head after the heater, source head, to
    // show which fields a build has written.
    const TPumpDesignPoint before {1, 2, 3, 4};
    const struct
    {
        const char* What;
        // Changes one field of fresh demo data. A zero flow or pump count would otherwise become a
        // divisor, in 45 / G² and in Sopr / Kol². 256 fails just as 0 does, which is what is left
        // of it in eight bits.
        std::function<void(TPumpGroupInput&)> Change;
    } failing[] = {{"no design flow", [](TPumpGroupInput& in) { in.RashodP = 0; }},
        {"supply head equal to return", [](TPumpGroupInput& in) { in.NaporP = in.NaporO; }},
        {"no pumps in parallel", [](TPumpGroupInput& in) { in.Kol = 0; }},
        {"256 pumps are none", [](TPumpGroupInput& in) { in.Kol = 256; }}};
    for (const auto& c : failing) {
        SCOPED_TRACE(c.What);
        TPumpGroupInput in = Demo();
        c.Change(in);
        TChart chart;
        TPumpDesignPoint p = before;
        EXPECT_EQ(BuildPumpChart(in, chart, p), TPumpBuild::Failed);
        // A failed build leaves the caller's earlier design point as it was.
        EXPECT_EQ(p.RashodSeti, 1);
        EXPECT_EQ(p.NaporIstok, 4);
    }
    // 1000 m between the heads at 10 t/h: the network passes 1000 m at once.
    TPumpGroupInput in = Demo();
    // The resistance becomes 1000 / 10² = 10, so 10 · G² + 20 passes 1000 m at about 9.9 t/h,
    // before the design flow.
    in.RashodP = 10;
    in.NaporP = 1020;
    TChart chart;
    TPumpDesignPoint p = before;
    EXPECT_EQ(BuildPumpChart(in, chart, p), TPumpBuild::NetworkTooHigh);
    // The pump head is already written when the build stops, while the other three fields keep
    // their old values. The point is a consistent set only after Built.
    EXPECT_NE(p.NaporNasos, 2);
    EXPECT_EQ(p.RashodSeti, 1);
    EXPECT_EQ(p.NaporPodogrev, 3);
    EXPECT_EQ(p.NaporIstok, 4);
    EXPECT_TRUE(chart.Series(kPumpPoint).Points.isEmpty());
}

TEST(PumpGroupChartTest, AFarDesignFlowKeepsEveryCurveWithinAThousandWholeSteps)
{
    TPumpGroupInput in = Demo();
    // At the usual step of 3 this flow would need over three million points, so the step has to
    // grow with the range.
    in.RashodP = 10'000'000;
    in.NaporP = 40;
    TChart chart;
    TPumpDesignPoint p;
    ASSERT_EQ(BuildPumpChart(in, chart, p), TPumpBuild::Built);
    // The limit must be met by a wider step and not by cutting the curve down to a few points.
    EXPECT_GT(chart.Series(kNetworkCurve).Points.size(), 100);
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        EXPECT_LE(chart.Series(s).Points.size(), kMaxCurvePoints) << s;
        // The widened step has to stay a whole number, so each X is whole too.
        for (const TChartPoint& pt : chart.Series(s).Points)
            ASSERT_EQ(pt.X, std::floor(pt.X)) << s;
    }
}

TEST(PumpGroupChartTest, TheWasherMessageStatesTheThrottleOrTheMissingHead)
{
    const struct
    {
        // The throttled head is the third value less the fourth, 70 − 65 = 5. In the all-zero row
        // the difference is 0, which counts as missing head and so never reaches the division by
        // its fourth root.
        TPumpDesignPoint Point;
        QStringList Lines;
    } cases[] = {
        {{300, 72.5, 70, 65},
            {QStringLiteral("При расходе в сети ") + Dec("300.00") + QStringLiteral(" т/ч"),
                QStringLiteral("Напор на выходе циркуляционной насосной установки: ") + Dec("72.50") +
                    QStringLiteral(" м"),
                QStringLiteral("Напор на выходе из системы подогрева: ") + Dec("70.00") + QStringLiteral(" м"),
                QStringLiteral("Напор на выходе источника теплоснабжения: ") + Dec("65.00") + QStringLiteral(" м"),
                QStringLiteral("Дросселируемый напор: ") + Dec("5.00") + QStringLiteral(" м"),
                // 10 · √300 / ⁴√5 = 115.8
                QStringLiteral("Диаметр дроссельной шайбы: 116мм")}},
        {{0, 0, 0, 0},
            {QStringLiteral("При расходе в сети ") + Dec("0.00") + QStringLiteral(" т/ч"),
                QStringLiteral("Напор на выходе циркуляционной насосной установки: ") + Dec("0.00") +
                    QStringLiteral(" м"),
                QStringLiteral("Напор на выходе из системы подогрева: ") + Dec("0.00") + QStringLiteral(" м"),
                QStringLiteral("Напор на выходе источника теплоснабжения: ") + Dec("0.00") + QStringLiteral(" м"),
                QStringLiteral("Параметры насосного оборудованя не соотвествуют режиму работы тепловой сети!"),
                QStringLiteral("Недостающий напор: ") + Dec("0.00") + QStringLiteral(" м")}},
    };
    // Comparing the split lines also fixes their number: a trailing line break would add an empty
    // entry and fail.
    for (const auto& c : cases)
        EXPECT_EQ(CentralWasherText(c.Point).split(QLatin1Char('\n')), c.Lines);
}
