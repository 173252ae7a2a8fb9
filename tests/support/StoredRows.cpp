/*
 * Copies a live SQLite database into a temporary folder and compares two such copies, leaving the
 * SQL work to the sqlite3 program. The constructor makes the copy; ChangesSince, called on the
 * later one, attaches the earlier, has SQL pick out the rows found on one side only, and reads
 * them back as JSON. Rows of both sides are then paired by key text to tell an edit from a removal
 * or an addition. Both objects must be alive during the comparison, as each owns the folder of its
 * file.
 */
#include "StoredRows.h"

#include "DevServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QProcess>

#include <tuple>

namespace {

// Runs the sqlite3 program; false with the error when it failed, else its standard output.
bool RunSqlite(const QStringList& args, QString& out, QString& error)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), args);
    // waitForFinished also returns false when the program could not be started, so that case ends
    // here too, as does a run over 120 seconds.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("sqlite3 %1: %2").arg(args.value(0), QString::fromUtf8(p.readAllStandardError()));
        return false;
    }
    out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

// A name, and a text, as SQL writes them.
QString Quoted(const QString& name, QChar quote = QLatin1Char('"'))
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    return quote + QString(name).replace(quote, QString(2, quote)) + quote;
}

QString ValueText(const QJsonValue& v)
{
    // A column that the row does not have reads as undefined and is shown as NULL too.
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("NULL");
    if (v.isString())
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toVariant().toString();
}

// The tables of a copy with the columns of their key, in key order (empty without one).
bool Tables(const QString& file, QMap<QString, QStringList>& tables, QString& error)
{
    QString out;
    // Each table gives one line, such as "kanal_pipes|IdKanal,IdPipe". Without a key group_concat
    // yields NULL, which would turn the whole line into NULL; COALESCE keeps it as "name|", read
    // below as an empty key list.
    if (!RunSqlite({QStringLiteral("-readonly"), file,
                       QStringLiteral(
                           "SELECT m.name || '|' || COALESCE((SELECT group_concat(p.name, ',') FROM (SELECT name FROM "
                           "pragma_table_info(m.name) WHERE pk > 0 ORDER BY pk) p), '') FROM sqlite_master m WHERE "
                           "m.type = 'table' AND m.name NOT LIKE 'sqlite_%' ORDER BY m.name")},
            out, error))
        return false;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tables.insert(line.section(QLatin1Char('|'), 0, 0),
            line.section(QLatin1Char('|'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
    return true;
}

QString RowText(const QJsonObject& row)
{
    QStringList parts;
    // Names with '#' are the labels the comparison script adds, not stored columns. QJsonObject
    // goes through its keys in sorted order, so equal rows give equal text, which matters where
    // this text serves as the key.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (!it.key().startsWith(QLatin1Char('#')))
            parts << it.key() + QLatin1Char('=') + ValueText(it.value());
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString TStoredChange::Text() const
{
    switch (Kind) {
    case Added:
        return QStringLiteral("%1 + [%2]").arg(Table, After);
    case Removed:
        return QStringLiteral("%1 - [%2]").arg(Table, Before);
    case Changed:
        break;
    }
    // The values go in through one arg() call, so a "%1" inside stored text is not taken for a
    // placeholder.
    return QStringLiteral("%1 [%2] %3: %4 → %5").arg(Table, Key, Column, Before, After);
}

TStoredRows::TStoredRows(const TDevServer& server)
{
    QString out;
    // The folder is checked first, so sqlite3 is not started without a place for the copy. The
    // .backup command gives a consistent copy while the server keeps the database open.
    fTaken = fDir.isValid() &&
        RunSqlite({QStringLiteral("-readonly"), server.DbPath(), QStringLiteral(".backup %1").arg(Quoted(File()))}, out,
            fError);
}

QList<TStoredChange> TStoredRows::ChangesSince(const TStoredRows& earlier) const
{
    // A failure returns an empty list, just as equal copies do; only fError tells them apart, so
    // an old message must not remain.
    fError.clear();
    if (!fTaken || !earlier.fTaken) {
        fError = QStringLiteral("no copy of the database was taken");
        return {};
    }
    QMap<QString, QStringList> before, now;
    if (!Tables(earlier.File(), before, fError) || !Tables(File(), now, fError))
        return {};
    QList<TStoredChange> changes;
    QString script = QStringLiteral("ATTACH %1 AS earlier;").arg(Quoted(earlier.File(), QLatin1Char('\'')));
    for (auto it = now.begin(); it != now.end(); ++it) {
        // A table missing from the earlier copy is reported whole and left out of the script,
        // where a SELECT from it would fail.
        if (!before.contains(it.key())) {
            changes.append({TStoredChange::Added, it.key(), {}, QStringLiteral("<table>"), {}, it.key()});
            continue;
        }
        const QString t = Quoted(it.key());
        const QString name = Quoted(it.key(), QLatin1Char('\''));
        // '-' marks rows only the earlier copy has, '+' rows only this one has. An edited row
        // differs as a whole and so comes out on both sides.
        for (const auto& [side, from, to] :
            {std::tuple {"'-'", "earlier.", "main."}, std::tuple {"'+'", "main.", "earlier."}})
            script += QStringLiteral(" SELECT %1 AS \"#table\", %2 AS \"#side\", * FROM (SELECT * FROM %3%5 EXCEPT "
                                     "SELECT * FROM %4%5);")
                          .arg(name, QLatin1String(side), QLatin1String(from), QLatin1String(to), t);
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!now.contains(it.key()))
            changes.append({TStoredChange::Removed, it.key(), {}, QStringLiteral("<table>"), it.key(), {}});

    QString out;
    if (!RunSqlite({QStringLiteral("-readonly"), QStringLiteral("-json"), File(), script}, out, fError))
        return {};
    // One row a line: "[{...}," or "{...}," or "{...}]".
    QMap<QString, QMap<QString, QJsonObject>> removed, added;
    // Line breaks inside stored text are escaped in JSON, so splitting by lines never cuts a row.
    // A lone row "[{...}]" loses one bracket at each end and is parsed as an object.
    for (QString line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            line.remove(0, 1);
        if (line.endsWith(QLatin1Char(',')) || line.endsWith(QLatin1Char(']')))
            line.chop(1);
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &parsed);
        if (!doc.isObject()) {
            fError = QStringLiteral("a row sqlite3 wrote is not read: %1").arg(line.left(200));
            return {};
        }
        const QJsonObject row = doc.object();
        const QString table = row.value(QStringLiteral("#table")).toString();
        QStringList key;
        for (const QString& column : now.value(table))
            key << column + QLatin1Char('=') + ValueText(row.value(column));
        // Without a key the whole row stands in for it, so an edit in such a table shows as one
        // removal and one addition.
        const QString k = key.isEmpty() ? RowText(row) : key.join(QStringLiteral(", "));
        (row.value(QStringLiteral("#side")).toString() == QLatin1String("-") ? removed : added)[table][k] = row;
    }
    for (const QString& table : now.keys()) {
        // A table with no differing rows gives two empty maps here and adds nothing.
        const QMap<QString, QJsonObject> gone = removed.value(table), come = added.value(table);
        for (auto it = gone.begin(); it != gone.end(); ++it) {
            if (!come.contains(it.key())) {
                changes.append({TStoredChange::Removed, table, it.key(), {}, RowText(it.value()), {}});
                continue;
            }
            const QJsonObject& after = come[it.key()];
            // Values are compared as JSON, so the number 1 and the text '1' differ. An edit of two
            // columns gives two changes with the same key.
            for (auto c = it.value().begin(); c != it.value().end(); ++c)
                if (!c.key().startsWith(QLatin1Char('#')) && after.value(c.key()) != c.value())
                    changes.append({TStoredChange::Changed, table, it.key(), c.key(), ValueText(c.value()),
                        ValueText(after.value(c.key()))});
        }
        for (auto it = come.begin(); it != come.end(); ++it)
            if (!gone.contains(it.key()))
                changes.append({TStoredChange::Added, table, it.key(), {}, {}, RowText(it.value())});
    }
    return changes;
}

// Keeps the order of the list: whole tables first, then rows by table name.
QStringList ChangeTexts(const QList<TStoredChange>& changes)
{
    QStringList r;
    for (const TStoredChange& c : changes)
        r << c.Text();
    return r;
}
