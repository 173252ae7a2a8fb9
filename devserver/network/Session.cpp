#include "network/Session.h"

#include "storage/Apply.h"
#include "storage/BlankRows.h"
#include "gate/Credentials.h"
#include "network/FrameCheck.h"
#include "handlers/Handlers.h"
#include "storage/Limits.h"
#include "network/Server.h"
#include "storage/Storage.h"

#include "platform/remote/DataPacket.h"

#include <QCborArray>
#include <QSet>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

const QString kServerName = QStringLiteral("VDserver.vdRDM");
const QString kServerGuid = QStringLiteral("{7C773C6E-639A-444C-804E-090029AE17C1}");
constexpr qint64 kProtocolVersion = 1;
// A synchronous client has one request open at a time; a long queue means
// a client that does not wait for answers.
constexpr int kMaxQueuedFrames = 1000;
// The most calls one shared transaction takes: the write lock is held no longer than a few of
// them take.
constexpr int kMaxBatchCalls = 64;

QString K(const char* s)
{
    return QString::fromUtf8(s);
}

void Log(const QString& msg)
{
    std::fprintf(stderr, "devserver: %s\n", msg.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

TSession::TSession(QTcpSocket* socket, TServer& server)
    : TSessionPort(&server), fServer(server), fSocket(socket), fPingTimer(new QTimer(this))
{
    fSocket->setParent(this);
    fPeer = fSocket->peerAddress();
    fPingTimer->setInterval(server.Options().PingMs);
    // A connection that never says hello holds a descriptor for nothing.
    QTimer::singleShot(server.Options().HelloTimeoutMs, this, [this] {
        if (!fHelloDone && !fClosing && !fFinished)
            SendByeAndClose(QStringLiteral("Нет приветствия за %1 мс").arg(fServer.Options().HelloTimeoutMs));
    });
    connect(fPingTimer, &QTimer::timeout, this, [this] {
        QCborMap ping;
        ping.insert(K("k"), K("ping"));
        Send(ping);
    });
    connect(fSocket, &QTcpSocket::readyRead, this, &TSession::OnReadyRead);
    connect(fSocket, &QTcpSocket::bytesWritten, this, [this] {
        OnBytesWritten();
        if (!Congested() && !fQueue.isEmpty())
            Pump();
    });
    // Unread bytes stay with the system (and the client waits) rather than in
    // an ever larger buffer here.
    fSocket->setReadBufferSize(1 << 20);
    // Answers are small frames the client waits for: out at once, not held back until the
    // last one is acknowledged.
    fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(fSocket, &QTcpSocket::disconnected, this, &TSession::Finish);
    connect(fSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (fSocket->state() != QAbstractSocket::ConnectedState)
            Finish();
    });
}

TSession::~TSession() = default;

bool TSession::Open() const
{
    return !fClosing && !fFinished && fSocket->state() == QAbstractSocket::ConnectedState;
}

void TSession::Prepare(const QString& provider, TPreparedProvider p)
{
    // An apply starts from the rows as the client reads them, that is as they are now: the
    // update of a column another session changes meanwhile is refused.
    if (p.Writable() && p.CanUpdate && p.WriteRefusal.isEmpty() && !ReadOnly()) {
        try {
            KeepRowsAsRead(fServer.Db(), p, fWritten);
        } catch (const EDevServerError& e) {
            // Such a provider refuses every apply anyway, naming what it lacks.
            p.AsRead.reset();
            Log(QStringLiteral("строки %1 для %2 не запомнены: %3").arg(provider, fOsUser, e.Message()));
        }
    }
    if (fRunning && CallLogKept())
        fOpenedBy.insert(provider.toLower(),
            MadeCallLine(fRunning->Method, fRunning->Args, fRunning->ByRef, WorkModel().value_or(0)));
    fPrepared.insert(provider.toLower(), std::move(p));
}

void TSession::AddBlankRow(const QString& table, int id)
{
    MarkBlankRow(fServer.Db(), table, id);
    fBlankRows[table].insert(id);
}

void TSession::RememberInsertedRows(const QString& provider, const TApplyResult& res)
{
    // A row this open stored may be changed or deleted by a later apply of the same open.
    QSet<int> refused;
    for (const TApplyError& e : res.Errors)
        if (e.Kind == QLatin1String("ins"))
            refused.insert(e.Row);
    TPreparedProvider& sent = fLastSent[provider.toLower()];
    for (int i = 0; i < res.InsertedRows.size(); ++i)
        if (!refused.contains(i))
            sent.Packet.Rows.append(res.InsertedRows[i]);
}

void TSession::ForgetWrittenBlankRows(const TPreparedProvider& prov, const TDelta& delta, const TApplyResult& res)
{
    const auto blanks = fBlankRows.find(prov.Table);
    if (blanks == fBlankRows.end() || prov.KeyFields.size() != 1)
        return;
    const int key = prov.Packet.FieldIndex(prov.KeyFields[0]);
    if (key < 0)
        return;
    QSet<QPair<QString, int>> refused;
    for (const TApplyError& e : res.Errors)
        refused.insert({e.Kind, e.Row});
    auto forget = [&](const char* kind, const QList<TRow>& rows) {
        for (int i = 0; i < rows.size(); ++i) {
            const int id = rows[i].value(key).toInt();
            if (!refused.contains({K(kind), i}) && blanks->remove(id))
                UnmarkBlankRow(fServer.Db(), prov.Table, id);
        }
    };
    QList<TRow> modified;
    for (const auto& m : delta.Modified)
        modified.append(m.first);
    forget("upd", modified);
    forget("del", delta.Deleted);
    // A row stored under the id of a blank row that went meanwhile is no blank row.
    forget("ins", res.InsertedRows);
}

void TSession::RemoveBlankRows()
{
    const auto blanks = std::exchange(fBlankRows, {});
    for (auto it = blanks.cbegin(); it != blanks.cend(); ++it) {
        if (!FindTable(it.key()))
            continue;
        for (int id : it.value()) {
            try {
                RemoveBlankRow(fServer.Db(), it.key(), id);
            } catch (const EDevServerError& e) {
                Log(QStringLiteral("пустая строка %1 %2 сеанса %3 не удалена: %4")
                        .arg(it.key())
                        .arg(id)
                        .arg(fOsUser, e.Message()));
            }
        }
    }
}

// ---- frames in ----

bool TSession::Congested() const
{
    return fSocket->bytesToWrite() > Limits::kMaxUnsent;
}

void TSession::OnBytesWritten()
{
    if (!fReadPaused || Congested() || fClosing || fFinished)
        return;
    fReadPaused = false;
    OnReadyRead();
}

int TSession::NextFrame(QCborMap& f, qint64& bytes)
{
    if (fIn.size() - fInPos < 4)
        return 0;
    const quint32 len = qFromBigEndian<quint32>(fIn.constData() + fInPos);
    if (len == 0 || static_cast<qint64>(len) > kMaxFrameSize) {
        ProtocolError(QStringLiteral("недопустимая длина кадра: %1 байт").arg(len));
        return -1;
    }
    if (fIn.size() - fInPos - 4 < static_cast<qsizetype>(len))
        return 0;
    const QByteArray payload = QByteArray::fromRawData(fIn.constData() + fInPos + 4, len);
    QString err = CheckFrameShape(payload, Limits::kMaxFrameItems);
    if (err.isEmpty())
        DecodeFramePayload(payload, f, err);
    fInPos += 4 + static_cast<qsizetype>(len);
    if (fInPos == fIn.size()) {
        fIn.clear();
        fInPos = 0;
    } else if (fInPos * 2 > fIn.size()) {
        fIn.remove(0, fInPos);
        fInPos = 0;
    }
    if (!err.isEmpty()) {
        ProtocolError(err);
        return -1;
    }
    bytes = len;
    return 1;
}

void TSession::OnReadyRead()
{
    if (fClosing || fFinished)
        return;
    // A client that sends and never reads would make the answers pile up here;
    // it is not read until it takes them.
    if (Congested()) {
        fReadPaused = true;
        return;
    }
    fIn.append(fSocket->readAll());
    for (;;) {
        QCborMap f;
        qint64 bytes = 0;
        const int st = NextFrame(f, bytes);
        if (st == 0)
            break;
        if (st < 0)
            return;
        const QString kind = f.value(K("k")).toString();
        if (kind == QLatin1String("bye"))
            return Drop();
        if (!fHelloSeen) {
            // Nothing is taken from a client before its hello, not even a call-back result.
            if (kind != QLatin1String("hello"))
                return ProtocolError(K("первым кадром должно быть приветствие"));
            fHelloSeen = true;
        }
        if (kind == QLatin1String("callback-result")) {
            HandleCallbackResult(f);
            if (fClosing || fFinished)
                return;
            continue;
        }
        if (fQueue.size() >= kMaxQueuedFrames || (!fQueue.isEmpty() && fQueuedBytes + bytes > Limits::kMaxQueuedBytes))
            return ProtocolError(K("слишком много запросов без ответа"));
        fQueue.append({f, bytes});
        fQueuedBytes += bytes;
    }
    Pump();
}

void TSession::Pump()
{
    if (fPumping)
        return;
    fPumping = true;
    while (!fClosing && !fFinished && !fBusy && !fQueue.isEmpty()) {
        if (Congested())
            break; // taken up again once the client reads
        TQueued q = fQueue.takeFirst();
        fQueuedBytes -= q.Bytes;
        if (!IsBatchedCall(q.Frame) || fBatchCalls >= kMaxBatchCalls)
            EndWriteBatch();
        if (IsBatchedCall(q.Frame) && !fInBatch && !fQueue.isEmpty() && IsBatchedCall(fQueue.first().Frame))
            BeginWriteBatch();
        if (fInBatch)
            ++fBatchCalls;
        Dispatch(q.Frame);
    }
    EndWriteBatch();
    fPumping = false;
}

bool TSession::IsBatchedCall(const QCborMap& f)
{
    return f.value(K("k")).toString() == QLatin1String("call") &&
        f.value(K("m")).toString() == QLatin1String("ClientQuery");
}

void TSession::BeginWriteBatch()
{
    try {
        fServer.Db().Begin();
    } catch (const EDevServerError& e) {
        Log(QStringLiteral("общая транзакция запросов не начата: %1").arg(e.Message()));
        return; // the calls commit one by one
    }
    fInBatch = true;
    fBatchCalls = 0;
}

void TSession::EndWriteBatch()
{
    if (!fInBatch)
        return;
    fInBatch = false;
    fBatchCalls = 0;
    QString error;
    try {
        fServer.Db().Commit();
    } catch (const EDevServerError& e) {
        error = e.Message();
        fServer.Db().Rollback();
        Log(QStringLiteral("общая транзакция запросов не сохранена: %1").arg(error));
    }
    // What the calls answered holds only now; had the commit failed, none of them is saved.
    for (const auto& [id, frame] : std::exchange(fHeldAnswers, {})) {
        if (error.isEmpty())
            SendAnswer(id, frame);
        else
            AnswerError(id, QStringLiteral("Изменения не сохранены: %1").arg(error));
    }
}

void TSession::Dispatch(const QCborMap& f)
{
    const QString kind = f.value(K("k")).toString();
    if (!fHelloDone) {
        if (kind != QLatin1String("hello"))
            return ProtocolError(K("первым кадром должно быть приветствие"));
        return HandleHello(f);
    }
    if (kind == QLatin1String("call"))
        return HandleCall(f);
    if (kind == QLatin1String("open"))
        return HandleOpen(f);
    if (kind == QLatin1String("apply"))
        return HandleApply(f);
    if (kind == QLatin1String("hello"))
        return ProtocolError(K("повторное приветствие"));
    ProtocolError(QStringLiteral("неизвестный вид кадра \"%1\"").arg(kind));
}

void TSession::HandleHello(const QCborMap& f)
{
    const QCborValue proto = f.value(K("proto"));
    const QCborValue server = f.value(K("server"));
    const QCborValue guid = f.value(K("guid"));
    const QCborValue user = f.value(K("user"));
    const QCborValue client = f.value(K("client"));
    if (!user.isString() || (!client.isUndefined() && !client.isString()))
        return ProtocolError(K("в приветствии нет имени пользователя"));
    if (!proto.isInteger() || proto.toInteger() != kProtocolVersion)
        return SendByeAndClose(QStringLiteral("Сервер поддерживает только версию протокола %1").arg(kProtocolVersion));
    if (server.toString().compare(kServerName, Qt::CaseInsensitive) != 0 ||
        guid.toString().compare(kServerGuid, Qt::CaseInsensitive) != 0)
        return SendByeAndClose(
            QStringLiteral("Сервер %1 %2 здесь не обслуживается").arg(server.toString(), guid.toString()));
    // Where the server asks for it, the name counts only with its user's secret;
    // a hello that cannot show it is turned away before it can log in, so it can
    // never stand in the way of the real user.
    const QCborValue secret = f.value(K("secret"));
    if (fServer.Options().RequireCredentials &&
        (!secret.isString() || !VerifyUserSecret(fServer.Db(), user.toString(), secret.toString())))
        return SendByeAndClose(
            QStringLiteral("Пользователь %1 не подтверждён: неверный или отсутствующий пароль").arg(user.toString()),
            K("secret"));
    fOsUser = user.toString();
    fClientVersion = client.toString();
    fHelloDone = true;
    QCborMap hello;
    hello.insert(K("k"), K("hello"));
    hello.insert(K("proto"), kProtocolVersion);
    hello.insert(K("server"), kServerName);
    Send(hello);
}

void TSession::HandleCall(const QCborMap& f)
{
    const QCborValue id = f.value(K("id"));
    const QCborValue m = f.value(K("m"));
    const QCborValue a = f.value(K("a"));
    const QCborValue r = f.value(K("r"));
    if (!id.isInteger() || id.toInteger() <= 0)
        return ProtocolError(K("запрос без номера"));
    if (!m.isString() || m.toString().isEmpty())
        return ProtocolError(K("вызов без имени метода"));
    if (!a.isUndefined() && !a.isArray())
        return ProtocolError(K("аргументы вызова не массив"));
    if (!r.isUndefined() && !r.isArray())
        return ProtocolError(K("список аргументов по ссылке не массив"));

    TCallRequest req;
    req.Id = id.toInteger();
    req.Method = m.toString();
    if (a.toArray().size() > Limits::kMaxCallArgs)
        return AnswerError(
            req.Id, QStringLiteral("%1: больше %2 аргументов").arg(req.Method).arg(Limits::kMaxCallArgs));
    for (const QCborValue& c : a.toArray()) {
        TRemoteValue v;
        QString err;
        if (!TRemoteValue::FromCbor(c, v, &err))
            return ProtocolError(QStringLiteral("%1: %2").arg(req.Method, err));
        req.Args.append(v);
    }
    QSet<qint64> seen;
    for (const QCborValue& c : r.toArray()) {
        if (!c.isInteger() || c.toInteger() < 0 || c.toInteger() >= req.Args.size() || seen.contains(c.toInteger()))
            return ProtocolError(QStringLiteral("%1: неверный номер аргумента по ссылке").arg(req.Method));
        seen.insert(c.toInteger());
        req.ByRef.append(static_cast<int>(c.toInteger()));
    }

    fServer.LogCall(fOsUser, req.Method, req.Args);
    const TTestHooks::TTaken hook = fServer.Hooks().Take(req.Method);
    if (hook.Drop)
        return Drop();
    if (hook.Silence)
        return BeginBusy(false); // never answered; the client gives up by itself
    if (hook.Fail)
        return AnswerError(req.Id, QStringLiteral("%1: отказано сервером").arg(req.Method));

    if (hook.Callback) {
        if (!fAcceptsCallbacks) {
            Log(QStringLiteral("%1: обратный вызов %2 не отправлен: сеанс %3 не принимает обратных вызовов")
                    .arg(req.Method, hook.Callback->Op, fOsUser));
        } else {
            BeginBusy(true);
            const int delay = hook.DelayMs;
            SendCallback(*hook.Callback, [this, req, delay](bool ok, int, const QString& error) {
                if (!ok)
                    Log(QStringLiteral("%1: обратный вызов не выполнен: %2").arg(req.Method, error));
                if (fClosing || fFinished)
                    return;
                AfterCallback(req, delay);
            });
            return;
        }
    }
    AfterCallback(req, hook.DelayMs);
}

void TSession::AfterCallback(const TCallRequest& req, int delayMs)
{
    if (delayMs <= 0)
        return Execute(req);
    BeginBusy(true);
    QTimer::singleShot(delayMs, this, [this, req] {
        if (!fClosing && !fFinished)
            Execute(req);
    });
}

void TSession::Execute(const TCallRequest& req)
{
    const std::optional<TMethodDef> def = fServer.Handlers().Resolve(req.Method, req.Args);
    // A call read ahead is answered from its read (held at the test gate, a call is read while
    // it waits there, never before); a call that none reads gives every read ahead up.
    std::unique_ptr<TReadAhead> ahead;
    if (def && def->Background && !fServer.Gate().Held())
        ahead = TakeReadAhead(TCallShape {def->Name, req.Args, req.ByRef});
    if (!ahead && !(def && def->KeepsReadAheads)) {
        GiveUpReadAheads();
        // A read given up may still run its handler on its own thread, reading this session;
        // the call waits for it to end, so that nothing it does to the session races the read.
        std::erase_if(fPastReads, [](const std::unique_ptr<TReadAhead>& r) { return !r->Taken(); });
    }
    const auto retire = qScopeGuard([&] { RetireReadAhead(std::move(ahead)); });
    if (!def)
        return AnswerError(req.Id, QStringLiteral("Неизвестный метод: %1").arg(req.Method));
    const QString bad = THandlerTable::CheckArgs(*def, req.Args, req.ByRef);
    if (!bad.isEmpty())
        return AnswerError(req.Id, bad);

    TCallContext ctx(fServer, *this, req.Id, def->Name, req.Args, req.ByRef);
    TRemoteValue v;
    QString error;
    try {
        if (def->Guard)
            def->Guard(ctx);
        if (def->Background) {
            if (ahead)
                return AnswerFromReadAhead(std::move(ahead), req, def->Fn);
            return ExecuteInBackground(def->Fn, def->Name, req, false);
        }
        fRunning = &req;
        const auto running = qScopeGuard([this] { fRunning = nullptr; });
        if (fInBatch) {
            // One call of a shared transaction: its refusal undoes its own changes only.
            fServer.Db().Begin();
            try {
                v = def->Fn(ctx);
            } catch (...) {
                fServer.Db().Rollback();
                throw;
            }
            fServer.Db().Commit();
        } else {
            v = def->Fn(ctx);
        }
        if (auto work = ctx.TakeBackgroundWork())
            return ExecuteInBackground(work, def->Name, req, true);
    } catch (const EDevServerError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = InternalErrorText(e);
    }
    if (error.isEmpty() && ctx.Deferred()) {
        if (!ctx.Deferred()->Done())
            BeginBusy(true);
        return; // answered through the deferred answer
    }
    if (ctx.Deferred())
        ctx.Deferred()->Settle(); // the error answers the call
    AnswerCall(req.Id, v, ctx.Refs(), error);
}

void TSession::ExecuteInBackground(
    const std::function<TRemoteValue(TCallContext&)>& fn, const QString& name, const TCallRequest& req, bool writes)
{
    BeginBusy(true); // the client gets pings until the answer
    ++fBackgroundCalls;
    fServer.Background().start([this, fn, name, req, writes, file = fServer.Db().File()] {
        const TCallShape call {name, req.Args, req.ByRef};
        TCallAnswer a;
        {
            TStorage db;
            if (writes ? db.OpenWriter(file, a.Error) : db.OpenReader(file, a.Error)) {
                // A read is one read transaction: every statement of the call sees one
                // state of the file, whatever other sessions write meanwhile. A write
                // makes its own transactions.
                a = RunCall(fServer, *this, db, fn, call, req.Id, [&] {
                    if (!writes)
                        db.Begin();
                });
                if (!writes) {
                    fServer.Gate().Pass();
                    db.Rollback();
                }
            }
        }
        PostAnswer(req.Id, std::move(a), call, fn);
    });
}

void TSession::PostAnswer(qint64 id, TCallAnswer answer, const TCallShape& call, const THandlerFn& fn)
{
    QMetaObject::invokeMethod(
        this,
        [this, id, answer = std::move(answer), call, fn]() mutable { EndBackground(id, std::move(answer), call, fn); },
        Qt::QueuedConnection);
}

void TSession::EndBackground(qint64 id, TCallAnswer answer, const TCallShape& call, const THandlerFn& fn)
{
    --fBackgroundCalls;
    if (fFinished) {
        if (fDeleteWhenIdle && fBackgroundCalls == 0)
            deleteLater();
        return;
    }
    for (auto& p : answer.Prepared)
        Prepare(p.first, std::move(p.second));
    // The calls it names are read from now on, before this answer goes out (the client may
    // have sent the next already); reads ahead of calls it no longer names are given up, unless
    // the call keeps them.
    const std::optional<TMethodDef> own = fServer.Handlers().Resolve(call.Name, call.Args);
    if (own && own->KeepsReadAheads && answer.Next.isEmpty())
        return AnswerCall(id, answer.V, answer.Refs, answer.Error);
    const QList<TCallShape> next = answer.Error.isEmpty() && !fClosing ? answer.Next : QList<TCallShape> {};
    GiveUpReadAheads(next);
    for (const TCallShape& shape : std::as_const(next)) {
        if (std::any_of(fReadAheads.begin(), fReadAheads.end(), [&](const auto& r) { return r->Call() == shape; }))
            continue;
        // A call named may be of another code of the method (a load's next kind of rows) or of
        // another method (a load's last calls): it is read by its own handler.
        const std::optional<TMethodDef> def = fServer.Handlers().Resolve(shape.Name, shape.Args);
        if (def && def->Background)
            fReadAheads.push_back(std::make_unique<TReadAhead>(fServer, *this, def->Fn, shape));
    }
    AnswerCall(id, answer.V, answer.Refs, answer.Error);
}

void TSession::AnswerFromReadAhead(std::unique_ptr<TReadAhead> ahead, const TCallRequest& req, const THandlerFn& fn)
{
    BeginBusy(true);
    ++fBackgroundCalls;
    ++fReadAheadsTaken;
    const TCallShape call = ahead->Call();
    ahead->Take(req.Id, [this, call, fn](qint64 id, TCallAnswer a) { PostAnswer(id, std::move(a), call, fn); });
    RetireReadAhead(std::move(ahead));
}

std::unique_ptr<TReadAhead> TSession::TakeReadAhead(const TCallShape& call)
{
    const auto it =
        std::find_if(fReadAheads.begin(), fReadAheads.end(), [&](const auto& r) { return r->Call() == call; });
    if (it == fReadAheads.end())
        return nullptr;
    std::unique_ptr<TReadAhead> ahead = std::move(*it);
    fReadAheads.erase(it);
    return ahead;
}

void TSession::GiveUpReadAheads(const QList<TCallShape>& keep)
{
    std::vector<std::unique_ptr<TReadAhead>> kept;
    for (std::unique_ptr<TReadAhead>& r : fReadAheads) {
        if (keep.contains(r->Call()))
            kept.push_back(std::move(r));
        else
            RetireReadAhead(std::move(r));
    }
    fReadAheads = std::move(kept);
}

int TSession::ReadAheadsReading() const
{
    return int(std::count_if(fReadAheads.begin(), fReadAheads.end(), [](const auto& r) { return r->Reading(); }));
}

int TSession::ReadAheadsWaiting() const
{
    return int(std::count_if(fReadAheads.begin(), fReadAheads.end(), [](const auto& r) { return r->Waiting(); }));
}

void TSession::RetireReadAhead(std::unique_ptr<TReadAhead> ahead)
{
    std::erase_if(fPastReads, [](const std::unique_ptr<TReadAhead>& r) { return r->Ended(); });
    if (!ahead)
        return;
    ahead->GiveUp(); // a read taken goes on to its answer
    fPastReads.push_back(std::move(ahead));
}

void TSession::DeleteWhenIdle()
{
    fDeleteWhenIdle = true;
    if (fBackgroundCalls == 0)
        deleteLater();
}

void TSession::AnswerCall(qint64 id, const TRemoteValue& v, const QMap<int, TRemoteValue>& refs, const QString& error)
{
    QCborMap ans;
    ans.insert(K("k"), K("result"));
    ans.insert(K("id"), id);
    if (!error.isEmpty()) {
        ans.insert(K("e"), error);
    } else {
        ans.insert(K("v"), v.ToCbor());
        if (!refs.isEmpty()) {
            QCborArray r;
            for (auto it = refs.cbegin(); it != refs.cend(); ++it)
                r.append(QCborArray {it.key(), it.value().ToCbor()});
            ans.insert(K("r"), r);
        }
    }
    SendAnswer(id, EncodeFrame(ans));
    EndBusy();
}

void TSession::AnswerError(qint64 id, const QString& error)
{
    AnswerCall(id, {}, {}, error);
}

void TSession::HandleOpen(const QCborMap& f)
{
    const QCborValue id = f.value(K("id"));
    const QCborValue p = f.value(K("p"));
    if (!id.isInteger() || id.toInteger() <= 0)
        return ProtocolError(K("запрос без номера"));
    if (!p.isString())
        return ProtocolError(K("открытие без имени провайдера"));
    const QString name = p.toString();
    if (!IsKnownProvider(name))
        return AnswerError(id.toInteger(), QStringLiteral("Неизвестный провайдер: %1").arg(name));
    // The fields the client reads: a read-only answer gives only those.
    const QCborValue c = f.value(K("c"));
    if (!c.isUndefined() && !c.isArray())
        return ProtocolError(K("список полей открытия не массив"));
    QStringList wanted;
    for (const QCborValue& n : c.toArray()) {
        if (!n.isString())
            return ProtocolError(K("имя поля открытия не строка"));
        wanted.append(n.toString());
    }
    // A client that takes parts gets a long answer's rows as they are read, in several frames.
    const QCborValue parts = f.value(K("parts"));
    if (!parts.isUndefined() && !parts.isBool())
        return ProtocolError(K("признак частей открытия не логический"));
    TPreparedProvider::TPartSink sink;
    if (parts.toBool() && !fInBatch) {
        const bool failAfterPart = fServer.Options().TestHooks && fServer.Hooks().TakeOpenPartFailure(name);
        sink = [this, id = id.toInteger(), &name, failAfterPart](
                   const QList<TFieldDef>& fields, const QByteArray& rows, qsizetype count) {
            SendBytes(EncodeRowsFrameHead(id, name, fields, count, rows.size(), true), rows);
            // Out now, while the next part is read, rather than when the whole answer is.
            if (fSocket)
                fSocket->flush();
            if (failAfterPart)
                throw EDevServerError(QStringLiteral("Чтение %1 прервано после первой части").arg(name));
        };
    }
    TPreparedProvider prepared = fPrepared.value(name.toLower());
    if (prepared.Read) {
        try {
            prepared = prepared.Read(fServer.Db(), wanted, sink);
        } catch (const EDevServerError& e) {
            return AnswerError(id.toInteger(), e.Message());
        } catch (const std::exception& e) {
            return AnswerError(id.toInteger(), InternalErrorText(e));
        }
    } else if (!wanted.isEmpty() && !prepared.Writable() && !prepared.Encoded) {
        prepared.Packet = WithFields(prepared.Packet, wanted);
    }
    fLastSent.insert(name.toLower(), prepared);
    if (CallLogKept())
        fSentOpenedBy.insert(name.toLower(), fOpenedBy.value(name.toLower()));
    // Written straight to bytes: a large packet never becomes a CBOR tree.
    SendAnswer(id.toInteger(),
        prepared.Encoded
            ? EncodeRowsFrame(id.toInteger(), name, prepared.Packet.Fields, prepared.EncodedCount, prepared.EncodedRows)
            : EncodeRowsFrame(id.toInteger(), name, prepared.Packet));
}

void TSession::HandleApply(const QCborMap& f)
{
    const QCborValue idv = f.value(K("id"));
    const QCborValue p = f.value(K("p"));
    const QCborValue max = f.value(K("max"));
    if (!idv.isInteger() || idv.toInteger() <= 0)
        return ProtocolError(K("запрос без номера"));
    if (!p.isString())
        return ProtocolError(K("запись без имени провайдера"));
    if (!max.isUndefined() && !max.isInteger())
        return ProtocolError(K("неверный предел ошибок записи"));
    const qint64 id = idv.toInteger();
    const QString name = p.toString();
    if (!IsKnownProvider(name))
        return AnswerError(id, QStringLiteral("Неизвестный провайдер: %1").arg(name));
    const auto sent = fLastSent.constFind(name.toLower());
    if (sent == fLastSent.constEnd() || sent->Packet.Fields.isEmpty())
        return AnswerError(id, QStringLiteral("Провайдер %1 не открыт: записывать нечего").arg(name));
    const TPreparedProvider& prov = *sent;

    qsizetype rowCount = 0;
    for (const char* key : {"ins", "upd", "del"})
        rowCount += f.value(K(key)).toArray().size();
    if (rowCount > Limits::kMaxApplyRows)
        return AnswerError(id,
            QStringLiteral("Запись провайдера %1: %2 строк, допускается не более %3 за один раз")
                .arg(name)
                .arg(rowCount)
                .arg(Limits::kMaxApplyRows));

    // The rows follow the fields of the last rows frame of this provider.
    TDelta delta;
    const QList<TFieldDef>& fields = prov.Packet.Fields;
    auto decodeList = [&](const char* key, QList<TRow>& out, QString& err) {
        const QCborValue v = f.value(K(key));
        if (v.isUndefined())
            return true;
        if (!v.isArray()) {
            err = QStringLiteral("%1 не массив").arg(K(key));
            return false;
        }
        for (const QCborValue& c : v.toArray()) {
            TRow row;
            if (!DecodeRow(fields, c, row, err))
                return false;
            out.append(row);
        }
        return true;
    };
    QString err;
    bool ok = decodeList("ins", delta.Inserted, err) && decodeList("del", delta.Deleted, err);
    const QCborValue upd = f.value(K("upd"));
    if (ok && !upd.isUndefined()) {
        if (!upd.isArray()) {
            ok = false;
            err = K("upd не массив");
        }
        for (const QCborValue& c : upd.toArray()) {
            if (!ok)
                break;
            TRow o, n;
            ok = c.isMap() && DecodeRow(fields, c.toMap().value(K("o")), o, err) &&
                DecodeRow(fields, c.toMap().value(K("n")), n, err);
            if (!ok && err.isEmpty())
                err = K("изменённая строка без o и n");
            if (ok)
                delta.Modified.append({o, n});
        }
    }
    if (!ok)
        return AnswerError(id, QStringLiteral("Изменения не соответствуют полям провайдера %1: %2").arg(name, err));

    if (!prov.Writable() && !ReadOnly())
        return AnswerError(id, QStringLiteral("Провайдер %1 доступен только для чтения").arg(name));

    const bool logged = CallLogKept();
    const qint64 before = logged ? RowsChangedSoFar(fServer.Db()) : 0;
    auto log = [&](const QString& error) {
        if (logged)
            LogApply(fSentOpenedBy.value(name.toLower()), name, prov.Model, f, RowsChangedSoFar(fServer.Db()) - before,
                error, WorkModel().value_or(0));
    };
    TApplyResult res;
    if (fServer.Options().TestHooks && fServer.Hooks().TakeApplyRefusal(name)) {
        // A refusal arranged by a test: every row refused, nothing written.
        auto refuse = [&](const char* kind, qsizetype n) {
            for (int r = 0; r < n; ++r)
                res.Errors.append({QString::fromLatin1(kind), r, QStringLiteral("Запись отклонена сервером")});
        };
        refuse("del", delta.Deleted.size());
        refuse("upd", delta.Modified.size());
        refuse("ins", delta.Inserted.size());
        res.ErrorCount = static_cast<int>(res.Errors.size());
    } else
        try {
            // A blank row the apply writes is no longer listed as blank in the same transaction:
            // a server stopped at any point neither keeps it listed, to be removed at the next
            // start, nor leaves it blank and unlisted.
            InTransaction(fServer.Db(), [&] {
                res = ApplyDelta(
                    fServer.Db(), prov, delta, max.isUndefined() ? -1 : static_cast<int>(max.toInteger()), ReadOnly());
                ForgetWrittenBlankRows(prov, delta, res);
                return true;
            });
        } catch (const EDevServerError& e) {
            const QString error = QStringLiteral("Ошибка записи провайдера %1: %2").arg(name, e.Message());
            log(error);
            return AnswerError(id, error);
        }
    log(res.Errors.isEmpty() ? QString() : res.Errors.first().Message);

    QCborMap ans;
    ans.insert(K("k"), K("result"));
    ans.insert(K("id"), id);
    ans.insert(K("v"), TRemoteValue::Int32(res.ErrorCount).ToCbor());
    QCborArray msgs;
    for (const TApplyError& e : res.Errors) {
        QCborMap m;
        m.insert(K("kind"), e.Kind);
        m.insert(K("row"), e.Row);
        m.insert(K("e"), e.Message);
        msgs.append(m);
    }
    ans.insert(K("msgs"), msgs);
    QCborArray ins;
    for (const TRow& r : res.InsertedRows)
        ins.append(EncodeRow(fields, r));
    ans.insert(K("ins"), ins);
    SendAnswer(id, EncodeFrame(ans));
    RememberInsertedRows(name, res);
}

// ---- call-backs ----

void TSession::SendCallback(const TCallbackCall& call, TCallbackDone done)
{
    QString why;
    if (!Open())
        why = QStringLiteral("сеанс %1 закрыт").arg(fOsUser);
    else if (!fAcceptsCallbacks)
        why = QStringLiteral("сеанс %1 не принимает обратных вызовов").arg(fOsUser);
    else
        why = CheckCallback(call);
    if (!why.isEmpty()) {
        if (done)
            done(false, 0, why);
        return;
    }
    const qint64 id = fNextCallbackId++;
    QCborArray a;
    for (const TRemoteValue& v : call.Args)
        a.append(v.ToCbor());
    QCborMap f;
    f.insert(K("k"), K("callback"));
    f.insert(K("id"), id);
    f.insert(K("op"), call.Op);
    f.insert(K("a"), a);
    Send(f);
    if (!done)
        return;
    fCallbackWaits.insert(id, std::move(done));
    QTimer::singleShot(kCallbackTimeoutMs, this, [this, id] {
        const TCallbackDone d = fCallbackWaits.take(id);
        if (d)
            d(false, 0, QStringLiteral("Клиент не ответил на обратный вызов за %1 с").arg(kCallbackTimeoutMs / 1000));
    });
}

void TSession::HandleCallbackResult(const QCborMap& f)
{
    const QCborValue id = f.value(K("id"));
    if (!id.isInteger())
        return ProtocolError(K("результат обратного вызова без номера"));
    TRemoteValue v;
    QString err;
    if (!f.value(K("v")).isUndefined() && !TRemoteValue::FromCbor(f.value(K("v")), v, &err))
        return ProtocolError(QStringLiteral("результат обратного вызова: %1").arg(err));
    // A result nobody waits for (fire-and-forget call-backs, late answers) is dropped.
    const TCallbackDone d = fCallbackWaits.take(id.toInteger());
    if (d)
        d(true, v.ToInt(), {});
}

// ---- state ----

void TSession::BeginBusy(bool pings)
{
    fBusy = true;
    if (pings)
        fPingTimer->start();
    else
        fPingTimer->stop();
}

void TSession::EndBusy()
{
    fPingTimer->stop();
    if (!fBusy)
        return;
    fBusy = false;
    // Frames that waited are taken up from the event loop, not from inside
    // whatever finished the call.
    QTimer::singleShot(0, this, &TSession::Pump);
}

void TSession::Send(const QCborMap& f)
{
    SendBytes(EncodeFrame(f));
}

void TSession::SendBytes(const QByteArray& frame)
{
    SendBytes(frame, QByteArray());
}

void TSession::SendBytes(const QByteArray& head, const QByteArray& rest)
{
    if (fFinished || fSocket->state() != QAbstractSocket::ConnectedState)
        return;
    if (head.size() - 4 + rest.size() > kMaxFrameSize) {
        // The peer would refuse it and close: nothing goes out instead.
        Log(QStringLiteral("кадр %1 байт для %2 не отправлен: больше предела протокола")
                .arg(head.size() + rest.size())
                .arg(fOsUser));
        return;
    }
    fSocket->write(head);
    if (!rest.isEmpty())
        fSocket->write(rest);
    // Out now rather than when the event loop comes round: a client that asked for several
    // answers at once takes this one while the next is still being made here.
    fSocket->flush();
}

void TSession::SendAnswer(qint64 id, const QByteArray& frame)
{
    if (fInBatch) {
        fHeldAnswers.append({id, frame});
        return;
    }
    if (frame.size() - 4 <= kMaxFrameSize)
        return SendBytes(frame);
    QCborMap ans;
    ans.insert(K("k"), K("result"));
    ans.insert(K("id"), id);
    ans.insert(K("e"),
        QStringLiteral("Ответ сервера (%1 МБ) больше предельного размера кадра (%2 МБ)")
            .arg((frame.size() + (1 << 20) - 1) >> 20)
            .arg(kMaxFrameSize >> 20));
    SendBytes(EncodeFrame(ans));
}

void TSession::ProtocolError(const QString& what)
{
    Log(QStringLiteral("ошибка протокола (%1): %2")
            .arg(fOsUser.isEmpty() ? fSocket->peerAddress().toString() : fOsUser, what));
    SendByeAndClose(QStringLiteral("Ошибка протокола обмена: %1").arg(what));
}

void TSession::SendByeAndClose(const QString& reason, const QString& refused)
{
    if (fClosing || fFinished)
        return;
    // The answers of the calls before go out ahead of the farewell, as they would one by one.
    EndWriteBatch();
    QCborMap bye;
    bye.insert(K("k"), K("bye"));
    bye.insert(K("reason"), reason);
    if (!refused.isEmpty())
        bye.insert(K("refused"), refused);
    Send(bye);
    fClosing = true;
    fPingTimer->stop();
    fQueue.clear();
    fQueuedBytes = 0;
    fSocket->disconnectFromHost(); // writes what is pending, then closes
    if (fSocket->state() == QAbstractSocket::UnconnectedState)
        Finish();
}

void TSession::Drop()
{
    if (fFinished)
        return;
    EndWriteBatch(); // what the calls before wrote stays, as it would one by one
    fClosing = true;
    fSocket->abort();
    Finish();
}

void TSession::Finish()
{
    if (fFinished)
        return;
    EndWriteBatch();
    fFinished = true;
    fClosing = true;
    fPingTimer->stop();
    fQueue.clear();
    fQueuedBytes = 0;
    GiveUpReadAheads();
    LogOut();
    RemoveBlankRows();
    const auto waits = std::exchange(fCallbackWaits, {});
    for (const TCallbackDone& d : waits)
        d(false, 0, QStringLiteral("Сеанс %1 закрыт до ответа на обратный вызов").arg(fOsUser));
    emit Finished(this);
}

// ---- deferred answers ----

void TSession::AnswerLater(qint64 id, const TRemoteValue& v, const QMap<int, TRemoteValue>& refs)
{
    if (!fFinished)
        AnswerCall(id, v, refs, {});
}

void TSession::RefuseLater(qint64 id, const QString& error)
{
    if (!fFinished)
        AnswerError(id, error);
}
