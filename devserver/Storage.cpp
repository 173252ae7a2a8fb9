/*
 * Keeps one SQLite connection, brings its tables up to the schema definition and runs statements
 * on it. Open has to succeed before the rest is used. Queries go through Exec, which throws
 * EStorageError on failure; Open turns that into false and an error text. ToSql and ToPayload
 * convert values between the stored form and the typed form of the packets, and Select applies the
 * latter to each cell.
 */
#include "Storage.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

// Qt registers connections by name for the whole process, so a unique name keeps two storages from
// replacing each other's connection.
TStorage::TStorage() : fConnectionName(QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

TStorage::~TStorage() {
  if (fDb.isValid()) {
    fDb.close();
    // The handle is let go before removeDatabase, which expects no QSqlDatabase object to be using
    // the connection still.
    fDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(fConnectionName);
  }
}

bool TStorage::Open(const QString& file, QString& error) {
  fDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnectionName);
  if (!fDb.isValid()) {
    error = QStringLiteral("Драйвер SQLite недоступен");
    return false;
  }
  fDb.setDatabaseName(file);
  if (!fDb.open()) {
    error = QStringLiteral("Не удалось открыть базу %1: %2").arg(file, fDb.lastError().text());
    return false;
  }
  try {
    // The tables are counted before CreateSchema runs; afterwards even a new file would have some.
    QSqlQuery q = Exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
    fIsNew = q.next() && q.value(0).toLongLong() == 0;
    // SQLite sets this per connection and ignores it inside a transaction, so it has to precede
    // the one CreateSchema begins.
    Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    CreateSchema();
  } catch (const EStorageError& e) {
    error = QStringLiteral("База %1 непригодна: %2").arg(file, e.Message());
    return false;
  }
  return true;
}

void TStorage::CreateSchema() {
  // SQLite can roll back table definitions, so a failure halfway leaves the file's schema as it
  // was.
  Begin();
  try {
    for (const TTableDef& t : SchemaTables()) {
      QStringList parts;
      for (const TColumnDef& c : t.Columns)
        parts.append(QStringLiteral("%1 %2 %3").arg(QuoteIdent(c.Name), SqlTypeOf(c.Type), c.Constraint).trimmed());
      parts.append(t.TableConstraints);
      Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QuoteIdent(t.Name), parts.join(QStringLiteral(", "))));

      // A file made by an older build lacks the columns added since; add them.
      QStringList present;
      // Column 1 of the table_info result is the column's name.
      QSqlQuery info = Exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(t.Name)));
      while (info.next()) present.append(info.value(1).toString());
      for (const TColumnDef& c : t.Columns) {
        if (present.contains(c.Name, Qt::CaseInsensitive)) continue;
        // SQLite cannot add a PRIMARY KEY or UNIQUE column this way, and a NOT NULL one needs a
        // default that is not null. Columns added to the schema later must keep to that.
        Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 %4")
                 .arg(QuoteIdent(t.Name), QuoteIdent(c.Name), SqlTypeOf(c.Type), c.Constraint)
                 .trimmed());
      }
    }
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

QSqlQuery TStorage::Exec(const QString& sql, const QVariantList& params) {
  QSqlQuery q(fDb);
  // Rows are not cached, so a caller can only step ahead with next and must not seek back.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EStorageError(q.lastError().text());
  // Values are bound by position, so their order must match the question marks in the text.
  for (const QVariant& p : params) q.addBindValue(p);
  if (!q.exec()) throw EStorageError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
  return q;
}

TDataPacket TStorage::Select(const QString& sql, const QVariantList& params, const QList<TFieldDef>& fields) {
  QSqlQuery q = Exec(sql, params);
  TDataPacket p;
  p.Fields = fields;
  // Fields are found by name, so the statement may list its columns in any order and return extra
  // ones. The check comes before the first row, so a missing field throws even when the result is
  // empty.
  const QSqlRecord rec = q.record();
  QList<int> columns;
  for (const TFieldDef& f : fields) {
    const int c = rec.indexOf(f.Name);
    if (c < 0) throw EStorageError(QStringLiteral("Запрос не вернул поле %1").arg(f.Name));
    columns.append(c);
  }
  while (q.next()) {
    TRow row;
    row.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) row.append(ToPayload(fields[i].Type, q.value(columns[i])));
    p.Rows.append(std::move(row));
  }
  return p;
}

// SQLite has no nested transactions: a Begin while one is open throws.
void TStorage::Begin() {
  if (!fDb.transaction()) throw EStorageError(fDb.lastError().text());
}
void TStorage::Commit() {
  if (!fDb.commit()) throw EStorageError(fDb.lastError().text());
}
// The result is not checked and nothing is thrown, so a catch block can call this and still pass
// on the first error.
void TStorage::Rollback() { fDb.rollback(); }

QString TStorage::Setting(const QString& name, const QString& defaultValue) {
  QSqlQuery q = Exec(QStringLiteral("SELECT Value FROM settings WHERE Name = ?"), {name});
  // The default stands in only for a missing row; a stored empty text is returned as it is.
  return q.next() ? q.value(0).toString() : defaultValue;
}

void TStorage::SetSetting(const QString& name, const QString& value) {
  // The conflict clause relies on Name being unique in the table; "excluded" is the row that could
  // not be inserted.
  Exec(QStringLiteral("INSERT INTO settings (Name, Value) VALUES (?, ?) ON CONFLICT(Name) DO UPDATE SET Value = excluded.Value"),
       {name, value});
}

QVariant TStorage::ToPayload(TValueType t, const QVariant& v) {
  // NULL becomes an invalid QVariant whatever the field type, so it stays distinct from 0 and from
  // empty text.
  if (!v.isValid() || v.isNull()) return {};
  switch (t) {
    // SQLite integers are read as 64 bits and cut to the field's width: 40000 read as Int16 gives
    // -25536.
    case TValueType::Int32: return static_cast<int>(v.toLongLong());
    case TValueType::Int16: return QVariant::fromValue<short>(static_cast<short>(v.toLongLong()));
    case TValueType::Byte: return QVariant::fromValue<uchar>(static_cast<uchar>(v.toLongLong()));
    case TValueType::Bool16: return v.toLongLong() != 0;
    case TValueType::Single: return v.toFloat();
    case TValueType::Double: return v.toDouble();
    // Times are stored as milliseconds since the epoch: 1000 is one second past midnight, 1
    // January 1970 UTC.
    case TValueType::DateTime: return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
    case TValueType::Bytes: return v.toByteArray();
    case TValueType::WideString:
    case TValueType::Dispatch: return v.toString();
    case TValueType::Null: return {};
  }
  return {};
}

QVariant TStorage::ToSql(TValueType t, const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (t) {
    case TValueType::Int32:
    case TValueType::Int16: return static_cast<qlonglong>(v.toInt());
    // Only the low eight bits are kept: 300 is stored as 44.
    case TValueType::Byte: return static_cast<qlonglong>(v.toUInt() & 0xFF);
    case TValueType::Bool16: return static_cast<qlonglong>(v.toBool() ? 1 : 0);
    case TValueType::Single:
    case TValueType::Double: return v.toDouble();
    // The count is of an instant, so a local time and the same moment in UTC store the same
    // number.
    case TValueType::DateTime: return static_cast<qlonglong>(v.toDateTime().toMSecsSinceEpoch());
    case TValueType::Bytes: return v.toByteArray();
    case TValueType::WideString:
    case TValueType::Dispatch: {
      // The SQLite driver binds a null QString as NULL; an empty text must stay ''.
      const QString s = v.toString();
      return s.isNull() ? QString(QLatin1String("")) : s;
    }
    case TValueType::Null: return {};
  }
  return {};
}
