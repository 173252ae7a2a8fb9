#pragma once
// Runs the stand-in server (the devserver program named by VD_DEVSERVER) for
// a test: a fresh database in a temporary folder, a free loopback port, test
// hooks on. The server stops when the object dies.

#include "platform/remote/RemoteValue.h"
#include "platform/remote/SocketConnection.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TDm;

class TDevServer
{
public:
    struct TOptions
    {
        int PingMs = 5000; // interval of pings while an answer is delayed
        QStringList ExtraArgs; // e.g. {"--demo"}
    };
    // The demo town, its administrator the OS user given.
    static TOptions Demo(const QString& osUser);

    // What Login returns by reference.
    struct TLogin
    {
        int Result = 0;
        int UserId = 0;
        int UserRoleId = 0;
        bool AllKontursAllowed = false;
        bool DynamicLoading = false;
        bool CanEditBase = false;
        int PingInterval = 0;
    };

    static const QString kServerGuid;
    static const QString kCallbackGuid;
    static const QString kControlUser; // "test-control": calls hooks without logging in

    TDevServer();
    explicit TDevServer(const TOptions& options);
    // With users' secrets (OS user -> secret) set up (devserver --set-secret)
    // before the server starts; connections of those users send them with their
    // hello.
    TDevServer(const TOptions& options, const QMap<QString, QString>& secrets);
    // Starts from a copy of the database file seedDb (the file itself stays as it
    // is): large data made once and used by many runs.
    TDevServer(const TOptions& options, const QString& seedDb);
    ~TDevServer();
    TDevServer(const TDevServer&) = delete;
    TDevServer& operator=(const TDevServer&) = delete;

    // False with Error() when the server did not come up.
    bool Started() const { return fPort > 0; }
    const QString& Error() const { return fError; }
    int Port() const { return fPort; }
    // The server's process id, 0 when it is not running.
    qint64 ProcessId() const { return fProcess.processId(); }
    // Kills the server's process as a crash would (SIGKILL), waits for it to end (one that has
    // crashed already is only waited for) and moves what it committed from the write-ahead log
    // into its file, as the next start would find it. False when a step failed.
    bool Kill();
    QString DbPath() const;

    // A connection to this server as the given OS user, set up but not opened.
    std::unique_ptr<TSocketConnection> NewConnection(const QString& osUser) const;
    // The same, opened (throws EConnectionError).
    std::unique_ptr<TSocketConnection> Connect(const QString& osUser) const;

    // The start-up sequence of the client: SetCallback, then Login with the
    // given database name and the numbers 48, 48, 1, 1.
    static TLogin Login(TSocketConnection& c, const QString& dbName = QStringLiteral("vedomir"));

    // The client's data module connected to this server as osUser and logged
    // in; it becomes the global Dm until the returned object goes.
    std::unique_ptr<TDm> OpenDm(const QString& osUser, TLogin* login = nullptr) const;

    // The control connection, opened on first use.
    TSocketConnection& Control();
    // Calls a Test_* method on the control connection.
    TRemoteValue Hook(const QString& method, const TArgs& args = {});
    void AddUser(
        const QString& osLogin, int id, int roleId, bool readOnly = false, int pingInterval = 30000, int idUserRes = 0);
    void SetAccess(int roleId, const QString& objName, int accessType);
    // For tests of editing rather than of rights: the model (a base object open
    // to every role, made when missing), full access of the role to the scheme
    // editor and to a passport rule of every kind, and CanEditBase for the
    // role's users added so far. Model 0: no model is made. False when a step
    // failed.
    bool AllowEditing(int roleId, int model = 1);
    // The passport rule of each kind that AllowEditing grants.
    static const QStringList kEditingRules;
    QString CallLog(const QString& osUser);
    // Runs SQL on the server's database file with the sqlite3 program: for
    // states no client call can make. False when it failed.
    bool Sql(const QString& sql) const;
    // The rows a query finds, one text per row with its columns joined by "|";
    // empty when it found none or failed.
    QStringList SqlRows(const QString& sql) const;

private:
    void Start(const TOptions& options, const QMap<QString, QString>& secrets = {}, const QString& seedDb = {});

    QTemporaryDir fDir;
    QMap<QString, QString> fSecrets;
    QProcess fProcess;
    int fPort = 0;
    QString fError;
    std::unique_ptr<TSocketConnection> fControl;
};
