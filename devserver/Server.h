#pragma once
// The listening server: accepts connections, keeps the sessions, the method
// table and the state of the test hooks.

#include "Callbacks.h"
#include "Handlers.h"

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

// What the Test_* methods arranged for the next call of a method.
class TTestHooks
{
public:
    struct TTaken
    {
        bool Drop = false;
        bool Silence = false;
        bool Fail = false;
        int DelayMs = 0;
        std::optional<TCallbackCall> Callback;
    };

    void SetNextLogin(int result) { fNextLogin = result; }
    std::optional<int> TakeNextLogin();
    void DelayNext(const QString& method, int ms) { fDelay.insert(method.toLower(), ms); }
    void DropNext(const QString& method) { fDrop.insert(method.toLower()); }
    void SilenceNext(const QString& method) { fSilence.insert(method.toLower()); }
    void FailNext(const QString& method) { fFail.insert(method.toLower()); }
    void CallbackDuring(const QString& method, const TCallbackCall& c) { fCallback.insert(method.toLower(), c); }

    // The n-th write of the provider from now on (1: the next) is refused.
    void RefuseApply(const QString& provider, int n) { fRefuse.insert(provider.toLower(), n); }
    // Whether this write of the provider is the one to refuse; counts it.
    bool TakeApplyRefusal(const QString& provider);

    // Everything arranged for this method, removed from the arrangements.
    TTaken Take(const QString& method);

private:
    std::optional<int> fNextLogin;
    QHash<QString, int> fDelay;
    QSet<QString> fDrop;
    QSet<QString> fSilence;
    QSet<QString> fFail;
    QHash<QString, TCallbackCall> fCallback;
    QHash<QString, int> fRefuse; // by provider: writes to go until the refused one
};

// Holds the calls answered in the background at their end, their read still
// open, and a variant copy after each of its steps, until released: lets a
// test see what other sessions get meanwhile.
class TBackgroundGate
{
public:
    void Hold();
    // With fail, the calls held now go on as if their next write had failed.
    void Release(bool fail = false);
    // How many calls wait at the gate now.
    int Waiting();
    bool Held();
    // Called by a background call at a point where it may be held; returns
    // once the gate is open: true when it was held and released with fail.
    bool Pass();

private:
    QMutex fMutex;
    QWaitCondition fOpened;
    bool fHeld = false;
    bool fFail = false;
    int fWaiting = 0;
};

class TServer : public QObject
{
    Q_OBJECT
public:
    TServer(TStorage& db, const TServerOptions& options, QObject* parent = nullptr);
    ~TServer() override;

    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const;

    TStorage& Db() { return fDb; }
    const THandlerTable& Handlers() const { return fHandlers; }
    const TServerOptions& Options() const { return fOptions; }
    TTestHooks& Hooks() { return fHooks; }
    // The threads of the calls answered in the background (THandlerTable::RunInBackground).
    QThreadPool& Background() { return fBackground; }
    TBackgroundGate& Gate() { return fGate; }

    const QList<TSession*>& Sessions() const { return fSessions; }
    // Another open session where this user is logged in, or nullptr.
    TSession* LoggedInSession(int userId, const TSession* except) const;
    // The most recent open session of this OS user that accepts call-backs.
    TSession* CallbackSession(const QString& osUser) const;

    void LogCall(const QString& osUser, const QString& method);
    QStringList CallLog(const QString& osUser) const { return fCallLog.value(osUser); }

private:
    void OnNewConnection();
    // Over a cap the connection gets a bye with the reason and is closed.
    QString Refusal(const QHostAddress& peer) const;
    void Refuse(QTcpSocket* socket, const QString& reason);
    // Out of descriptors: accepting pauses until a connection ends or a while passes.
    void OnAcceptError();
    void ResumeAccepting();

    TStorage& fDb;
    TServerOptions fOptions;
    THandlerTable fHandlers;
    TTestHooks fHooks;
    QTcpServer* fListener = nullptr;
    QList<TSession*> fSessions;
    QHash<QString, QStringList> fCallLog; // by OS user, over all of the user's sessions
    bool fAcceptPaused = false;
    TBackgroundGate fGate;
    QThreadPool fBackground;
};
