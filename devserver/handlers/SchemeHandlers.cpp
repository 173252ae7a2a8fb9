// Scheme rows of the network models (table scheme_rows) through DoQuery:
//   code 1  prepares the row of one object in dspSchema for editing; for a new
//           object (id <= 0) it creates the row first and sends its id back;
//   code 10 deletes an object's row;
//   code 11 counts the pipes of other networks bound to a node (dspDop, "Cnt").
// Other groups register their own codes. Callers pass the id and the contour by
// value or by reference, as each calling class does.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/NetworkQueries.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("scheme_rows");

QString SelectSql(const QList<TFieldDef>& fields)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(ColumnList(fields), QuoteIdent(kTable));
}

// DoQuery(var Id, var model (the network for sources), contour, Tip, 1). An
// existing row is edited in its own model; a new one is made in the model
// named. The client names a source by its network: a new source goes into the
// model the session works in, when it has one.
int NewRowModel(TCallContext& c)
{
    const bool namedByNetwork = c.Int(3) >= SchemTip::Kotel && c.Int(3) <= SchemTip::Reservuar;
    const int sessionModel = namedByNetwork ? SessionModel(c) : 0;
    return sessionModel > 0 ? sessionModel : c.Int(1);
}

// A new row is made in its model as the scheme editor's work; an existing one is only opened,
// its provider carrying the gate.
void PrepareRowGate(TCallContext& c)
{
    if (c.Int(0) <= 0)
        GateWrite(c, NewRowModel(c), c.Int(3), TSchemeWrite::Editor);
    else
        c.WritesNothing = true;
}

void DeleteRowGate(TCallContext& c)
{
    if (const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, c.Int(0)))
        return GateWrite(c, row->Model, row->Tip, TSchemeWrite::Editor);
    RequireWritable(c);
    c.WritesNothing = true; // gone already
}

TRemoteValue PrepareRow(TCallContext& c)
{
    int id = c.Int(0);
    int model = NewRowModel(c);
    int tip = c.Int(3);
    if (id <= 0) {
        id = InsertBlankRow(c, kTable,
            QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, IdKontur) VALUES (?, ?, ?)"),
            {model, tip, c.Int(2)});
        if (id <= 0)
            throw EHandlerError(QStringLiteral("DoQuery: строка схемы не создана"));
        c.SetRef(0, id);
    } else if (const std::optional<TSchemeRowRef> row = GateReadRow(c, id)) {
        model = row->Model;
        tip = row->Tip;
    } else {
        GateRead(c, model);
    }
    TPreparedProvider p;
    const QList<TFieldDef> fields = AllTableFields(kTable, {QStringLiteral("Id")});
    p.Packet = c.Db.Select(SelectSql(fields), {id}, fields);
    p.Table = kTable;
    p.KeyFields = {QStringLiteral("Id")};
    p.AutoKey = true;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id")};
    GateProvider(c, p, model, tip, TSchemeWrite::Editor);
    c.Prepare(QStringLiteral("dspSchema"), std::move(p));
    return {};
}

// DoQuery(var Id, var model, contour, Tip, 10). A row that is already gone
// is no error: the object is deleted either way.
TRemoteValue DeleteRow(TCallContext& c)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, c.Int(0));
    if (!row || c.WritesNothing)
        return {}; // gone already: the write gate found nothing to delete
    c.Db.Exec(QStringLiteral("DELETE FROM scheme_rows WHERE Id = ?"), {row->Id});
    return {};
}

// DoQuery(var Id, var network, 0, 0, 11): how many pipes of networks other
// than the given one have an end bound to the node.
TRemoteValue CountForeignPipes(TCallContext& c)
{
    const int id = c.Int(0);
    const std::optional<TSchemeRowRef> node = GateReadRow(c, id);
    QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Cnt"), T::Int32, 0, false}};
    const int model = node ? node->Model : 0;
    const int network = c.Int(1);
    TDataPacket rows =
        c.Db.Select(NetworkSql::kForeignPipesAt, {model, model, model, id, network, model, id, network}, fields);
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

} // namespace

QList<TParamSpec> DoQueryArgs()
{
    return {InOrRef(T::Int32), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32)};
}

TWriteGateFn DoQueryOpenGate(int tip, TSchemeWrite how)
{
    return [tip, how](TCallContext& c) { GateWriteIfAllowed(c, ObjectOfModel(c, c.Int(0), tip, c.Int(1)), how); };
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery).
void RegisterSchemeHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {1}, DoQueryArgs(), WritesModelRows(PrepareRowGate), PrepareRow,
        QStringLiteral(
            "a scheme row for editing in `dspSchema`; a new one (id <= 0) is made first and its id sent back"));
    t.Add(QStringLiteral("DoQuery"), {10}, DoQueryArgs(), WritesModelRows(DeleteRowGate), DeleteRow,
        QStringLiteral("deletes an object's scheme row"));
    t.Add(QStringLiteral("DoQuery"), {11}, DoQueryArgs(), Reads(), CountForeignPipes,
        QStringLiteral("how many pipes of other networks end at the node (`dspDop`: `Cnt`)"));
}
