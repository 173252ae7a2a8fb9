// The write gate of the method table's rows, run by the dispatcher before a row's handler, and
// the log of writing calls: with the environment variable VD_DEVSERVER_CALLS naming a directory,
// every call of a row that writes, and every call of a row declared to write nothing that changed
// stored rows all the same, is appended to a file of that directory (one a server process), one
// JSON object a line, whether it was answered or refused:
//   {"m": method, "k": the row's operation code, "a": [base64 of each argument's CBOR, ...],
//    "r": [by-reference positions], "w": what the row declares it writes, "c": rows the call
//    changed, "wm": the session's model, "g": what the gate found ("gated", "nothing" or ""),
//    "e": the refusal, if any}
// A call that goes on off the event loop (TCallContext::ContinueInBackground) is logged as it ends,
// with the rows it changed there too. Every apply of a provider's rows that reaches them is logged
// as well: {"m": "(apply)", "p": provider, "o": the call that prepared the provider ("m", "a",
// "r", "wm"; empty when unknown), "pm": the model whose gate the provider carries (0: rows in no
// model), "d": base64 of the CBOR of the apply's "ins", "upd" and "del",
// "w": "apply", "c", "wm", "e": its refusal or the first row's}.
// The file's first line names the server's arguments: {"argv": [...]}. The write-gate replay test
// replays the writing calls and the applies as sessions that may not write.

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

// The line of a call, but for the rows it changed and its refusal (LogCall fills them in).
QJsonObject CallLine(TCallContext& c, const QList<int>& code, TWrites writes)
{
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
    return {{QStringLiteral("m"), c.Method}, {QStringLiteral("k"), codes}, {QStringLiteral("a"), args},
        {QStringLiteral("r"), byRef}, {QStringLiteral("w"), WritesName(writes)},
        {QStringLiteral("wm"), c.Session.WorkModel().value_or(0)}, {QStringLiteral("g"), gate}};
}

// Logs the call when its row writes or when it changed rows all the same.
void LogCall(QJsonObject line, TWrites writes, qint64 changed, const QString& error)
{
    if (writes == TWrites::Nothing && changed <= 0)
        return;
    line.insert(QStringLiteral("c"), changed);
    line.insert(QStringLiteral("e"), error);
    TCallLog* log = CallLog();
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
    case TWrites::SharedRows:
        return QStringLiteral("shared rows");
    case TWrites::OwnSettings:
        return QStringLiteral("own settings");
    case TWrites::Results:
        return QStringLiteral("results");
    case TWrites::TestHook:
        return QStringLiteral("test hook");
    }
    return {};
}

void OpenCallLog()
{
    CallLog();
}

bool CallLogKept()
{
    return CallLog() != nullptr;
}

qint64 RowsChangedSoFar(TStorage& db)
{
    return TotalChanges(db);
}

QJsonObject MadeCallLine(const QString& method, const QList<TRemoteValue>& args, const QList<int>& byRef, int model)
{
    QJsonArray a;
    for (const TRemoteValue& v : args)
        a.append(QString::fromLatin1(v.ToCbor().toCbor().toBase64()));
    QJsonArray r;
    for (int i : byRef)
        r.append(i);
    return {{QStringLiteral("m"), method}, {QStringLiteral("a"), a}, {QStringLiteral("r"), r},
        {QStringLiteral("wm"), model}};
}

void LogApply(const QJsonObject& open, const QString& provider, int providerModel, const QCborMap& frame,
    qint64 changed, const QString& error, int model)
{
    QCborMap rows;
    for (const char* key : {"ins", "upd", "del"})
        if (frame.contains(QLatin1String(key)))
            rows.insert(QLatin1String(key), frame.value(QLatin1String(key)));
    const QJsonObject line {{QStringLiteral("m"), QStringLiteral("(apply)")}, {QStringLiteral("p"), provider},
        {QStringLiteral("o"), open}, {QStringLiteral("pm"), providerModel},
        {QStringLiteral("d"), QString::fromLatin1(rows.toCborValue().toCbor().toBase64())},
        {QStringLiteral("w"), QStringLiteral("apply")}, {QStringLiteral("wm"), model},
        {QStringLiteral("g"), QString()}};
    LogCall(line, TWrites::ModelRows, changed, error);
}

THandlerFn WithWriteGate(const TMethodDef& def)
{
    return [fn = def.Fn, code = def.Code, writes = def.Writes, gate = def.WriteGate](TCallContext& c) -> TRemoteValue {
        // The test hooks set a test up; they are no client's calls.
        const bool logged = CallLog() && writes != TWrites::TestHook;
        const qint64 before = logged ? TotalChanges(c.Db) : 0;
        try {
            if (writes != TWrites::Nothing && writes != TWrites::TestHook) {
                c.RequireUser();
                if (gate)
                    gate(c);
                else if (writes != TWrites::OwnSettings)
                    throw EHandlerError(QStringLiteral("%1: запись без проверки прав не выполняется").arg(c.Method));
                // A read-only session stores nothing, its user's own settings included.
                if (writes == TWrites::OwnSettings && !c.WritesNothing)
                    RequireWritable(c);
                if (writes == TWrites::ModelRows && !c.ModelWriteGated && !c.WritesNothing)
                    throw EHandlerError(
                        QStringLiteral("%1: запись без проверки прав объекта/варианта не выполняется").arg(c.Method));
            }
            TRemoteValue v = fn(c);
            if (!logged)
                return v;
            const qint64 changed = TotalChanges(c.Db) - before;
            std::function<TRemoteValue(TCallContext&)> work = c.TakeBackgroundWork();
            if (!work) {
                LogCall(CallLine(c, code, writes), writes, changed, {});
                return v;
            }
            // The call goes on off the event loop on a connection of its own: its changes there
            // count too, and the call is logged as it ends.
            c.ContinueInBackground([work = std::move(work), line = CallLine(c, code, writes), writes, changed](
                                       TCallContext& w) -> TRemoteValue {
                const qint64 start = TotalChanges(w.Db);
                try {
                    TRemoteValue r = work(w);
                    LogCall(line, writes, changed + TotalChanges(w.Db) - start, {});
                    return r;
                } catch (const EDevServerError& e) {
                    LogCall(line, writes, changed + TotalChanges(w.Db) - start, e.Message());
                    throw;
                }
            });
            return v;
        } catch (const EDevServerError& e) {
            if (logged)
                LogCall(CallLine(c, code, writes), writes, TotalChanges(c.Db) - before, e.Message());
            throw;
        }
    };
}

QString ReadOnlyRefusalOf(TCallContext& c)
{
    return ReadOnlyRefusal(c);
}

TWriteGateFn GateRefusedBy(TRefusalFn refusal)
{
    return [refusal = std::move(refusal)](TCallContext& c) {
        if (const QString why = refusal(c); !why.isEmpty())
            throw EHandlerError(why);
    };
}

TWriteGateFn GateNewRowFor(TRefusalFn refusal)
{
    return [refusal = std::move(refusal)](TCallContext& c) { GateOutsideIfAllowed(c, refusal(c)); };
}
