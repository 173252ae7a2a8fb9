#pragma once
// One client connection: hello, then calls, opens and applies answered in
// order, and call-backs sent to the client.

#include "handlers/Callbacks.h"
#include "handlers/Ports.h"
#include "storage/Provider.h"
#include "network/ReadAhead.h"

#include "platform/remote/Frame.h"
#include "platform/remote/RemoteValue.h"

#include <QCborMap>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;
class TCallContext;
class TServer;
struct TMethodDef;

class TSession : public TSessionPort
{
    Q_OBJECT
public:
    TSession(QTcpSocket* socket, TServer& server);
    ~TSession() override;

    static constexpr int kCallbackTimeoutMs = 30000;

    const QString& OsUser() const override { return fOsUser; }
    const QString& ClientVersion() const override { return fClientVersion; }
    const QHostAddress& PeerAddress() const { return fPeer; }
    bool Open() const; // connected and not closing

    bool AcceptsCallbacks() const override { return fAcceptsCallbacks; }
    void SetAcceptsCallbacks(bool on) override { fAcceptsCallbacks = on; }

    void Prepare(const QString& provider, TPreparedProvider p) override;
    void AddBlankRow(const QString& table, int id) override;
    void SendCallback(const TCallbackCall& call, TCallbackDone done = {}) override;

    // Deleted once no call of it is answered in the background any more: such
    // a call reads the session until it ends.
    void DeleteWhenIdle();

    int ReadAheadsReading() const override;
    int ReadAheadsWaiting() const override;
    int ReadAheadsTaken() const override { return fReadAheadsTaken; }

signals:
    void Finished(TSession* s);

protected:
    void AnswerLater(qint64 id, const TRemoteValue& v, const QMap<int, TRemoteValue>& refs) override;
    void RefuseLater(qint64 id, const QString& error) override;

private:
    struct TCallRequest
    {
        qint64 Id = 0;
        QString Method;
        QList<TRemoteValue> Args;
        QList<int> ByRef;
    };

    void OnReadyRead();
    // Takes the next whole frame out of fIn: 1 a frame, 0 more bytes needed, -1 closed for a protocol error.
    int NextFrame(QCborMap& f, qint64& bytes);
    bool Congested() const;
    void OnBytesWritten();
    void Pump();
    // ClientQuery calls the client sent ahead of their answers run in one transaction, each
    // call in a savepoint of its own (its refusal undoes only its own changes), their answers
    // held until it commits: one write of the file for many statements rather than one each.
    static bool IsBatchedCall(const QCborMap& f);
    void BeginWriteBatch();
    void EndWriteBatch();
    void Dispatch(const QCborMap& f);
    void HandleHello(const QCborMap& f);
    void HandleCall(const QCborMap& f);
    void HandleOpen(const QCborMap& f);
    void HandleApply(const QCborMap& f);
    void HandleCallbackResult(const QCborMap& f);

    void AfterCallback(const TCallRequest& req, int delayMs);
    void Execute(const TCallRequest& req);
    // Runs a reading handler on a thread of the server's pool with a database
    // connection of its own; the answer is sent from the event loop.
    // With writes, fn runs on a writing connection and makes its own
    // transactions (TCallContext::ContinueInBackground).
    void ExecuteInBackground(const std::function<TRemoteValue(TCallContext&)>& fn, const QString& name,
        const TCallRequest& req, bool writes);
    // Hands the answer of a call read off the event loop (on any thread) to EndBackground.
    void PostAnswer(qint64 id, TCallAnswer answer, const TCallShape& call, const THandlerFn& fn);
    // The answer of a call read off the event loop; fn reads ahead the call it names next.
    void EndBackground(qint64 id, TCallAnswer answer, const TCallShape& call, const THandlerFn& fn);
    // Answers req from the read made ahead of it.
    void AnswerFromReadAhead(std::unique_ptr<TReadAhead> ahead, const TCallRequest& req, const THandlerFn& fn);
    // The read ahead of call, taken out of the pending ones; nullptr when none reads it.
    std::unique_ptr<TReadAhead> TakeReadAhead(const TCallShape& call);
    // A read ahead that was taken or is given up, kept until its thread ends.
    void RetireReadAhead(std::unique_ptr<TReadAhead> ahead);
    // Gives up the pending reads ahead but those of keep.
    void GiveUpReadAheads(const QList<TCallShape>& keep = {});
    void AnswerCall(qint64 id, const TRemoteValue& v, const QMap<int, TRemoteValue>& refs, const QString& error);
    void AnswerError(qint64 id, const QString& error);

    // While busy, frames other than call-back results and bye wait in order.
    void BeginBusy(bool pings);
    void EndBusy();

    void Send(const QCborMap& f);
    void SendBytes(const QByteArray& frame); // a frame already encoded, length included
    void SendBytes(const QByteArray& head, const QByteArray& rest); // a frame in two pieces
    // The answer to a request; one above the protocol's frame limit becomes an error answer.
    void SendAnswer(qint64 id, const QByteArray& frame);
    void ProtocolError(const QString& what);
    // refused, when not empty, tells the client in a word what it must change ("secret").
    void SendByeAndClose(const QString& reason, const QString& refused = {});
    void Drop();
    void Finish();
    void ForgetWrittenBlankRows(const TPreparedProvider& prov, const TDelta& delta, const TApplyResult& res);
    void RememberInsertedRows(const QString& provider, const TApplyResult& res);
    void RemoveBlankRows();

    TServer& fServer;
    QTcpSocket* fSocket;
    // Bytes read and not yet taken as frames, from fInPos on.
    QByteArray fIn;
    qsizetype fInPos = 0;
    struct TQueued
    {
        QCborMap Frame;
        qint64 Bytes = 0;
    };
    QList<TQueued> fQueue;
    qint64 fQueuedBytes = 0;
    bool fReadPaused = false; // too much unsent: the client is not read until it takes its answers
    QTimer* fPingTimer;
    QHostAddress fPeer;
    bool fHelloDone = false;
    bool fHelloSeen = false; // the first frame read was a hello
    bool fBusy = false;
    bool fPumping = false;
    bool fInBatch = false;
    int fBatchCalls = 0;
    QList<std::pair<qint64, QByteArray>> fHeldAnswers; // answers of the batch, sent once it commits
    bool fClosing = false;
    bool fFinished = false;
    int fBackgroundCalls = 0;
    int fReadAheadsTaken = 0;
    bool fDeleteWhenIdle = false;

    QString fOsUser;
    QString fClientVersion;
    bool fAcceptsCallbacks = false;

    QHash<QString, TPreparedProvider> fPrepared; // by lower-case provider name
    QHash<QString, TPreparedProvider> fLastSent; // what the last rows frame of each provider carried
    // Where the log of writing calls is kept: the call running on the event loop, and the call
    // that prepared each provider (as prepared, as last sent), which the log of an apply names.
    const TCallRequest* fRunning = nullptr;
    QHash<QString, QJsonObject> fOpenedBy;
    QHash<QString, QJsonObject> fSentOpenedBy;
    QHash<QString, QSet<int>> fBlankRows; // by table: rows created empty, not written yet
    // What this session's applies wrote, through any of its providers (TRowsAsRead::Written).
    std::shared_ptr<QHash<QString, TRowsAsRead::TValues>> fWritten =
        std::make_shared<QHash<QString, TRowsAsRead::TValues>>();
    qint64 fNextCallbackId = 1;
    QHash<qint64, TCallbackDone> fCallbackWaits;

    // Last, so that their threads, which read the session, end first.
    std::vector<std::unique_ptr<TReadAhead>> fReadAheads; // the next calls, read before they come
    std::vector<std::unique_ptr<TReadAhead>> fPastReads; // taken or given up, their threads maybe still running
};
