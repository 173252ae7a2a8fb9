#include "losses/LossesCalls.h"

#include "platform/remote/SocketConnection.h"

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

namespace {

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
