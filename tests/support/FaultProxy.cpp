/*
 * Passes bytes between one client and a server on the loopback, and applies the armed faults on
 * the way. Requests go through FromClient, answers through FromServer and then ToClient, either at
 * once or from a queue that a timer empties. DropClient ends both connections and makes room for
 * the next client. It all runs on signals and timers, so the thread needs a running event loop.
 */
#include "FaultProxy.h"

#include <QCoreApplication>
#include <QTimer>

TFaultProxy::TFaultProxy(quint16 targetPort, QObject* parent) : QObject(parent), fTarget(targetPort)
{
    connect(&fServer, &QTcpServer::newConnection, this, &TFaultProxy::OnNewConnection);
    // Port 0 lets the system pick a free port, which Port() then reports.
    fServer.listen(QHostAddress::LocalHost, 0);
}

TFaultProxy::~TFaultProxy()
{
    if (fClient)
        fClient->abort();
    if (fUpstream)
        fUpstream->abort();
}

void TFaultProxy::OnNewConnection()
{
    QTcpSocket* s = fServer.nextPendingConnection();
    if (fClient) { // one client at a time
        s->abort();
        s->deleteLater();
        return;
    }
    fClient = s;
    fUpstream = new QTcpSocket(this);
    connect(fClient, &QTcpSocket::readyRead, this, &TFaultProxy::FromClient);
    connect(fUpstream, &QTcpSocket::readyRead, this, &TFaultProxy::FromServer);
    connect(fClient, &QTcpSocket::disconnected, this, [this] {
        if (fUpstream)
            fUpstream->disconnectFromHost();
    });
    connect(fUpstream, &QTcpSocket::disconnected, this, [this] {
        if (fClient)
            fClient->disconnectFromHost();
    });
    // Bytes the client sent before the upstream was ready are forwarded once it is.
    connect(fUpstream, &QTcpSocket::connected, this, &TFaultProxy::FromClient);
    fUpstream->connectToHost(QHostAddress::LocalHost, fTarget);
}

void TFaultProxy::FromClient()
{
    if (!fClient || !fUpstream || fUpstream->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray data = fClient->readAll();
    // The connected signal also leads here, often with nothing to read; an armed fault must wait
    // for real data.
    if (data.isEmpty())
        return;
    if (fDropArmed) {
        fDropArmed = false;
        DropClient();
        return;
    }
    if (fInjectArmed) {
        fInjectArmed = false;
        fClient->write(fInject);
        return;
    }
    fUpstream->write(data);
}

void TFaultProxy::FromServer()
{
    if (!fClient || !fUpstream)
        return;
    // Read even when stalled, so the bytes are thrown away rather than delivered later.
    QByteArray data = fUpstream->readAll();
    if (fStalled)
        return;
    if (fDelayMs > 0 || !fHeld.empty()) {
        // Held in order: bytes that came later never overtake those held before them.
        if (!fClock.isValid())
            fClock.start();
        fHeld.emplace_back(fClock.elapsed() + fDelayMs, std::move(data));
        // One timer serves the whole queue. With a delay of 200, bytes from 1000 and 1050 are due
        // at 1200 and 1250; ReleaseHeld sends the first and sets the timer again for the remaining
        // 50.
        if (fHeld.size() == 1)
            QTimer::singleShot(fDelayMs, this, &TFaultProxy::ReleaseHeld);
        return;
    }
    ToClient(std::move(data));
}

void TFaultProxy::ReleaseHeld()
{
    while (!fHeld.empty() && fHeld.front().first <= fClock.elapsed()) {
        // Taken out before sending, because ToClient may drop the client, which clears the queue.
        QByteArray data = std::move(fHeld.front().second);
        fHeld.pop_front();
        ToClient(std::move(data));
    }
    if (!fHeld.empty())
        QTimer::singleShot(
            int(std::max<qint64>(0, fHeld.front().first - fClock.elapsed())), this, &TFaultProxy::ReleaseHeld);
}

void TFaultProxy::ToClient(QByteArray data)
{
    if (!fClient)
        return;
    if (fCutAfter >= 0) {
        // After CutAfter(10), a piece of 6 leaves 4, and a next piece of 8 is cut to 4 before the
        // drop.
        if (data.size() >= fCutAfter) {
            data.truncate(fCutAfter);
            fClient->write(data);
            // The abort in DropClient discards unsent bytes, so they are pushed out first.
            fClient->flush();
            fToClient += data.size();
            DropClient();
            return;
        }
        fCutAfter -= data.size();
    }
    fToClient += data.size();
    if (!fTiny) {
        fClient->write(data);
        return;
    }
    for (char c : data) {
        fClient->write(&c, 1);
        fClient->flush();
    }
}

void TFaultProxy::DropClient()
{
    fHeld.clear();
    if (fClient) {
        fClient->abort();
        // Deleted later, since this can run inside the socket's own signal.
        fClient->deleteLater();
        fClient = nullptr;
    }
    if (fUpstream) {
        fUpstream->abort();
        fUpstream->deleteLater();
        fUpstream = nullptr;
    }
}
