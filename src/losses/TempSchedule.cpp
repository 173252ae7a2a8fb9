/*
 * Computes the supply, return and mixed water temperatures of a heating regime for an outdoor
 * temperature, and the flows that follow from them. Calc copies the design values from the
 * regime's row into the state, decides whether the recorded supply temperature applies, fills the
 * current temperatures and then finds the outdoor temperatures at which the cut-offs begin.
 * CalcTvodP, CalcTvodO and CalcTvodVhod read the row afresh, while the load, flow and heater
 * calculations also take design values from the state, so Calc must have run for the same row
 * first. The free functions at the end do the same on one live schedule.
 */
#include "losses/TempSchedule.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// The schedule's arithmetic raises on what the floating-point unit would
// trap: a logarithm of a non-positive number, a division by zero, an invalid
// operand, an overflow. A NaN or an infinity never travels on silently into
// the state that passports and heat-loss requests read.
const QString kZeroDivide = QStringLiteral("Деление на ноль при расчете температурного графика");
const QString kInvalidOp =
    QStringLiteral("Недопустимая операция с плавающей точкой при расчете температурного графика");
const QString kOverflow = QStringLiteral("Переполнение при расчете температурного графика");
// The halving searches converge within a few dozen steps on any sensible
// regime; on a regime where they cannot (a schedule that falls as the load
// grows) they would otherwise never return.
const QString kNoConvergence = QStringLiteral("Итерационный расчет температурного графика не сходится");
constexpr int kMaxSearchSteps = 100000;

constexpr double kHotWater = 55.0; // hot water after the heater, °C
constexpr double kColdWater = 5.0; // cold water entering it, °C

double Fin(double v)
{
    if (std::isnan(v))
        throw ETempScheduleError(kInvalidOp);
    if (std::isinf(v))
        throw ETempScheduleError(kOverflow);
    return v;
}

double Div(double a, double b)
{
    if (b == 0)
        throw ETempScheduleError(a == 0 ? kInvalidOp : kZeroDivide);
    return Fin(a / b);
}

double Ln(double x)
{
    if (x == 0)
        throw ETempScheduleError(kZeroDivide);
    // Written as a negated comparison so that NaN, which fails every comparison, is refused
    // together with negative numbers.
    if (!(x > 0))
        throw ETempScheduleError(kInvalidOp);
    return std::log(Fin(x));
}

double Sqrt(double x)
{
    if (!(x >= 0))
        throw ETempScheduleError(kInvalidOp);
    return std::sqrt(Fin(x));
}

// h^a through the natural logarithm: a non-positive base is an error.
double PowLn(double h, double a)
{
    return Fin(std::exp(a * Ln(h)));
}

// The general power: 1 for a zero exponent, 0 for a zero base with a positive
// exponent, the logarithm form otherwise.
double Power(double base, double exponent)
{
    // A load of exactly zero passes through here as 0, where PowLn would throw on the logarithm.
    if (exponent == 0)
        return 1.0;
    if (base == 0 && exponent > 0)
        return 0.0;
    return PowLn(base, exponent);
}

// Whether a double value and a single-precision one are the same single
// value. The outdoor temperature arrives in single precision while the row
// keeps "Tnfact" as a double, so -5.3 typed in both places must compare
// equal although the two widened values differ in their last digits.
bool SameSingle(double a, float b)
{
    // Casting a double beyond the float range is undefined behaviour, so such values, infinities
    // and NaN are ruled out before the cast.
    if (!std::isfinite(a) || std::fabs(a) > static_cast<double>(FLT_MAX))
        return false;
    return static_cast<float>(a) == b;
}

// Counts the steps of one search. Each search makes its own guard, so the limit applies per call
// and not to the whole schedule.
class TSearchGuard
{
public:
    void Step()
    {
        if (++fSteps > kMaxSearchSteps)
            throw ETempScheduleError(kNoConvergence);
    }

private:
    int fSteps = 0;
};

} // namespace

// ---------------------------------------------------------------------------

TTempSchedule::TTempSchedule(TRowSource row, TTempScheduleState& state, TTempScheduleKind kind, bool* useFactFlag)
    : fRow(std::move(row)), fState(state), fKind(kind), fUseFact(useFactFlag ? useFactFlag : &state.UseTfact)
{}

TTempSchedule::TRowSource TTempSchedule::DmDataSet(TClientDataSet* TDm::*member)
{
    // Captures the member pointer and not the data set: Dm is looked up at every call, so a
    // schedule may be built before Dm exists and follows it if it is replaced.
    return [member]() -> TClientDataSet* {
        if (!Dm)
            throw ETempScheduleError(QStringLiteral("Модуль данных не создан"));
        return Dm->*member;
    };
}

TClientDataSet& TTempSchedule::Row() const
{
    TClientDataSet* ds = fRow ? fRow() : nullptr;
    if (!ds)
        throw ETempScheduleError(QStringLiteral("Нет набора данных температурного режима"));
    return *ds;
}

double TTempSchedule::Field(const char* name) const
{
    return Fin(Row().FieldByName(QString::fromLatin1(name))->AsFloat());
}

// The design differences behind the return-water equation. With Tvod_p 150, Tvod_o 70, Tvod_vhod
// 95, Tvvoz 18 and Tnvoz -25, dTau is 80, dT is 82.5 - 18 = 64.5 and Theta is 25. G is 1, so
// dividing by it changes nothing.
TRegimeDesign TTempSchedule::ReadDesign() const
{
    TRegimeDesign d;
    d.Tnvoz = Field("Tnvoz");
    d.Tvvoz = Field("Tvvoz");
    const double p = Field("Tvod_p");
    const double o = Field("Tvod_o");
    const double vhod = Field("Tvod_vhod");
    d.dTau = p - o;
    d.dT = (vhod + o) / 2 - d.Tvvoz;
    d.Theta = vhod - o;
    d.G = 1.0;
    return d;
}

double TTempSchedule::CalcTvodP(bool UseFact, double t) const
{
    // The recorded actual temperature stands as it is: no cut-off applies.
    if (UseFact)
        return Field("Tfact");
    // Refuses NaN and infinity before the comparison below could send them down a branch.
    Fin(t);
    const double tnvoz = Field("Tnvoz");
    const double tvvoz = Field("Tvvoz");
    const double p = Field("Tvod_p");
    const double o = Field("Tvod_o");
    const double vhod = Field("Tvod_vhod");
    const double vs = Field("Tvod_vs");
    const double ns = Field("Tvod_ns");

    double T;
    if (t < tnvoz) {
        T = p;
    } else {
        // The relative load: 1 at Tnvoz, falling to 0 at Tvvoz. At 1 the formula gives exactly
        // Tvod_p (18 + 64.5 + 67.5 = 150 in ReadDesign's example), so it joins the constant branch
        // without a jump. From Tvvoz upwards h is no longer positive and PowLn throws, before any
        // cut-off is looked at.
        const double h = Div(tvvoz - t, tvvoz - tnvoz);
        T = Fin(tvvoz + PowLn(h, 0.8) * ((vhod + o) / 2 - tvvoz) + h * (p - o - (vhod - o) / 2));
    }
    // Zero in Tvod_vs or Tvod_ns means that the cut-off is not set.
    if (vs != 0 && T >= vs)
        T = vs;
    // After the cut-off, so that the break wins where the two overlap.
    if (ns != 0 && T <= ns)
        T = ns;
    return T;
}

// The same curve by load, taken from the state and without the cut-offs. CalcLoadByTvodP relies on
// that: on the flat stretch of a cut-off many loads would share one temperature. The load must be
// positive.
double TTempSchedule::CalcTvodPByLoad(double h) const
{
    const TTempScheduleState& s = fState;
    return Fin(s.Tvvoz + PowLn(h, 0.8) * ((s.Tvod_vhod + s.Tvod_o) / 2 - s.Tvvoz) +
        h * (s.Tvod_p - s.Tvod_o - (s.Tvod_vhod - s.Tvod_o) / 2));
}

// Inverts CalcTvodPByLoad by walking the load up or down, halving the step and turning round
// whenever the wanted temperature is passed. For T = 70 in ReadDesign's example the first try, h =
// 1.1, gives about 162, so the step drops to 0.05 and the walk goes down, settling near 0.354.
double TTempSchedule::CalcLoadByTvodP(double T) const
{
    Fin(T);
    double h = 1.0;
    double step = 0.1;
    int direction = 1;
    double difference = 10;
    TSearchGuard guard;
    while (difference > 0.001) {
        guard.Step();
        h = h + direction * step;
        const double t = CalcTvodPByLoad(h);
        if (direction == 1 && t > T) {
            step /= 2;
            direction = -1;
        } else if (direction == -1 && t < T) {
            step /= 2;
            direction = 1;
        }
        difference = std::fabs(t - T);
        // The live kind gives up at a negative supply temperature and returns the load reached so
        // far.
        if (fKind == TTempScheduleKind::Live && t < 0)
            break;
    }
    return h;
}

// The right-hand side of x = f(x), where x is the relative load actually delivered. Dividing dT by
// x^0.2 is the x^0.8 term with one x taken out. In ReadDesign's example at t = -25 and x = 1 it
// gives (150 + 25) / (64.5 + 43 + 67.5) = 1, the design point.
double TTempSchedule::TvodOEquation(const TRegimeDesign& d, double x, double t) const
{
    const double denominator = Div(d.dT, PowLn(x, 0.2)) + (d.Tvvoz - d.Tnvoz) + Div(d.dTau - d.Theta / 2, d.G);
    return Div(CalcTvodP(*fUseFact, t) - t, denominator);
}

double TTempSchedule::CalcTvodO(double t) const
{
    const TRegimeDesign d = ReadDesign();
    // Starts just above zero because PowLn refuses zero itself. In ReadDesign's example at -25,
    // without cut-offs, y is 0.476 here and 1.0001 after one step, which ends the search with a
    // return temperature of about 69.99.
    double x = 0.001;
    double y = TvodOEquation(d, x, t);
    double step = 1.0;
    int direction = 1;
    TSearchGuard guard;
    while (std::fabs(y - x) > 0.01) {
        guard.Step();
        x = x + direction * step;
        y = TvodOEquation(d, x, t);
        if (direction == -1 && y - x > 0) {
            direction = 1;
            step /= 2;
        }
        if (direction == 1 && y - x < 0) {
            direction = -1;
            step /= 2;
        }
    }
    return Fin(CalcTvodP(*fUseFact, t) - Div(y * d.dTau, d.G));
}

double TTempSchedule::CalcTvodVhod(double t) const
{
    const double p = Field("Tvod_p");
    const double o = Field("Tvod_o");
    const double vhod = Field("Tvod_vhod");
    // With 150/70/95 it is 55 / 25 = 2.2 parts of return water to one of supply, and mixing 70 and
    // 150 that way gives 95 back. Equal Tvod_vhod and Tvod_o throw.
    const double u = Div(p - vhod, vhod - o); // design mixing ratio
    const double back = CalcTvodO(t);
    return Div(back * u + CalcTvodP(*fUseFact, t), u + 1);
}

double TTempSchedule::CalcRashodOtop(double Q, double t) const
{
    const TTempScheduleState& s = fState;
    const double load = Div(s.Tvvoz - t, s.Tvvoz - s.Tnvoz);
    const double tau1 = CalcTvodP(*fUseFact, t);
    const double dTau = s.Tvod_p - s.Tvod_o;
    const double theta = s.Tvod_vhod - s.Tvod_o;
    const double dT = (s.Tvod_vhod + s.Tvod_o) / 2 - s.Tvvoz;
    // The flow relative to the design flow Q / dTau. It is 1 while the supply temperature lies on
    // the curve, less when Tvod_ns holds it above the curve and more when Tvod_vs holds it below.
    const double g = Div(load * (dTau - theta / 2), (tau1 - t) - load * (s.Tvvoz - s.Tnvoz) - Power(load, 0.8) * dT);
    return Fin(Div(Q, dTau) * g);
}

// Finds the temperature x at which the heating water leaves the hot-water heater, and the flow W
// this takes. The heater is sized from TvodIzl and TvodOIzl, which Calc must have filled; then
// each trial x gives a flow, the flow an efficiency, and the efficiency an outlet temperature to
// compare with x.
void TTempSchedule::CalcTvodGvsPar(double Q, double t, double& Tout, double& W) const
{
    const TTempScheduleState& s = fState;
    // The heater as designed at the lower break.
    const double wd = Div(Q, s.TvodIzl - s.TvodOIzl);
    const double wh = Div(Q, kHotWater - kColdWater);
    const double hotEnd = s.TvodOIzl - kColdWater;
    const double coldEnd = s.TvodIzl - kHotWater;
    const double dtl = Div(hotEnd - coldEnd, Ln(Div(hotEnd, coldEnd)));
    const double phi = Div(Div(Q, dtl), Sqrt(wh * wd));

    const double tau1 = CalcTvodP(*fUseFact, t);
    double x = kColdWater + 10;
    double step = 15;
    int direction = 1;
    double w = 0;
    TSearchGuard guard;
    for (;;) {
        guard.Step();
        w = Div(Q, tau1 - x);
        double wm, wb;
        if (w < wh) {
            wm = w;
            wb = wh;
        } else {
            wm = wh;
            wb = w;
        }
        const double ratio = Div(wm, wb);
        double efficiency = Div(1, 0.35 * ratio + 0.65 + Div(Sqrt(ratio), phi));
        if (efficiency > 1)
            efficiency = 1;
        // The relative mismatch between x and the outlet temperature the heater would really give;
        // positive means that x is too high.
        const double r = Div((x - tau1) + Div(wm, w) * efficiency * (tau1 - kColdWater), x);
        if (r > 0 && direction > 0) {
            direction = -direction;
            step /= 2;
        } else if (r < 0 && direction < 0) {
            direction = -direction;
            step /= 2;
        }
        if (std::fabs(r) < 0.0005)
            break;
        x = x + direction * step;
    }
    // The outputs are written only after convergence, so an exception leaves the caller's
    // variables as they were.
    Tout = x;
    W = w;
}

int TTempSchedule::Calc(float t)
{
    TTempScheduleState& s = fState;
    TClientDataSet& ds = Row();
    s.Tnvoz = Field("Tnvoz");
    s.CurTnv = static_cast<double>(t);
    s.Tvvoz = Field("Tvvoz");
    s.Tvod_p = Field("Tvod_p");
    s.Tvod_o = Field("Tvod_o");
    s.Tvod_vhod = Field("Tvod_vhod");
    s.Tvod_ns = Field("Tvod_ns");
    s.TvodIzl = s.Tvod_ns;

    // By now the design values in the state are already the new row's, while the current
    // temperatures are still those of an earlier run; a caller that gets 2 must not use them
    // together.
    if (s.Tvod_p <= 0 || s.Tvod_o <= 0)
        return 2;

    bool useFact = ds.FieldByName(QStringLiteral("UseTfact"))->AsBoolean();
    // Once the flag is set, CalcTvodP(*fUseFact, ...) returns Tfact for whatever temperature is
    // asked, so it is allowed only when t is the temperature recorded in the row.
    if (!SameSingle(ds.FieldByName(QStringLiteral("Tnfact"))->AsFloat(), t) || !useFact)
        useFact = false;
    *fUseFact = useFact;

    s.CurTvod_p = CalcTvodP(*fUseFact, s.CurTnv);
    s.CurTvod_o = CalcTvodO(s.CurTnv);
    s.CurTvod_vhod = CalcTvodVhod(s.CurTnv);

    s.Tvod_vs = Field("Tvod_vs");

    // A break below 30 counts as none and leaves zeros. For a break of 70 in ReadDesign's example
    // the load is about 0.354, so Tnvoz_ns is 18 - 43 * 0.354, about 2.8, and TvodOIzl is 70 - 80
    // * 0.354, about 41.7.
    if (s.TvodIzl >= 30) {
        s.LoadIzl = CalcLoadByTvodP(s.TvodIzl);
        s.Tnvoz_ns = s.Tvvoz - (s.Tvvoz - s.Tnvoz) * s.LoadIzl;
        s.TvodOIzl = s.TvodIzl - (s.Tvod_p - s.Tvod_o) * s.LoadIzl;
    } else {
        s.LoadIzl = 0;
        s.Tnvoz_ns = 0;
        s.TvodOIzl = 0;
    }

    s.Tnvoz_vs = 0;
    if (s.Tvod_vs > 0)
        s.Tnvoz_vs = s.Tvvoz - (s.Tvvoz - s.Tnvoz) * CalcLoadByTvodP(s.Tvod_vs);
    return 0;
}

// ---------------------------------------------------------------------------
// The live schedule

TTempScheduleState LiveTempScheduleState;
// These are aliases of the state's fields, not copies: Calc changes them, and a write through
// them, UseTfact included, reaches the next calculation.
double& CurTnv = LiveTempScheduleState.CurTnv;
double& Tnvoz = LiveTempScheduleState.Tnvoz;
double& Tvvoz = LiveTempScheduleState.Tvvoz;
double& Tvod_p = LiveTempScheduleState.Tvod_p;
double& Tvod_o = LiveTempScheduleState.Tvod_o;
double& Tvod_vhod = LiveTempScheduleState.Tvod_vhod;
double& Tvod_ns = LiveTempScheduleState.Tvod_ns;
double& Tvod_vs = LiveTempScheduleState.Tvod_vs;
double& TvodIzl = LiveTempScheduleState.TvodIzl;
bool& UseTfact = LiveTempScheduleState.UseTfact;
double& CurTvod_p = LiveTempScheduleState.CurTvod_p;
double& CurTvod_o = LiveTempScheduleState.CurTvod_o;
double& CurTvod_vhod = LiveTempScheduleState.CurTvod_vhod;
double& LoadIzl = LiveTempScheduleState.LoadIzl;
double& Tnvoz_ns = LiveTempScheduleState.Tnvoz_ns;
double& TvodOIzl = LiveTempScheduleState.TvodOIzl;
double& Tnvoz_vs = LiveTempScheduleState.Tnvoz_vs;

// Kept apart from CurTnv, which every Calc on the live schedule overwrites.
float UserTnv = 0;

TTempSchedule& LiveTempSchedule()
{
    static TTempSchedule live(
        TTempSchedule::DmDataSet(&TDm::cdsUchastki), LiveTempScheduleState, TTempScheduleKind::Live);
    return live;
}

double CalcTvodP(bool UseFact, double t)
{
    return LiveTempSchedule().CalcTvodP(UseFact, t);
}
double CalcTvodPByLoad(double h)
{
    return LiveTempSchedule().CalcTvodPByLoad(h);
}
double CalcLoadByTvodP(double T)
{
    return LiveTempSchedule().CalcLoadByTvodP(T);
}
double CalcTvodO(double t)
{
    return LiveTempSchedule().CalcTvodO(t);
}
double CalcTvodVhod(double t)
{
    return LiveTempSchedule().CalcTvodVhod(t);
}
double CalcRashodOtop(double Q, double t)
{
    return LiveTempSchedule().CalcRashodOtop(Q, t);
}
void CalcTvodGvsPar(double Q, double t, double& Tout, double& W)
{
    LiveTempSchedule().CalcTvodGvsPar(Q, t, Tout, W);
}

int CalcTempSchedule(bool NoWriteBack, float t)
{
    const int result = LiveTempSchedule().Calc(t);
    if (result != 0 || NoWriteBack)
        return result;

    // Dm and its data set exist here, since Calc would have thrown without them.
    TClientDataSet* ds = Dm->cdsUchastki;
    ds->Edit();
    ds->FieldByName(QStringLiteral("Tnvoz_ns"))->SetAsFloat(Tnvoz_ns);
    ds->FieldByName(QStringLiteral("Tnvoz_vs"))->SetAsFloat(Tnvoz_vs);
    // A failed write is only reported: the state keeps the new values, the result is still 0 and
    // the data set goes back into editing.
    if (ds->ApplyUpdates(-1) > 0)
        ShowMessageBox(QStringLiteral("Ошибка записи данных температурного графика!"));
    ds->Edit();
    return 0;
}
