#pragma once
// A loopback proxy between the client and a server that can spoil the traffic:
// split it into tiny pieces, stall it, cut it, or answer the client's next
// request with bytes of its own.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <utility>

class TFaultProxy : public QObject
{
    Q_OBJECT
public:
    explicit TFaultProxy(quint16 targetPort, QObject* parent = nullptr);
    ~TFaultProxy() override;

    quint16 Port() const { return fServer.serverPort(); }

    // Server-to-client bytes go one at a time.
    void SetTinyPieces(bool on) { fTiny = on; }
    // From now on nothing from the server reaches the client (the server "falls silent").
    void StallServer() { fStalled = true; }
    // When the client next sends data, these bytes go to it instead and the
    // request is not forwarded.
    void InjectOnNextRequest(const QByteArray& bytes)
    {
        fInject = bytes;
        fInjectArmed = true;
    }
    // When the client next sends data, the client's connection is dropped.
    void DropOnNextRequest() { fDropArmed = true; }
    // Forward only this many more server-to-client bytes, then drop the client.
    void CutAfter(qint64 bytes) { fCutAfter = bytes; }
    // Server-to-client bytes reach the client this many milliseconds after they came, in order
    // (a slow server, or a machine too loaded to answer at once); 0 forwards them at once.
    void DelayServer(int ms) { fDelayMs = ms; }

    qint64 BytesToClient() const { return fToClient; }

private:
    void OnNewConnection();
    void FromClient();
    void FromServer();
    void ToClient(QByteArray data);
    void ReleaseHeld();
    void DropClient();

    QTcpServer fServer;
    quint16 fTarget;
    QTcpSocket* fClient = nullptr;
    QTcpSocket* fUpstream = nullptr;
    bool fTiny = false;
    bool fStalled = false;
    bool fInjectArmed = false;
    bool fDropArmed = false;
    QByteArray fInject;
    qint64 fCutAfter = -1;
    qint64 fToClient = 0;
    int fDelayMs = 0;
    std::deque<std::pair<qint64, QByteArray>> fHeld; // bytes delayed, with when they are due
    QElapsedTimer fClock;
};
