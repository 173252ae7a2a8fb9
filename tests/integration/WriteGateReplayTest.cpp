// Every call that the integration tests made of a row that writes, and every apply of a
// provider's rows that wrote, is made again by sessions that may not write, and none of them
// changes a stored row.
//
// devserver logs each call of a writing row and each apply (VD_DEVSERVER_CALLS; the format is
// described at the head of devserver/handlers/WriteGate.cpp). scripts/test runs the other tests
// with that log on and then this one with VD_WRITING_CALLS naming the log's directory. Each server
// of the log is replayed on a fresh demo database of its own, the calls in their order: every
// model a base object open to every role, so that the gate's every test applies to each call. A
// call of a model's rows, and an apply through a provider of a model's rows (made after the call
// that prepared the provider, and its open), goes to three sessions, one at a time: a user
// without CanEditBase, a role with every rule at read level, a read-only session; a call of rows
// outside the models that a rule governs to the last two; a call of shared rows, and any other
// apply, to the read-only session. Each is refused with a message that names the right or the
// model, or answered with nothing to write for it; none changes a stored row (the count of changed
// rows the replaying server logs for the call and for the calls it was made after), each the first
// time the call comes. Then a user who may write makes the call, every time, so that the calls
// after it find what they were made on.
//
// The same log shows every row declared to write nothing that changed stored rows all the same:
// there must be none.

#include "DevServer.h"

#include "platform/remote/DataPacket.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int kAdminRole = 1; // the demo's full role
constexpr int kReadRole = 7; // the full role's rules, each at read level

// One logged call.
struct TLogged
{
    QString Method;
    QString Row; // the method and its code, as the method table names the row
    QList<TRemoteValue> Args;
    QList<int> ByRef;
    QString Writes;
    qint64 Changed = 0;
    int Model = 0;
    QString Gate;
    QString Error;
    QString Key; // the call as made: method, arguments and the session's model
    // An apply: the provider written through, the model whose gate it carries (0: rows in no
    // model), the rows written ("ins", "upd", "del") and the call that prepared the provider.
    QString Provider;
    int ProviderModel = 0;
    QCborMap Rows;
    std::shared_ptr<TLogged> Open;

    bool IsApply() const { return !Provider.isEmpty(); }
    // What governs the rows it writes, as the subjects' refusals are told apart: an apply of rows
    // in no model is taken as one of shared rows, which only a read-only session may not write.
    QString Governs() const
    {
        if (!IsApply())
            return Writes;
        return ProviderModel > 0 ? QStringLiteral("model rows") : QStringLiteral("shared rows");
    }
};

TLogged Parse(const QJsonObject& o)
{
    TLogged l;
    l.Method = o.value(QStringLiteral("m")).toString();
    QStringList code;
    for (const QJsonValue& v : o.value(QStringLiteral("k")).toArray())
        code << QString::number(v.toInt());
    l.Row = code.isEmpty() ? l.Method : QStringLiteral("%1(%2)").arg(l.Method, code.join(QLatin1Char(',')));
    QStringList key {l.Method};
    for (const QJsonValue& v : o.value(QStringLiteral("a")).toArray()) {
        TRemoteValue value;
        TRemoteValue::FromCbor(QCborValue::fromCbor(QByteArray::fromBase64(v.toString().toLatin1())), value);
        l.Args << value;
        key << v.toString();
    }
    for (const QJsonValue& v : o.value(QStringLiteral("r")).toArray())
        l.ByRef << v.toInt();
    l.Writes = o.value(QStringLiteral("w")).toString();
    l.Changed = o.value(QStringLiteral("c")).toInteger();
    l.Model = o.value(QStringLiteral("wm")).toInt();
    l.Gate = o.value(QStringLiteral("g")).toString();
    l.Error = o.value(QStringLiteral("e")).toString();
    key << QString::number(l.Model);
    l.Key = key.join(QLatin1Char(' '));
    if (o.contains(QStringLiteral("p"))) {
        l.Provider = o.value(QStringLiteral("p")).toString();
        l.ProviderModel = o.value(QStringLiteral("pm")).toInt();
        const QString rows = o.value(QStringLiteral("d")).toString();
        l.Rows = QCborValue::fromCbor(QByteArray::fromBase64(rows.toLatin1())).toMap();
        const QJsonObject open = o.value(QStringLiteral("o")).toObject();
        if (open.contains(QStringLiteral("m")))
            l.Open = std::make_shared<TLogged>(Parse(open));
        l.Row = QStringLiteral("apply %1").arg(l.Provider);
        l.Key = QStringLiteral("apply %1 %2 %3").arg(l.Provider, rows, l.Open ? l.Open->Key : QString());
    }
    return l;
}

// The calls of one log file (one server), in their order.
QList<TLogged> ReadLog(const QString& path)
{
    QFile f(path);
    QList<TLogged> calls;
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        if (o.contains(QStringLiteral("m")))
            calls << Parse(o);
    }
    return calls;
}

// A session that may not write, what its refusals name, and what governs the rows of the calls it
// is given (TLogged::Governs).
struct TSubject
{
    const char* Name;
    QString OsUser;
    QRegularExpression Names;
    QStringList Governed;
    std::unique_ptr<TSocketConnection> Connection = {};
    int Model = 0;
};

// The log a replaying server writes, read as it grows.
class TReplayLog
{
public:
    explicit TReplayLog(const QString& dir) : fDir(dir) {}

    // The lines written since the last read.
    QList<TLogged> Take()
    {
        if (!fFile.isOpen()) {
            const QStringList files = QDir(fDir).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
            if (files.isEmpty())
                return {};
            fFile.setFileName(QDir(fDir).filePath(files.first()));
            if (!fFile.open(QIODevice::ReadOnly))
                return {};
        }
        QList<TLogged> lines;
        fPending += fFile.readAll();
        qsizetype end;
        while ((end = fPending.indexOf('\n')) >= 0) {
            const QJsonObject o = QJsonDocument::fromJson(fPending.left(end)).object();
            fPending.remove(0, end + 1);
            if (o.contains(QStringLiteral("m")))
                lines << Parse(o);
        }
        return lines;
    }

private:
    QString fDir;
    QFile fFile;
    QByteArray fPending;
};

// The variables the by-reference arguments of a call come back into.
struct TRefs
{
    std::list<int> Ints;
    std::list<QString> Texts;
    std::list<double> Doubles;
    std::list<float> Singles;
    std::list<bool> Bools;
    std::list<short> Shorts;
};

// The argument by reference, typed as the logged value; nothing for a type no client variable has.
std::optional<TArg> RefTo(const TRemoteValue& v, TRefs& refs)
{
    switch (v.Type()) {
    case TValueType::Int32:
        return TArg::Ref(refs.Ints.emplace_back(v.ToInt()));
    case TValueType::WideString:
        return TArg::Ref(refs.Texts.emplace_back(v.ToString()));
    case TValueType::Double:
        return TArg::Ref(refs.Doubles.emplace_back(v.ToDouble()));
    case TValueType::Single:
        return TArg::Ref(refs.Singles.emplace_back(static_cast<float>(v.ToDouble())));
    case TValueType::Bool16:
        return TArg::RefBool16(refs.Bools.emplace_back(v.ToBool()));
    case TValueType::Int16:
        return TArg::RefInt16(refs.Shorts.emplace_back(static_cast<short>(v.ToInt())));
    default:
        return std::nullopt;
    }
}

// Makes the call; its refusal, empty when it was answered. Nothing when it cannot be made.
std::optional<QString> Make(TSocketConnection& c, const TLogged& call)
{
    TRefs refs;
    TArgs args;
    for (int i = 0; i < call.Args.size(); ++i) {
        if (!call.ByRef.contains(i)) {
            args << TArg(call.Args[i]);
        } else if (std::optional<TArg> ref = RefTo(call.Args[i], refs)) {
            args << *ref;
        } else {
            return std::nullopt;
        }
    }
    try {
        c.Call(call.Method, args);
    } catch (const EServerError& e) {
        return e.Message();
    }
    return QString();
}

// The logged rows of an apply, decoded with the fields of the provider as opened now; nothing
// when they do not fit them.
std::optional<TDelta> Delta(const QCborMap& rows, const QList<TFieldDef>& fields)
{
    TDelta d;
    QString error;
    auto decode = [&](const char* key, QList<TRow>& out) {
        for (const QCborValue& v : rows.value(QLatin1String(key)).toArray()) {
            TRow row;
            if (!DecodeRow(fields, v, row, error))
                return false;
            out << row;
        }
        return true;
    };
    if (!decode("ins", d.Inserted) || !decode("del", d.Deleted))
        return std::nullopt;
    for (const QCborValue& v : rows.value(QStringLiteral("upd")).toArray()) {
        TRow o, n;
        if (!DecodeRow(fields, v.toMap().value(QStringLiteral("o")), o, error) ||
            !DecodeRow(fields, v.toMap().value(QStringLiteral("n")), n, error))
            return std::nullopt;
        d.Modified.append({o, n});
    }
    return d;
}

// Sets the session's model, as the client does when it lists the model's contours.
void WorkIn(TSocketConnection& c, int& current, int model)
{
    if (model <= 0 || model == current)
        return;
    current = model;
    int m = model, kontur = 0, parent = 0, count = 0;
    try {
        c.Call(QStringLiteral("Konturs"),
            {TArg::Ref(m), TArg::Ref(kontur), TArg::Ref(parent), QString(), TArg::Ref(count), 0, 0});
    } catch (const EServerError&) {}
}

// Makes the call as the logged session did, an apply after the call that prepared its provider and
// the provider's open: its refusal (an apply's first refused row's), empty when it was answered;
// "nothing to write" for an apply answered without a refused row. Nothing when it cannot be made.
std::optional<QString> MakeAt(TSocketConnection& c, int& model, const TLogged& call)
{
    const TLogged& made = call.IsApply() ? *call.Open : call;
    WorkIn(c, model, made.Model);
    const std::optional<QString> answered = Make(c, made);
    if (!call.IsApply() || !answered || !answered->isEmpty())
        return answered;
    try {
        const TDataPacket packet = c.OpenProvider(call.Provider);
        const std::optional<TDelta> delta = Delta(call.Rows, packet.Fields);
        if (!delta)
            return std::nullopt;
        const TApplyResult res = c.ApplyProvider(call.Provider, packet.Fields, *delta, -1);
        return res.Errors.isEmpty() ? QString() : res.Errors.first().Message;
    } catch (const EServerError& e) {
        return e.Message();
    }
}

} // namespace

TEST(WriteGateReplay, EveryWritingCallOfTheTestsIsRefusedToSessionsThatMayNotWrite)
{
    // Without a log (an ordinary `ctest` run) there is nothing to replay; scripts/test, which makes
    // the log, fails a replay that is skipped.
    const QString logDir = qEnvironmentVariable("VD_WRITING_CALLS");
    if (logDir.isEmpty())
        GTEST_SKIP() << "VD_WRITING_CALLS names no directory: run the integration tests with VD_DEVSERVER_CALLS=<dir> "
                        "first, then this test with VD_WRITING_CALLS=<dir> (scripts/test does both)";
    const QStringList files = QDir(logDir).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << logDir.toStdString() << " holds no call log";

    // The rows that say they write nothing and changed stored rows all the same.
    std::map<QString, qint64> undeclared;
    // The calls to replay, each once, by server.
    QList<QList<TLogged>> servers;
    QSet<QString> seen;
    for (const QString& file : files) {
        QList<TLogged> replay;
        for (const TLogged& call : ReadLog(QDir(logDir).filePath(file))) {
            if (call.Writes == QLatin1String("nothing") && call.Changed > 0)
                undeclared[call.Row] += call.Changed;
            const bool gated = call.Writes == QLatin1String("model rows") ||
                call.Writes == QLatin1String("outside models") || call.Writes == QLatin1String("shared rows");
            // An apply that wrote, through a provider a client's call prepared.
            const bool applied = call.IsApply() && call.Changed > 0 && call.Open &&
                !call.Open->Method.startsWith(QLatin1String("Test_"));
            // The writes the tests' own users were refused are refusals already.
            if ((!gated && !applied) || !call.Error.isEmpty())
                continue;
            // Calls of a server are replayed even when seen before: they may make what later ones
            // are made on.
            replay << call;
        }
        bool fresh = false;
        for (const TLogged& call : replay) {
            if (!seen.contains(call.Key)) {
                seen.insert(call.Key);
                fresh = true;
            }
        }
        if (fresh)
            servers << replay;
    }
    // The servers are shared out among the replay's parts (VD_REPLAY_PART "k/n", CTest runs them
    // side by side); the first part also reports the undeclared rows.
    int part = 0, parts = 1;
    if (const QStringList p = qEnvironmentVariable("VD_REPLAY_PART").split(QLatin1Char('/')); p.size() == 2) {
        part = p[0].toInt();
        parts = std::max(1, p[1].toInt());
    }
    if (part == 0)
        for (const auto& [row, changed] : undeclared)
            ADD_FAILURE() << row.toStdString() << " is declared to write nothing but changed " << changed
                          << " stored rows; declare what it writes and its gate in the method table";
    QList<QList<TLogged>> mine;
    for (qsizetype i = part; i < servers.size(); i += parts)
        mine << servers[i];

    QStringList faults;
    QSet<QString> rows;
    QSet<QString> checked; // calls made as the three sessions already, on an earlier server
    int replayed = 0;
    int applies = 0; // of those replayed
    int refusedToEveryone = 0; // refused to the writer as well, for the same reason
    int nothingToWrite = 0; // answered with nothing to write for the session
    int unfit = 0; // applies whose rows do not fit the provider as the replay opened it
    for (const QList<TLogged>& calls : mine) {
        QTemporaryDir replayDir;
        ASSERT_TRUE(replayDir.isValid());
        const QByteArray before = qgetenv("VD_DEVSERVER_CALLS");
        qputenv("VD_DEVSERVER_CALLS", replayDir.path().toLocal8Bit());
        TDevServer server {TDevServer::TOptions {5000, {QStringLiteral("--demo")}}};
        qputenv("VD_DEVSERVER_CALLS", before);
        ASSERT_TRUE(server.Started()) << server.Error().toStdString();
        server.AddUser(QStringLiteral("nobase"), 60, kAdminRole);
        server.AddUser(QStringLiteral("reader"), 61, kReadRole);
        server.AddUser(QStringLiteral("ro"), 62, kAdminRole, /*readOnly=*/true);
        server.AddUser(QStringLiteral("writer"), 63, kAdminRole);
        // Every model a base object open to every role, the ones the replay makes or moves too.
        const QString everyModelABase = QStringLiteral(
            "UPDATE models SET IdFrom = 0, AccessScope = 2;"
            "CREATE TRIGGER replay_new_model AFTER INSERT ON models BEGIN UPDATE models SET IdFrom = 0, "
            "AccessScope = 2 WHERE Id = NEW.Id; END;"
            "CREATE TRIGGER replay_moved_model AFTER UPDATE OF IdFrom, AccessScope ON models WHEN NEW.IdFrom <> 0 "
            "OR NEW.AccessScope <> 2 BEGIN UPDATE models SET IdFrom = 0, AccessScope = 2 WHERE Id = NEW.Id; END;");
        ASSERT_TRUE(
            server.Sql(QStringLiteral("INSERT INTO roles (Id, Caption) VALUES (%1, 'Чтение') ON CONFLICT DO "
                                      "NOTHING;"
                                      "INSERT OR REPLACE INTO access_rules (RoleId, ObjName, AccessType) SELECT "
                                      "%1, ObjName, MIN(AccessType, 1) FROM access_rules WHERE RoleId = %2;"
                                      "UPDATE users SET CanEditBase = (Id <> 60) WHERE Id IN (60, 61, 62, 63);")
                           .arg(kReadRole)
                           .arg(kAdminRole) +
                everyModelABase));
        const QString modelRows = QStringLiteral("model rows");
        const QString outsideModels = QStringLiteral("outside models");
        const QString sharedRows = QStringLiteral("shared rows");
        // A refusal names the rule it checked: in quotes, or the rules of a regime in brackets; a
        // provider's apply says it at the start of its sentence.
        const QString kRuleNamed = QStringLiteral("[Нн]ет [^\"(]*(\"[^\"]+\"|\\([A-Za-z_, ]+\\))|закрыт для роли");
        TSubject subjects[] = {
            {"a user without CanEditBase", QStringLiteral("nobase"),
                QRegularExpression(QStringLiteral("Базовый объект \\d+ изменять запрещено|") + kRuleNamed),
                {modelRows}},
            {"a role with every rule at read level", QStringLiteral("reader"), QRegularExpression(kRuleNamed),
                {modelRows, outsideModels}},
            {"a read-only session", QStringLiteral("ro"), QRegularExpression(QStringLiteral("только для чтения")),
                {modelRows, outsideModels, sharedRows}},
        };
        for (TSubject& s : subjects) {
            s.Connection = server.Connect(s.OsUser);
            const int result = TDevServer::Login(*s.Connection).Result;
            ASSERT_TRUE(result == 1 || result == 10) << s.Name;
        }
        auto writer = server.Connect(QStringLiteral("writer"));
        const int result = TDevServer::Login(*writer).Result;
        ASSERT_TRUE(result == 1 || result == 10);
        int writerModel = 0;
        TReplayLog log(replayDir.path());

        for (const TLogged& call : calls) {
            // A call made before by the sessions that may not write is made again by the writer
            // alone, for what the calls after it are made on.
            if (checked.contains(call.Key)) {
                MakeAt(*writer, writerModel, call);
                continue;
            }
            checked.insert(call.Key);
            // What each session got.
            struct TOutcome
            {
                QString Refusal;
                QString Fault;
                bool Wrote = false;
                bool Nothing = false; // answered with nothing to write
            };
            QList<TOutcome> outcomes;
            bool makeable = true;
            for (TSubject& s : subjects) {
                if (!s.Governed.contains(call.Governs()))
                    continue;
                log.Take();
                const std::optional<QString> made = MakeAt(*s.Connection, s.Model, call);
                if (!made) {
                    if (call.IsApply())
                        ++unfit;
                    else
                        faults << QStringLiteral("%1: an argument by reference of a type no client variable has")
                                      .arg(call.Key);
                    makeable = false;
                    break;
                }
                const QString& refusal = *made;
                ++replayed;
                applies += call.IsApply() ? 1 : 0;
                rows << call.Row;
                const QList<TLogged> lines = log.Take();
                qint64 changed = 0;
                for (const TLogged& line : lines)
                    changed += line.Changed;
                const bool nothing = refusal.isEmpty() &&
                    (call.IsApply() || (!lines.isEmpty() && lines.last().Gate == QLatin1String("nothing")));
                QString fault;
                if (changed > 0) {
                    fault = QStringLiteral("changed %1 stored rows (%2)")
                                .arg(changed)
                                .arg(refusal.isEmpty() ? QStringLiteral("answered") : refusal);
                } else if (std::none_of(
                               lines.begin(), lines.end(), [&](const TLogged& l) { return l.Method == call.Method; })) {
                    // Refused before its gate (its arguments, the method's guard), or an apply
                    // before it reached the rows (the call that prepares the provider, the open):
                    // nothing of it ran.
                    if (refusal.isEmpty())
                        fault = QStringLiteral("answered, and not logged");
                } else if (!nothing && !s.Names.match(refusal).hasMatch()) {
                    fault = refusal.isEmpty()
                        ? QStringLiteral("answered, its gate passed")
                        : QStringLiteral("refused without naming the right or the model: ") + refusal;
                }
                outcomes << TOutcome {refusal,
                    fault.isEmpty() ? fault : QStringLiteral("%1 as %2: %3").arg(call.Key, s.Name, fault), changed > 0,
                    nothing};
            }
            if (!makeable) {
                MakeAt(*writer, writerModel, call);
                continue;
            }
            const QString writerRefusal = MakeAt(*writer, writerModel, call).value_or(QString());
            for (const TOutcome& o : outcomes) {
                // A call refused to the writer as well, for the same reason, cannot be made in the
                // state the replay reached (a choice an earlier read of the recorded session made).
                const bool refusedToAll = !o.Refusal.isEmpty() && o.Refusal == writerRefusal;
                refusedToEveryone += refusedToAll ? 1 : 0;
                nothingToWrite += o.Nothing ? 1 : 0;
                if (!o.Fault.isEmpty() && (o.Wrote || !refusedToAll))
                    faults << o.Fault;
            }
        }
    }
    // Something was made again: the log held writing calls, and this part had servers of them.
    EXPECT_FALSE(servers.isEmpty()) << "the call log holds no writing call to replay";
    if (!mine.isEmpty())
        EXPECT_GT(replayed, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << replayed << " calls over " << rows.size()
                                  << " rows wrote or were let through:\n"
                                  << faults.mid(0, 60).join(QLatin1Char('\n')).toStdString();
    std::cout << "replayed " << replayed << " calls (" << applies << " applies) of " << rows.size() << " rows on "
              << mine.size() << " of " << servers.size() << " servers: " << refusedToEveryone
              << " refused to every user, " << nothingToWrite << " with nothing to write; " << unfit
              << " applies whose rows did not fit the provider as opened again\n";
}
