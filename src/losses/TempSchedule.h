#pragma once
// The temperature schedule of a source's heating network: for an outdoor air
// temperature, the supply temperature by quality regulation of the heating
// load (cut at the upper cut-off, held at the lower break), the return
// temperature, the heating-system inlet temperature after mixing, the outdoor
// temperatures where the break and the cut-off begin, the heating-water flow
// and the water temperature after the hot-water heaters of the parallel scheme.
//
// The input is one regime row (fields "Tnvoz", "Tvvoz", "Tvod_p", "Tvod_o",
// "Tvod_vhod", "Tvod_vs", "Tvod_ns", "UseTfact", "Tfact", "Tnfact"; the break
// and cut-off outdoor temperatures go back into "Tnvoz_ns" and "Tnvoz_vs").
// The live schedule reads the current row of Dm->cdsUchastki, which the caller
// has filled with IstokNetworkParams(var source, network, 2), and keeps its
// results in the client-wide variables below. The saved-condition windows run
// the same routines on the current row of Dm->cdsSpisok with a state of their
// own (TTempSchedule with TTempScheduleKind::Condition).
//
// Temperatures are in °C. Everything runs on the UI thread; the state is
// unguarded.
//
// Floating-point errors. A power h^a is exp(a * ln h); the logarithm of a
// non-positive number, a division by zero, the square root of a negative
// number, an overflow and a non-finite input all throw ETempScheduleError and
// leave the state as far as it was filled. That happens for an outdoor
// temperature at or above the indoor one, a break temperature below the
// hot-water or cold-water temperature, and regime values that make a
// denominator zero. Callers report it in their own words.

#include <QString>

#include <functional>
#include <stdexcept>

class TClientDataSet;
class TDm;

class ETempScheduleError : public std::runtime_error
{
public:
    explicit ETempScheduleError(const QString& msg) : std::runtime_error(msg.toStdString()), fMessage(msg) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

// What a schedule computes, kept between calls. The live schedule's state is
// also reachable under the names of its members (CurTnv, CurTvod_p, ...).
struct TTempScheduleState
{
    double CurTnv = 0; // outdoor temperature of the schedule
    // Copies of the regime fields of the same names.
    double Tnvoz = 0;
    double Tvvoz = 0;
    double Tvod_p = 0;
    double Tvod_o = 0;
    double Tvod_vhod = 0;
    double Tvod_ns = 0;
    double Tvod_vs = 0;
    // Supply temperature at the lower break as CalcTempSchedule took it; the
    // hot-water regime window changes Tvod_ns but not this copy.
    double TvodIzl = 0;
    bool UseTfact = false; // the recorded actual supply temperature applies at CurTnv
    double CurTvod_p = 0; // supply temperature at CurTnv
    double CurTvod_o = 0; // return temperature at CurTnv
    double CurTvod_vhod = 0; // heating-system inlet temperature at CurTnv
    double LoadIzl = 0; // relative heating load at the lower break
    double Tnvoz_ns = 0; // outdoor temperature at the lower break
    double TvodOIzl = 0; // return temperature at the lower break
    double Tnvoz_vs = 0; // outdoor temperature at the upper cut-off
};

// The design quantities of a regime row that the return-temperature equation
// uses.
struct TRegimeDesign
{
    double Tnvoz = 0;
    double Tvvoz = 0;
    double dTau = 0; // network design temperature drop, Tvod_p - Tvod_o
    double dT = 0; // mean radiator temperature head, (Tvod_vhod + Tvod_o) / 2 - Tvvoz
    double Theta = 0; // heating-system design temperature drop, Tvod_vhod - Tvod_o
    double G = 1; // relative network flow; the schedule never varies it
};

enum class TTempScheduleKind {
    Live, // CalcTempSchedule of the client; the load search stops once the temperature falls below 0
    Condition, // saved operating conditions: no write-back, the load search has no such stop
};

// One member of the schedule family: where it reads the regime row, where it
// keeps its state and which flag says that the actual supply temperature
// applies (the state's own UseTfact unless another is given).
class TTempSchedule
{
public:
    using TRowSource = std::function<TClientDataSet*()>;

    TTempSchedule(TRowSource row, TTempScheduleState& state, TTempScheduleKind kind, bool* useFactFlag = nullptr);

    // The data set of Dm named by the member pointer, looked up at each use; a
    // missing data module throws ETempScheduleError.
    static TRowSource DmDataSet(TClientDataSet* TDm::*member);

    TTempScheduleState& State() const { return fState; }
    bool UseFactFlag() const { return *fUseFact; }

    // Supply temperature at outdoor temperature t from the row: "Tfact" when
    // UseFact, else the design supply below the design outdoor temperature and
    // the quality-regulation curve above it, then the cut-off, then the break
    // (so the break wins where both apply).
    double CalcTvodP(bool UseFact, double t) const;
    // Supply temperature at relative heating load h from the state, with no
    // cut-off and no test against the design temperature.
    double CalcTvodPByLoad(double h) const;
    // The relative load at which CalcTvodPByLoad gives T: a halving step search
    // from load 1.0 (first trial 1.1) to within 0.001 °C.
    double CalcLoadByTvodP(double T) const;
    // The right-hand side of the return-temperature fixed-point equation for
    // the relative heating load x that the heating systems take at t.
    double TvodOEquation(const TRegimeDesign& d, double x, double t) const;
    // Return temperature at t from the row (the fixed point within 0.01).
    double CalcTvodO(double t) const;
    // Heating-system inlet temperature at t from the row, by the design mixing ratio.
    double CalcTvodVhod(double t) const;
    // Heating-water flow at t for heating load Q, from the state.
    double CalcRashodOtop(double Q, double t) const;
    // Water temperature Tout after the hot-water heater of the parallel scheme
    // and the heating-water equivalent W through it, at t for hot-water load Q
    // (hot water 55 °C, cold water 5 °C), from the state.
    void CalcTvodGvsPar(double Q, double t, double& Tout, double& W) const;

    // Fills the state from the current row at outdoor temperature t (kept as
    // the single-precision value widened). Returns 2, with only the copies of
    // the design values, CurTnv and TvodIzl renewed, when the regime has no
    // design supply or return temperature; else 0.
    int Calc(float t);

    // The design quantities of the current row.
    TRegimeDesign ReadDesign() const;

private:
    TClientDataSet& Row() const;
    double Field(const char* name) const;

    TRowSource fRow;
    TTempScheduleState& fState;
    TTempScheduleKind fKind;
    bool* fUseFact;
};

// ---------------------------------------------------------------------------
// The live schedule of the client

// Its state, also under the names of its members below.
extern TTempScheduleState LiveTempScheduleState;
extern double& CurTnv;
extern double& Tnvoz;
extern double& Tvvoz;
extern double& Tvod_p;
extern double& Tvod_o;
extern double& Tvod_vhod;
extern double& Tvod_ns;
extern double& Tvod_vs;
extern double& TvodIzl;
extern bool& UseTfact;
extern double& CurTvod_p;
extern double& CurTvod_o;
extern double& CurTvod_vhod;
extern double& LoadIzl;
extern double& Tnvoz_ns;
extern double& TvodOIzl;
extern double& Tnvoz_vs;

// The outdoor temperature that the user last confirmed in the main window,
// single precision as typed; the regime window and the condition charts pass
// it to the schedule.
extern float UserTnv;

// The live member of the family: the current row of Dm->cdsUchastki and the
// state above.
TTempSchedule& LiveTempSchedule();

double CalcTvodP(bool UseFact, double t);
double CalcTvodPByLoad(double h);
double CalcLoadByTvodP(double T);
double CalcTvodO(double t);
double CalcTvodVhod(double t);
double CalcRashodOtop(double Q, double t);
void CalcTvodGvsPar(double Q, double t, double& Tout, double& W);

// Fills the live state from the current row of Dm->cdsUchastki at outdoor
// temperature t; returns 0, or 2 when the regime has no design supply or
// return temperature. Unless NoWriteBack, it then writes the break and
// cut-off outdoor temperatures into the row and applies it to the server;
// when the server refuses, it says "Ошибка записи данных температурного
// графика!". The row is left in edit state either way.
int CalcTempSchedule(bool NoWriteBack, float t);
