/*
 * Runs a request and answer protocol of CBOR frames over a TCP socket and lets callers wait for an
 * answer in a nested event loop. Bytes go through the frame reader into a queue in order of
 * arrival, long frames being decoded on other threads, and from its front each frame is handled:
 * answers are stored by request number, call-backs are run, and the waiting loops are woken to
 * look again. Open must succeed before a request is made; a posted request is later taken or
 * forgotten by its number. A failure closes the socket, keeps its reason and ends the waits with
 * an exception.
 */
#include "platform/remote/SocketConnection.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>
#include <pwd.h>

namespace {
const QString kProtoError = QStringLiteral("Ошибка протокола обмена с сервером: %1");
const QString kNoConnection = QStringLiteral("Нет соединения с сервером");
// The server's greeting must carry this very number, or the connection fails.
constexpr int kProtocolVersion = 1;
// Frames from this length on are decoded on a thread of their own (packets of rows); shorter
// ones, the answers of most calls, at once.
constexpr qsizetype kDecodeApartBytes = 128 * 1024;
// Several long frames may be decoded at once, but they are still handled in order of arrival.
constexpr int kDecodeThreads = 3;

QString OsUserName()
{
    // The environment goes before the system's user database; the name stays empty when neither
    // gives one.
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("USERNAME");
    if (u.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid()))
            u = QString::fromLocal8Bit(pw->pw_name);
    }
    return u;
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

TSocketConnection::TSocketConnection(QObject* parent) : QObject(parent), UserName(OsUserName()) {}

TSocketConnection::~TSocketConnection()
{
    // Decoding jobs write into queue entries and call back to this object, so they must end before
    // its members go. The socket's signals are then cut, so that the abort does not run Fail
    // during destruction.
    DropIncoming();
    if (fSocket) {
        fSocket->disconnect(this);
        fSocket->abort();
    }
}

bool TSocketConnection::Connected() const
{
    // The socket alone is not enough: the server must have answered the greeting, and no failure
    // may be on record.
    return fSocket && fHelloDone && fFailure.isEmpty() && fSocket->state() == QAbstractSocket::ConnectedState;
}

void TSocketConnection::Open()
{
    if (Connected())
        return;
    if (fSocket) {
        // Signals are cut before the abort, or dropping the old socket would be reported as a loss
        // of the connection.
        fSocket->disconnect(this);
        fSocket->abort();
        fSocket->deleteLater();
    }
    fSocket = new QTcpSocket(this);
    // A notice of a decode from the former connection may still come after this; it only looks at
    // whatever the queue then holds. Request numbers are not reset either but go on from the last
    // one.
    DropIncoming();
    fReader.Clear();
    fAnswers.clear();
    fPosted.clear();
    fForgotten.clear();
    fFailureTold = false;
    fParts.clear();
    fFailure.clear();
    fHelloDone = false;
    fSecretRefused = false;
    fHello = QCborMap();
    connect(fSocket, &QTcpSocket::readyRead, this, &TSocketConnection::OnReadyRead);
    connect(fSocket, &QTcpSocket::disconnected, this, &TSocketConnection::OnDisconnected);
    // Wakes the wait below at once instead of at its next timer check.
    connect(fSocket, &QTcpSocket::connected, this, [this] {
        for (QEventLoop* l : fLoops)
            l->quit();
    });
    // Only for failures while connecting; once the greeting is done, a loss is told by the
    // disconnected signal.
    connect(fSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (fSocket && fSocket->state() != QAbstractSocket::ConnectedState && !fHelloDone)
            Fail(fSocket->errorString());
    });

    fSocket->connectToHost(Host, static_cast<quint16>(Port));
    const QString target = QStringLiteral("%1:%2").arg(Host).arg(Port);
    try {
        // The connection and the greeting are waited for separately, each with the full connect
        // timeout, so Open may take up to twice that time.
        WaitFor(
            [this] { return fSocket && fSocket->state() == QAbstractSocket::ConnectedState; }, fConnectTimeout, false);
        // Requests and answers are small frames that the other side waits for: out at once,
        // not held back until the last one is acknowledged.
        fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QCborMap hello;
        hello.insert(QStringLiteral("k"), QStringLiteral("hello"));
        hello.insert(QStringLiteral("proto"), kProtocolVersion);
        hello.insert(QStringLiteral("client"), ClientVersion);
        hello.insert(QStringLiteral("user"), UserName);
        if (!Credential.isEmpty())
            hello.insert(QStringLiteral("secret"), Credential);
        hello.insert(QStringLiteral("server"), ServerName);
        hello.insert(QStringLiteral("guid"), ServerGUID);
        Send(hello);
        WaitFor([this] { return fHelloDone; }, fConnectTimeout, false);
    } catch (const EConnectionError& e) {
        // The inner message gets the address put before it. A refused secret becomes an exception
        // type of its own, so that a caller can tell it from an unreachable server.
        const QString msg = QStringLiteral("Не удалось подключиться к серверу %1: %2").arg(target, e.Message());
        if (fSecretRefused)
            throw ECredentialError(msg);
        throw EConnectionError(msg);
    }
}

void TSocketConnection::Close()
{
    if (!fSocket)
        return;
    // Only a working connection is told goodbye, and the wait for the bytes to leave ends after a
    // second at most.
    if (fSocket->state() == QAbstractSocket::ConnectedState && fFailure.isEmpty()) {
        QCborMap bye;
        bye.insert(QStringLiteral("k"), QStringLiteral("bye"));
        bye.insert(QStringLiteral("reason"), QStringLiteral("Клиент завершил работу"));
        fSocket->write(EncodeFrame(bye));
        fSocket->flush();
        fSocket->waitForBytesWritten(1000);
    }
    // With the signals cut, a deliberate close does not pass through Fail and so emits no Lost.
    fSocket->disconnect(this);
    fSocket->abort();
    fSocket->deleteLater();
    fSocket = nullptr;
    DropIncoming();
    fHelloDone = false;
    // Ends the waits still running, which would otherwise look for an answer until their timeout.
    // Fail treats this text as no real reason and may replace it.
    fFailure = kNoConnection;
    for (QEventLoop* l : fLoops)
        l->quit();
}

void TSocketConnection::Send(const QCborMap& f)
{
    if (!fSocket)
        ThrowFailure(kNoConnection);
    // This only puts the frame in the socket's buffer; it leaves when the event loop runs or on a
    // flush.
    fSocket->write(EncodeFrame(f));
}

void TSocketConnection::Fail(const QString& reason)
{
    // The first real reason stands: what follows from it, such as the socket closing, must not
    // overwrite it or emit Lost again.
    if (!fFailure.isEmpty() && fFailure != kNoConnection)
        return;
    // Read before the flag is cleared below. A connection that never finished its greeting was not
    // up, and its failure reaches the caller of Open by exception alone.
    const bool wasUp = fHelloDone;
    fFailure = reason.isEmpty() ? kNoConnection : reason;
    fHelloDone = false;
    if (fSocket) {
        fSocket->disconnect(this);
        fSocket->abort();
        fSocket->deleteLater();
        fSocket = nullptr;
    }
    DropIncoming();
    for (QEventLoop* l : fLoops)
        l->quit();
    // Emitted last, when the socket is gone and Connected already gives false for the slots.
    if (wasUp)
        emit Lost(fFailure);
}

[[noreturn]] void TSocketConnection::ProtocolError(const QString& what)
{
    const QString msg = kProtoError.arg(what);
    // An answer that breaks the protocol ends the connection, unlike an error reported by the
    // server, which is thrown with the connection left up.
    Fail(msg);
    ThrowFailure(msg);
}

void TSocketConnection::ThrowFailure(const QString& message)
{
    fFailureTold = true;
    throw EConnectionError(message);
}

bool TSocketConnection::Busy(qint64 besides) const
{
    if (fWaiting || fInCallback || fDispatching || fBusyMarks > 0)
        return true;
    // A posted request that nobody has taken yet counts as work too. With only request 7 posted,
    // Busy(7) is false and Busy(8) is true.
    for (const qint64 id : fPosted)
        if (id != besides)
            return true;
    return false;
}

void TSocketConnection::OnDisconnected()
{
    Fail(QStringLiteral("Соединение с сервером разорвано"));
}

void TSocketConnection::OnReadyRead()
{
    // Handling a frame may run an event loop, in a call-back for instance, and bring this slot up
    // again. Handling frames from there would break their order.
    if (!fSocket || fDispatching)
        return; // frames are taken out by the outer dispatch
    fDispatching = true;
    // On false the dispatch flag has already been cleared, and the socket may be gone.
    if (!TakeInFrames(true))
        return;
    fDispatching = false;
    // A decode that ended during the dispatch found the flag set and left a mark; without this its
    // frame could lie in the queue until something else arrives.
    if (std::exchange(fDecodedMissed, false))
        QTimer::singleShot(0, this, &TSocketConnection::OnDecoded);
}

bool TSocketConnection::TakeInFrames(bool handle)
{
    // With handle set, frames are handled as they come; without it they are only queued, so no
    // call-back or signal to the program runs inside the caller's work.
    while (fSocket) {
        fReader.ReadFrom(*fSocket);
        QByteArray payload;
        QString err;
        const auto st = fReader.NextPayload(payload, err);
        if (st == TFrameReader::Status::Error) {
            fDispatching = false;
            if (handle)
                Fail(kProtoError.arg(err));
            else // the caller's work goes on: the failure and what it sets off wait for the loop
                QTimer::singleShot(0, this, [this, err] { Fail(kProtoError.arg(err)); });
            return false;
        }
        if (st == TFrameReader::Status::Frame)
            Enqueue(std::move(payload));
        // Done even when no new frame is complete, since a long frame at the front may have been
        // decoded in the meantime.
        if (handle && !HandleDecoded())
            return false;
        if (st == TFrameReader::Status::NeedMore)
            break;
    }
    return true;
}

void TSocketConnection::ReadArrived()
{
    if (!fSocket || fDispatching || !fFailure.isEmpty())
        return;
    fDispatching = true;
    // What the system holds is read now, the socket's signals held back: whatever a closed
    // connection sets off waits for the loop.
    {
        const QSignalBlocker quiet(fSocket);
        fSocket->waitForReadyRead(0);
    }
    // The blocked signal is lost for good, so a connection found closed is reported by a call of
    // its own from the loop.
    if (fSocket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &TSocketConnection::OnDisconnected);
    if (!TakeInFrames(false))
        return;
    fDispatching = false;
    if (!fIncoming.empty())
        QTimer::singleShot(0, this, &TSocketConnection::OnDecoded);
}

TSocketConnection::TDecoded TSocketConnection::Decode(const QByteArray& payload)
{
    // Works on the payload and its own result alone and touches no member, which lets it run on a
    // decoder thread.
    TDecoded d;
    d.Ok = DecodeFramePayload(payload, d.Frame, d.Error, &d.Rows, &d.HasRows);
    return d;
}

void TSocketConnection::Enqueue(QByteArray payload)
{
    TIncoming in;
    // A payload of 131071 bytes is decoded here and now, one of 131072 on a thread.
    if (payload.size() < kDecodeApartBytes) {
        in.Now = Decode(payload);
    } else {
        // The notice goes once the result stands; the connection drops or waits for every job
        // before it goes (DropIncoming), so that no notice reaches a destroyed connection.
        // The last row of an answer of rows is read here first, from the frame's end: a load asks
        // for the next packet as soon as it shows. Where it is not found there, the rows are not
        // walked to it on this thread: that answer's end shows once it is decoded, apart, as
        // another long frame is read.
        in.Apart = std::make_unique<TApart>();
        // The job keeps this plain pointer. The object lies on the heap and is owned by the queue
        // entry, so its address stays the same when the entry is moved into the queue.
        TApart* apart = in.Apart.get();
        if (MayBeRowsFramePayload(payload))
            apart->LastRow.Ok = DecodeFramePayloadLastRow(payload, apart->LastRow.Frame, apart->LastRow.Error,
                &apart->LastRow.Rows, &apart->LastRow.HasRows, false);
        if (!fDecoder) {
            // Threads for the long frames of a connection, kept for the connection's life: their
            // memory comes from their own arenas, used again packet after packet.
            fDecoder = std::make_unique<QThreadPool>();
            fDecoder->setMaxThreadCount(kDecodeThreads);
            fDecoder->setExpiryTimeout(-1);
        }
        // The payload is moved into the job, so the last row had to be read from it before this
        // point.
        fDecoder->start([this, apart, payload = std::move(payload)] {
            apart->Result = Decode(payload);
            // The release store pairs with the acquire load in HandleDecoded: whoever sees Done
            // also sees the full result. It comes before the notice, or OnDecoded could find the
            // frame unfinished and no further notice would follow.
            apart->Done.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(this, &TSocketConnection::OnDecoded, Qt::QueuedConnection);
        });
    }
    fIncoming.push_back(std::move(in));
}

bool TSocketConnection::HandleDecoded()
{
    while (fSocket && !fIncoming.empty()) {
        TIncoming& front = fIncoming.front();
        if (front.Apart) {
            // An unfinished frame at the front holds back all those behind it, even decoded ones.
            // A short answer that came after a long one therefore waits, and the parts of an
            // answer keep their order.
            if (!front.Apart->Done.load(std::memory_order_acquire))
                break;
            front.Now = std::move(front.Apart->Result);
        }
        // Taken out of the queue before it is handled, because handling may fail the connection
        // and clear the queue while the frame is still in use.
        TDecoded d = std::move(front.Now);
        fIncoming.pop_front();
        if (!d.Ok) {
            fDispatching = false;
            Fail(kProtoError.arg(d.Error));
            return false;
        }
        // Any frame, a ping included, starts the idle timeout of a waiting request afresh.
        fLastFrameMs = NowMs();
        HandleFrame(d.Frame, &d.Rows, d.HasRows);
    }
    // Handling a frame may have closed the connection. The flag is cleared here because callers
    // return at once on false.
    if (!fSocket) {
        fDispatching = false;
        return false;
    }
    return true;
}

void TSocketConnection::OnDecoded()
{
    if (fDispatching) {
        fDecodedMissed = true; // the outer dispatch comes back for it
        return;
    }
    if (!fSocket)
        return;
    fDispatching = true;
    if (HandleDecoded())
        fDispatching = false;
    if (std::exchange(fDecodedMissed, false))
        QTimer::singleShot(0, this, &TSocketConnection::OnDecoded);
}

void TSocketConnection::DropIncoming()
{
    // The decodes not started are dropped, those under way waited for.
    if (fDecoder) {
        // Jobs under way write into objects the queue owns, so the queue is cleared only after
        // they have ended.
        fDecoder->clear();
        fDecoder->waitForDone();
    }
    fIncoming.clear();
}

void TSocketConnection::HandleFrame(const QCborMap& f, TRowTable* rows, bool hasRows)
{
    const QString kind = f.value(QStringLiteral("k")).toString();
    if (kind == QLatin1String("hello")) {
        // The greeting is accepted once per connection; a second one is an error.
        if (fHelloDone)
            return Fail(kProtoError.arg(QStringLiteral("повторное приветствие")));
        if (f.value(QStringLiteral("proto")).toInteger() != kProtocolVersion)
            return Fail(kProtoError.arg(QStringLiteral("неподдерживаемая версия протокола")));
        fHello = f;
        fHelloDone = true;
        for (QEventLoop* l : fLoops)
            l->quit();
    } else if (kind == QLatin1String("result") || kind == QLatin1String("rows")) {
        const QCborValue id = f.value(QStringLiteral("id"));
        if (!id.isInteger())
            return Fail(kProtoError.arg(QStringLiteral("ответ без номера запроса")));
        // A long answer comes in parts, each of the same fields: they are gathered until the
        // last, which alone answers the request.
        const auto part = fParts.find(id.toInteger());
        const bool more = f.value(QStringLiteral("more")).toBool();
        // Parts of a forgotten request are dropped, but its number is kept until the last frame,
        // which removes it further down.
        if (more && fForgotten.contains(id.toInteger()))
            return;
        if (!more && part != fParts.end() && kind == QLatin1String("result") && f.contains(QStringLiteral("e"))) {
            // The server failed after some parts had gone out: its error is the answer, and the
            // rows gathered so far are dropped with it.
            fParts.erase(part);
        } else if (more || part != fParts.end()) {
            if (kind != QLatin1String("rows") || !hasRows || !rows)
                return Fail(kProtoError.arg(QStringLiteral("часть ответа без строк")));
            // Checked as each part comes, so the AppendRows calls below always find equal fields.
            if (part != fParts.end() && !part->front().SameFields(*rows))
                return Fail(kProtoError.arg(QStringLiteral("части ответа с разными полями")));
            // With parts A and B marked as more and C as the last, A and B are kept here, and C
            // then causes all three to be joined in that order and stored as one answer.
            if (more) {
                fParts[id.toInteger()].push_back(std::move(*rows));
                return;
            }
            // Joined once the last has come, into columns sized for all of them: appended one
            // by one, the columns of a long answer would be moved to larger memory again and
            // again.
            std::vector<TRowTable> parts = fParts.take(id.toInteger());
            qsizetype total = rows->RowCount();
            for (const TRowTable& p : parts)
                total += p.RowCount();
            // The first part's columns become the result and are enlarged once to the total; the
            // other rows are moved in behind them.
            TRowTable whole = std::move(parts.front());
            whole.Reserve(total);
            for (std::size_t i = 1; i < parts.size(); ++i)
                whole.AppendRows(std::move(parts[i]));
            whole.AppendRows(std::move(*rows));
            *rows = std::move(whole);
        }
        TAnswer a;
        a.Frame = f;
        if (hasRows && rows) {
            a.Rows = std::move(*rows);
            a.HasRows = true;
        }
        // The final answer of a forgotten request ends here, and its number is no longer needed.
        if (fForgotten.remove(id.toInteger()))
            return;
        fAnswers.emplace(id.toInteger(), std::move(a)); // answers to calls that were given up are dropped with the map
        for (QEventLoop* l : fLoops)
            l->quit();
    } else if (kind == QLatin1String("callback")) {
        RunCallback(f);
    } else if (kind == QLatin1String("ping")) {
        // Keeps a long call alive; nothing to do.
    } else if (kind == QLatin1String("bye")) {
        const QString reason = f.value(QStringLiteral("reason")).toString();
        // Must be set before Fail, which wakes the waiting Open; Open chooses its exception by
        // this flag.
        if (!fHelloDone && f.value(QStringLiteral("refused")).toString() == QLatin1String("secret"))
            fSecretRefused = true;
        Fail(reason.isEmpty() ? QStringLiteral("Сервер закрыл соединение") : reason);
    } else {
        Fail(kProtoError.arg(QStringLiteral("неизвестный вид кадра \"%1\"").arg(kind)));
    }
}

void TSocketConnection::RunCallback(const QCborMap& f)
{
    const QCborValue id = f.value(QStringLiteral("id"));
    const QCborValue op = f.value(QStringLiteral("op"));
    const QCborValue a = f.value(QStringLiteral("a"));
    if (!id.isInteger() || !op.isString() || !a.isArray())
        return Fail(kProtoError.arg(QStringLiteral("неверный обратный вызов")));
    // All arguments are decoded before the call-back runs, so a bad one fails the connection
    // without the call-back having been started.
    QList<TRemoteValue> args;
    for (const QCborValue& c : a.toArray()) {
        TRemoteValue v;
        QString err;
        if (!TRemoteValue::FromCbor(c, v, &err))
            return Fail(kProtoError.arg(err));
        args.append(v);
    }
    int code = 0;
    if (!fCallbacks) {
        code = -1; // nobody listens: the server learns that the call-back went nowhere
    } else {
        // While this is set, CheckUsable refuses every new request from inside the call-back.
        fInCallback = true;
        try {
            code = fCallbacks->Invoke(op.toString(), args);
        } catch (...) {
            // An error inside a call-back goes back to the server as an error code only.
            code = -2;
        }
        fInCallback = false;
    }
    // The call-back may have closed the connection, and then there is no one to answer.
    if (!fSocket)
        return;
    QCborMap r;
    r.insert(QStringLiteral("k"), QStringLiteral("callback-result"));
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("v"), TRemoteValue::Int32(code).ToCbor());
    fSocket->write(EncodeFrame(r));
}

void TSocketConnection::WaitFor(const std::function<bool()>& done, int timeoutMs, bool idleTimeout)
{
    QEventLoop loop;
    fLoops.append(&loop);
    QTimer check;
    // An eighth of the timeout, held between 10 and 250 ms: 1000 gives 125, 4000 gives 250 and 40
    // gives 10. The timer also notices a condition that came true without anyone waking the loop.
    check.setInterval(std::max(10, std::min(250, timeoutMs / 8)));
    const qint64 started = NowMs();
    fLastFrameMs = started;
    bool timedOut = false;
    connect(&check, &QTimer::timeout, &loop, [&] {
        // An idle timeout counts from the last frame handled, so a long call goes on while pings
        // arrive; the other kind counts from the start whatever comes in.
        const qint64 since = idleTimeout ? fLastFrameMs : started;
        if (done()) {
            loop.quit();
        } else if (NowMs() - since > timeoutMs) {
            timedOut = true;
            loop.quit();
        }
    });
    check.start();
    // Frames that arrived before the loop started (e.g. while a call-back ran).
    if (fSocket && fSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &TSocketConnection::OnReadyRead);
    if (!fIncoming.empty())
        QTimer::singleShot(0, this, &TSocketConnection::OnDecoded);
    // Every stored answer wakes all loops, also those that wait for another one, so the condition
    // is tested again after each return. User input is held back until the wait is over.
    while (!done() && fFailure.isEmpty() && !timedOut)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop is a local object; its pointer must leave the list before this method returns or
    // throws.
    fLoops.removeOne(&loop);
    // Tested before the failure, so an answer that arrived just before the connection broke is
    // still delivered.
    if (done())
        return;
    if (timedOut) {
        const QString msg = idleTimeout
            ? QStringLiteral("Сервер не отвечает более %1 с; соединение закрыто").arg(timeoutMs / 1000.0, 0, 'g', 3)
            : QStringLiteral("Истекло время ожидания соединения");
        // A timeout closes the connection as well, so no late answer to this request can come in
        // afterwards.
        Fail(msg);
        ThrowFailure(msg);
    }
    ThrowFailure(fFailure);
}

void TSocketConnection::CheckUsable(const char* what)
{
    // Refused while a call-back runs; the text passed in only names the refused operation in the
    // message.
    if (fInCallback)
        throw EDataSetError(
            QStringLiteral("Обращение к серверу из обратного вызова недопустимо (%1)").arg(QLatin1String(what)));
    if (!fSocket || !fHelloDone || !fFailure.isEmpty())
        ThrowFailure(fFailure.isEmpty() ? kNoConnection : fFailure);
}

qint64 TSocketConnection::SendRequest(QCborMap frame)
{
    const qint64 id = fNextId++;
    frame.insert(QStringLiteral("id"), id);
    Send(frame);
    // Out at once, not when this side next waits: a request sent ahead reaches the server
    // while this side still works on the last answer.
    fSocket->flush();
    return id;
}

TSocketConnection::TAnswer TSocketConnection::Await(qint64 id)
{
    // From here on the wait itself makes the connection busy, so the number is no longer needed
    // among the posted ones.
    fPosted.remove(id);
    // Events run during the wait may start another wait inside it. The depth keeps the waiting
    // flag set until the outermost one ends, by an answer or by an exception.
    ++fWaitDepth;
    fWaiting = true;
    try {
        WaitFor([this, id] { return fAnswers.contains(id); }, fIdleTimeout, true);
    } catch (...) {
        if (--fWaitDepth == 0)
            fWaiting = false;
        throw;
    }
    if (--fWaitDepth == 0)
        fWaiting = false;
    // Takes the answer out of the map, so each can be fetched only once.
    return fAnswers.take(id);
}

TSocketConnection::TAnswer TSocketConnection::Request(QCborMap frame)
{
    return Await(SendRequest(std::move(frame)));
}

QCborMap TSocketConnection::CallFrame(const QString& method, const TArgs& args)
{
    QCborMap f;
    f.insert(QStringLiteral("k"), QStringLiteral("call"));
    f.insert(QStringLiteral("m"), method);
    QCborArray a, refs;
    for (int i = 0; i < args.size(); ++i) {
        a.append(args[i].Value().ToCbor());
        // Positions, not values: for three arguments of which the last two are by reference, the
        // list is 1, 2.
        if (args[i].IsByRef())
            refs.append(i);
    }
    f.insert(QStringLiteral("a"), a);
    f.insert(QStringLiteral("r"), refs);
    return f;
}

QCborMap TSocketConnection::OpenFrame(const QString& provider, const QStringList& fields)
{
    QCborMap f;
    f.insert(QStringLiteral("k"), QStringLiteral("open"));
    f.insert(QStringLiteral("p"), provider);
    // Without a list of fields the key is left out altogether rather than sent empty.
    if (!fields.isEmpty())
        f.insert(QStringLiteral("c"), QCborArray::fromStringList(fields));
    // A long answer may come in parts: the first rows are taken while the server reads on.
    f.insert(QStringLiteral("parts"), true);
    return f;
}

TRemoteValue TSocketConnection::Call(const QString& method, const TArgs& args)
{
    CheckUsable("call");
    return CallResult(Request(CallFrame(method, args)).Frame, method, &args);
}

qint64 TSocketConnection::PostCall(const QString& method, const TArgs& args)
{
    CheckUsable("call");
    // The caller goes on at once and later passes the number to TakeCall or to Forget; until then
    // Busy counts the request.
    const qint64 id = SendRequest(CallFrame(method, args));
    fPosted.insert(id);
    return id;
}

TRemoteValue TSocketConnection::TakeCall(qint64 id, const QString& method)
{
    CheckUsable("call");
    // No arguments are passed on, so a posted call gives only its result and writes nothing back
    // by reference.
    return CallResult(Await(id).Frame, method, nullptr);
}

// The answer to a call; by-reference values are checked, and written back when args are given.
TRemoteValue TSocketConnection::CallResult(const QCborMap& ans, const QString& method, const TArgs* args)
{
    if (ans.value(QStringLiteral("k")).toString() != QLatin1String("result"))
        ProtocolError(QStringLiteral("на вызов %1 пришёл не результат").arg(method));
    // The server's own error is an orderly answer: it is thrown, and the connection remains
    // usable.
    if (ans.contains(QStringLiteral("e")))
        throw EServerError(ans.value(QStringLiteral("e")).toString());
    TRemoteValue result;
    QString err;
    if (!TRemoteValue::FromCbor(ans.value(QStringLiteral("v")), result, &err))
        ProtocolError(err);
    // Without arguments the list of by-reference values is not read at all.
    if (!args)
        return result;
    // Check every by-reference value before writing any of them back.
    QList<QPair<int, TRemoteValue>> back;
    const QCborValue rv = ans.value(QStringLiteral("r"));
    if (!rv.isUndefined()) {
        if (!rv.isArray())
            ProtocolError(QStringLiteral("неверный список значений по ссылке"));
        for (const QCborValue& c : rv.toArray()) {
            const QCborArray pair = c.toArray();
            if (!c.isArray() || pair.size() != 2 || !pair.at(0).isInteger())
                ProtocolError(QStringLiteral("неверное значение по ссылке"));
            const qint64 idx = pair.at(0).toInteger();
            // The index must name an argument that was sent by reference: with two arguments 2 is
            // out of range, and 0 is refused if the first went by value.
            if (idx < 0 || idx >= args->size() || !(*args)[idx].IsByRef())
                ProtocolError(QStringLiteral("значение по ссылке для аргумента %1, переданного по значению").arg(idx));
            TRemoteValue v;
            if (!TRemoteValue::FromCbor(pair.at(1), v, &err))
                ProtocolError(err);
            // A null may come back for an argument of any type; any other value must keep the type
            // that was sent.
            if (!v.IsNull() && v.Type() != (*args)[idx].Value().Type())
                ProtocolError(QStringLiteral("тип значения по ссылке %1 изменён").arg(idx));
            back.append({static_cast<int>(idx), v});
        }
    }
    // Reached only when all pairs have passed, so a protocol error leaves every argument of the
    // caller as it was.
    for (const auto& [idx, v] : back)
        (*args)[idx].WriteBack(v);
    return result;
}

TDataPacket TSocketConnection::OpenProvider(const QString& provider)
{
    return OpenTable(provider).ToPacket();
}

TRowTable TSocketConnection::OpenTable(const QString& provider, const QStringList& fields)
{
    CheckUsable("open");
    return OpenResult(Request(OpenFrame(provider, fields)), provider);
}

qint64 TSocketConnection::PostOpen(const QString& provider)
{
    CheckUsable("open");
    const qint64 id = SendRequest(OpenFrame(provider));
    fPosted.insert(id);
    return id;
}

TDataPacket TSocketConnection::TakeOpen(qint64 id, const QString& provider)
{
    return TakeOpenTable(id, provider).ToPacket();
}

TRowTable TSocketConnection::TakeOpenTable(qint64 id, const QString& provider)
{
    CheckUsable("open");
    return OpenResult(Await(id), provider);
}

namespace {
// The value of the named field in the last of the rows; nullopt without rows or that field.
std::optional<QVariant> LastValue(const TRowTable& rows, const QString& field)
{
    if (rows.RowCount() == 0)
        return std::nullopt;
    // Field names are matched without regard to case here, and the first match is taken.
    for (int i = 0; i < rows.FieldCount(); ++i)
        if (rows.Fields()[i].Name.compare(field, Qt::CaseInsensitive) == 0)
            return rows.Column(i).Value(rows.RowCount() - 1);
    return std::nullopt;
}
} // namespace

std::optional<QVariant> TSocketConnection::ArrivedLastValue(qint64 id, const QString& field) const
{
    // Only looks and takes nothing, so the answer can still be fetched by its number. An empty
    // result may also mean that the end of the answer has not arrived yet.
    const auto it = fAnswers.constFind(id);
    if (it != fAnswers.cend())
        return it->HasRows ? LastValue(it->Rows, field) : std::nullopt;
    // Not handled yet: a long frame still decoded, whose last row was read first. Only the last
    // frame of an answer tells where it ends.
    for (const TIncoming& in : fIncoming) {
        if (!in.Apart)
            continue;
        // The last row was filled in on this thread before the job started, so it can be read
        // while the decoder still writes the full result beside it.
        const TDecoded& d = in.Apart->LastRow;
        if (d.Ok && d.HasRows && d.Frame.value(QStringLiteral("id")).toInteger(0) == id &&
            d.Frame.value(QStringLiteral("k")).toString() == QLatin1String("rows") &&
            !d.Frame.value(QStringLiteral("more")).toBool())
            return LastValue(d.Rows, field);
    }
    return std::nullopt;
}

void TSocketConnection::Forget(qint64 id)
{
    fPosted.remove(id);
    fParts.remove(id);
    // An answer already here is simply dropped. Otherwise the number is noted so that the answer
    // is discarded on arrival; numbers that were never given out are not noted.
    if (fAnswers.remove(id) == 0 && id > 0 && id < fNextId)
        fForgotten.insert(id);
}

TRowTable TSocketConnection::OpenResult(TAnswer a, const QString& provider)
{
    const QCborMap& ans = a.Frame;
    const QString kind = ans.value(QStringLiteral("k")).toString();
    if (kind == QLatin1String("result") && ans.contains(QStringLiteral("e")))
        throw EServerError(ans.value(QStringLiteral("e")).toString());
    if (kind != QLatin1String("rows"))
        ProtocolError(QStringLiteral("на открытие %1 пришли не строки").arg(provider));
    // Rows decoded together with the frame are moved out without a copy; otherwise the packet is
    // decoded from the frame's map and turned into columns.
    if (a.HasRows)
        return std::move(a.Rows);
    TDataPacket p;
    QString err;
    if (!DecodeDataPacket(ans, p, err))
        ProtocolError(QStringLiteral("%1: %2").arg(provider, err));
    return TRowTable::FromPacket(p);
}

TApplyResult TSocketConnection::ApplyProvider(
    const QString& provider, const QList<TFieldDef>& fields, const TDelta& delta, int maxErrors)
{
    CheckUsable("apply");
    QCborMap f;
    f.insert(QStringLiteral("k"), QStringLiteral("apply"));
    f.insert(QStringLiteral("p"), provider);
    f.insert(QStringLiteral("max"), maxErrors);
    QCborArray ins, upd, del;
    for (const TRow& r : delta.Inserted)
        ins.append(EncodeRow(fields, r));
    // A changed row is sent with both its old and its new values, encoded by the same field list.
    for (const auto& [o, n] : delta.Modified) {
        QCborMap m;
        m.insert(QStringLiteral("o"), EncodeRow(fields, o));
        m.insert(QStringLiteral("n"), EncodeRow(fields, n));
        upd.append(m);
    }
    for (const TRow& r : delta.Deleted)
        del.append(EncodeRow(fields, r));
    f.insert(QStringLiteral("ins"), ins);
    f.insert(QStringLiteral("upd"), upd);
    f.insert(QStringLiteral("del"), del);
    const QCborMap ans = Request(f).Frame;
    if (ans.value(QStringLiteral("k")).toString() != QLatin1String("result"))
        ProtocolError(QStringLiteral("на запись %1 пришёл не результат").arg(provider));
    // An error here means the request as a whole failed; errors of single rows come in the count
    // and the messages below.
    if (ans.contains(QStringLiteral("e")))
        throw EServerError(ans.value(QStringLiteral("e")).toString());
    TApplyResult res;
    TRemoteValue v;
    QString err;
    if (!TRemoteValue::FromCbor(ans.value(QStringLiteral("v")), v, &err))
        ProtocolError(err);
    res.ErrorCount = v.ToInt();
    // A missing list reads as an empty array, so an answer without messages gives no errors here.
    for (const QCborValue& c : ans.value(QStringLiteral("msgs")).toArray()) {
        const QCborMap m = c.toMap();
        res.Errors.append({m.value(QStringLiteral("kind")).toString(),
            static_cast<int>(m.value(QStringLiteral("row")).toInteger()), m.value(QStringLiteral("e")).toString()});
    }
    // The rows sent back for the inserted ones are decoded with the caller's fields; one that does
    // not fit them ends the connection as a protocol error.
    for (const QCborValue& c : ans.value(QStringLiteral("ins")).toArray()) {
        TRow row;
        if (!DecodeRow(fields, c, row, err))
            ProtocolError(err);
        res.InsertedRows.append(row);
    }
    return res;
}
