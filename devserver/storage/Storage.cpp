#include "storage/Storage.h"

#include "storage/KindsInStep.h"
#include "storage/SourceKinds.h"
#include "storage/StatementLog.h"

#include "platform/remote/CborBytes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The current row as an array of its fields, each from its column (by default the field's place).
void AppendRow(QByteArray& out, sqlite3_stmt* st, const QList<TFieldDef>& fields, const QList<int>& columns = {});

using TStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

TStatement PrepareStatement(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(db)));
    return TStatement(raw, sqlite3_finalize);
}

// Steps to the statement's next row; false once its rows are done.
bool NextRow(sqlite3* db, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}

// The element rows from which a file opened has its rows' encodings made at once.
constexpr qint64 kFillFromRows = 50000;

constexpr int kBusyTimeoutMs = 10000;
} // namespace

TStorage::TStorage()
    : fConnectionName(QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

TStorage::~TStorage()
{
    if (fDb.isValid()) {
        fDb.close();
        fDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(fConnectionName);
    }
}

void TStorage::ConfigureLibrary()
{
    // Without the counts of its memory, which the server never reads, the library takes no
    // lock of its own for each block it takes or frees: the readers that read a long answer in
    // ranges side by side would otherwise wait for one another at every one.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

bool TStorage::OpenConnection(const QString& file, QString& error)
{
    fDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnectionName);
    if (!fDb.isValid()) {
        error = QStringLiteral("Драйвер SQLite недоступен");
        return false;
    }
    fDb.setDatabaseName(file);
    // A short write of another connection is waited for, not taken as a failure.
    fDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!fDb.open()) {
        error = QStringLiteral("Не удалось открыть базу %1: %2").arg(file, fDb.lastError().text());
        return false;
    }
    fFile = file;
    StatementLog::Attach(Handle());
    // Each call off the event loop opens its own connection. The passing tables of a statement
    // (a walk's visited rows, a UNION, an IN list, a sort) stay in memory: in a temporary file
    // each would cost a new connection the file's making and a write of every page.
    QSqlQuery temp(fDb);
    if (!temp.exec(QStringLiteral("PRAGMA temp_store = MEMORY"))) {
        error = QStringLiteral("Не удалось открыть базу %1: %2").arg(file, temp.lastError().text());
        return false;
    }
    // A heat-loss request or a run reads a large network's rows several times over: a page cache
    // of up to 64 MiB (filled only as pages are read) keeps them from being read from the file
    // again each time.
    QSqlQuery cache(fDb);
    cache.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    return true;
}

bool TStorage::Open(const QString& file, QString& error)
{
    if (!OpenConnection(file, error))
        return false;
    try {
        {
            QSqlQuery q = Exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
            fIsNew = q.next() && q.value(0).toLongLong() == 0;
        }
        // Readers on other connections keep reading while one connection writes.
        QSqlQuery mode = Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!mode.next() || mode.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            throw EStorageError(QStringLiteral("журнал упреждающей записи недоступен"));
        mode.finish();
        // With the write-ahead log a commit need not wait for the disk: the file stays whole, a
        // crash of the machine may only lose the last commits. Imports commit a row at a time.
        Exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // The pages a transaction changes stay in memory until it commits (a transaction of many
        // import statements changes a few thousand): written to the log once, not spilled to
        // it and written again.
        Exec(QStringLiteral("PRAGMA cache_size = -32768"));
        Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        CreateSchema();
    } catch (const EStorageError& e) {
        error = QStringLiteral("База %1 непригодна: %2").arg(file, e.Message());
        return false;
    }
    return true;
}

bool TStorage::OpenReader(const QString& file, QString& error)
{
    fReader = true;
    if (!OpenAnother(file, QStringLiteral("PRAGMA query_only = ON"), error))
        return false;
    // A reader is opened for one call and reads its pages once: mapped, they are read in place,
    // instead of each page being copied into a page cache that is filled for this call alone.
    QSqlQuery map(fDb);
    map.exec(QStringLiteral("PRAGMA mmap_size = 2147418112"));
    return true;
}

bool TStorage::OpenWriter(const QString& file, QString& error)
{
    return OpenAnother(file, QStringLiteral("PRAGMA foreign_keys = ON"), error);
}

bool TStorage::OpenAnother(const QString& file, const QString& pragma, QString& error)
{
    if (!OpenConnection(file, error))
        return false;
    try {
        Exec(pragma);
    } catch (const EStorageError& e) {
        error = QStringLiteral("База %1 непригодна: %2").arg(file, e.Message());
        return false;
    }
    return true;
}

void TStorage::CreateSchema()
{
    Begin();
    try {
        for (const TTableDef& t : SchemaTables()) {
            QStringList parts;
            for (const TColumnDef& c : t.Columns)
                parts.append(
                    QStringLiteral("%1 %2 %3").arg(QuoteIdent(c.Name), SqlTypeOf(c.Type), c.Constraint).trimmed());
            parts.append(t.TableConstraints);
            Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                     .arg(QuoteIdent(t.Name), parts.join(QStringLiteral(", "))));

            // A file made by an older build lacks the columns added since; add them. The stored
            // key's columns (by their place in it) from the same read.
            QStringList present;
            QList<std::pair<int, QString>> storedKey;
            QSqlQuery info = Exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(t.Name)));
            while (info.next()) {
                present.append(info.value(1).toString());
                if (info.value(5).toInt() > 0)
                    storedKey.append({info.value(5).toInt(), info.value(1).toString()});
            }
            for (const TColumnDef& c : t.Columns) {
                if (present.contains(c.Name, Qt::CaseInsensitive))
                    continue;
                Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 %4")
                         .arg(QuoteIdent(t.Name), QuoteIdent(c.Name), SqlTypeOf(c.Type), c.Constraint)
                         .trimmed());
            }
            WidenPrimaryKey(t, parts, storedKey);
        }
        // The rows that older builds copied a section into while it was edited; its values are
        // kept only where the views read them.
        for (const char* staging : {"pipe_passport_edit", "pipe_section_edit", "kanal_section_edit"})
            Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(staging)));
        for (const TViewDef& v : SchemaViews()) {
            Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(QuoteIdent(v.Table.Name)));
            Exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(QuoteIdent(v.Table.Name), v.Select));
            for (const QString& trigger : v.Triggers)
                Exec(trigger);
        }
        MoveYearPeriodsIntoGroups();
        KeepSourcePlaces(*this);
        // The pipe and section labels are loaded by kind in id order, a few in a town of many
        // rows; without these each of their packets would read every row of the model.
        Exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS scheme_rows_pipe_labels ON scheme_rows (IdObject) WHERE Tip = 5"));
        Exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS scheme_rows_section_labels ON scheme_rows (IdObject) WHERE Tip = 51"));
        // A calculation walks one network type's pipes by their ends and finds the sources that
        // bound it; a run replaces its source's and type's results. The kind stands in the index
        // too: SQLite reads a query's columns from an index alone only when the index holds
        // every column the query names, the kind of its condition included, and a network of a
        // million pipes read from their rows costs seconds. It takes the place of the index
        // without the kind that older files have.
        Exec(QStringLiteral("DROP INDEX IF EXISTS scheme_rows_network_pipes"));
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_network_pipe_ends ON scheme_rows "
                            "(IdObject, IdNetwork, Nusel, Kusel, Tip) WHERE Tip = 2"));
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_sources ON scheme_rows (IdObject) "
                            "WHERE Tip IN (71, 72, 73, 74, 102)"));
        // The walk goes from an object to the pipes that start or end at it, whichever sign
        // the end carries, and reads only the part of the network the source reaches. The ends
        // stand in the indexes, so the walk never reads the pipes' rows themselves; these take
        // the place of the indexes of the ends alone that older files have. The walks name them
        // (handlers/NetworkQueries.cpp): without statistics SQLite would take the network's
        // covering index above, or the kinds' below, and read the whole network at each step.
        Exec(QStringLiteral("DROP INDEX IF EXISTS scheme_rows_pipe_starts"));
        Exec(QStringLiteral("DROP INDEX IF EXISTS scheme_rows_pipe_ends"));
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_pipe_start_ends ON scheme_rows "
                            "(IdObject, IdNetwork, abs(Nusel), Nusel, Kusel) WHERE Tip = 2"));
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_pipe_end_starts ON scheme_rows "
                            "(IdObject, IdNetwork, abs(Kusel), Nusel, Kusel) WHERE Tip = 2"));
        // A run finds the shut valves, a few of many.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS valve_params_shut ON valve_params (IdValve, StepP, StepO) "
                            "WHERE StepP <> 0 OR StepO <> 0"));
        // The source-data grids read an element kind of one contour in id order.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_kontur ON scheme_rows (IdObject, Tip, IdKontur)"));
        // The view modes read one or two kinds of a model in id order, a large model's in id
        // ranges side by side: with the kind and the id together in an index, each range is
        // found at once and needs no sort.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_model_kinds ON scheme_rows (IdObject, Tip)"));
        // A run reads the systems of the consumers it reached.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS potr_systems_consumer ON potr_systems (IdPotr)"));
        // The information windows read one consumer's calculated systems.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS calc_systems_consumer ON calc_systems (IdPotr)"));
        // A building's record is written under the rule of the consumers at its address.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_address ON scheme_rows (IdAddress) WHERE Tip = 1"));
        // The imports find a consumer by its subscriber number and an element by its code, a row
        // of the workbook at a time.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_abon ON scheme_rows (IdObject, AbonNumber) "
                            "WHERE Tip = 1"));
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_cod ON scheme_rows (IdObject, Cod)"));
        // A scheme load reads a model's elements in id order a packet at a time, each from the
        // last id of the one before: without an index of them in id order, each packet would sort
        // every row of the model after that id. The labels have indexes of their own.
        Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS scheme_rows_model_elements ON scheme_rows (IdObject) "
                            "WHERE Tip NOT IN (5, 51)"));
        KeepSchemeRowCounts();
        KeepSchemeRowsWire();
        KeepKindsInStep(*this);
        // A small file's rows are encoded as they are read, at no cost worth a fill at each start.
        QSqlQuery elements =
            Exec(QStringLiteral("SELECT COALESCE(SUM(Cnt), 0) FROM scheme_row_counts WHERE Tip NOT IN (5, 51)"));
        if (elements.next() && elements.value(0).toLongLong() >= kFillFromRows)
            FillSchemeRowsWire();
        // A consumer result table lists one source's systems of a kind by consumer: read in that
        // order from here, a hundred thousand of them need no sorting.
        Exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS calc_systems_source_kind ON calc_systems (IdIstok, SysType, IdPotr)"));
        for (const char* table : {"calc_pipes", "calc_nodes", "calc_systems", "pipe_heat_losses"})
            Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_pair ON %1 (IdIstok, IdNetwork)")
                     .arg(QLatin1String(table)));
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

namespace {

// The columns of a table's primary key as its definition gives them, in order.
QStringList PrimaryKeyOf(const TTableDef& t)
{
    static const QRegularExpression key(QStringLiteral("^PRIMARY KEY \\((.*)\\)$"));
    for (const QString& c : t.TableConstraints)
        if (const QRegularExpressionMatch m = key.match(c.trimmed()); m.hasMatch()) {
            QStringList r;
            for (const QString& name : m.captured(1).split(QLatin1Char(',')))
                r.append(name.trimmed());
            return r;
        }
    for (const TColumnDef& c : t.Columns)
        if (c.Constraint.contains(QLatin1String("PRIMARY KEY")))
            return {c.Name};
    return {};
}

} // namespace

// A file made by an older build keeps a table whose key has grown since (the results of a run
// are kept per object and pair now, once per object then): the table is made anew with the
// wider key and its rows copied, which fit it, as the narrower key kept them unique. A key that
// is no wider is left as it is: its rows might not fit.
void TStorage::WidenPrimaryKey(
    const TTableDef& t, const QStringList& definition, const QList<std::pair<int, QString>>& present)
{
    const QStringList wanted = PrimaryKeyOf(t);
    if (present.isEmpty() || present.size() >= wanted.size())
        return;
    for (const auto& [at, name] : std::as_const(present))
        if (!wanted.contains(name, Qt::CaseInsensitive))
            return;
    const QString old = QuoteIdent(t.Name + QStringLiteral("_narrow_key"));
    const QString columns = ColumnList(AllTableFields(t.Name));
    Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdent(t.Name), old));
    Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdent(t.Name), definition.join(QStringLiteral(", "))));
    Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(QuoteIdent(t.Name), columns, old));
    Exec(QStringLiteral("DROP TABLE %1").arg(old));
}

void TStorage::KeepSchemeRowCounts()
{
    const bool made =
        !Exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'scheme_row_counts'")).next();
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS scheme_row_counts (IdObject INTEGER NOT NULL, Tip INTEGER NOT "
                        "NULL, Cnt INTEGER NOT NULL, PRIMARY KEY (IdObject, Tip)) WITHOUT ROWID"));
    // A file made before the counts were kept is counted once, as it opens.
    if (made)
        Exec(QStringLiteral("INSERT INTO scheme_row_counts (IdObject, Tip, Cnt) SELECT IdObject, Tip, count(*) "
                            "FROM scheme_rows WHERE IdObject IS NOT NULL AND Tip IS NOT NULL GROUP BY IdObject, Tip"));
    const QString add =
        QStringLiteral("INSERT INTO scheme_row_counts (IdObject, Tip, Cnt) VALUES (NEW.IdObject, NEW.Tip, 1) "
                       "ON CONFLICT (IdObject, Tip) DO UPDATE SET Cnt = Cnt + 1;");
    const QString take =
        QStringLiteral("UPDATE scheme_row_counts SET Cnt = Cnt - 1 WHERE IdObject = OLD.IdObject AND Tip = OLD.Tip;");
    Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS scheme_row_counts_insert AFTER INSERT ON scheme_rows "
                        "WHEN NEW.IdObject IS NOT NULL AND NEW.Tip IS NOT NULL BEGIN %1 END")
             .arg(add));
    Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS scheme_row_counts_delete AFTER DELETE ON scheme_rows "
                        "BEGIN %1 END")
             .arg(take));
    Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS scheme_row_counts_update AFTER UPDATE OF IdObject, Tip ON "
                        "scheme_rows WHEN OLD.IdObject IS NOT NEW.IdObject OR OLD.Tip IS NOT NEW.Tip BEGIN %1 "
                        "INSERT INTO scheme_row_counts (IdObject, Tip, Cnt) SELECT NEW.IdObject, NEW.Tip, 1 "
                        "WHERE NEW.IdObject IS NOT NULL AND NEW.Tip IS NOT NULL "
                        "ON CONFLICT (IdObject, Tip) DO UPDATE SET Cnt = Cnt + 1; END")
             .arg(take));
}

QList<TFieldDef> TStorage::SchemeElementFields()
{
    return AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
}

void TStorage::KeepSchemeRowsWire()
{
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS scheme_rows_wire (Id INTEGER PRIMARY KEY, Row BLOB NOT NULL)"));
    // An id given again (a row deleted and made anew) never finds the old row's encoding.
    for (const auto& [when, ids] :
        {std::pair {"INSERT", "NEW.Id"}, std::pair {"UPDATE", "OLD.Id, NEW.Id"}, std::pair {"DELETE", "OLD.Id"}})
        Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS scheme_rows_wire_%1 AFTER %2 ON scheme_rows "
                            "BEGIN DELETE FROM scheme_rows_wire WHERE Id IN (%3); END")
                 .arg(QString::fromLatin1(when).toLower(), QLatin1String(when), QLatin1String(ids)));
    QString fields;
    for (const TFieldDef& f : SchemeElementFields())
        fields += f.Name + QLatin1Char(':') + QString::number(int(f.Type)) + QLatin1Char(';');
    if (Setting(QStringLiteral("scheme_rows_wire_fields")) != fields) {
        Exec(QStringLiteral("DELETE FROM scheme_rows_wire"));
        SetSetting(QStringLiteral("scheme_rows_wire_fields"), fields);
    }
}

void TStorage::FillSchemeRowsWire()
{
    const QList<TFieldDef> fields = SchemeElementFields();
    const auto id = std::find_if(fields.begin(), fields.end(), [](const TFieldDef& f) { return f.Name == "Id"; });
    if (id == fields.end())
        throw EStorageError(QStringLiteral("Строки схемы без поля Id"));
    const int idColumn = int(id - fields.begin());
    TBulkStatement insert(*this, QStringLiteral("INSERT INTO scheme_rows_wire (Id, Row) VALUES (?, ?)"));
    sqlite3* db = Handle();
    const TStatement st = PrepareStatement(db,
        QStringLiteral("SELECT %1 FROM scheme_rows r WHERE r.Tip NOT IN (5, 51) AND NOT EXISTS "
                       "(SELECT 1 FROM scheme_rows_wire w WHERE w.Id = r.Id) ORDER BY r.Id")
            .arg(ColumnList(fields, QStringLiteral("r"))));
    sqlite3_stmt* raw = st.get();
    QByteArray row;
    while (NextRow(db, raw)) {
        row.clear();
        AppendRow(row, raw, fields);
        insert.Run({sqlite3_column_int64(raw, idColumn), row});
    }
}

void TStorage::MoveYearPeriodsIntoGroups()
{
    if (Exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'norm_periods'")).next()) {
        if (Exec(QStringLiteral("SELECT 1 FROM norm_periods")).next()) {
            QSqlQuery next = Exec(QStringLiteral("SELECT (SELECT COALESCE(MAX(Id), 0) + 1 FROM norm_temp_groups), "
                                                 "(SELECT COALESCE(MAX(Id), 0) FROM norm_temp_periods), "
                                                 "(SELECT COUNT(*) FROM norm_temp_groups WHERE IsActive <> 0)"));
            next.next();
            const int group = next.value(0).toInt();
            const int offset = next.value(1).toInt();
            // The run read these rows; they stay its year unless the directory already names one.
            const bool active = next.value(2).toInt() == 0;
            next.finish();
            Exec(QStringLiteral("INSERT INTO norm_temp_groups (Id, IsActive, Caption, Prim) VALUES (?, ?, ?, '')"),
                {group, active ? 1 : 0, QStringLiteral("Периоды года")});
            Exec(QStringLiteral("INSERT INTO norm_temp_periods (Id, IdGroup, Month, Period, Temp_Grunt, Temp_Voz, "
                                "TempHolodVoda, KolChasov, Ispitanie, Zapolnenie, IsOtop, SredneGod) SELECT Id + ?, ?, "
                                "Month, Period, Temp_Grunt, Temp_Voz, TempHolodVoda, KolChasov, Ispitanie <> 0, "
                                "Zapolnenie <> 0, IsOtop <> 0, SredneGod <> 0 FROM norm_periods"),
                {offset, group});
        }
        Exec(QStringLiteral("DROP TABLE norm_periods"));
    }
    // The network kinds are the purposes the water temperatures are kept by; the separate list
    // of purposes older files have was never read.
    Exec(QStringLiteral("DROP TABLE IF EXISTS norm_net_purposes"));
}

QSqlQuery TStorage::Exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(fDb);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EStorageError(q.lastError().text());
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw EStorageError(
            q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    return q;
}

TDataPacket TStorage::Select(const QString& sql, const QVariantList& params, const QList<TFieldDef>& fields)
{
    QSqlQuery q = Exec(sql, params);
    TDataPacket p;
    p.Fields = fields;
    const QSqlRecord rec = q.record();
    QList<int> columns;
    for (const TFieldDef& f : fields) {
        const int c = rec.indexOf(f.Name);
        if (c < 0)
            throw EStorageError(QStringLiteral("Запрос не вернул поле %1").arg(f.Name));
        columns.append(c);
    }
    while (q.next()) {
        TRow row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row.append(ToPayload(fields[i].Type, q.value(columns[i])));
        p.Rows.append(std::move(row));
    }
    return p;
}

namespace {

// A whole-number column value (of the storage class sqlType) as the driver gives it to
// Select: a real is rounded.
qint64 WholeValue(sqlite3_stmt* st, int c, int sqlType)
{
    return sqlType == SQLITE_FLOAT ? qRound64(sqlite3_column_double(st, c)) : sqlite3_column_int64(st, c);
}
qint64 WholeValue(sqlite3_stmt* st, int c)
{
    return WholeValue(st, c, sqlite3_column_type(st, c));
}

void AppendColumn(QByteArray& out, sqlite3_stmt* st, int c, TValueType t);

void AppendRow(QByteArray& out, sqlite3_stmt* st, const QList<TFieldDef>& fields, const QList<int>& columns)
{
    CborBytes::AppendHead(out, CborBytes::Array, static_cast<quint64>(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        AppendColumn(out, st, columns.isEmpty() ? i : columns[i], fields[i].Type);
}

// One column of the current row in the payload form of its field (as ToPayload).
void AppendColumn(QByteArray& out, sqlite3_stmt* st, int c, TValueType t)
{
    using namespace CborBytes;
    const int sqlType = sqlite3_column_type(st, c);
    if (sqlType == SQLITE_NULL)
        return AppendNull(out);
    switch (t) {
    case TValueType::Int32:
        return AppendInt(out, static_cast<int>(WholeValue(st, c, sqlType)));
    case TValueType::Int16:
        return AppendInt(out, static_cast<short>(WholeValue(st, c, sqlType)));
    case TValueType::Byte:
        return AppendInt(out, static_cast<uchar>(WholeValue(st, c, sqlType)));
    case TValueType::Bool16:
        return AppendBool(out, WholeValue(st, c, sqlType) != 0);
    case TValueType::Single:
        return AppendDouble(out, static_cast<double>(static_cast<float>(sqlite3_column_double(st, c))));
    case TValueType::Double:
        return AppendDouble(out, sqlite3_column_double(st, c));
    case TValueType::DateTime:
        return AppendInt(out, sqlite3_column_int64(st, c));
    case TValueType::Bytes: {
        const void* data = sqlite3_column_blob(st, c);
        return AppendBytes(out, data, sqlite3_column_bytes(st, c));
    }
    case TValueType::WideString:
    case TValueType::Dispatch: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return AppendUtf8(out, text, sqlite3_column_bytes(st, c));
    }
    case TValueType::Null:
        break;
    }
    AppendNull(out);
}

void Bind(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(st, i, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text64(
                st, i, u.constData(), static_cast<sqlite3_uint64>(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

TStorage::TBulkStatement::TBulkStatement(TStorage& db, const QString& sql) : fDb(db.Handle())
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(fDb, text.constData(), static_cast<int>(text.size()), &fStatement, nullptr) != SQLITE_OK)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(fDb)));
}

TStorage::TBulkStatement::~TBulkStatement()
{
    sqlite3_finalize(fStatement);
}

void TStorage::TBulkStatement::Run(const QVariantList& params)
{
    sqlite3_reset(fStatement);
    for (int i = 0; i < params.size(); ++i)
        Bind(fDb, fStatement, i + 1, params[i]);
    const int rc = sqlite3_step(fStatement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(fDb));
        sqlite3_reset(fStatement);
        throw EStorageError(message);
    }
}

TStorage::TEncodedRows TStorage::SelectEncoded(const QString& sql, const QVariantList& params,
    const QList<TFieldDef>& fields, qint64 maxBytes, int keyField,
    const std::function<void(const QByteArray&, qsizetype)>& part, qint64 partBytes)
{
    sqlite3* db = Handle();
    const TStatement st = PrepareStatement(db, sql);
    sqlite3_stmt* raw = st.get();
    for (int i = 0; i < params.size(); ++i)
        Bind(db, raw, i + 1, params[i]);

    const auto column = [raw](const QString& name) {
        for (int c = 0; c < sqlite3_column_count(raw); ++c)
            if (QString::fromUtf8(sqlite3_column_name(raw, c)).compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    QList<int> columns;
    for (const TFieldDef& f : fields) {
        columns.append(column(f.Name));
        if (columns.last() < 0)
            throw EStorageError(QStringLiteral("Запрос не вернул поле %1").arg(f.Name));
    }
    const int wire = column(QLatin1String(kWireRowColumn));
    TEncodedRows r;
    while (NextRow(db, raw)) {
        const qsizetype rowStart = r.Bytes.size();
        // The buffer grows by doubling ahead of the rows: left to the small appends it would
        // be copied over and over, which costs more than the encoding itself.
        constexpr qsizetype kRowRoom = 64 * 1024;
        if (r.Bytes.capacity() - rowStart < kRowRoom)
            r.Bytes.reserve(2 * r.Bytes.capacity() + kRowRoom);
        if (wire >= 0 && sqlite3_column_type(raw, wire) == SQLITE_BLOB)
            r.Bytes.append(static_cast<const char*>(sqlite3_column_blob(raw, wire)), sqlite3_column_bytes(raw, wire));
        else
            AppendRow(r.Bytes, raw, fields, columns);
        if (r.Bytes.size() > maxBytes && r.Count > 0) {
            r.Bytes.truncate(rowStart);
            break;
        }
        ++r.Count;
        if (keyField >= 0 && keyField < columns.size())
            r.LastKey = WholeValue(raw, columns[keyField]);
        if (part && r.Bytes.size() >= partBytes) {
            part(r.Bytes, r.Count);
            // The same room again for the next part.
            r.Bytes.truncate(0);
            r.Count = 0;
        }
    }
    return r;
}

sqlite3* TStorage::Handle() const
{
    const QVariant h = fDb.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw EStorageError(QStringLiteral("Нет соединения SQLite"));
    return *static_cast<sqlite3* const*>(h.constData());
}

void TStorage::Begin()
{
    if (!sqlite3_get_autocommit(Handle())) {
        // Within a transaction already: a savepoint, which commits or rolls back alone.
        Exec(QStringLiteral("SAVEPOINT nested"));
        ++fSavepoints;
        return;
    }
    fSavepoints = 0;
    if (!fReader) {
        Exec(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    if (!fDb.transaction())
        throw EStorageError(fDb.lastError().text());
}
void TStorage::Commit()
{
    if (fSavepoints > 0) {
        Exec(QStringLiteral("RELEASE nested"));
        --fSavepoints;
        return;
    }
    if (!fDb.commit())
        throw EStorageError(fDb.lastError().text());
}
void TStorage::Rollback()
{
    if (fSavepoints > 0) {
        --fSavepoints;
        // The transaction around it may be gone already (an error that rolls back the whole).
        if (!sqlite3_get_autocommit(Handle())) {
            QSqlQuery(QStringLiteral("ROLLBACK TO nested"), fDb);
            QSqlQuery(QStringLiteral("RELEASE nested"), fDb);
        }
        return;
    }
    fDb.rollback();
}

QString TStorage::ChangeMark()
{
    // total_changes counts this connection's row changes (those of its triggers too, committed
    // or not); data_version moves with every commit of another connection.
    QSqlQuery own = Exec(QStringLiteral("SELECT total_changes()"));
    QSqlQuery others = Exec(QStringLiteral("PRAGMA data_version"));
    if (!own.next() || !others.next())
        throw EStorageError(QStringLiteral("Нет отметки изменений"));
    return QStringLiteral("%1:%2:%3")
        .arg(fConnectionName)
        .arg(own.value(0).toLongLong())
        .arg(others.value(0).toLongLong());
}

qint64 TStorage::DataVersion()
{
    QSqlQuery q = Exec(QStringLiteral("PRAGMA data_version"));
    if (!q.next())
        throw EStorageError(QStringLiteral("PRAGMA data_version не ответила"));
    return q.value(0).toLongLong();
}

QString TStorage::Setting(const QString& name, const QString& defaultValue)
{
    QSqlQuery q = Exec(QStringLiteral("SELECT Value FROM settings WHERE Name = ?"), {name});
    return q.next() ? q.value(0).toString() : defaultValue;
}

void TStorage::SetSetting(const QString& name, const QString& value)
{
    Exec(QStringLiteral(
             "INSERT INTO settings (Name, Value) VALUES (?, ?) ON CONFLICT(Name) DO UPDATE SET Value = excluded.Value"),
        {name, value});
}

QVariant TStorage::ToPayload(TValueType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (t) {
    case TValueType::Int32:
        return static_cast<int>(v.toLongLong());
    case TValueType::Int16:
        return QVariant::fromValue<short>(static_cast<short>(v.toLongLong()));
    case TValueType::Byte:
        return QVariant::fromValue<uchar>(static_cast<uchar>(v.toLongLong()));
    case TValueType::Bool16:
        return v.toLongLong() != 0;
    case TValueType::Single:
        return v.toFloat();
    case TValueType::Double:
        return v.toDouble();
    case TValueType::DateTime:
        return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
    case TValueType::Bytes:
        return v.toByteArray();
    case TValueType::WideString:
    case TValueType::Dispatch:
        return v.toString();
    case TValueType::Null:
        return {};
    }
    return {};
}

QVariant TStorage::ToSql(TValueType t, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (t) {
    case TValueType::Int32:
    case TValueType::Int16:
        return static_cast<qlonglong>(v.toInt());
    case TValueType::Byte:
        return static_cast<qlonglong>(v.toUInt() & 0xFF);
    case TValueType::Bool16:
        return static_cast<qlonglong>(v.toBool() ? 1 : 0);
    case TValueType::Single:
    case TValueType::Double:
        return v.toDouble();
    case TValueType::DateTime:
        return static_cast<qlonglong>(v.toDateTime().toMSecsSinceEpoch());
    case TValueType::Bytes:
        return v.toByteArray();
    case TValueType::WideString:
    case TValueType::Dispatch: {
        // The SQLite driver binds a null QString as NULL; an empty text must stay ''.
        const QString s = v.toString();
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    case TValueType::Null:
        return {};
    }
    return {};
}
