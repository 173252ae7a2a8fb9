/*
 * Sends two server calls by name; source and network go by reference, so callers must pass
 * variables that the call may change.
 */
#include "pezo/graph/PezoCalls.h"

#include "platform/remote/SocketConnection.h"

namespace PezoCalls {

void PezoCods(TSocketConnection& c, int& source, int& network, int kind)
{
    c.Call(QStringLiteral("PezoCods"), {TArg::Ref(source), TArg::Ref(network), kind});
}

void Pezometr(TSocketConnection& c, int& source, int& network, int mode, const QString& ids)
{
    c.Call(QStringLiteral("Pezometr"), {TArg::Ref(source), TArg::Ref(network), mode, ids});
}

} // namespace PezoCalls
