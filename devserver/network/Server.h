#pragma once
// The listening server: accepts connections, keeps the sessions, the method
// table and the state of the test hooks.

#include "handlers/Handlers.h"
#include "handlers/HookState.h"
#include "handlers/Ports.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class TSession;
class TStorage;

struct TServerOptions
{
    int PingMs = 5000; // interval of pings while an answer is delayed
    bool TestHooks = false; // the Test_* methods exist
    int MaxConnections = 500; // open connections in all
    int MaxPerAddress = 100; // open connections from one address
    int HelloTimeoutMs = 10000; // a connection without hello for this long is closed
    // A hello must prove its user with that user's secret (always so beyond loopback).
    bool RequireCredentials = false;
};

class TServer : public QObject, public TServerPort
{
    Q_OBJECT
public:
    TServer(TStorage& db, const TServerOptions& options, QObject* parent = nullptr);
    ~TServer() override;

    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const;

    TStorage& Db() override { return fDb; }
    const THandlerTable& Handlers() const { return fHandlers; }
    const TServerOptions& Options() const { return fOptions; }
    TTestHooks& Hooks() override { return fHooks; }
    // The threads of the calls answered in the background (THandlerTable::RunInBackground).
    QThreadPool& Background() { return fBackground; }
    TBackgroundGate& Gate() override { return fGate; }

    QList<const TSessionPort*> SessionList() const override;
    TSessionPort* LoggedInSession(int userId, const TSessionPort* except) const override;
    TSessionPort* CallbackSession(const QString& osUser) const override;

    void LogCall(const QString& osUser, const QString& method, const QList<TRemoteValue>& args);
    QStringList CallLog(const QString& osUser) const override { return fCallLog.value(osUser); }
    QList<int> QueryLog(const QString& osUser) const override { return fQueryLog.value(osUser); }

private:
    // Takes the connections waiting on the listening socket.
    void OnAcceptable();
    void TakeConnection(QTcpSocket* socket);
    // Over a cap the connection gets a bye with the reason and is closed.
    QString Refusal(const QHostAddress& peer) const;
    void Refuse(QTcpSocket* socket, const QString& reason);
    // Out of descriptors (or near their limit): accepting pauses until a connection ends or
    // a second passes, rather than trying again at once.
    void PauseAccepting(const QString& why);
    void ResumeAccepting();

    TStorage& fDb;
    TServerOptions fOptions;
    THandlerTable fHandlers;
    TTestHooks fHooks;
    QTcpServer* fListener = nullptr; // listens only: the connections are taken by fAcceptable
    QSocketNotifier* fAcceptable = nullptr;
    QList<TSession*> fSessions;
    QHash<QString, QStringList> fCallLog; // by OS user, over all of the user's sessions
    QHash<QString, QList<int>> fQueryLog; // the DoQuery codes, the same way
    bool fAcceptPaused = false;
    TBackgroundGate fGate;
    QThreadPool fBackground;
};
