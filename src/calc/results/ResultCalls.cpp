/*
 * Sends the result tables' requests to the server as named calls with a positional argument list.
 * The functions hold no state and do not look at the outcome: what comes back arrives in the
 * caller's variables wrapped in TArg::Ref, so those must be live ints or floats of exactly the
 * declared type.
 */
#include "calc/results/ResultCalls.h"

#include "platform/remote/SocketConnection.h"

namespace ResultCalls {

void Istochniki(TSocketConnection& c, int& source, int& network)
{
    c.Call(QStringLiteral("Istochniki"), {TArg::Ref(source), TArg::Ref(network)});
}

void DoQuery(TSocketConnection& c, int internal, int& network, int& source, int& diamKind, int code)
{
    c.Call(QStringLiteral("DoQuery"), {internal, TArg::Ref(network), TArg::Ref(source), TArg::Ref(diamKind), code});
}

void GetDiamProekt(TSocketConnection& c, int& source, float& lower, float& upper)
{
    c.Call(QStringLiteral("GetDiamProekt"), {0, TArg::Ref(source), TArg::Ref(lower), TArg::Ref(upper), 0});
}

void ReplaceDiam(TSocketConnection& c, int& section)
{
    // Same server call as GetDiamProekt; the last argument 1 instead of 0 selects the replacement,
    // and the limits go as plain zeros.
    c.Call(QStringLiteral("GetDiamProekt"), {0, TArg::Ref(section), 0, 0, 1});
}

void GetDiamProektHVS(TSocketConnection& c, int& source, float& lower, float& upper)
{
    c.Call(QStringLiteral("GetDiamProektHVS"), {TArg::Ref(source), TArg::Ref(lower), TArg::Ref(upper)});
}

void ResDrossel(TSocketConnection& c, int& network, int& source, int code)
{
    c.Call(QStringLiteral("ResDrossel"), {TArg::Ref(network), TArg::Ref(source), code});
}

void ResDrosselRef(TSocketConnection& c, int& network, int& source, int& code)
{
    // Differs from ResDrossel only in wrapping the code as a reference.
    c.Call(QStringLiteral("ResDrossel"), {TArg::Ref(network), TArg::Ref(source), TArg::Ref(code)});
}

void ResDrosselByte(TSocketConnection& c, int& network, int& source, std::uint8_t code)
{
    c.Call(QStringLiteral("ResDrossel"), {TArg::Ref(network), TArg::Ref(source), TRemoteValue::Byte(code)});
}

} // namespace ResultCalls
