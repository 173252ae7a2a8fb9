#include "Schema.h"

#include "Errors.h"

namespace {

using T = TValueType;

QList<TTableDef> MakeTables() {
  QList<TTableDef> t;

  // Server settings (policy values such as the client version the server requires).
  t.append({QStringLiteral("settings"),
            {{QStringLiteral("Name"), T::WideString, 50, QStringLiteral("PRIMARY KEY")},
             {QStringLiteral("Value"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
            {}});

  t.append({QStringLiteral("roles"),
            {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
             {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
            {}});

  // One row per user; the user is found by the operating-system login of the client.
  t.append({QStringLiteral("users"),
            {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
             {QStringLiteral("OsLogin"), T::WideString, 50, QStringLiteral("NOT NULL UNIQUE")},
             {QStringLiteral("FIO"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
             {QStringLiteral("RoleId"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("ReadOnly"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("AllKontursAllowed"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
             {QStringLiteral("DynamicLoading"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("CanEditBase"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
             {QStringLiteral("PingInterval"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 30000")},
             {QStringLiteral("IdUserRes"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
            {}});

  // Access rules of a role: 0 closed, 1 read, 2 full.
  t.append({QStringLiteral("access_rules"),
            {{QStringLiteral("RoleId"), T::Int32, 0, QStringLiteral("NOT NULL")},
             {QStringLiteral("ObjName"), T::WideString, 50, QStringLiteral("NOT NULL")},
             {QStringLiteral("AccessType"), T::Byte, 0,
              QStringLiteral("NOT NULL DEFAULT 0 CHECK (AccessType BETWEEN 0 AND 255)")}},
            {QStringLiteral("PRIMARY KEY (RoleId, ObjName)")}});

  // Settings that follow a user between machines: the last model and contour
  // and the separators of address captions. A user without a row has the defaults.
  t.append({QStringLiteral("user_params"),
            {{QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
             {QStringLiteral("LastObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
             {QStringLiteral("LastKontur"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
             {QStringLiteral("cdNumber"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
             {QStringLiteral("cdBlock"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
             {QStringLiteral("cdStructure"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
             {QStringLiteral("cdVvod"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
            {}});

  // Scheme rows: one row per object drawn on a network scheme (all but texts), with the
  // vertex list of line and area objects in XY (XYCount single-precision X, Y pairs relative
  // to the origin, little-endian). Nusel/Kusel (pipes) and UNusel/UKusel (channels) are the
  // bound line ends, a negative value standing for the outlet of an equipment object.
  t.append({QStringLiteral("scheme_rows"),
            {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
             {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tip"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Xo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Yo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("XY"), T::Bytes, 0, QString()},
             {QStringLiteral("XYCount"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Xcap"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Ycap"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("CapAng"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("IsCapVisible"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
             {QStringLiteral("Cod"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
             {QStringLiteral("Vid"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Color"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("ColorBorder"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("IdKontur"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
             {QStringLiteral("IdLayer"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("zBuf"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 100000")},
             {QStringLiteral("Nusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Kusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("UNusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("UKusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
            {}});

  // The regime of a source on one network type: the design values of its
  // temperature schedule, the recorded actual supply temperature ("Tfact" at
  // outdoor "Tnfact") and the break and cut-off outdoor temperatures that the
  // client computes and writes back ("Tnvoz_ns", "Tnvoz_vs").
  t.append({QStringLiteral("istok_networks"),
            {{QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
             {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
             {QStringLiteral("Tnvoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvvoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvod_p"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvod_o"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvod_vhod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvod_vs"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tvod_ns"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("UseTfact"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tfact"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tnfact"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tnvoz_ns"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
             {QStringLiteral("Tnvoz_vs"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
            {QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork)")}});

  return t;
}

}  // namespace

const TColumnDef* TTableDef::Column(const QString& name) const {
  for (const TColumnDef& c : Columns)
    if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QStringList TTableDef::ColumnNames() const {
  QStringList r;
  for (const TColumnDef& c : Columns) r.append(c.Name);
  return r;
}

const QList<TTableDef>& SchemaTables() {
  static const QList<TTableDef> tables = MakeTables();
  return tables;
}

const TTableDef* FindTable(const QString& name) {
  for (const TTableDef& t : SchemaTables())
    if (t.Name.compare(name, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

QString SqlTypeOf(TValueType t) {
  switch (t) {
    case T::WideString:
    case T::Dispatch: return QStringLiteral("TEXT");
    case T::Single:
    case T::Double: return QStringLiteral("REAL");
    case T::Bytes: return QStringLiteral("BLOB");
    default: return QStringLiteral("INTEGER");  // integers, booleans, bytes, dates (ms since 1970 UTC)
  }
}

QList<TFieldDef> TableFields(const QString& table, const QStringList& columns, const QStringList& keys) {
  const TTableDef* t = FindTable(table);
  if (!t) throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
  QList<TFieldDef> r;
  for (const QString& name : columns) {
    const TColumnDef* c = t->Column(name);
    if (!c) throw EStorageError(QStringLiteral("Нет поля %1 в таблице %2").arg(name, table));
    r.append({c->Name, c->Type, c->Size, keys.contains(c->Name, Qt::CaseInsensitive)});
  }
  return r;
}

QList<TFieldDef> AllTableFields(const QString& table, const QStringList& keys) {
  const TTableDef* t = FindTable(table);
  if (!t) throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
  return TableFields(table, t->ColumnNames(), keys);
}

QString QuoteIdent(const QString& name) {
  QString s = name;
  s.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}
