/*
 * Computes the monthly water and heat losses of heating networks and writes them to a report
 * sheet. The steps share TNetworkParams, whose Periods hold the months first and the year's record
 * last. FillNetworkPeriods therefore comes first, and the period temperatures and SumVolumes must
 * be in place before the loss calculations. CalcLeakLosses also leaves the heating-season means
 * that CalcUchMonths needs. NetworkResultRows gathers the parts and stores each month's heat total
 * in Summ, which WriteMonthlyReport prints.
 */
#include "losses/TeploRaschet.h"

#include "losses/LossesUi.h"
#include "platform/sheet/SheetWriter.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace TeploRaschet {

namespace {

// Every period but the year's record.
int MonthCount(const TNetworkParams& n)
{
    // An empty list gives 0 here, not -1, so loops over the months simply do not run.
    return std::max(0, int(n.Periods.size()) - 1);
}

} // namespace

// Months count from 1, and 13 names the year's mean. Month 0 gives an empty text, as does a number
// outside the table.
QString MonthName(int month)
{
    static const std::array<const char*, 14> names = {"", "Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
        "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь", "Среднегодовое"};
    return month >= 0 && month < int(names.size()) ? QString::fromUtf8(names[size_t(month)]) : QString();
}

// Month 1 with period "1-15" gives "Январь (1-15)"; without a period the month name stands alone.
QString PeriodCaption(int month, const QString& period)
{
    return period.isEmpty() ? MonthName(month) : MonthName(month) + QStringLiteral(" (") + period + QLatin1Char(')');
}

// Puts the year's row into the last slot wherever it stands in the input, and the others in their
// order from the front: year, January, February becomes January, February, year. The other methods
// take the last slot for the year, so the input needs exactly one such row.
void FillNetworkPeriods(TNetworkParams& n, const QList<TPeriodRow>& rows)
{
    n.Nzap = n.Nisp = n.Notop = n.Nnootop = 0;
    n.Periods = QList<TPeriodRec>(rows.size());
    int next = 0;
    for (const TPeriodRow& r : rows) {
        if (!r.SredneGod && next >= n.Periods.size())
            continue;
        TPeriodRec& p = r.SredneGod ? n.Periods.last() : n.Periods[next++];
        p.Cap = PeriodCaption(r.Month, r.Period);
        p.TempGrunt = r.TempGrunt;
        p.TempVozd = r.TempVoz;
        p.tHol = r.TempHolodVoda;
        p.KolChasov = r.KolChasov;
        p.IsOtop = r.IsOtop;
        p.isZap = r.Zapolnenie;
        p.isIsp = r.Ispitanie;
        p.Id = r.Id;
        // The year's record stays out of the counts; NetworkResultRows divides the filling and
        // test amounts by Nzap and Nisp.
        if (r.SredneGod)
            continue;
        n.Nzap += p.isZap ? 1 : 0;
        n.Nisp += p.isIsp ? 1 : 0;
        (p.IsOtop ? n.Notop : n.Nnootop) += 1;
    }
}

// Splits a text such as "95/70" into 95 and 70, with a comma or a point as the decimal sign.
// Without exactly two parts the outputs are left alone; with two, they are written even when one
// is not a number, so the result has to be checked first.
bool GrafikNumbers(const QString& grafik, double& first, double& second)
{
    const QStringList parts = grafik.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    bool ok1 = false, ok2 = false;
    first = QString(parts[0]).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok1);
    second = QString(parts[1]).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok2);
    return ok1 && ok2;
}

// Finds the water temperatures for a schedule's supply value. A row whose RezhimPod, cut to a
// whole number, equals it is taken as it is; otherwise the value is interpolated and inter is set.
// A value above all rows changes neither p nor inter.
void MatchWaterTemps(const QList<TWaterRow>& rows, double matched, TPeriodRec& p, bool& inter)
{
    for (const TWaterRow& r : rows)
        if (double(int(r.RezhimPod)) == matched) {
            p.tempP = r.TempPod;
            p.tempO = r.TempObr;
            return;
        }
    // Takes the first row above the value and the row before it, so the rows must ascend by
    // RezhimPod. For 100 between rows 95 and 105 with TempPod 60 and 70, the result is 60 + 10 * 5
    // / 10 = 65.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].RezhimPod <= matched)
            continue;
        const TWaterRow& u = rows[i];
        const TWaterRow& l = rows[i > 0 ? i - 1 : i];
        double d = u.RezhimPod - l.RezhimPod;
        // Below the first row both ends are that same row. The temperature differences are then 0,
        // so its own temperatures result, and the divisor is replaced merely to avoid 0 / 0.
        if (d == 0)
            d = u.RezhimPod;
        p.tempP = l.TempPod + (u.TempPod - l.TempPod) * (matched - l.RezhimPod) / d;
        p.tempO = l.TempObr + (u.TempObr - l.TempObr) * (matched - l.RezhimPod) / d;
        inter = true;
        return;
    }
}

// Fills a missing yearly air or ground temperature with the hour-weighted mean of the months.
// Returns false when one is missing and the year has no hours to divide by.
bool AnnualClimate(TNetworkParams& n)
{
    if (n.Periods.isEmpty())
        return true;
    TPeriodRec& y = n.Periods.last();
    // A stored temperature of exactly 0 is a missing one; a negative one is a real value.
    if (y.TempVozd != 0 && y.TempGrunt != 0)
        return true;
    if (y.KolChasov == 0)
        return false;
    // The sums are divided by the year's own hours, so these should equal the months' total. With
    // 744 h at -10 and 672 h at -5 in a year record of 1416 h, the mean is -10800 / 1416, about
    // -7.63.
    double air = 0, ground = 0;
    for (int k = 0; k < MonthCount(n); ++k) {
        air += n.Periods[k].KolChasov * n.Periods[k].TempVozd;
        ground += n.Periods[k].KolChasov * n.Periods[k].TempGrunt;
    }
    // Each temperature is replaced on its own; a stored one is kept even when the other is
    // missing.
    if (y.TempVozd == 0)
        y.TempVozd = air / y.KolChasov;
    if (y.TempGrunt == 0)
        y.TempGrunt = ground / y.KolChasov;
    return true;
}

// Diameters are divided by 1000 and lengths are not, so millimetres and metres give cubic metres:
// diameter 200 over length 100 is pi * 0.1 * 0.1 * 100, about 3.14.
double PipeVolume(double diamP, double lengthP, double diamO, double lengthO)
{
    const auto area = [](double diam) { return std::numbers::pi * (diam / 2 / 1000) * (diam / 2 / 1000); };
    return lengthP * area(diamP) + lengthO * area(diamO);
}

// Must run after the parts of the volume are known and before CalcMakeup and CalcLeakLosses, which
// read the two totals.
void SumVolumes(TNetworkParams& n)
{
    TVolumeRec& v = n.Volume;
    v.Votop = v.Vug + v.Vul + v.Vs;
    v.Vnootop = v.Vug;
}

// Water and heat for filling (fill) or for testing the network. Returns false just for a density
// of 0; months without the matching flag give zero heat and a log line, yet still true.
bool CalcMakeup(
    TNetworkParams& n, bool fill, double density, double waterTemp, const QString& caption, QStringList& log)
{
    // The water is stored before the density check, so it stands even when the heat cannot be
    // computed. A Votop of 200 gives 300 for filling and 100 for testing.
    const double g = (fill ? 1.5 : 0.5) * n.Volume.Votop;
    (fill ? n.Gzap : n.Gisp) = g;
    if (density == 0) {
        log << caption + QStringLiteral(" - Не удалось вычислить плотность теплоносителя!");
        return false;
    }
    double hours = 0, cold = 0;
    for (int k = 0; k < MonthCount(n); ++k) {
        const TPeriodRec& p = n.Periods[k];
        if (fill ? p.isZap : p.isIsp) {
            hours += p.KolChasov;
            cold += p.KolChasov * p.tHol;
        }
    }
    // The cold-water temperature is averaged by hours over the flagged months alone, as the water
    // is drawn in those.
    const double t = hours > 0 ? cold / hours : 0;
    (fill ? n.Tempers.Thz : n.Tempers.Thisp) = t;
    double& q = fill ? n.Qzap : n.Qisp;
    if (hours > 0) {
        // With 300 of water, density 970, water at 70 and cold water at 5: 300 * 970 * 65 * 0.001
        // = 18915.
        q = g * 1.0 * density * (waterTemp - t) * 0.001;
    } else {
        q = 0;
        log << caption +
                (fill ? QStringLiteral(" - Расчет тепловых потерь с ПСВ на заполнени не выполнен!")
                      : QStringLiteral(" - Расчет тепловых потерь с ПСВ на испытании не выполнен!"));
    }
    return true;
}

namespace {

// The leakage of the months, or false where the calculation cannot go on (no months, no hours
// in the year, no water to leak).
bool Leakage(
    TNetworkParams& n, const std::function<std::optional<double>(double)>& density, double beta, QStringList& log)
{
    const int months = MonthCount(n);
    if (n.Periods.isEmpty())
        return false;
    // The first group sums the heating months and the second the others, each value weighted by
    // the month's hours: s and nn are the hours, then cold water, supply, return, ground and air.
    double s = 0, sH = 0, sP = 0, sO = 0, sG = 0, sV = 0;
    double nn = 0, nH = 0, nP = 0, nO = 0;
    for (int k = 0; k < months; ++k) {
        const TPeriodRec& p = n.Periods[k];
        const double h = p.KolChasov;
        if (p.IsOtop) {
            s += h;
            sH += h * p.tHol;
            sP += h * p.tempP;
            sO += h * p.tempO;
            sG += h * p.TempGrunt;
            sV += h * p.TempVozd;
        } else {
            nn += h;
            nH += h * p.tHol;
            nP += h * p.tempP;
            nO += h * p.tempO;
        }
    }
    // A season without hours gets 0 instead of a division by zero.
    const auto mean = [](double sum, double hours) { return hours > 0 ? sum / hours : 0.0; };
    TTempRec& t = n.Tempers;
    // These means are stored before the later exits, so CalcUchMonths finds them even when the
    // leakage itself cannot be computed. The means of the other season stay local.
    t.TotH = mean(sH, s);
    t.TotP = mean(sP, s);
    t.TotO = mean(sO, s);
    t.TotG = mean(sG, s);
    t.TotV = mean(sV, s);
    const double outH = mean(nH, nn), outP = mean(nP, nn), outO = mean(nO, nn);

    TPeriodRec& y = n.Periods.last();
    const double hYear = y.KolChasov;
    if (hYear == 0)
        return false;
    // The hourly leak is 0.25 % of the season's volume, weighted by the season's share of the
    // year. With 4200 of 8400 hours in each season and volumes 200 and 80, gh is 0.25, gn is 0.1,
    // and the year's leak w is 8400 * 0.35 = 2940.
    const double gh = s / hYear * (0.25 * n.Volume.Votop / 100);
    const double gn = nn / hYear * (0.25 * n.Volume.Vnootop / 100);
    const double g = gh + gn;
    if (g == 0)
        return false;
    const double w = hYear * g;
    if (const std::optional<double> d = density((y.tempP + y.tempO) / 2)) {
        y.PLg = *d;
    } else {
        log << QStringLiteral("Ошибка получения плотности теплоносителя!");
        // Without a density the leak heat becomes 0 and is logged, but the water amounts are still
        // computed and the result counts as success.
        y.PLg = 0;
    }
    double cold = y.tHol;
    // A yearly cold-water temperature of 0 or below counts as missing and is replaced by the
    // hour-weighted mean of the months.
    if (cold <= 0) {
        double sum = 0;
        for (int k = 0; k < months; ++k)
            sum += n.Periods[k].KolChasov * n.Periods[k].tHol;
        cold = sum / hYear;
    }
    // Share beta of the leak leaves at the supply temperature, the rest at the return temperature.
    // With beta 0.75, supply 90, return 50 and cold water 5, the head is 67.5 + 12.5 - 5 = 75.
    const double q = hYear * y.PLg * g * (beta * y.tempP + (1 - beta) * y.tempO - cold) * 0.001;
    const double qh = q * gh / g, qn = q * gn / g;
    for (int k = 0; k < months; ++k) {
        TPeriodRec& p = n.Periods[k];
        // Water is spread by hours alone: a month of 720 h in the example above gets 720 * 2940 /
        // 8400 = 252.
        p.Gut = p.KolChasov * w / hYear;
        // The season's leak heat goes to its months by hours times the month's head.
        const double head = p.tempP + p.tempO - 2 * p.tHol;
        // The season's mean head times its hours equals the sum of head times hours over its
        // months, so the shares add up to qh or qn. A reference of 0 gives the month no heat,
        // avoiding the division.
        const double reference = p.IsOtop ? (t.TotP + t.TotO - 2 * t.TotH) * s : (outP + outO - 2 * outH) * nn;
        p.Qut = reference != 0 ? head * p.KolChasov * (p.IsOtop ? qh : qn) / reference : 0;
    }
    return true;
}

} // namespace

void CalcLeakLosses(TNetworkParams& n, const std::function<std::optional<double>(double)>& density, double beta,
    const QString& caption, QStringList& log)
{
    if (Leakage(n, density, beta, log))
        return;
    log << caption + QStringLiteral(" - Расчет потерь с утечками не выполнен! Слой сетей: ") + n.CapNetwork;
    // Clears what an earlier run may have left in the months, so the totals do not pick up old
    // leakage.
    for (int k = 0; k < MonthCount(n); ++k)
        n.Periods[k].Gut = n.Periods[k].Qut = 0;
}

// Spreads the yearly water gs, and its heat at the year's supply temperature, over the months by
// hours. With gs 840, supply 70 and 8400 yearly hours, a month of 720 h gets 72 of water and 5040
// of heat. Returns false when there are periods but the year has no hours.
bool CalcSARZLosses(TNetworkParams& n, double gs)
{
    if (n.Periods.isEmpty())
        return true;
    const double hYear = n.Periods.last().KolChasov;
    if (hYear == 0)
        return false;
    const double qs = n.Periods.last().tempP * gs;
    for (int k = 0; k < MonthCount(n); ++k) {
        TPeriodRec& p = n.Periods[k];
        p.GSARZ = p.KolChasov * gs / hYear;
        p.QSARZ = p.KolChasov * qs / hYear;
    }
    return true;
}

// Adds one section's losses to the sum for its laying type. Types 1 and 3 pool supply and return
// because UchTerms scales both with one common head; types 2, 4 and 5 keep the pipes apart, each
// having its own head. Another type adds nothing.
void TUchSums::Add(int prokladka, double supply, double ret)
{
    switch (prokladka) {
    case 1:
        A1 += supply + ret;
        break;
    case 2:
        A2p += supply;
        A2o += ret;
        break;
    case 3:
        A3 += supply + ret;
        break;
    case 4:
        A4p += supply;
        A4o += ret;
        break;
    case 5:
        A5p += supply;
        A5o += ret;
        break;
    default:
        break;
    }
}

namespace {

// The temperatures a set of sums is scaled from.
struct THeads
{
    double P = 0, O = 0, Grunt = 0, Vozd = 0;
};

// The eight terms of one set of sums for a month of hours h; false when a reference head is 0.
bool UchTerms(const TPeriodRec& m, const THeads& ref, const TUchSums& a, double podval, double pomesch, double& out)
{
    // refs, heads and sums run in parallel, so their order must stay the same. A1 and A3 share the
    // first entry, since both lose heat to the ground with the pooled head.
    const double refs[] = {ref.P + ref.O - 2 * ref.Grunt, ref.P - ref.Vozd, ref.O - ref.Vozd, ref.P - podval,
        ref.O - podval, ref.P - pomesch, ref.O - pomesch};
    for (double r : refs)
        if (r == 0)
            return false;
    const double heads[] = {m.tempP + m.tempO - 2 * m.TempGrunt, m.tempP - m.TempVozd, m.tempO - m.TempVozd,
        m.tempP - podval, m.tempO - podval, m.tempP - pomesch, m.tempO - pomesch};
    const double sums[] = {a.A1 + a.A3, a.A2p, a.A2o, a.A4p, a.A4o, a.A5p, a.A5o};
    out = 0;
    // A sum of 10 at a reference head of 60 gives, for a month with head 75 and 720 h, 75 / 60 *
    // 10 * 720 = 9000.
    for (size_t i = 0; i < std::size(refs); ++i)
        out += heads[i] / refs[i] * sums[i] * m.KolChasov;
    return true;
}

} // namespace

// Section losses of each month: sums a scaled from the yearly temperatures, plus, in heating
// months, sums b scaled from the heating-season means. CalcLeakLosses must have set those means
// before.
bool CalcUchMonths(TNetworkParams& n, const TUchSums& a, const TUchSums& b, double tempPodval, double tempPomesch)
{
    if (n.Periods.isEmpty())
        return true;
    const TPeriodRec& y = n.Periods.last();
    const THeads year {y.tempP, y.tempO, y.TempGrunt, y.TempVozd};
    const THeads heating {n.Tempers.TotP, n.Tempers.TotO, n.Tempers.TotG, n.Tempers.TotV};
    // Results are collected here first, so a false return leaves the Quch of all months unchanged.
    QList<double> quch;
    for (int k = 0; k < MonthCount(n); ++k) {
        const TPeriodRec& m = n.Periods[k];
        double q = 0;
        // A month with no supply or return temperature gets 0, and still takes its place in the
        // list so that the indexes match.
        if (m.tempP != 0 && m.tempO != 0) {
            if (!UchTerms(m, year, a, tempPodval, tempPomesch, q))
                return false;
            double h = 0;
            if (m.IsOtop && !UchTerms(m, heating, b, tempPodval, tempPomesch, h))
                return false;
            q += h;
        }
        quch.append(q);
    }
    for (int k = 0; k < quch.size(); ++k)
        n.Periods[k].Quch = quch[k];
    return true;
}

// Builds the result table, one value per period and the year in the last. It also writes Summ into
// the months, so it must run before WriteMonthlyReport.
QList<TResultRow> NetworkResultRows(TNetworkParams& n, const QString& izmerenie)
{
    struct TMyRec
    {
        int Id;
        const char* Cap;
        bool IsKal;
    };
    // The position matters: the code below fills rows by index, where index is Id - 1. Heat rows
    // have IsKal set and get the unit appended.
    static const TMyRec rows[] = {{1, "Режим работы, ч", false}, {2, "Средняя температура грунта, °С", false},
        {3, "Средняя температура воздуха, °С", false}, {4, "ПСВ на заполнение, м3", false},
        {5, "ПСВ на испытание, м3", false}, {6, "ПСВ с норм. утечкой, м3", false}, {7, "ПСВ на САРЗ, м3", false},
        {8, "ИТОГО потери сетевой воды, м3", false}, {9, "Потери тепла на заполнение, ", true},
        {10, "Потери тепла на испытание, ", true}, {11, "Потери тепла с норм. утечкой, ", true},
        {12, "Потери тепла при работе САРЗ, ", true}, {13, "Потери тепла на участках, ", true},
        {14, "ИТОГО тепловые потери, ", true}};
    QList<TResultRow> r;
    for (const TMyRec& x : rows)
        r.append({x.Id, QString::fromUtf8(x.Cap) + (x.IsKal ? izmerenie : QString()), x.IsKal,
            QList<double>(n.Periods.size(), 0.0)});
    if (n.Periods.isEmpty())
        return r;
    const int months = MonthCount(n);
    for (int k = 0; k < n.Periods.size(); ++k) {
        const TPeriodRec& p = n.Periods[k];
        r[0].Values[k] = p.KolChasov;
        r[1].Values[k] = p.TempGrunt;
        r[2].Values[k] = p.TempVozd;
    }
    for (int k = 0; k < months; ++k) {
        TPeriodRec& p = n.Periods[k];
        // Filling and test amounts are split evenly between the flagged months, not by hours: a
        // Gzap of 300 over two months is 150 each.
        const double zap = p.isZap && n.Nzap > 0 ? n.Gzap / n.Nzap : 0;
        const double isp = p.isIsp && n.Nisp > 0 ? n.Gisp / n.Nisp : 0;
        const double qzap = p.isZap && n.Nzap > 0 ? n.Qzap / n.Nzap : 0;
        const double qisp = p.isIsp && n.Nisp > 0 ? n.Qisp / n.Nisp : 0;
        // In the order of rows 4 to 14 of the table, so entry i goes to row index 3 + i; entries 4
        // and 10 are the totals of water and heat.
        const double values[] = {zap, isp, p.Gut, p.GSARZ, p.GSARZ + p.Gut + isp + zap, qzap, qisp, p.Qut, p.QSARZ,
            p.Quch, p.QSARZ + p.Qut + p.Quch + qisp + qzap};
        for (int i = 0; i < int(std::size(values)); ++i) {
            r[3 + i].Values[k] = values[i];
            // The year's column is the sum of the months here, unlike the first three rows, which
            // take it from the year's record.
            r[3 + i].Values[months] += values[i];
        }
        p.Summ = values[std::size(values) - 1];
    }
    return r;
}

namespace {

// Seti sums the heat without the unit factor, which is applied on writing; PSV sums the leaked
// water, which takes no factor.
struct TPoteriRec
{
    double Seti = 0;
    double PSV = 0;
};

int FindNetworkIndex(const TIstItemRec& ist, int network)
{
    for (int i = 0; i < ist.Networks.size(); ++i)
        if (ist.Networks[i].Id == network)
            return i;
    return -1;
}

bool HasNaznNetwork(const TIstItemRec& ist, int base)
{
    return std::any_of(
        ist.Networks.cbegin(), ist.Networks.cend(), [&](const TNetworkParams& n) { return n.BaseNazn == base; });
}

} // namespace

// Writes one period of the sources' results, grouped by BaseNazn 0 and 1, with totals for each
// group and for both. Column 0 holds captions, network s takes columns 2s + 1 and 2s + 2, and the
// last pair is the row's total: with three networks, columns 7 and 8.
void WriteMonthlyReport(TSheetWriter& sheet, const QList<TIstItemRec>& istoks, const QList<TReportNetwork>& networks,
    int period, const QString& periodCaption, const QString& izmerenie, double factor, int digits)
{
    const int n = int(networks.size());
    const auto num = [&](int col, double v) { XLSWriteCell(sheet, col, FixedN(v, digits)); };
    const QString heat = QStringLiteral("потери в сетях c утечками, ") + izmerenie;
    const QString psv = QStringLiteral("ПСВ с норм. утечкой, м3");
    const QStringList heading = {QStringLiteral("ОАО \"ЗЕЛК\""), QStringLiteral("Филиал №"),
        QStringLiteral("источник теплоснабжения ") + (istoks.isEmpty() ? QString() : istoks.first().Caption),
        QStringLiteral("нормативные потери в ") + periodCaption};
    for (int row = 0; row < heading.size(); ++row) {
        sheet.BeginRow(row);
        sheet.WriteText(0, heading[row]);
    }
    const TSheetRowStyle bold {true, false, {}};
    sheet.BeginRow(4, bold);
    sheet.WriteText(0, QStringLiteral("Потери в сетях"));
    for (int s = 0; s < n; ++s)
        sheet.WriteText(2 * s + 1, networks[s].Cap);
    sheet.WriteText(2 * n + 1, QStringLiteral("ВСЕГО"));
    sheet.BeginRow(5, bold);
    sheet.WriteText(0, QStringLiteral(" №№ ЦТП"));
    for (int s = 0; s <= n; ++s) {
        sheet.WriteText(2 * s + 1, heat);
        sheet.WriteText(2 * s + 2, psv);
    }
    const auto totalsRow = [&](const QList<TPoteriRec>& t) {
        for (int s = 0; s <= n; ++s) {
            num(2 * s + 1, t[s].Seti * factor);
            num(2 * s + 2, t[s].PSV);
        }
    };
    // One entry for each network, and the last, at index n, for the total column.
    QList<TPoteriRec> grand(n + 1);
    int row = 6;
    // A source with networks of both kinds is listed in both groups; the cells of the other kind
    // stay blank there, so each loss is counted once.
    for (int base : {0, 1}) {
        sheet.BeginRow(row++, bold);
        sheet.WriteText(0, base == 0 ? QStringLiteral("Магистральные") : QStringLiteral("Разводящие"));
        QList<TPoteriRec> group(n + 1);
        for (const TIstItemRec& ist : istoks) {
            if (!HasNaznNetwork(ist, base))
                continue;
            sheet.BeginRow(row++);
            sheet.WriteText(0, ist.Caption);
            TPoteriRec own;
            for (int s = 0; s < n; ++s) {
                const int i = FindNetworkIndex(ist, networks[s].Id);
                if (i < 0 || ist.Networks[i].BaseNazn != base) {
                    sheet.WriteText(2 * s + 1, QString());
                    sheet.WriteText(2 * s + 2, QString());
                    continue;
                }
                const QList<TPeriodRec>& periods = ist.Networks[i].Periods;
                // A network without the requested period is written from a default record instead
                // of reading past its list.
                const TPeriodRec p = period >= 0 && period < periods.size() ? periods[period] : TPeriodRec {};
                num(2 * s + 1, p.Summ * factor);
                num(2 * s + 2, p.Gut);
                // Totals add the unrounded, unscaled values, so they can differ in the last digit
                // from a sum of the printed cells.
                own.Seti += p.Summ;
                own.PSV += p.Gut;
                group[s].Seti += p.Summ;
                group[s].PSV += p.Gut;
            }
            num(2 * n + 1, own.Seti * factor);
            num(2 * n + 2, own.PSV);
            group[n].Seti += own.Seti;
            group[n].PSV += own.PSV;
        }
        sheet.BeginRow(row++);
        sheet.WriteText(0, QStringLiteral("Всего:"));
        totalsRow(group);
        for (int s = 0; s <= n; ++s) {
            grand[s].Seti += group[s].Seti;
            grand[s].PSV += group[s].PSV;
        }
    }
    sheet.BeginRow(row);
    sheet.WriteText(0, QStringLiteral("Суммарные потери:"));
    totalsRow(grand);
}

} // namespace TeploRaschet
