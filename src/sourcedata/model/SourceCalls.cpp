/*
 * Puts each server call behind a typed function that fixes the method name, the argument order and
 * the constants that choose a mode. In SourceDat and SourceUchDat, for instance, 1 asks for a list
 * and 2 for a single record. Arguments wrapped in TArg::Ref go by reference, which is why callers
 * must supply variables rather than constants.
 */
#include "sourcedata/model/SourceCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace SourceCalls {

namespace {

// The connection is looked up on every call and not kept, so the data module has to exist whenever
// a call is made.
TSocketConnection& Conn()
{
    return *RequireDataModule()->SConnection1;
}

} // namespace

void SourceList(int& network, int& group, int area, int& kind)
{
    Conn().Call(
        QStringLiteral("SourceDat"), {TArg::Ref(network), TArg::Ref(group), area, TArg::Ref(kind), 1, QString(), 0});
}

void SourceRecord(int& model, int& group, int& record, int& kind, const QString& descriptor)
{
    Conn().Call(QStringLiteral("SourceDat"),
        {TArg::Ref(model), TArg::Ref(group), TArg::Ref(record), TArg::Ref(kind), 2, descriptor, 0});
}

void PipeList(int& network, int& group, int area, int networkBase, int& diamKind)
{
    // The network kind travels as text because it takes the argument that carries the descriptor
    // in PipeRecord.
    Conn().Call(QStringLiteral("SourceUchDat"),
        {TArg::Ref(network), TArg::Ref(group), area, 1, QString::number(networkBase), TArg::Ref(diamKind)});
}

void PipeRecord(int& model, int& group, int& pipe, const QString& descriptor)
{
    Conn().Call(
        QStringLiteral("SourceUchDat"), {TArg::Ref(model), TArg::Ref(group), TArg::Ref(pipe), 2, descriptor, 0});
}

void Istochniki(int& source, int& network)
{
    Conn().Call(QStringLiteral("Istochniki"), {TArg::Ref(source), TArg::Ref(network)});
}

void IstokChilds(int& source, int& network)
{
    Conn().Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(source), TArg::Ref(network), 0});
}

void CtpList(int& network, int& source)
{
    Conn().Call(QStringLiteral("CTPDat"), {TArg::Ref(network), TArg::Ref(source), 0, 0});
}

void CtpRecord(int& network, int& object)
{
    // The object goes twice, as the same variable.
    Conn().Call(QStringLiteral("CTPDat"), {TArg::Ref(network), TArg::Ref(object), TArg::Ref(object), 1});
}

void ChildKonturs(int& model, int& parent, int& role)
{
    Conn().Call(QStringLiteral("Konturs"), {TArg::Ref(model), 0, TArg::Ref(parent), QString(), TArg::Ref(role), 5, 0});
}

void Lookup(const QString& query)
{
    Conn().Call(QStringLiteral("ClientQuery"), {query});
}

} // namespace SourceCalls
