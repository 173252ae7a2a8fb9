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
