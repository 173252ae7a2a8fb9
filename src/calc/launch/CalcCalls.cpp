/*
 * Turns each typed function into one named server call on the caller's connection. Arguments
 * travel by position, and those in TArg::Ref go by reference, so callers pass variables of their
 * own that the call may change. Where the reply matters it comes back as a bool or an int; the two
 * list calls drop it, since their result is rows in a data set.
 */
#include "calc/launch/CalcCalls.h"

#include "platform/remote/SocketConnection.h"

namespace CalcCalls {

bool FindDataErrors(TSocketConnection& c, int& source, int& network, int& kind)
{
    return c.Call(QStringLiteral("FindDataErrors"), {TArg::Ref(source), TArg::Ref(network), TArg::Ref(kind)}).ToBool();
}

int DoRaschetTeploSet(TSocketConnection& c, int& source, int& network, int& mode, QString& params)
{
    return c
        .Call(QStringLiteral("DoRaschetTeploSet"),
            {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode), TArg::Ref(params), QString()})
        .ToInt();
}

int DoRaschetHVS(TSocketConnection& c, int& source, int& network, int& mode)
{
    return c.Call(QStringLiteral("DoRaschetHVS"), {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode)}).ToInt();
}

int DoRaschetDrain(TSocketConnection& c, int& source, int& network, QString& params, int& mode)
{
    // The parameter text stands before the mode here, the reverse of the heating call, and the
    // order counts because the arguments carry no names.
    return c
        .Call(QStringLiteral("DoRaschetDrain"),
            {TArg::Ref(source), TArg::Ref(network), TArg::Ref(params), TArg::Ref(mode)})
        .ToInt();
}

void GetIstokChilds(TSocketConnection& c, int& source)
{
    c.Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(source), 0, 0});
}

void GetUchFlows(TSocketConnection& c, int& sources, int& network, QString& sourceList)
{
    c.Call(QStringLiteral("GetUchParams"),
        {TArg::Ref(sources), TArg::Ref(network), 0, 0, 0, 0, 0, 0, TArg::Ref(sourceList), 1});
}

} // namespace CalcCalls
