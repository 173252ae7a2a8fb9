#include "network/Server.h"

#include "storage/Limits.h"
#include "network/Session.h"
#include "storage/Storage.h"

#include "platform/remote/Frame.h"

#include <QCborMap>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Descriptors that no session takes: the database's files on the threads that read it, and the
// sockets of refused connections while their bye goes out. A connection that would take one of
// them is refused with the reason.
constexpr qint64 kSpareDescriptors = 32;
// With fewer left nothing is accepted at all: a refusal too holds a descriptor for a moment.
constexpr qint64 kLastDescriptors = 8;

// The process's limit of open descriptors, as it is now (it may be changed while the server runs).
qint64 DescriptorLimit()
{
    rlimit r {};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    return qint64(r.rlim_cur);
}

// The descriptors the process holds; -1 when they cannot be counted (none left to read the list).
qint64 OpenDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    qint64 n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n - 1; // the list's own
}

// An accept that failed for the connection it would have taken (reset or failed before it was
// taken): the next one may succeed.
bool ConnectionFailed(int err)
{
    for (int e : {ECONNABORTED, ECONNRESET, EPROTO, ENETDOWN, ENOPROTOOPT, EHOSTDOWN, ENONET, EHOSTUNREACH, EOPNOTSUPP,
             ENETUNREACH, ETIMEDOUT, EPERM, EINTR})
        if (err == e)
            return true;
    return false;
}

} // namespace

TServer::TServer(TStorage& db, const TServerOptions& options, QObject* parent)
    : QObject(parent), fDb(db), fOptions(options), fListener(new QTcpServer(this))
{
    RegisterAllHandlers(fHandlers, fOptions.TestHooks);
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
    // With no descriptor left, QTcpServer takes an accept that fails for want of one as a
    // passing error and tries again as soon as the event loop comes round, for as long as the
    // connection waits: the server takes its connections itself and pauses instead.
    fListener->pauseAccepting();
    fAcceptable = new QSocketNotifier(fListener->socketDescriptor(), QSocketNotifier::Read, this);
    connect(fAcceptable, &QSocketNotifier::activated, this, &TServer::OnAcceptable);
    return true;
}

quint16 TServer::Port() const
{
    return fListener->serverPort();
}

void TServer::OnAcceptable()
{
    const int listening = int(fListener->socketDescriptor());
    for (;;) {
        const qint64 limit = DescriptorLimit();
        const qint64 open = OpenDescriptors();
        if (open < 0 || open >= limit - kLastDescriptors)
            return PauseAccepting(QStringLiteral("открыто %1 дескрипторов из %2").arg(open).arg(limit));
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK)
                return;
            if (ConnectionFailed(err))
                continue;
            return PauseAccepting(QString::fromLocal8Bit(std::strerror(err)));
        }
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        if (open + 1 >= limit - kSpareDescriptors)
            Refuse(socket,
                QStringLiteral("Сервер перегружен: открыто %1 соединений, больше не принимается")
                    .arg(fSessions.size()));
        else
            TakeConnection(socket);
    }
}

void TServer::TakeConnection(QTcpSocket* socket)
{
    const QString refusal = Refusal(socket->peerAddress());
    if (!refusal.isEmpty())
        return Refuse(socket, refusal);
    auto* s = new TSession(socket, *this);
    fSessions.append(s);
    connect(s, &TSession::Finished, this, [this](TSession* done) {
        fSessions.removeOne(done);
        done->DeleteWhenIdle();
        ResumeAccepting();
    });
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

void TServer::PauseAccepting(const QString& why)
{
    // The listening socket stays readable while a connection waits: trying again at once would
    // only spin.
    fAcceptable->setEnabled(false);
    if (fAcceptPaused)
        return;
    fAcceptPaused = true;
    std::fprintf(stderr, "devserver: новые соединения не принимаются: %s\n", why.toLocal8Bit().constData());
    std::fflush(stderr);
    QTimer::singleShot(1000, this, &TServer::ResumeAccepting);
}

void TServer::ResumeAccepting()
{
    if (!fAcceptPaused)
        return;
    fAcceptPaused = false;
    fAcceptable->setEnabled(true);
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
