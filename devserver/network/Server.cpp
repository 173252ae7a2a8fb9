#include "network/Server.h"

#include "storage/Limits.h"
#include "network/Session.h"
#include "storage/Storage.h"

#include "platform/remote/Frame.h"

#include <QCborMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

#include <utility>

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
            ResumeAccepting();
        });
    }
}

QString TServer::Refusal(const QHostAddress& peer) const
{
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
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void TServer::OnAcceptError()
{
    // With no descriptor left the listening socket stays readable; accepting
    // again at once would only spin.
    fListener->pauseAccepting();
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
    if (!fAcceptPaused)
        return;
    fAcceptPaused = false;
    fListener->resumeAccepting();
}

QList<const TSessionPort*> TServer::SessionList() const
{
    return {fSessions.cbegin(), fSessions.cend()};
}

TSessionPort* TServer::LoggedInSession(int userId, const TSessionPort* except) const
{
    for (TSession* s : fSessions)
        if (s != except && s->Open() && s->LoggedIn() && s->UserId() == userId)
            return s;
    return nullptr;
}

TSessionPort* TServer::CallbackSession(const QString& osUser) const
{
    for (auto it = fSessions.crbegin(); it != fSessions.crend(); ++it)
        if ((*it)->Open() && (*it)->AcceptsCallbacks() && (*it)->OsUser() == osUser)
            return *it;
    return nullptr;
}

void TServer::LogCall(const QString& osUser, const QString& method, const QList<TRemoteValue>& args)
{
    if (!fCallLog.contains(osUser) && fCallLog.size() >= Limits::kCallLogUsers) {
        fQueryLog.remove(fCallLog.begin().key());
        fCallLog.erase(fCallLog.begin());
    }
    QStringList& log = fCallLog[osUser];
    log.append(method);
    if (log.size() > Limits::kCallLogPerUser)
        log.remove(0, log.size() - Limits::kCallLogPerUser);
    // DoQuery's code (its fifth argument) tells the requests apart.
    if (method.compare(QLatin1String("DoQuery"), Qt::CaseInsensitive) == 0 && args.size() > 4) {
        QList<int>& codes = fQueryLog[osUser];
        codes.append(args.at(4).ToInt());
        if (codes.size() > Limits::kCallLogPerUser)
            codes.remove(0, codes.size() - Limits::kCallLogPerUser);
    }
}
