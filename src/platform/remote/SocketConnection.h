#pragma once
// The client's one connection to the application server: late-bound calls by
// method name, provider data sets and call-backs (docs/protocol.md).

#include "platform/remote/DataPacket.h"
#include "platform/remote/Frame.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/RemoteValue.h"
#include "platform/remote/RowTable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QEventLoop;
class QThreadPool;

// What the server's call-backs reach. Runs on the UI thread; returns 0 on
// success or an error code that goes back to the server. Must not call the
// server.
class ICallbackHandler
{
public:
    virtual ~ICallbackHandler() = default;
    virtual int Invoke(const QString& op, const QList<TRemoteValue>& args) = 0;
};

class TSocketConnection : public QObject
{
    Q_OBJECT
public:
    explicit TSocketConnection(QObject* parent = nullptr);
    ~TSocketConnection() override;

    static constexpr int kDefaultPort = 211;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kIdleTimeoutMs = 30000;

    QString Host = QStringLiteral("127.0.0.1");
    int Port = kDefaultPort;
    QString ServerName = QStringLiteral("VDserver.vdRDM");
    QString ServerGUID;
    // The operating-system user of this process; the server decides who the
    // user is from it.
    QString UserName;
    // The user's secret, sent with the hello when not empty: a server reached
    // beyond this machine admits the user name only with it. Never logged.
    QString Credential;
    QString ClientVersion = QStringLiteral("1.0.0");

    void SetConnectTimeout(int ms) { fConnectTimeout = ms; }
    void SetIdleTimeout(int ms) { fIdleTimeout = ms; }
    int IdleTimeout() const { return fIdleTimeout; }

    // Connects and exchanges hello frames; throws EConnectionError on failure,
    // ECredentialError when the server wants another secret (Credential).
    void Open();
    void Close();
    bool Connected() const;

    // Synchronous late-bound call. Waits in a local event loop that keeps
    // painting and runs call-backs but blocks user input. By-reference
    // arguments get the server's values. Throws EServerError for a method error
    // (connection stays usable) and EConnectionError when the connection fails.
    TRemoteValue Call(const QString& method, const TArgs& args = {});

    TDataPacket OpenProvider(const QString& provider);
    // The same rows held by column, as data sets keep them. With fields, the server sends
    // only those of a read-only answer (the provider's own fields it lacks are left out).
    TRowTable OpenTable(const QString& provider, const QStringList& fields = {});

    // Requests sent ahead: the frame goes out now and the answer is taken later, so that the
    // server prepares the next answer while this side works on the last one. The server
    // answers in the order it was asked; by-reference values of a posted call are not
    // written back. An answer that will not be taken is given up with Forget.
    qint64 PostCall(const QString& method, const TArgs& args);
    qint64 PostOpen(const QString& provider);
    TRemoteValue TakeCall(qint64 id, const QString& method);
    TDataPacket TakeOpen(qint64 id, const QString& provider);
    TRowTable TakeOpenTable(qint64 id, const QString& provider);
    // The value of field in the last row of a posted open's answer that is not taken yet, as
    // soon as its frame has come, also while its rows are still being decoded (where a packet
    // ends, to ask for the next one meanwhile); a null cell gives an invalid variant. nullopt
    // while it is still to come, for an answer without rows or without that field, and for
    // one whose last frame came otherwise. Until the rows are decoded it is a forecast that may,
    // rarely, be wrong (DecodeFramePayloadLastRow): what is asked for on it is checked then.
    std::optional<QVariant> ArrivedLastValue(qint64 id, const QString& field) const;
    void Forget(qint64 id);
    // Takes in what has come on the socket and starts decoding its frames, without handling
    // any of them (no call-back runs): for a caller busy elsewhere, so that the server's answers
    // keep coming meanwhile. They are handled as usual at the next wait or pass of the loop.
    void ReadArrived();
    // True once the answer to a request sent ahead is in, so that taking it does not wait, or
    // once the connection has failed.
    bool Settled(qint64 id) const { return fAnswers.contains(id) || !fFailure.isEmpty(); }
    TApplyResult ApplyProvider(
        const QString& provider, const QList<TFieldDef>& fields, const TDelta& delta, int maxErrors);

    void SetCallbackHandler(ICallbackHandler* h) { fCallbacks = h; }
    ICallbackHandler* CallbackHandler() const { return fCallbacks; }
    bool InCall() const { return fWaiting; }
    // Whether the connection is at work for someone: a call waits, a request sent ahead (other
    // than besides) is not taken yet, a call-back or the frames that came are being handled, or
    // a caller marked a longer piece of work with a TBusyMark (a scheme load between its
    // requests). Whoever is at work meets a failure of the connection and tells of it.
    bool Busy(qint64 besides = 0) const;
    // True once a failure of the connection was thrown to a caller, who tells the user of it.
    bool FailureTold() const { return fFailureTold; }
    // Marks the connection busy while it lives.
    class TBusyMark
    {
    public:
        explicit TBusyMark(TSocketConnection& c) : fConnection(&c) { ++c.fBusyMarks; }
        ~TBusyMark()
        {
            if (fConnection)
                --fConnection->fBusyMarks;
        }
        TBusyMark(const TBusyMark&) = delete;
        TBusyMark& operator=(const TBusyMark&) = delete;

    private:
        QPointer<TSocketConnection> fConnection;
    };

signals:
    // The connection closed by itself (server gone, protocol error, time-out).
    void Lost(const QString& reason);

private:
    struct TAnswer
    {
        QCborMap Frame;
        TRowTable Rows; // a "rows" answer, already decoded
        bool HasRows = false;
    };
    TAnswer Request(QCborMap frame); // sends, waits for the answer with the same id
    qint64 SendRequest(QCborMap frame);
    TAnswer Await(qint64 id);
    static QCborMap CallFrame(const QString& method, const TArgs& args);
    static QCborMap OpenFrame(const QString& provider, const QStringList& fields = {});
    TRemoteValue CallResult(const QCborMap& ans, const QString& method, const TArgs* args);
    TRowTable OpenResult(TAnswer a, const QString& provider);
    void WaitFor(const std::function<bool()>& done, int timeoutMs, bool idleTimeout);
    void OnReadyRead();
    // Reads what the socket holds into whole frames and starts decoding them, the decoded ones
    // handled as they come when handle (the dispatch). False when the connection failed or
    // the frames are broken (the dispatch is then over, the failure told now or, unhandled,
    // at the loop).
    bool TakeInFrames(bool handle);
    // A frame decoded: it is handled once every frame before it was.
    struct TDecoded
    {
        bool Ok = false;
        QString Error;
        QCborMap Frame;
        TRowTable Rows;
        bool HasRows = false;
    };
    static TDecoded Decode(const QByteArray& payload);
    void Enqueue(QByteArray payload);
    bool HandleDecoded(); // false when the connection failed meanwhile
    void OnDecoded();
    void DropIncoming(); // waits for the decodes under way
    void OnDisconnected();
    void HandleFrame(const QCborMap& f, TRowTable* rows = nullptr, bool hasRows = false);
    void RunCallback(const QCborMap& f);
    void Fail(const QString& reason);
    void Send(const QCborMap& f);
    void CheckUsable(const char* what);
    [[noreturn]] void ProtocolError(const QString& what);
    // Throws the failure to the caller, who tells of it (FailureTold).
    [[noreturn]] void ThrowFailure(const QString& message);

    QTcpSocket* fSocket = nullptr;
    TFrameReader fReader;
    // The frames taken from the stream and not yet handled, in the order they came: a long one
    // (rows) is decoded apart, so that the next packets of rows are decoded while
    // this side still works on the last one.
    struct TApart
    {
        // The frame with only its last row, decoded as it came (ArrivedLastValue).
        TDecoded LastRow;
        std::atomic<bool> Done {false};
        TDecoded Result;
    };
    struct TIncoming
    {
        std::unique_ptr<TApart> Apart; // set while it is decoded elsewhere
        TDecoded Now;
    };
    std::deque<TIncoming> fIncoming;
    std::unique_ptr<QThreadPool> fDecoder; // made at the first long frame
    bool fDecodedMissed = false; // a decode ended while frames were being handled
    ICallbackHandler* fCallbacks = nullptr;
    int fConnectTimeout = kConnectTimeoutMs;
    int fIdleTimeout = kIdleTimeoutMs;
    qint64 fNextId = 1;
    int fWaitDepth = 0;
    bool fWaiting = false;
    bool fInCallback = false;
    bool fDispatching = false;
    QHash<qint64, TAnswer> fAnswers;
    QSet<qint64> fPosted; // requests sent ahead whose answers are neither taken nor given up
    int fBusyMarks = 0;
    bool fFailureTold = false;
    QSet<qint64> fForgotten; // answers given up before they came
    QHash<qint64, std::vector<TRowTable>> fParts; // the parts of a long answer whose last part is still to come
    QString fFailure; // why the connection was lost; empty while it is up
    bool fHelloDone = false;
    bool fSecretRefused = false; // the hello was turned away for the user's secret
    QCborMap fHello;
    qint64 fLastFrameMs = 0;
    QList<QEventLoop*> fLoops;
};
