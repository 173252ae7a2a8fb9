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
#include "Models.h"
#include "Session.h"
#include "Storage.h"

#include <QHash>

namespace {

using T = TValueType;

constexpr int kViewSourceNetwork = 7;

QHash<QPair<int, int>, THandlerFn>& ViewModes() {
  static QHash<QPair<int, int>, THandlerFn> modes;
  return modes;
}

QString SchemeSelect(const QList<TFieldDef>& fields, const QString& where) {
  return QStringLiteral("SELECT %1 FROM scheme_rows WHERE %2").arg(ColumnList(fields), where);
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
    const QString sql =
        QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = ? ORDER BY IdNetwork").arg(ColumnList(regimes));
    for (const char* provider : {"dspPotrSystem", "dspPotrInfo", "dspUchastki"})
      c.Prepare(QString::fromLatin1(provider), TPreparedProvider::ReadOnly(c.Db.Select(sql, {id}, regimes)));
    return {};
  };
}

TRemoteValue SourceNetwork(TCallContext& c) {
  return NetworkReachedFrom(c, QStringLiteral("SchemViewMode: неверный код источника \"%1\""));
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
