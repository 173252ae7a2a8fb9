// The client's data maintenance tools:
//   ClientQuery(batch) runs a batch of statements, one per line, each ended by
//     a carriage return. Only the statements that the tools build are taken,
//     each read strictly and run with its values bound:
//       UPDATE Schem SET Geo=<number> WHERE Geo=0 and IdObject=<model> AND Id=<id>
//     Anything else refuses the whole batch before a row changes. The session
//     must be writable with full access to "fn_Edit", and each model visible
//     to its role; the batch changes all its rows or none.

#include "Apply.h"
#include "Handlers.h"
#include "Models.h"
#include "Session.h"
#include "Storage.h"

#include <QRegularExpression>

#include <cmath>

namespace {

struct TGeoUpdate {
  double Geo = 0;
  int Model = 0;
  int Id = 0;
};

TGeoUpdate ParseStatement(const QString& statement, int line) {
  static const QRegularExpression geo(QStringLiteral(
      "^UPDATE Schem SET Geo=(-?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?) WHERE Geo=0 and IdObject=(\\d{1,9}) AND Id=(\\d{1,9})$"));
  const QRegularExpressionMatch m = geo.match(statement);
  bool ok = m.hasMatch();
  TGeoUpdate u;
  if (ok) {
    u.Geo = m.captured(1).toDouble(&ok);
    ok = ok && std::isfinite(u.Geo);
    u.Model = m.captured(2).toInt();
    u.Id = m.captured(3).toInt();
  }
  if (!ok) throw EHandlerError(QStringLiteral("ClientQuery: строка %1 не принята").arg(line));
  return u;
}

TRemoteValue ClientQuery(TCallContext& c) {
  c.RequireUser();
  RequireWritable(c);
  if (RoleAccess(c.Db, c.Session.RoleId(), QStringLiteral("fn_Edit")) != 2)
    throw EHandlerError(QStringLiteral("ClientQuery: нет прав (fn_Edit)"));
  QStringList lines = c.Str(0).split(QLatin1Char('\r'));
  if (lines.last().isEmpty()) lines.removeLast();
  QList<TGeoUpdate> updates;
  for (int i = 0; i < lines.size(); ++i) updates.append(ParseStatement(lines[i], i + 1));
  for (const TGeoUpdate& u : updates) RequireModel(c, u.Model);
  return InTransaction(c.Db, [&] {
    int changed = 0;
    for (const TGeoUpdate& u : updates)
      changed += c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET Geo = ? WHERE Geo = 0 AND IdObject = ? AND Id = ?"),
                           {u.Geo, u.Model, u.Id})
                     .numRowsAffected();
    return TRemoteValue(changed);
  });
}

}  // namespace

// The client calls this through src/shell/DataTools.h.
void RegisterToolHandlers(THandlerTable& t) {
  t.Add(QStringLiteral("ClientQuery"), {In(TValueType::WideString)}, ClientQuery,
        QStringLiteral("a batch of the maintenance tools' statements (heights of geodetic marks), checked and bound"));
}
