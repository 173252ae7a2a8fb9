// The write gate of the method table's rows, run by the dispatcher before a row's handler, and
// the log of writing calls: with the environment variable VD_DEVSERVER_CALLS naming a directory,
// every call answered without error of a row that writes, and every call of a row declared to
// write nothing that changed stored rows all the same, is appended to a file of that directory
// (one a server process), one JSON object a line:
//   {"m": method, "a": [base64 of each argument's CBOR, ...], "r": [by-reference positions],
//    "w": what the row declares it writes, "c": rows the call changed, "wm": the session's model}
// The write-gate test replays them.

#include "handlers/Handlers.h"

#include "gate/Models.h"
#include "storage/Storage.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <QSqlQuery>

namespace {

struct TCallLog
{
    QMutex Lock;
    QFile File;
};

TCallLog* CallLog()
{
    static TCallLog* log = [] {
        const QString dir = qEnvironmentVariable("VD_DEVSERVER_CALLS");
        if (dir.isEmpty() || !QDir().mkpath(dir))
            return static_cast<TCallLog*>(nullptr);
        auto* l = new TCallLog; // lives as long as the process, as the sessions may
        l->File.setFileName(
            QDir(dir).filePath(QStringLiteral("calls-%1.jsonl").arg(QCoreApplication::applicationPid())));
        if (!l->File.open(QIODevice::Append | QIODevice::WriteOnly)) {
            delete l;
            return static_cast<TCallLog*>(nullptr);
        }
        return l;
    }();
    return log;
}

void LogCall(TCallContext& c, TWrites writes, qint64 changed)
{
    TCallLog* log = CallLog();
    QJsonArray args;
    QJsonArray byRef;
    for (int i = 0; i < c.Args.size(); ++i) {
        args.append(QString::fromLatin1(c.Args[i].ToCbor().toCbor().toBase64()));
        if (c.IsByRef(i))
            byRef.append(i);
    }
    const QJsonObject line {{QStringLiteral("m"), c.Method}, {QStringLiteral("a"), args}, {QStringLiteral("r"), byRef},
        {QStringLiteral("w"), WritesName(writes)}, {QStringLiteral("c"), changed},
        {QStringLiteral("wm"), c.Session.WorkModel().value_or(0)}};
    QMutexLocker locker(&log->Lock);
    log->File.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    log->File.flush();
}

// The rows this connection has changed so far (its triggers' changes too).
qint64 TotalChanges(TStorage& db)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT total_changes()"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace

QString WritesName(TWrites w)
{
    switch (w) {
    case TWrites::Nothing:
        return QStringLiteral("nothing");
    case TWrites::ModelRows:
        return QStringLiteral("model rows");
    case TWrites::OutsideModels:
        return QStringLiteral("outside models");
    case TWrites::OwnSettings:
        return QStringLiteral("own settings");
    case TWrites::Results:
        return QStringLiteral("results");
    }
    return {};
}

THandlerFn WithWriteGate(const TMethodDef& def)
{
    return [fn = def.Fn, writes = def.Writes, gate = def.WriteGate](TCallContext& c) -> TRemoteValue {
        if (writes != TWrites::Nothing) {
            c.RequireUser();
            if (gate)
                gate(c);
            else if (writes == TWrites::ModelRows || writes == TWrites::OutsideModels)
                throw EHandlerError(QStringLiteral("%1: запись без проверки прав не выполняется").arg(c.Method));
            if (writes == TWrites::ModelRows && !c.ModelWriteGated && !c.WritesNothing)
                throw EHandlerError(
                    QStringLiteral("%1: запись без проверки прав объекта/варианта не выполняется").arg(c.Method));
        }
        // The test hooks' own writes set a test up; they are no client's calls.
        if (!CallLog() || c.Method.startsWith(QLatin1String("Test_")))
            return fn(c);
        const qint64 before = TotalChanges(c.Db);
        TRemoteValue v = fn(c);
        const qint64 changed = TotalChanges(c.Db) - before;
        if (writes != TWrites::Nothing || changed > 0)
            LogCall(c, writes, changed);
        return v;
    };
}
