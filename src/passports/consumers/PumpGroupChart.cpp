/*
 * Computes and draws the joint curve of a group of equal pumps against the curve of the heat
 * network, and words the result as a text with the throttle washer's diameter. BuildPumpChart
 * fills the series and the design point; CentralWasherText then needs that point from a build that
 * returned Built. Heads are parabolas of the flow x, a constant plus or minus a resistance times
 * x². Bad input ends in a private exception that BuildPumpChart turns into Failed.
 */
#include "passports/consumers/PumpGroupChart.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Colours as the chart has always shown them.
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kOutlet = qRgb(128, 128, 255);

struct TBuildFailed : std::runtime_error
{
    TBuildFailed() : std::runtime_error("pump chart") {}
};

// Checks the operands only. A quotient that overflows passes here and is caught by the finiteness
// checks of a later Divide or at the end of the build.
double Divide(double a, double b)
{
    if (b == 0 || !std::isfinite(a) || !std::isfinite(b))
        throw TBuildFailed();
    return a / b;
}

// The step over a range widened so that the range holds at most kMaxCurvePoints points and the
// step stays whole.
double StepFor(double step, double range)
{
    // For a range of 10 times kMaxCurvePoints and a step of 1, the step becomes 10.
    if (range / step > kMaxCurvePoints)
        step = std::ceil(range / kMaxCurvePoints);
    return step;
}

QString Number(double v, const char* format)
{
    // asprintf writes a point whatever the locale, so it is replaced afterwards: 12.5 with "%.2f"
    // gives 12,50 where the locale uses a comma.
    QString s = QString::asprintf(format, v);
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

void SetUpPumpChart(TChart& chart)
{
    chart = TChart();
    chart.Title = QStringLiteral("Характеристика группы насосов");
    chart.Bottom.Title = QStringLiteral("Расход, т/ч");
    chart.Left.Title = QStringLiteral("Напор, м");
    auto add = [&](const QString& title, TSeriesKind kind, QRgb colour, int width, bool marks) {
        TChartSeries s;
        s.Title = title;
        s.Kind = kind;
        s.Color = colour;
        s.Width = width;
        s.Marks = marks;
        chart.AddSeries(s);
    };
    // BuildPumpChart reaches the series by index, so this order must agree with its constants, and
    // its check for 7 series with the number added here.
    add(QStringLiteral("Насосы"), TSeriesKind::Line, kGreen, 2, false);
    add(QStringLiteral("Сеть"), TSeriesKind::Line, kRed, 2, false);
    add(QStringLiteral("С дросселем"), TSeriesKind::Line, kNavy, 1, false);
    add(QStringLiteral("Напор насосов"), TSeriesKind::Bubble, kGreen, 1, true);
    add(QStringLiteral("Напор сети"), TSeriesKind::Bubble, kRed, 1, true);
    add(QStringLiteral("Подогрев"), TSeriesKind::Line, kOutlet, 1, false);
    add(QStringLiteral("Напор подогрева"), TSeriesKind::Bubble, kOutlet, 1, false);
}

double PumpCurveStep(double nominal)
{
    // A whole step, about a fiftieth of 0.65 of the nominal flow: 1000 gives 650 / 50 = 13. A
    // small pump of 20 gives 0.26, which rounds to 0 and is raised to 1, or the curve loops would
    // never advance.
    const double step = std::nearbyint((1.25 * nominal - 0.6 * nominal) / 50);
    return step > 0 ? step : 1;
}

TPumpBuild BuildPumpChart(const TPumpGroupInput& in, TChart& chart, TPumpDesignPoint& point)
{
    if (chart.SeriesCount() != 7)
        SetUpPumpChart(chart);
    // Cleared before anything can fail, so a failed build does not leave the previous group's
    // curves.
    for (int i = 0; i < chart.SeriesCount(); ++i)
        chart.Series(i).Clear();
    chart.Series(kPumpPoint).Marks = in.PumpMarks;
    chart.Series(kOutletPoint).Marks = in.PumpMarks;
    chart.Series(kNetworkPoint).Marks = in.NetworkMarks;
    try {
        const int n = in.Kol & 0xFF;
        const bool parallel = in.Schem == 0;
        const double gn = in.Nominal, h0 = in.Napor, s = in.Sopr, g = in.RashodP;
        const double hp = in.NaporP, ho = in.NaporO, sk = in.SoprSP;
        const double hr = in.Absolute ? ho - in.Geo : ho;
        // The network's resistance from the head lost at flow g: heads of 80 and 30 at 100 t/h
        // give 50 / 100² = 0.005. A zero flow throws here, and equal heads throw at st below.
        const double snet = std::abs(Divide(Divide(hp - ho, g), g));
        const double perPump = parallel ? Divide(Divide(1.0, n), n) * s : s;
        auto hn = [&](double x) { return parallel ? h0 + hr - perPump * x * x : n * h0 + hr - s * x * x; };
        // The resistance a throttle must add so that the pumps' curve meets the network's at g. In
        // parallel with h0 = 80, perPump = 0.001 and the 0.005 above, it is 0.008 - 0.006 = 0.002.
        // At 100 t/h the pumps give 70 + hr, the throttle takes 20, and 50 + hr is the network's
        // head. A negative value means nothing to throttle, and no curve is drawn.
        const double st =
            parallel ? Divide(snet * h0, hp - ho) - (snet + perPump) : Divide(snet * h0 * n, hp - ho) - (snet + s);

        double gmax = 1.25 * gn;
        const double step = PumpCurveStep(gn);
        // Pumps in parallel add their flows: two of nominal 100 reach 250, while in series the
        // range stays 125.
        if (parallel)
            gmax = n * gmax;
        chart.Bottom.SetManual(0, 1.05 * g > 1.1 * gmax ? 1.05 * g : 1.1 * gmax);

        const double pumpStep = StepFor(step, gmax);
        for (double x = 0; x < gmax;) {
            const double h = hn(x);
            chart.Series(kPumpCurve).Add(x, h);
            if (st >= 0) {
                const double w = h - st * x * x;
                if (w > 0 && (hr <= 0 || w > hr))
                    chart.Series(kThrottledCurve).Add(x, w);
            }
            if (sk >= 0) {
                const double k = h - sk * x * x;
                if (k > 0 && (hr <= 0 || k > hr))
                    chart.Series(kOutletCurve).Add(x, k);
            }
            // Tested after the point is added, so the curve reaches the axis or crosses it once
            // before it ends.
            if (h <= 0)
                break;
            x += pumpStep;
        }

        point.NaporNasos = hn(g);
        if (1.15 * g > gmax)
            gmax = 1.15 * g;
        double hc = parallel ? h0 + hr : n * h0;
        // When the network's head at g already reaches the limit, the limit is dropped; otherwise
        // the curve would break off before the design point.
        if (snet * g * g + hr >= hc)
            hc = 0;
        const double networkStep = StepFor(step, gmax);
        for (double x = 0; x < gmax; x += networkStep) {
            const double z = snet * x * x + hr;
            // Leaves with the curves drawn so far and without bubbles; of the point only
            // NaporNasos has been set.
            if (z > 1000)
                return TPumpBuild::NetworkTooHigh;
            if (hc > 0 && z > hc)
                break;
            chart.Series(kNetworkCurve).Add(x, z);
        }

        const double r = (point.NaporNasos - hr) * 1.2 / 100;
        const double network = snet * g * g + hr;
        const double outlet = hn(g) - sk * g * g;
        chart.Series(kPumpPoint).AddBubble(g, point.NaporNasos, r);
        chart.Series(kNetworkPoint).AddBubble(g, network, r);
        chart.Series(kOutletPoint).AddBubble(g, outlet, r);
        point.NaporIstok = network;
        point.NaporPodogrev = outlet;
        point.RashodSeti = g;
        // Catches values that overflowed or became NaN outside Divide. The point is already
        // written by then, so it must not be used after Failed.
        for (const double v : {point.NaporNasos, network, outlet, st})
            if (!std::isfinite(v))
                throw TBuildFailed();
        return TPumpBuild::Built;
    } catch (const TBuildFailed&) {
        return TPumpBuild::Failed;
    }
}

QString CentralWasherText(const TPumpDesignPoint& p)
{
    QStringList lines = {QStringLiteral("При расходе в сети ") + Number(p.RashodSeti, "%.2f") + QStringLiteral(" т/ч"),
        QStringLiteral("Напор на выходе циркуляционной насосной установки: ") + Number(p.NaporNasos, "%.2f") +
            QStringLiteral(" м"),
        QStringLiteral("Напор на выходе из системы подогрева: ") + Number(p.NaporPodogrev, "%.2f") +
            QStringLiteral(" м"),
        QStringLiteral("Напор на выходе источника теплоснабжения: ") + Number(p.NaporIstok, "%.2f") +
            QStringLiteral(" м")};
    if (p.NaporIstok >= p.NaporPodogrev) {
        lines << QStringLiteral("Параметры насосного оборудованя не соотвествуют режиму работы тепловой сети!")
              << QStringLiteral("Недостающий напор: ") + Number(p.NaporIstok - p.NaporPodogrev, "%.2f") +
                QStringLiteral(" м");
    } else {
        const double dh = p.NaporPodogrev - p.NaporIstok;
        // Here dh is above 0, as equal heads take the other branch, so the division is defined. A
        // flow of 100 and 16 m to throttle give 10 * 10 / 2 = 50 mm.
        const double d = 10 * std::sqrt(p.RashodSeti) / std::sqrt(std::sqrt(dh));
        lines << QStringLiteral("Дросселируемый напор: ") + Number(dh, "%.2f") + QStringLiteral(" м")
              << QStringLiteral("Диаметр дроссельной шайбы: ") + Number(d, "%1.f") + QStringLiteral("мм");
    }
    return lines.join(QLatin1Char('\n'));
}
