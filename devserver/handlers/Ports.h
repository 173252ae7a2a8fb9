#pragma once
// What a handler reaches of its session and of the server. The network layer
// (network/) implements both; the handlers never see a connection or the
// listener, only these.

#include "gate/Caller.h"
#include "handlers/Callbacks.h"
#include "storage/Provider.h"

#include "platform/remote/RemoteValue.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TBackgroundGate;
class TStorage;
class TTestHooks;

// Result of a call-back: ok with the client's code, or not ok with why.
using TCallbackDone = std::function<void(bool ok, int code, const QString& error)>;

// One client connection as its calls see it.
class TSessionPort : public QObject, public TSessionState
{
public:
    using QObject::QObject;

    virtual const QString& OsUser() const = 0;
    virtual const QString& ClientVersion() const = 0;

    // The database name the client gave at login.
    QString DbName;

    // The heat losses of a source's network, by (source, network), that this session computed
    // without the right to store them: its reads of the losses answer these.
    QHash<QPair<int, int>, TDataPacket> UnstoredLosses;

    virtual bool AcceptsCallbacks() const = 0;
    virtual void SetAcceptsCallbacks(bool on) = 0;

    // Rows for the next `open` of the provider on this session.
    virtual void Prepare(const QString& provider, TPreparedProvider p) = 0;

    // A row that a call created empty, with its server id, for the client to
    // fill with its next apply. Rows that no apply of this session has written
    // when the connection ends are removed, and those a stopped server left at
    // its next start: neither a client that drops in between nor a server that
    // dies leaves blank objects behind.
    virtual void AddBlankRow(const QString& table, int id) = 0;

    // Sends a call-back to the client. Refused (done gets not ok) when the
    // session did not register for call-backs or the arguments do not fit the
    // operation. done, when given, waits for the client's callback-result.
    virtual void SendCallback(const TCallbackCall& call, TCallbackDone done = {}) = 0;

    // The reads ahead that are still going on, those over that wait for their calls, and the
    // calls answered from them so far (the test hooks count these).
    virtual int ReadAheadsReading() const = 0;
    virtual int ReadAheadsWaiting() const = 0;
    virtual int ReadAheadsTaken() const = 0;

protected:
    friend class TDeferredAnswer;
    // The answer of a call given later (TCallContext::Defer); nothing once the session has ended.
    virtual void AnswerLater(qint64 id, const TRemoteValue& v, const QMap<int, TRemoteValue>& refs) = 0;
    virtual void RefuseLater(qint64 id, const QString& error) = 0;
};

// The server as the calls see it: its database, the other sessions and the
// state of the test hooks.
class TServerPort
{
public:
    virtual ~TServerPort() = default;

    virtual TStorage& Db() = 0;
    virtual TTestHooks& Hooks() = 0;
    virtual TBackgroundGate& Gate() = 0;

    // Every session the server keeps.
    virtual QList<const TSessionPort*> SessionList() const = 0;
    // Another open session where this user is logged in, or nullptr.
    virtual TSessionPort* LoggedInSession(int userId, const TSessionPort* except) const = 0;
    // The most recent open session of this OS user that accepts call-backs.
    virtual TSessionPort* CallbackSession(const QString& osUser) const = 0;
    // The last calls of every session of this OS user.
    virtual QStringList CallLog(const QString& osUser) const = 0;
    // The request codes of this OS user's last DoQuery calls, in order.
    virtual QList<int> QueryLog(const QString& osUser) const = 0;
};
