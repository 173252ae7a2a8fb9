#pragma once
// The heat losses with flows of a source's networks, month by month and for the year: the
// records of a run and the balances over them, as plain functions (inputs in, balances out, the
// log lines they write returned), so that the window (TeploRaschetForm.h) only gathers the
// inputs from the server and shows what these give.
//
// Units: volumes m3, temperatures °C, density kg/m3, hours whole numbers, heat in Mcal.
// A network's periods are the months of the year followed by the year's record, always the
// last element; H is that record's hours.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TSheetWriter;

struct TVolumeRec
{
    double VZ = 0; // dependent heating systems ("ЗСО")
    double Vvv = 0; // ventilation "Вент ВВ"
    double Vnv = 0; // ventilation "Вент НВ"
    double Vs = 0; // the three systems
    double Vug = 0; // pipes working all year
    double Vul = 0; // pipes working in the heating season
    double Votop = 0; // in the heating season
    double Vnootop = 0; // outside it
};

// Hour-weighted means over the heating months; Thz and Thisp the cold water of the filling and
// of the testing months.
struct TTempRec
{
    double TotP = 0, TotO = 0, TotH = 0, TotG = 0, TotV = 0;
    double Thz = 0, Thisp = 0;
};

struct TIstRezhim
{
    double Tau2o_r = 0; // design return
    double Tau1o_r = 0; // design supply
    double Tau1o_ns = 0; // supply at the schedule's lower break
    double Tn = 0; // design outdoor
    bool Inter = false; // a period's water temperatures were interpolated
};

struct TPeriodRec
{
    QString Cap;
    double tHol = 0, tempP = 0, tempO = 0;
    int KolChasov = 0;
    double TempVozd = 0, TempGrunt = 0;
    bool IsOtop = false, isZap = false, isIsp = false;
    double PLg = 0; // the year's record only
    double Gut = 0, Qut = 0; // normative leakage
    double GSARZ = 0, QSARZ = 0;
    double Quch = 0; // through the pipe sections
    int Id = 0;
    double Summ = 0;
};

struct TNetworkParams
{
    int Id = 0;
    QString CapNetwork;
    int IdTipSetei = 0;
    int BaseNazn = 0; // 0 trunk, 1 distribution
    QString CapTipSetei;
    int KolChasov = 0;
    int Tip = 0; // the network's kind: 0 the central-heating kind
    QString Grafik;
    TVolumeRec Volume;
    TTempRec Tempers;
    TIstRezhim TempRezhim;
    double Gzap = 0, Gisp = 0, Qzap = 0, Qisp = 0;
    QList<TPeriodRec> Periods;
    int Nzap = 0, Nisp = 0, Notop = 0, Nnootop = 0;
};

struct TIstItemRec
{
    int Id = 0;
    QString Caption;
    QList<TNetworkParams> Networks;
};

namespace TeploRaschet {

// The month names by the server's month number (0 empty, 13 the year).
QString MonthName(int month);
// The month's name, then " (" + text + ")" when the period has a text.
QString PeriodCaption(int month, const QString& period);

// One row of the period list.
struct TPeriodRow
{
    int Month = 0;
    QString Period;
    bool SredneGod = false;
    double TempGrunt = 0, TempVoz = 0, TempHolodVoda = 0;
    int KolChasov = 0;
    bool IsOtop = false, Zapolnenie = false, Ispitanie = false;
    int Id = 0;
};
// The network's periods from the rows: the year's row fills the last record, the others the
// next ones from the first; with the counts of filling, testing, heating and other months.
void FillNetworkPeriods(TNetworkParams& n, const QList<TPeriodRow>& rows);

// The two numbers of a schedule text "a/b"; false when it has not two.
bool GrafikNumbers(const QString& grafik, double& first, double& second);

// One row of the water-temperature directory.
struct TWaterRow
{
    double RezhimPod = 0, TempPod = 0, TempObr = 0;
};
// The period's supply and return water from the directory rows at the matched design
// temperature: the row of that regime as it is, else a straight line between the rows around
// it (the first row below the first regime), which sets inter; above the last regime the
// temperatures stay as they were.
void MatchWaterTemps(const QList<TWaterRow>& rows, double matched, TPeriodRec& p, bool& inter);

// The year's air and ground temperature when they are stored as 0: the months' hour-weighted
// means. False when the year's hours are 0 (the temperatures stay as stored).
bool AnnualClimate(TNetworkParams& n);

// The water of a pipe row, m3: lengths in m, diameters in mm.
double PipeVolume(double diamP, double lengthP, double diamO, double lengthO);
void SumVolumes(TNetworkParams& n);

// The make-up water and its heat for filling (fill) or testing the network at the water's
// density and temperature. False when the density is 0 (the run ends); a network without such
// months gets heat 0 and a log line.
bool CalcMakeup(
    TNetworkParams& n, bool fill, double density, double waterTemp, const QString& caption, QStringList& log);

// The normative leakage of every month and its heat; density gives the water's density at a
// temperature, none when the server could not give it. beta is the supply pipe's share of the leakage. On failure (no
// hours, no volume) the months' leakage is 0 and the log says so.
void CalcLeakLosses(TNetworkParams& n, const std::function<std::optional<double>(double)>& density, double beta,
    const QString& caption, QStringList& log);

// The SARZ devices' water of the year (gs, m3) and its heat shared out over the months by hours;
// false when the year has no hours.
bool CalcSARZLosses(TNetworkParams& n, double gs);

// The year sums of the sections' normative losses by laying kind: 1 and 3 both pipes in one
// sum, 2, 4 and 5 supply and return apart.
struct TUchSums
{
    double A1 = 0, A3 = 0, A2p = 0, A2o = 0, A4p = 0, A4o = 0, A5p = 0, A5o = 0;
    void Add(int prokladka, double supply, double ret);
};
// The sections' losses of every month from the all-year sums a and the heating-season sums b,
// each scaled by the month's head over the reference head; false when a reference head the
// months need is 0 (the months keep what they had).
bool CalcUchMonths(TNetworkParams& n, const TUchSums& a, const TUchSums& b, double tempPodval, double tempPomesch);

// The 14 parameter rows of a network, values per period (the last the year's); fills the
// months' Summ.
struct TResultRow
{
    int Id = 0;
    QString Cap;
    bool IsKal = false;
    QList<double> Values;
};
QList<TResultRow> NetworkResultRows(TNetworkParams& n, const QString& izmerenie);

// The monthly report of a run: the networks' captions and ids, the sources, the period's
// position and caption, the unit's caption and factor, the decimals.
struct TReportNetwork
{
    int Id = 0;
    QString Cap;
};
void WriteMonthlyReport(TSheetWriter& sheet, const QList<TIstItemRec>& istoks, const QList<TReportNetwork>& networks,
    int period, const QString& periodCaption, const QString& izmerenie, double factor, int digits);

} // namespace TeploRaschet
