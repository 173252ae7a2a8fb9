// The equipment on pipes (valves 10, regulators 11, washers 12, jumpers 13, meters 14,
// water wells 15 in scheme_rows) and the drainage objects (drop wells 101, treatment
// facilities 102):
//   DoQuery(var Id, var model, var contour, 0, passport code) prepares the element's
//     passport data: its scheme row in dspSchema (the row of that id, kind and model,
//     editable), and its passport data (table equip_params, made on the first request) as
//     the information part in dspPotrInfo (dspUchInfo for the treatment facility) and the
//     hydraulic part in dspUchastki. An id of another kind or model has no rows at all.
//     Codes: 110 + (kind - 10) for the equipment, 1101 the drop well, 1102 the facility.
//   SchemViewMode(7, 2, var network, 0, ids) lists in dspSpisok ("Tip", "Id") the network
//     that drains to the treatment facility named by ids (one decimal id): every pipe of
//     that network reachable from the facility through pipe ends, and every object at their
//     ends, the facility itself left out.

#include "Handlers.h"
#include "Session.h"
#include "Storage.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

using T = TValueType;

constexpr int kPipeTip = 2;
constexpr int kViewNetwork = 7;
constexpr int kDrainsToFacility = 2;

QString Columns(const QList<TFieldDef>& fields) {
  QStringList cols;
  for (const TFieldDef& f : fields) cols.append(QuoteIdent(f.Name));
  return cols.join(QStringLiteral(", "));
}

// One row of equip_params with the given columns, editable but neither added nor deleted.
TPreparedProvider ParamsProvider(TCallContext& c, int id, const QStringList& columns) {
  const QList<TFieldDef> fields = TableFields(QStringLiteral("equip_params"), columns, {QStringLiteral("IdElem")});
  TPreparedProvider p;
  p.Packet = c.Db.Select(QStringLiteral("SELECT %1 FROM equip_params WHERE IdElem = ?").arg(Columns(fields)), {id}, fields);
  p.Table = QStringLiteral("equip_params");
  p.KeyFields = {QStringLiteral("IdElem")};
  p.CanInsert = false;
  p.CanDelete = false;
  p.FixedFields = {QStringLiteral("IdElem")};
  return p;
}

THandlerFn PassportRows(int tip, const QString& infoProvider) {
  return [tip, infoProvider](TCallContext& c) -> TRemoteValue {
    const int id = c.Int(0);
    const int model = c.Int(1);
    const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    TPreparedProvider row;
    row.Packet = c.Db.Select(
        QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?").arg(Columns(scheme)),
        {id, tip, model}, scheme);
    const bool found = !row.Packet.Rows.isEmpty();
    row.Table = QStringLiteral("scheme_rows");
    row.KeyFields = {QStringLiteral("Id")};
    row.CanInsert = false;
    row.CanDelete = false;
    row.FixedFields = {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip")};
    c.Prepare(QStringLiteral("dspSchema"), std::move(row));

    // Only an element of the model has passport data.
    const int elem = found ? id : 0;
    if (found) c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO equip_params (IdElem) VALUES (?)"), {id});
    c.Prepare(infoProvider, ParamsProvider(c, elem, {QStringLiteral("IdElem"), QStringLiteral("Note")}));
    c.Prepare(QStringLiteral("dspUchastki"),
              ParamsProvider(c, elem,
                             {QStringLiteral("IdElem"), QStringLiteral("DiamSh"), QStringLiteral("FixNaporP"),
                              QStringLiteral("FixNaporO")}));
    return {};
  };
}

// The one facility id of the id text; anything but a plain decimal number is refused.
int FacilityIdOf(const QString& text) {
  bool ok = false;
  const int id = text.trimmed().toInt(&ok, 10);
  if (!ok || id <= 0) throw EHandlerError(QStringLiteral("SchemViewMode: неверный код очистного сооружения \"%1\"").arg(text));
  return id;
}

TRemoteValue DrainNetwork(TCallContext& c) {
  const int network = c.Int(2);
  const int facility = FacilityIdOf(c.Str(4));
  c.SetRef(2, network);

  QSqlQuery model = c.Db.Exec(QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = ?"), {facility});
  const int idObject = model.next() ? model.value(0).toInt() : 0;

  // The pipes of the network by the objects at their ends (an outlet end is negative).
  QHash<int, QList<QPair<int, int>>> pipesAt;   // object -> (pipe, object at the other end)
  QSqlQuery pipes = c.Db.Exec(
      QStringLiteral("SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = ? AND IdNetwork = ? AND IdObject = ?"),
      {kPipeTip, network, idObject});
  while (pipes.next()) {
    const int pipe = pipes.value(0).toInt();
    const int n = pipes.value(1).toInt();
    const int k = pipes.value(2).toInt();
    if (n > 0) pipesAt[n].append({pipe, k});
    if (k > 0) pipesAt[k].append({pipe, n});
  }

  QList<int> order;
  QSet<int> seen{facility};
  QList<int> queue{facility};
  while (!queue.isEmpty()) {
    const int at = queue.takeFirst();
    for (const auto& [pipe, other] : pipesAt.value(at)) {
      if (!seen.contains(pipe)) {
        seen.insert(pipe);
        order.append(pipe);
      }
      if (other > 0 && !seen.contains(other)) {
        seen.insert(other);
        order.append(other);
        queue.append(other);
      }
    }
  }

  TDataPacket rows;
  rows.Fields = {TFieldDef{QStringLiteral("Tip"), T::Int32, 0, false}, TFieldDef{QStringLiteral("Id"), T::Int32, 0, true}};
  for (int id : order) {
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ?"), {id});
    if (q.next()) rows.Rows.append(TRow{q.value(0).toInt(), id});
  }
  c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
  return {};
}

}  // namespace

void RegisterEquipmentHandlers(THandlerTable&) {
  for (int tip = 10; tip <= 15; ++tip) AddDoQueryCode(100 + tip, PassportRows(tip, QStringLiteral("dspPotrInfo")));
  AddDoQueryCode(1101, PassportRows(101, QStringLiteral("dspPotrInfo")));
  AddDoQueryCode(1102, PassportRows(102, QStringLiteral("dspUchInfo")));
  AddSchemViewMode(kViewNetwork, kDrainsToFacility, DrainNetwork);
}
