/*
 * Accepts TCP connections, turns each into a session or refuses it with a bye, and answers lookups
 * over the open sessions. A session stays in the list from its acceptance until it signals
 * Finished, so the caps and lookups all work on that one list. When accepting fails, it pauses
 * until a timer fires or a session ends. The test hooks are one-shot arrangements consumed by the
 * call they were made for, and the gate parks background threads until it is released.
 */
#include "Server.h"

#include "Limits.h"
#include "Session.h"
#include "Storage.h"

#include "platform/remote/Frame.h"

#include <QCborMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

#include <utility>

std::optional<int> TTestHooks::TakeNextLogin()
{
    return std::exchange(fNextLogin, std::nullopt);
}

bool TTestHooks::TakeApplyRefusal(const QString& provider)
{
    // The count falls with each write: after RefuseApply with 2, the first call leaves 1 and
    // returns false, the second reaches 0, drops the entry and returns true.
    const QString p = provider.toLower();
    auto it = fRefuse.find(p);
    if (it == fRefuse.end())
        return false;
    if (--*it > 0)
        return false;
    fRefuse.erase(it);
    return true;
}

TTestHooks::TTaken TTestHooks::Take(const QString& method)
{
    const QString m = method.toLower();
    TTaken t;
    // QSet::remove tells whether the entry was there, so each flag is read and cleared in one step
    // and the next call of the method finds nothing arranged.
    t.Drop = fDrop.remove(m);
    t.Silence = fSilence.remove(m);
    t.Fail = fFail.remove(m);
    // A method with no delay arranged gives 0 here.
    t.DelayMs = fDelay.take(m);
    if (fCallback.contains(m))
        t.Callback = fCallback.take(m);
    return t;
}

void TBackgroundGate::Hold()
{
    QMutexLocker lock(&fMutex);
    fHeld = true;
}

void TBackgroundGate::Release(bool fail)
{
    QMutexLocker lock(&fMutex);
    fHeld = false;
    fFail = fail;
    fOpened.wakeAll();
}

bool TBackgroundGate::Held()
{
    QMutexLocker lock(&fMutex);
    return fHeld;
}

int TBackgroundGate::Waiting()
{
    QMutexLocker lock(&fMutex);
    return fWaiting;
}

bool TBackgroundGate::Pass()
{
    QMutexLocker lock(&fMutex);
    if (!fHeld)
        return false;
    ++fWaiting;
    // The wait gives up the mutex, so Release, Held and Waiting can run meanwhile. The loop checks
    // again after each wake-up, because a wake-up may be spurious or the gate may be held anew.
    while (fHeld)
        fOpened.wait(&fMutex);
    --fWaiting;
    return fFail;
}

TServer::TServer(TStorage& db, const TServerOptions& options, QObject* parent)
    : QObject(parent), fDb(db), fOptions(options), fListener(new QTcpServer(this))
{
    RegisterAllHandlers(fHandlers, fOptions.TestHooks);
    connect(fListener, &QTcpServer::newConnection, this, &TServer::OnNewConnection);
    connect(fListener, &QTcpServer::acceptError, this, &TServer::OnAcceptError);
    fBackground.setMaxThreadCount(Limits::kBackgroundThreads);
}

TServer::~TServer()
{
    // The background calls end before the sessions they answer go.
    fGate.Release();
    // The gate has to be opened first: waitForDone has no time limit here, and a call still parked
    // in Pass would block the destructor forever.
    fBackground.waitForDone();
}

bool TServer::Listen(const QHostAddress& address, quint16 port, QString& error)
{
    if (!fListener->listen(address, port)) {
        error = fListener->errorString();
        return false;
    }
    return true;
}

quint16 TServer::Port() const
{
    return fListener->serverPort();
}

void TServer::OnNewConnection()
{
    // One signal may stand for several pending connections, so the queue is emptied each time.
    while (QTcpSocket* socket = fListener->nextPendingConnection()) {
        const QString refusal = Refusal(socket->peerAddress());
        if (!refusal.isEmpty()) {
            Refuse(socket, refusal);
            continue;
        }
        auto* s = new TSession(socket, *this);
        fSessions.append(s);
        connect(s, &TSession::Finished, this, [this](TSession* done) {
            fSessions.removeOne(done);
            done->DeleteWhenIdle();
            // The ended session may have freed a descriptor, so there is no need to wait for the
            // timer.
            ResumeAccepting();
        });
    }
}

QString TServer::Refusal(const QHostAddress& peer) const
{
    // The new connection is not in the list yet: with a cap of 500, the 500th is accepted and the
    // 501st refused.
    if (fSessions.size() >= fOptions.MaxConnections)
        return QStringLiteral("Сервер перегружен: открыто %1 соединений, больше не принимается").arg(fSessions.size());
    int fromPeer = 0;
    for (const TSession* s : fSessions)
        fromPeer += s->PeerAddress().isEqual(peer);
    if (fromPeer >= fOptions.MaxPerAddress)
        return QStringLiteral("С адреса %1 открыто %2 соединений, больше не принимается")
            .arg(peer.toString())
            .arg(fromPeer);
    return {};
}

void TServer::Refuse(QTcpSocket* socket, const QString& reason)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QCborMap bye;
    bye.insert(QStringLiteral("k"), QStringLiteral("bye"));
    bye.insert(QStringLiteral("reason"), reason);
    socket->write(EncodeFrame(bye));
    socket->disconnectFromHost(); // once the bye is written
    // A socket already disconnected will not signal it again, so it is deleted here.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void TServer::OnAcceptError()
{
    // With no descriptor left the listening socket stays readable; accepting
    // again at once would only spin.
    fListener->pauseAccepting();
    // Repeated errors during one pause print one line and start one timer.
    if (fAcceptPaused)
        return;
    fAcceptPaused = true;
    std::fprintf(
        stderr, "devserver: новые соединения не принимаются: %s\n", fListener->errorString().toLocal8Bit().constData());
    std::fflush(stderr);
    QTimer::singleShot(1000, this, &TServer::ResumeAccepting);
}

void TServer::ResumeAccepting()
{
    // Both the timer and every ending session call this; the flag makes the calls outside a pause
    // do nothing.
    if (!fAcceptPaused)
        return;
    fAcceptPaused = false;
    fListener->resumeAccepting();
}

TSession* TServer::LoggedInSession(int userId, const TSession* except) const
{
    for (TSession* s : fSessions)
        if (s != except && s->Open() && s->LoggedIn() && s->UserId() == userId)
            return s;
    return nullptr;
}

TSession* TServer::CallbackSession(const QString& osUser) const
{
    // Sessions are appended as they arrive, so walking backwards finds the newest first.
    for (auto it = fSessions.crbegin(); it != fSessions.crend(); ++it)
        if ((*it)->Open() && (*it)->AcceptsCallbacks() && (*it)->OsUser() == osUser)
            return *it;
    return nullptr;
}

void TServer::LogCall(const QString& osUser, const QString& method)
{
    // At the cap a new user displaces the log of another, whichever the hash puts first, not the
    // oldest. Users already logged displace nobody.
    if (!fCallLog.contains(osUser) && fCallLog.size() >= Limits::kCallLogUsers)
        fCallLog.erase(fCallLog.begin());
    QStringList& log = fCallLog[osUser];
    log.append(method);
    // The oldest names go from the front, so the log keeps the latest calls in order.
    if (log.size() > Limits::kCallLogPerUser)
        log.remove(0, log.size() - Limits::kCallLogPerUser);
}
