// The network graph of a source:
//   UpdateGraph(id, var network, kind), kind 0 a boiler house, CTP or reservoir, 1 a
//     treatment facility: rebuilds the graph of the network that the object feeds. The answer
//     is 0 when it was rebuilt, 1 when it was not: the stand-in rebuilds it when a pipe or
//     channel of that network in the object's model is bound to the object at either end.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

// The source the graph is rebuilt for, of the kind the call names.
TSchemeRowRef GraphSource(TCallContext& c)
{
    const int id = c.Int(0);
    const bool drain = c.Int(2) == 1;
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
    const bool sourceKind = drain
        ? row && row->Tip == SchemTip::DrainClear
        : row && (row->Tip == SchemTip::Kotel || row->Tip == SchemTip::CTP || row->Tip == SchemTip::Reservuar);
    if (!sourceKind)
        throw EHandlerError(QStringLiteral("UpdateGraph: источник %1 не найден").arg(id));
    return *row;
}

// The graph is the network's, rebuilt as the scheme editor's work in the source's model.
void UpdateGraphGate(TCallContext& c)
{
    const TSchemeRowRef row = GraphSource(c);
    GateWrite(c, row.Model, row.Tip, TSchemeWrite::Editor);
}

TRemoteValue UpdateGraph(TCallContext& c)
{
    const int id = c.Int(0);
    const int network = c.Int(1);
    const TSchemeRowRef source = GraphSource(c);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Tip IN (?, ?) AND IdObject = ? AND IdNetwork = ? AND "
                                 "(ABS(Nusel) = ? OR ABS(Kusel) = ? OR ABS(UNusel) = ? OR ABS(UKusel) = ?) LIMIT 1"),
            {SchemTip::Pipe, SchemTip::Kanal, source.Model, network, id, id, id, id});
    return TRemoteValue(q.next() ? 0 : 1);
}

} // namespace

// The client calls this through src/scheme/objects/SchemCalls.h (UpdateGraph).
void RegisterGraphHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {InOrRef(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("UpdateGraph"), {0}, args, WritesModelRows(UpdateGraphGate), UpdateGraph,
        QStringLiteral("a boiler house's, CTP's or reservoir's network graph rebuilt: 0, else 1"));
    t.Add(QStringLiteral("UpdateGraph"), {1}, args, WritesModelRows(UpdateGraphGate), UpdateGraph,
        QStringLiteral("a treatment facility's network graph rebuilt: 0, else 1"));
}
