#include "storage/BlankRows.h"

#include "storage/Errors.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>

#include <utility>

void MarkBlankRow(TStorage& db, const QString& table, int id)
{
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO blank_rows (TableName, RowId) VALUES (?, ?)"), {table, id});
}

void UnmarkBlankRow(TStorage& db, const QString& table, int id)
{
    db.Exec(QStringLiteral("DELETE FROM blank_rows WHERE TableName = ? AND RowId = ?"), {table, id});
}

void RemoveBlankRow(TStorage& db, const QString& table, int id)
{
    const TTableDef* def = FindTable(table);
    if (!def)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    InTransaction(db, [&] {
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ? AND EXISTS (SELECT 1 FROM blank_rows WHERE TableName = ? "
                               "AND RowId = ?)")
                    .arg(QuoteIdent(def->Name)),
            {id, table, id});
        UnmarkBlankRow(db, table, id);
        return true;
    });
}

int RemoveBlankRowsLeft(TStorage& db)
{
    return InTransaction(db, [&] {
        QList<QPair<QString, int>> left;
        QSqlQuery q = db.Exec(QStringLiteral("SELECT TableName, RowId FROM blank_rows"));
        while (q.next())
            left.append({q.value(0).toString(), q.value(1).toInt()});
        q.finish();
        int removed = 0;
        for (const auto& [table, id] : std::as_const(left)) {
            // A name no declared table has (a file of another build) is only forgotten.
            if (const TTableDef* def = FindTable(table))
                removed += db.Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(QuoteIdent(def->Name)), {id})
                               .numRowsAffected();
        }
        db.Exec(QStringLiteral("DELETE FROM blank_rows"));
        return removed;
    });
}
