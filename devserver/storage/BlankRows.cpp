/*
 * Keeps a list of (table, id) pairs in blank_rows beside the rows themselves, so that a row nobody
 * filled can be found and deleted later. Table names pass through the schema first, so marking,
 * unmarking and removal agree on the declared spelling and an undeclared name throws. Removal
 * deletes only what is still listed, and the start-up sweep clears the whole list.
 */
#include "storage/BlankRows.h"

#include "storage/Errors.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlQuery>

#include <utility>

namespace {

const TTableDef& TableOf(const QString& table)
{
    const TTableDef* def = FindTable(table);
    if (!def)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    return *def;
}

} // namespace

void MarkBlankRow(TStorage& db, const QString& table, int id)
{
    const TTableDef& def = TableOf(table);
    // A listing goes with its row, however the row goes: an id given again to another row
    // never finds it.
    static QSet<QString> tidy;
    if (!tidy.contains(def.Name)) {
        // The trigger is stored in the database file, hence IF NOT EXISTS; the set only spares
        // repeating the statement.
        db.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN DELETE FROM blank_rows "
                               "WHERE TableName = '%3' AND RowId = OLD.Id; END")
                    .arg(QuoteIdent(QStringLiteral("blank_rows_") + def.Name), QuoteIdent(def.Name), def.Name));
        tidy.insert(def.Name);
    }
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO blank_rows (TableName, RowId) VALUES (?, ?)"), {def.Name, id});
}

void UnmarkBlankRow(TStorage& db, const QString& table, int id)
{
    db.Exec(QStringLiteral("DELETE FROM blank_rows WHERE TableName = ? AND RowId = ?"), {TableOf(table).Name, id});
}

void RemoveBlankRow(TStorage& db, const QString& table, int id)
{
    const TTableDef& def = TableOf(table);
    InTransaction(db, [&] {
        // The row goes before its listing, because EXISTS reads that listing; unmarking first
        // would leave the row in place.
        db.Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ? AND EXISTS (SELECT 1 FROM blank_rows WHERE TableName = ? "
                               "AND RowId = ?)")
                    .arg(QuoteIdent(def.Name)),
            {id, def.Name, id});
        // Needed when the row was already gone: no delete happens then, so the trigger does not
        // clear the listing.
        UnmarkBlankRow(db, table, id);
        return true;
    });
}

int RemoveBlankRowsLeft(TStorage& db)
{
    return InTransaction(db, [&] {
        // The list is copied out first, since each delete below fires triggers that change
        // blank_rows.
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
        // Clears what no trigger reached: unknown tables and listings whose row no longer exists.
        db.Exec(QStringLiteral("DELETE FROM blank_rows"));
        return removed;
    });
}
