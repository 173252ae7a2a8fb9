// The write gate of the method table's rows, run by the dispatcher before a row's handler, and
// the log of writing calls: with the environment variable VD_DEVSERVER_CALLS naming a directory,
// every call of a row that writes, and every call of a row declared to write nothing that changed
// stored rows all the same, is appended to a file of that directory (one a server process), one
// JSON object a line, whether it was answered or refused:
//   {"m": method, "k": the row's operation code, "a": [base64 of each argument's CBOR, ...],
//    "r": [by-reference positions], "w": what the row declares it writes, "c": rows the call
//    changed, "wm": the session's model, "g": what the gate found ("gated", "nothing" or ""),
//    "e": the refusal, if any}
// The file's first line names the server's arguments: {"argv": [...]}. The write-gate replay test
// replays the writing calls as sessions that may not write.

#include "handlers/Handlers.h"

#include "gate/Gate.h"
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
        const QJsonObject head {{QStringLiteral("argv"), QJsonArray::fromStringList(QCoreApplication::arguments())}};
        l->File.write(QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n');
        l->File.flush();
        return l;
    }();
    return log;
}

void LogCall(TCallContext& c, const QList<int>& code, TWrites writes, qint64 changed, const QString& error)
{
    TCallLog* log = CallLog();
    QJsonArray args;
    QJsonArray byRef;
    for (int i = 0; i < c.Args.size(); ++i) {
        args.append(QString::fromLatin1(c.Args[i].ToCbor().toCbor().toBase64()));
        if (c.IsByRef(i))
            byRef.append(i);
    }
    QJsonArray codes;
    for (int v : code)
        codes.append(v);
    const QString gate = c.ModelWriteGated ? QStringLiteral("gated")
        : c.WritesNothing                  ? QStringLiteral("nothing")
                                           : QString();
    const QJsonObject line {{QStringLiteral("m"), c.Method}, {QStringLiteral("k"), codes}, {QStringLiteral("a"), args},
        {QStringLiteral("r"), byRef}, {QStringLiteral("w"), WritesName(writes)}, {QStringLiteral("c"), changed},
        {QStringLiteral("wm"), c.Session.WorkModel().value_or(0)}, {QStringLiteral("g"), gate},
        {QStringLiteral("e"), error}};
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

void OpenCallLog()
{
    CallLog();
}

THandlerFn WithWriteGate(const TMethodDef& def)
{
    return [fn = def.Fn, code = def.Code, writes = def.Writes, gate = def.WriteGate](TCallContext& c) -> TRemoteValue {
        // The test hooks' own writes set a test up; they are no client's calls.
        const bool logged = CallLog() && !c.Method.startsWith(QLatin1String("Test_"));
        const qint64 before = logged ? TotalChanges(c.Db) : 0;
        try {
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
            TRemoteValue v = fn(c);
            if (logged) {
                const qint64 changed = TotalChanges(c.Db) - before;
                if (writes != TWrites::Nothing || changed > 0)
                    LogCall(c, code, writes, changed, {});
            }
            return v;
        } catch (const EDevServerError& e) {
            if (logged) {
                const qint64 changed = TotalChanges(c.Db) - before;
                if (writes != TWrites::Nothing || changed > 0)
                    LogCall(c, code, writes, changed, e.Message());
            }
            throw;
        }
    };
}

TWriteGateFn GateByOperation(
    int opArg, QList<int> writes, QList<int> makesRowForWriter, std::function<QString(TCallContext&)> refusal)
{
    return [=](TCallContext& c) {
        const int op = c.Int(opArg);
        if (writes.contains(op)) {
            if (const QString why = refusal(c); !why.isEmpty())
                throw EHandlerError(why);
        } else if (makesRowForWriter.contains(op)) {
            GateOutsideIfAllowed(c, refusal(c));
        } else {
            c.WritesNothing = true; // it only reads
        }
    };
}
