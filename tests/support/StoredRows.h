#pragma once
// The stand-in server's whole database as it was at one moment (a copy of its file taken with
// the sqlite3 program while the server runs), and what differs between two such moments: every
// row of every table that was added, removed or changed, a changed row paired with its old self
// by the table's key and named by it, with each column that changed, before and after.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TDevServer;

// One row that differs between two moments. Changed: Column holds the column, Before and After
// its two values; Added and Removed: After or Before holds the whole row, "column=value" joined
// by ", ", and Column is empty.
struct TStoredChange
{
    enum TKind { Changed, Added, Removed };
    TKind Kind = Changed;
    QString Table;
    QString Key; // "IdSection=72": the key's columns and values; the whole row without a key
    QString Column;
    QString Before;
    QString After;

    // "section_passport [IdSection=72] Prokladka: 3 → 0", "kanal_pipes + [IdKanal=75, IdPipe=72]".
    QString Text() const;
};

class TStoredRows
{
public:
    // The server's database as it is now; Taken() false when the copy failed.
    explicit TStoredRows(const TDevServer& server);
    TStoredRows(const TStoredRows&) = delete;
    TStoredRows& operator=(const TStoredRows&) = delete;

    bool Taken() const { return fTaken; }
    // Every row that differs from `earlier` to this moment, table by table; a table that only
    // one of them has is one change of its own (Column "<table>"). Error() tells a comparison
    // that could not be made.
    QList<TStoredChange> ChangesSince(const TStoredRows& earlier) const;
    const QString& Error() const { return fError; }

private:
    QString File() const { return fDir.filePath(QStringLiteral("copy.db")); }

    QTemporaryDir fDir;
    bool fTaken = false;
    mutable QString fError;
};

// The changes as lines of text, for a failure message.
QStringList ChangeTexts(const QList<TStoredChange>& changes);
