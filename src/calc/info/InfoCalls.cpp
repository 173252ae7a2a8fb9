/*
 * Turns typed functions into remote calls by name on the data module's connection. Arguments
 * wrapped in TArg::Ref are passed by reference, the rest by value, and the query shapes share
 * DoQuery, differing in their flags and system code. Nothing is returned here: the rows are read
 * from the data sets by the caller.
 */
#include "calc/info/InfoCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace InfoCalls {

namespace {

TSocketConnection& Connection()
{
    return *RequireDataModule()->SConnection1;
}

// The second argument goes by reference in every query shape, so it is a plain int& here, while
// the callers choose for the other three.
void DoQuery(const TArg& id, int& second, const TArg& third, const TArg& fourth, int code)
{
    Connection().Call(QStringLiteral("DoQuery"), {id, TArg::Ref(second), third, fourth, code});
}

} // namespace

void GetPotrCod(int& consumer, int& model)
{
    Connection().Call(QStringLiteral("GetPotrCod"), {TArg::Ref(consumer), TArg::Ref(model)});
}

void SystemResults(int& id, int& network, int& source, int code)
{
    DoQuery(TArg::Ref(id), network, TArg::Ref(source), 1, code);
}

void TwoPipeSection(int& section, int& network, int& diamKind)
{
    DoQuery(TArg::Ref(section), network, 0, TArg::Ref(diamKind), 1201);
}

void SinglePipeSection(int& section, int& network, int& source, int& diamKind)
{
    DoQuery(TArg::Ref(section), network, TArg::Ref(source), TArg::Ref(diamKind), 1211);
}

void SourceResults(int& source, int& model, int& network)
{
    DoQuery(TArg::Ref(source), model, TArg::Ref(network), 1, 7001);
}

void NodeHeads(int& id, int& network, int& source)
{
    DoQuery(TArg::Ref(id), network, TArg::Ref(source), 0, 4001);
}

void GetDiamProekt(int& section, int& source, float& lossFrom, float& lossTo)
{
    Connection().Call(QStringLiteral("GetDiamProekt"),
        {TArg::Ref(section), TArg::Ref(source), TArg::Ref(lossFrom), TArg::Ref(lossTo), 0});
}

} // namespace InfoCalls
