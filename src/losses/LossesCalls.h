#pragma once
// The server calls of the heat-loss and regime windows: one function per call shape, so that
// each call's argument list lives here and nowhere else. Each throws as any server call does;
// the rows a call prepares are read through the data module's data sets. devserver answers
// them in devserver/handlers/LossesHandlers.cpp.

#include <QList>
#include <QString>

class TSocketConnection;

namespace LossesCalls {

// GetSumNagr('', var source, var network, code): code 3 the summed heating load of the
// consumers the source feeds on the network, code 4 their hot-water load, Mcal/h.
double GetSumNagr(TSocketConnection& c, int& istok, int& network, int code);
inline constexpr int kSumHeating = 3;
inline constexpr int kSumHotWater = 4;

// TeploKoef(var model, 0, set): set 0 lists the heat-use regimes of the model in dspSpisok;
// a set id prepares that one set there, writable.
void TeploKoefOpen(TSocketConnection& c, int& model, int set);
// TeploKoef(var model, 1, var set): a new set in the model; its id comes back in `set`.
void TeploKoefNew(TSocketConnection& c, int& model, int& set);
// TeploKoef(var model, 3, set): deletes the set.
void TeploKoefDelete(TSocketConnection& c, int& model, int set);

// The arguments of the heat-loss requests that vary.
struct TTeploPoteriArgs
{
    int Source = 0;
    int Network = 0;
    double Tnv = 0; // current outdoor temperature
    bool SetTemp = false;
    double TempVozdPomezh = 0;
    double TempVozdPodval = 0;
    int UchVvod = 0; // default year a pipe was laid
    int UseDiams = 0;
    bool TPNullRash = false;
    double DolMasRash = 0;
    int Kind = 0; // 10 normative and calculated, 1 normative, 0 calculated only (or neither)
};

// The user's heat-loss settings and the schedule's outdoor temperature (CurTnv), with the kind.
TTeploPoteriArgs UserLossArgs(int kind);

// The kind of a request by what is asked: 10 both, 1 only the normative losses, 0 otherwise.
int TeploPoteriKind(bool norm, bool rasch);

// CalcUchTeploPoteri(0, var source, var network, var Tnv, SetTemp, 0, 0, var TempVozdPomezh,
// var TempVozdPodval, var UchVvod, var UseDiams, TPNullRash, 0, var DolMasRash, 0, 0, 0, '',
// var kind): the heat losses of every pipe of the source at the outdoor temperature, stored by
// the server. What comes back by reference is not read: the arguments are the caller's copies.
void CalcUchTeploPoteri(TSocketConnection& c, TTeploPoteriArgs a);

// The same for the run with flows, at its mean temperatures (air, ground, cold water, supply and
// return water, °C, passed by reference), the normative losses alone: the server's status, 1
// when the working hours are missing, 2 when the schedule cannot be computed.
int CalcUchTeploPoteriAt(
    TSocketConnection& c, TTeploPoteriArgs a, double air, double ground, double cold, double supply, double ret);

// CalcAllUchTeploPoteri(sources, var network, var Tnv, SetTemp, 0, 0, var TempVozdPomezh,
// var TempVozdPodval, var UchVvod, var UseDiams, TPNullRash, 0, var DolMasRash, month, year,
// var kind): the same over several sources, "*" and a source's id for it and the sources it
// feeds, else their ids joined by ","; with the month (1 to 12) and the year's text. With
// byRef the source text goes by reference.
void CalcAllUchTeploPoteri(
    TSocketConnection& c, QString sources, bool byRef, TTeploPoteriArgs a, int month, const QString& year);

// A network of a heat-loss window: every network type when all are active (NetWorkTypes 0, 0,
// "Id", "IdBase", "Caption"), else the active network alone.
struct TLossNetwork
{
    int Id = 0;
    QString Cap;
    int Base = 0;
};
QList<TLossNetwork> LossNetworks();

// EnergyCond(condition, object, network, source, access, note, caption, user, role, op): the
// saved operating conditions; the rows of ops 2 and 3 come in dspSpisok.
// Op 1: a new condition of the source on the network in the model, owned by the user and role;
// its id, or -1 when the network is not present at the source.
int EnergyCondNew(TSocketConnection& c, int& model, int& network, int& source, int& user, int& role);
inline constexpr int kNoSuchNetwork = -1;
// Op 2: the condition's record (access, note and caption as the list row has them; 0 and
// empty texts when read by its id alone).
void EnergyCondRead(TSocketConnection& c, int& id, int& access, const QString& note, const QString& caption);
// Op 3: the conditions of the network, narrowed by the filters (0: any).
void EnergyCondList(TSocketConnection& c, int& model, int& network, int& source, int& user, int& role);
// Op 4: deletes the condition.
void EnergyCondDelete(TSocketConnection& c, int& id);

} // namespace LossesCalls
