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

} // namespace LossesCalls
