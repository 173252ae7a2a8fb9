// Scheme rows of the network models (table scheme_rows) through DoQuery:
//   code 1  prepares the row of one object in dspSchema for editing; for a new
//           object (id <= 0) it creates the row first and sends its id back;
//   code 10 deletes an object's row;
//   code 11 counts the pipes of other networks bound to a node (dspDop, "Cnt").
// Other groups register their own codes. Callers pass the id and the contour by
// value or by reference, as each calling class does.

#include "Apply.h"
#include "Handlers.h"
#include "Models.h"
#include "Session.h"
#include "Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("scheme_rows");

QString SelectSql(const QList<TFieldDef>& fields) {
  return QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(ColumnList(fields), QuoteIdent(kTable));
}

// DoQuery(var Id, var model (the network for sources), contour, Tip, 1).
TRemoteValue PrepareRow(TCallContext& c) {
  int id = c.Int(0);
  if (id <= 0) {
    RequireWritable(c);
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, IdKontur) VALUES (?, ?, ?)"),
                            {c.Int(1), c.Int(3), c.Int(2)});
    id = q.lastInsertId().toInt();
    if (id <= 0) throw EHandlerError(QStringLiteral("DoQuery: строка схемы не создана"));
    c.SetRef(0, id);
    c.Session.AddBlankRow(kTable, id);
  }
  TPreparedProvider p;
  const QList<TFieldDef> fields = AllTableFields(kTable, {QStringLiteral("Id")});
  p.Packet = c.Db.Select(SelectSql(fields), {id}, fields);
  p.Table = kTable;
  p.KeyFields = {QStringLiteral("Id")};
  p.AutoKey = true;
  p.CanDelete = false;
  p.FixedFields = {QStringLiteral("Id")};
  c.Prepare(QStringLiteral("dspSchema"), std::move(p));
  return {};
}

// DoQuery(var Id, var model, contour, Tip, 10). A row that is already gone
// is no error: the object is deleted either way.
TRemoteValue DeleteRow(TCallContext& c) {
  RequireWritable(c);
  c.Db.Exec(QStringLiteral("DELETE FROM scheme_rows WHERE Id = ?"), {c.Int(0)});
  return {};
}

// DoQuery(var Id, var network, 0, 0, 11): how many pipes of networks other
// than the given one have an end bound to the node.
TRemoteValue CountForeignPipes(TCallContext& c) {
  const int id = c.Int(0);
  QList<TFieldDef> fields = {TFieldDef{QStringLiteral("Cnt"), T::Int32, 0, false}};
  TDataPacket rows = c.Db.Select(
      QStringLiteral("SELECT count(*) AS Cnt FROM scheme_rows WHERE Tip = 2 AND IdNetwork <> ? "
                     "AND (abs(Nusel) = ? OR abs(Kusel) = ?)"),
      {c.Int(1), id, id}, fields);
  c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
  return {};
}

}  // namespace

QList<TParamSpec> DoQueryArgs() {
  return {InOrRef(T::Int32), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32)};
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery).
void RegisterSchemeHandlers(THandlerTable& t) {
  t.Add(QStringLiteral("DoQuery"), {1}, DoQueryArgs(), PrepareRow,
        QStringLiteral("a scheme row for editing in `dspSchema`; a new one (id <= 0) is made first and its id sent back"));
  t.Add(QStringLiteral("DoQuery"), {10}, DoQueryArgs(), DeleteRow, QStringLiteral("deletes an object's scheme row"));
  t.Add(QStringLiteral("DoQuery"), {11}, DoQueryArgs(), CountForeignPipes,
        QStringLiteral("how many pipes of other networks end at the node (`dspDop`: `Cnt`)"));
}
