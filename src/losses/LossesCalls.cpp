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
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 1, TArg::Ref(set)});
}

void TeploKoefDelete(TSocketConnection& c, int& model, int set)
{
    c.Call(QStringLiteral("TeploKoef"), {TArg::Ref(model), 3, set});
}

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
    return norm && rasch ? 10 : norm ? 1 : 0;
}

void CalcUchTeploPoteri(TSocketConnection& c, TTeploPoteriArgs a)
{
    c.Call(QStringLiteral("CalcUchTeploPoteri"),
        {0, TArg::Ref(a.Source), TArg::Ref(a.Network), TArg::Ref(a.Tnv), TRemoteValue::Bool16(a.SetTemp), 0, 0,
            TArg::Ref(a.TempVozdPomezh), TArg::Ref(a.TempVozdPodval), TArg::Ref(a.UchVvod), TArg::Ref(a.UseDiams),
            TRemoteValue::Bool16(a.TPNullRash), 0, TArg::Ref(a.DolMasRash), 0, 0, 0, QString(), TArg::Ref(a.Kind)});
}

void CalcAllUchTeploPoteri(
    TSocketConnection& c, QString sources, bool byRef, TTeploPoteriArgs a, int month, const QString& year)
{
    c.Call(QStringLiteral("CalcAllUchTeploPoteri"),
        {byRef ? TArg::Ref(sources) : TArg(sources), TArg::Ref(a.Network), TArg::Ref(a.Tnv),
            TRemoteValue::Bool16(a.SetTemp), 0, 0, TArg::Ref(a.TempVozdPomezh), TArg::Ref(a.TempVozdPodval),
            TArg::Ref(a.UchVvod), TArg::Ref(a.UseDiams), TRemoteValue::Bool16(a.TPNullRash), 0, TArg::Ref(a.DolMasRash),
            month, year, TArg::Ref(a.Kind)});
}

QList<TLossNetwork> LossNetworks()
{
    QList<TLossNetwork> r;
    if (ActiveNetwork.Base >= 0)
        return {{ActiveNetwork.Id, ActiveNetwork.Caption, ActiveNetwork.Base}};
    TClientDataSet& ds = *Dm->cdsDop;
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

} // namespace LossesCalls
