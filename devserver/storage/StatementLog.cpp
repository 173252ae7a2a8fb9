/*
 * Records distinct statement texts through SQLite's trace hook. Attach sets the hook only when Log
 * yields a log, so OnStatement uses the pointer unchecked. Traced connections share that one log,
 * under its lock.
 */
#include "storage/StatementLog.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <sqlite3.h>

namespace StatementLog {

namespace {

struct TLog
{
    QMutex Lock;
    QSet<QByteArray> Seen;
    QFile File;
};

TLog* Log()
{
    // Decided once, at the first call: an empty name or a failed open leaves logging off until the
    // process ends.
    static TLog* log = [] {
        const QByteArray name = qgetenv("VD_DEVSERVER_STATEMENTS");
        if (name.isEmpty())
            return static_cast<TLog*>(nullptr);
        auto* l = new TLog; // lives as long as the process, as the connections may
        l->File.setFileName(QString::fromLocal8Bit(name));
        if (!l->File.open(QIODevice::Append | QIODevice::WriteOnly)) {
            delete l;
            return static_cast<TLog*>(nullptr);
        }
        return l;
    }();
    return log;
}

int OnStatement(unsigned, void*, void* statement, void*)
{
    // This text keeps its placeholders: "Id = ?" run with 1 and then 2 gives one line.
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!sql)
        return 0;
    // One line a statement: its line breaks are blanks to SQL.
    QByteArray text(sql);
    text.replace('\n', ' ').replace('\r', ' ');
    TLog* log = Log();
    QMutexLocker locker(&log->Lock);
    if (log->Seen.contains(text))
        return 0;
    log->Seen.insert(text);
    log->File.write(text + '\n');
    // Flushed at once, so a later crash of the process loses no line already written.
    log->File.flush();
    return 0;
}

} // namespace

void Attach(sqlite3* db)
{
    if (Log())
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnStatement, nullptr);
}

} // namespace StatementLog
