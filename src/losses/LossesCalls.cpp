/*
 * Wraps the remote procedures of the loss calculations in typed functions, so that callers need
 * not build the argument lists. The arguments go by position, so the zeros and empty strings among
 * them hold places and cannot be dropped. TeploKoef and EnergyCond each serve several functions,
 * with a number choosing the action. TArg::Ref is given a variable, which is why many parameters
 * are non-const references or copies. LossNetworks alone uses the connection and a dataset of Dm.
 */
#include "losses/LossesCalls.h"

#include "losses/TempSchedule.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QString>

namespace LossesCalls {

double GetSumNagr(TSocketConnection& c, int& istok, int& network, int code)
{
    return c.Call(QStringLiteral("GetSumNagr"), {QString(), TArg::Ref(istok), TArg::Ref(network), code}).ToDouble();
}

void TeploKoefOpen(TSocketConnection& c, int& model, int set)
{
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 0, set});
}

void TeploKoefNew(TSocketConnection& c, int& model, int& set)
{
    // Action 1 hands over the caller's own variable for the set, while actions 0 and 3 pass just
    // its value.
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 1, TArg::Ref(set)});
}

void TeploKoefDelete(TSocketConnection& c, int& model, int set)
{
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 3, set});
}

// Source and Network are not filled here and keep the defaults of the structure, so a caller must
// set those it needs.
TTeploPoteriArgs UserLossArgs(int kind)
{
    TTeploPoteriArgs a;
    a.Tnv = CurTnv;
    a.SetTemp = ParamSet.RasPoteri.SetTemp;
    a.TempVozdPomezh = ParamSet.TeploPoteri.TempVozdPomezh;
    a.TempVozdPodval = ParamSet.TeploPoteri.TempVozdPodval;
    a.UchVvod = ParamSet.RasPoteri.UchVvod;
    a.UseDiams = ParamSet.RasPoteri.UseDiams;
    a.TPNullRash = ParamSet.RasPoteri.TPNullRash;
    a.DolMasRash = ParamSet.TeploPoteri.DolMasRash;
    a.Kind = kind;
    return a;
}

int TeploPoteriKind(bool norm, bool rasch)
{
    // Both flags give 10 and norm alone gives 1; without norm the result is 0 whatever rasch is.
    return norm && rasch ? 10 : norm ? 1 : 0;
}

// The structure is taken by copy, so anything written through the references stays out of the
// caller's one.
void CalcUchTeploPoteri(TSocketConnection& c, TTeploPoteriArgs a)
{
    c.Call(QStringLiteral("CalcUchTeploPoteri"),
        {0, TArg::Ref(a.Source), TArg::Ref(a.Network), TArg::Ref(a.Tnv), TRemoteValue::Bool16(a.SetTemp), 0, 0,
            TArg::Ref(a.TempVozdPomezh), TArg::Ref(a.TempVozdPodval), TArg::Ref(a.UchVvod), TArg::Ref(a.UseDiams),
            TRemoteValue::Bool16(a.TPNullRash), 0, TArg::Ref(a.DolMasRash), 0, 0, 0, QString(), TArg::Ref(a.Kind)});
}

// Fills the same 19 places as CalcUchTeploPoteri, but air and ground take the 6th and 7th, cold
// the 13th, supply and ret the 15th and 16th, which are 0 there. SetTemp and Kind of the structure
// are ignored: true and 1 are sent.
int CalcUchTeploPoteriAt(
    TSocketConnection& c, TTeploPoteriArgs a, double air, double ground, double cold, double supply, double ret)
{
    return c
        .Call(QStringLiteral("CalcUchTeploPoteri"),
            {0, TArg::Ref(a.Source), TArg::Ref(a.Network), TArg::Ref(a.Tnv), TRemoteValue::Bool16(true), TArg::Ref(air),
                TArg::Ref(ground), TArg::Ref(a.TempVozdPomezh), TArg::Ref(a.TempVozdPodval), TArg::Ref(a.UchVvod),
                TArg::Ref(a.UseDiams), TRemoteValue::Bool16(a.TPNullRash), TArg::Ref(cold), TArg::Ref(a.DolMasRash),
                TArg::Ref(supply), TArg::Ref(ret), 0, QString(), 1})
        .ToInt();
}

void CalcAllUchTeploPoteri(
    TSocketConnection& c, QString sources, bool byRef, TTeploPoteriArgs a, int month, const QString& year)
{
    // The list of sources stands in for the leading 0 and the single source, so a.Source is not
    // sent.
    c.Call(QStringLiteral("CalcAllUchTeploPoteri"),
        {byRef ? TArg::Ref(sources) : TArg(sources), TArg::Ref(a.Network), TArg::Ref(a.Tnv),
            TRemoteValue::Bool16(a.SetTemp), 0, 0, TArg::Ref(a.TempVozdPomezh), TArg::Ref(a.TempVozdPodval),
            TArg::Ref(a.UchVvod), TArg::Ref(a.UseDiams), TRemoteValue::Bool16(a.TPNullRash), 0, TArg::Ref(a.DolMasRash),
            month, year, TArg::Ref(a.Kind)});
}

QList<TLossNetwork> LossNetworks()
{
    QList<TLossNetwork> r;
    // An active network with a Base of 0 or more is the whole answer, and nothing is asked
    // remotely.
    if (ActiveNetwork.Base >= 0)
        return {{ActiveNetwork.Id, ActiveNetwork.Caption, ActiveNetwork.Base}};
    TClientDataSet& ds = *Dm->cdsDop;
    // The dataset is shared: rows open in it are dropped here and it is left closed, so this must
    // not be called while walking cdsDop.
    ds.Close();
    Dm->SConnection1->Call(QStringLiteral("NetWorkTypes"), {0, 0});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        r.append(
            {ds.FieldByName(QStringLiteral("Id"))->AsInteger(), ds.FieldByName(QStringLiteral("Caption"))->AsString(),
                ds.FieldByName(QStringLiteral("IdBase"))->AsInteger()});
    ds.Close();
    return r;
}

namespace {

// The tenth argument chooses the action: 1 in EnergyCondNew, 2 in EnergyCondRead, 3 in
// EnergyCondList and 4 in EnergyCondDelete.
const QString kEnergyCond = QStringLiteral("EnergyCond");

} // namespace

int EnergyCondNew(TSocketConnection& c, int& model, int& network, int& source, int& user, int& role)
{
    return c
        .Call(kEnergyCond,
            {0, TArg::Ref(model), TArg::Ref(network), TArg::Ref(source), 0, QStringLiteral("Примечание"), QString(),
                TArg::Ref(user), TArg::Ref(role), 1})
        .ToInt();
}

void EnergyCondRead(TSocketConnection& c, int& id, int& access, const QString& note, const QString& caption)
{
    c.Call(kEnergyCond, {TArg::Ref(id), 0, 0, 0, TArg::Ref(access), note, caption, 0, 0, 2});
}

void EnergyCondList(TSocketConnection& c, int& model, int& network, int& source, int& user, int& role)
{
    c.Call(kEnergyCond,
        {0, TArg::Ref(model), TArg::Ref(network), TArg::Ref(source), 0, QString(), QString(), TArg::Ref(user),
            TArg::Ref(role), 3});
}

void EnergyCondDelete(TSocketConnection& c, int& id)
{
    c.Call(kEnergyCond, {TArg::Ref(id), 0, 0, 0, 0, QString(), QString(), 0, 0, 4});
}

} // namespace LossesCalls
