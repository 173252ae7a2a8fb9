#include "storage/NumberRows.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The connection's handle, as a statement of it knows its driver.
sqlite3* HandleOf(TStorage& db)
{
    const QVariant h = db.Exec(QStringLiteral("SELECT 1")).driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw EStorageError(QStringLiteral("Нет соединения SQLite"));
    return *static_cast<sqlite3* const*>(h.constData());
}

sqlite3_stmt* Prepared(sqlite3* handle, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(handle)));
    return raw;
}

// A number stored as text, as SQLite would not read it: SQLite takes the leading number of a
// text and 0 for the rest, so that "nan" or a typed "12,5" would read as a number nobody
// entered. An empty text is no entry (0); a text that is no number, or names no finite one,
// reads as such, for the checks of the reader to tell.
double TextNumber(sqlite3_stmt* st, int column)
{
    const QByteArray text =
        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column))
            .trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

TNumberStatement::TNumberStatement(TStorage& db, const QString& sql)
    : fHandle(HandleOf(db)), fStatement(Prepared(fHandle, sql))
{}

TNumberStatement::~TNumberStatement()
{
    sqlite3_finalize(fStatement);
}

void TNumberStatement::Run(const std::vector<double>& values, const std::vector<bool>& whole)
{
    sqlite3_reset(fStatement);
    for (size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const int rc = i < whole.size() && whole[i] ? sqlite3_bind_int64(fStatement, at, qint64(values[i]))
                                                    : sqlite3_bind_double(fStatement, at, values[i]);
        if (rc != SQLITE_OK)
            throw EStorageError(QString::fromUtf8(sqlite3_errmsg(fHandle)));
    }
    if (sqlite3_step(fStatement) != SQLITE_DONE)
        throw EStorageError(QString::fromUtf8(sqlite3_errmsg(fHandle)));
}

void ForNumberRows(TStorage& db, const QString& sql, const QVariantList& params,
    const std::function<void(const double* values, int count)>& row)
{
    sqlite3* handle = HandleOf(db);
    sqlite3_stmt* raw = Prepared(handle, sql);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(raw, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text64(
                raw, i + 1, u.constData(), static_cast<sqlite3_uint64>(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
        if (rc != SQLITE_OK)
            throw EStorageError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    const int columns = sqlite3_column_count(raw);
    std::vector<double> values(static_cast<size_t>(columns));
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw EStorageError(QString::fromUtf8(sqlite3_errmsg(handle)));
        for (int c = 0; c < columns; ++c)
            values[static_cast<size_t>(c)] =
                sqlite3_column_type(raw, c) == SQLITE_TEXT ? TextNumber(raw, c) : sqlite3_column_double(raw, c);
        row(values.data(), columns);
    }
}
