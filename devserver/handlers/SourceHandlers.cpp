// Sources (boiler houses 71, CTPs 72, pump stations 73, reservoirs 74 in scheme_rows):
//   DoQuery(var Id, var second, contour, 0, 700 + kind) prepares a source's
//     passport data: its scheme row in dspSchema (the row of that id and kind
//     whose model is the second value; for a reservoir (704) whose network is
//     the second value) and its regimes on the network types (istok_networks)
//     in dspPotrSystem, dspPotrInfo and dspUchastki. A source with no regime has
//     no passport information; an id of another kind has no scheme row.
// And the view modes of the scheme:
//   SchemViewMode(kind, mode, var network, selector, ids) lists in dspSpisok
//     ("Tip", "Id") the objects of a view mode; groups add the (kind, mode)
//     pairs they answer with AddSchemViewMode. Kind 7, mode 1: the elements
//     that the source named by ids (one decimal id) feeds on the network:
//     every pipe of that network reachable from the source through pipe ends,
//     and every object at the ends of those pipes, the source itself left out.

#include "Handlers.h"
#include "Session.h"
#include "Storage.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

using T = TValueType;

constexpr int kPipeTip = 2;
constexpr int kViewSourceNetwork = 7;

QHash<QPair<int, int>, THandlerFn>& ViewModes() {
  static QHash<QPair<int, int>, THandlerFn> modes;
  return modes;
}

QString SchemeSelect(const QList<TFieldDef>& fields, const QString& where) {
  QStringList cols;
  for (const TFieldDef& f : fields) cols.append(QuoteIdent(f.Name));
  return QStringLiteral("SELECT %1 FROM scheme_rows WHERE %2").arg(cols.join(QStringLiteral(", ")), where);
}

THandlerFn SourcePassport(int kind) {
  return [kind](TCallContext& c) -> TRemoteValue {
    const int id = c.Int(0);
    const int tip = 70 + kind;
    // A reservoir is asked for with the network, the other kinds with the model.
    const QString where = kind == 4 ? QStringLiteral("Id = ? AND Tip = ? AND IdNetwork = ?")
                                    : QStringLiteral("Id = ? AND Tip = ? AND IdObject = ?");
    const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspSchema"),
              TPreparedProvider::ReadOnly(c.Db.Select(SchemeSelect(scheme, where), {id, tip, c.Int(1)}, scheme)));

    const QList<TFieldDef> regimes =
        AllTableFields(QStringLiteral("istok_networks"), {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")});
    QStringList cols;
    for (const TFieldDef& f : regimes) cols.append(QuoteIdent(f.Name));
    const QString sql = QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = ? ORDER BY IdNetwork")
                            .arg(cols.join(QStringLiteral(", ")));
    for (const char* provider : {"dspPotrSystem", "dspPotrInfo", "dspUchastki"})
      c.Prepare(QString::fromLatin1(provider), TPreparedProvider::ReadOnly(c.Db.Select(sql, {id}, regimes)));
    return {};
  };
}

// The one source id of the id text; anything but a plain decimal number is refused.
int SourceIdOf(const QString& text) {
  bool ok = false;
  const int id = text.trimmed().toInt(&ok, 10);
  if (!ok || id <= 0) throw EHandlerError(QStringLiteral("SchemViewMode: неверный код источника \"%1\"").arg(text));
  return id;
}

TRemoteValue SourceNetwork(TCallContext& c) {
  const int network = c.Int(2);
  const int source = SourceIdOf(c.Str(4));
  c.SetRef(2, network);

  QSqlQuery model = c.Db.Exec(QStringLiteral("SELECT IdObject FROM scheme_rows WHERE Id = ?"), {source});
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

  QList<int> order;   // pipes and objects in the order they are reached
  QSet<int> seen{source};
  QList<int> queue{source};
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

  const QList<TFieldDef> fields = {TFieldDef{QStringLiteral("Tip"), T::Int32, 0, false},
                                   TFieldDef{QStringLiteral("Id"), T::Int32, 0, true}};
  TDataPacket rows;
  rows.Fields = fields;
  for (int id : order) {
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ?"), {id});
    if (q.next()) rows.Rows.append(TRow{q.value(0).toInt(), id});
  }
  c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
  return {};
}

TRemoteValue SchemViewMode(TCallContext& c) {
  c.RequireUser();
  const auto it = ViewModes().constFind({c.Int(0), c.Int(1)});
  if (it == ViewModes().constEnd())
    throw EHandlerError(QStringLiteral("SchemViewMode: неизвестный режим %1, %2").arg(c.Int(0)).arg(c.Int(1)));
  return it.value()(c);
}

}  // namespace

void AddSchemViewMode(int kind, int mode, THandlerFn fn) { ViewModes().insert({kind, mode}, std::move(fn)); }

void RegisterSourceHandlers(THandlerTable& t) {
  t.Add(QStringLiteral("SchemViewMode"),
        {In(T::Int32), In(T::Int32), Ref(T::Int32), In(T::Int32), In(T::WideString)}, SchemViewMode);
  AddSchemViewMode(kViewSourceNetwork, 1, SourceNetwork);
  for (int kind = 1; kind <= 4; ++kind) AddDoQueryCode(700 + kind, SourcePassport(kind));
}
