/*
 * Runs a devserver process for the life of the object, on a database in a temporary folder, and
 * gives tests their ways to it. The constructors all go through Start, which prepares the
 * database, stores the secrets, launches the server and reads the port it reports; a failure there
 * is left as text in fError. Client connections use that port, and the test hooks share one
 * control connection opened on first use. Sql and SqlRows go past the server and work on the
 * database file with the sqlite3 program.
 */
#include "DevServer.h"

#include "shell/ClientDataModul.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

const QString TDevServer::kServerGuid = QStringLiteral("{7C773C6E-639A-444C-804E-090029AE17C1}");
const QString TDevServer::kCallbackGuid = QStringLiteral("{915C3A80-E9E8-4CFD-9B69-5452E96B5213}");
const QString TDevServer::kControlUser = QStringLiteral("test-control");

namespace {
// A generated town takes the sanitized server tens of seconds to fill; on a small machine running
// the whole suite beside it, several times that. The wait only ends a start that failed.
constexpr int kStartTimeoutMs = 240000;
// The destructor may wait this long twice, once after the request to end and once after the kill.
constexpr int kStopTimeoutMs = 5000;

// Filling the demo town takes the server seconds, and a few hundred tests start from it: they
// share one filled database per build of the server, kept in the build folder and copied for
// each server (the server leaves a database that is not new as it is). Empty with error set
// when it could not be made.
QString DemoSeed(const QString& program, QString& error)
{
    const QFileInfo bin(program);
    const QDir dir(QDir(QStringLiteral(VD_BINARY_DIR)).filePath(QStringLiteral("demo-seed")));
    // Size and modification time stand for the build: a rebuilt server gets another name and so a
    // newly filled database.
    const QString name = QStringLiteral("demo-%1-%2.db").arg(bin.size()).arg(bin.lastModified().toMSecsSinceEpoch());
    const QString path = dir.filePath(name);
    // Existence is enough of a check, because a database gets this name only by a rename after it
    // was filled successfully.
    if (QFileInfo::exists(path))
        return path;
    if (!dir.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot make the folder %1").arg(dir.path());
        return {};
    }
    // Tests running side by side may fill it at the same time: each into a file of its own,
    // the first to finish gives it its name.
    const QString part = dir.filePath(QStringLiteral("%1.%2.part").arg(name).arg(QCoreApplication::applicationPid()));
    // An earlier process with the same id may have left a part file, and the server would take it
    // for a database that is not new and leave it unfilled.
    QFile::remove(part);
    QProcess fill;
    fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fill.start(program, {QStringLiteral("--db"), part, QStringLiteral("--demo"), QStringLiteral("--prepare-only")});
    if (!fill.waitForFinished(kStartTimeoutMs) || fill.exitStatus() != QProcess::NormalExit || fill.exitCode() != 0) {
        error = QStringLiteral("devserver could not fill the demo database %1").arg(part);
        QFile::remove(part);
        return {};
    }
    // Databases of other builds go. Part files end in ".part" and do not match the pattern, so a
    // fill running beside this one is left alone.
    for (const QString& old : dir.entryList({QStringLiteral("demo-*.db")}, QDir::Files))
        if (old != name)
            QFile::remove(dir.filePath(old));
    // QFile::rename does not overwrite. When another process was first, this copy is dropped and
    // the other's database is used.
    if (!QFile::rename(part, path))
        QFile::remove(part);
    if (!QFileInfo::exists(path))
        error = QStringLiteral("the demo database %1 was not kept").arg(path);
    return QFileInfo::exists(path) ? path : QString();
}
} // namespace

TDevServer::TOptions TDevServer::Demo(const QString& osUser)
{
    TOptions o;
    // The "--demo" argument also makes Start copy the shared filled database, unless a seed is
    // given.
    o.ExtraArgs = {QStringLiteral("--demo"), QStringLiteral("--demo-user"), osUser};
    return o;
}

TDevServer::TDevServer()
{
    Start(TOptions());
}

TDevServer::TDevServer(const TOptions& options)
{
    Start(options);
}

TDevServer::TDevServer(const TOptions& options, const QMap<QString, QString>& secrets)
{
    Start(options, secrets);
}

TDevServer::TDevServer(const TOptions& options, const QString& seedDb)
{
    Start(options, {}, seedDb);
}

TDevServer::~TDevServer()
{
    // The control connection is closed while the server still runs; after that the process is
    // asked to end, and killed if it does not do so in time.
    fControl.reset();
    if (fProcess.state() == QProcess::NotRunning)
        return;
    fProcess.terminate();
    if (!fProcess.waitForFinished(kStopTimeoutMs)) {
        fProcess.kill();
        fProcess.waitForFinished(kStopTimeoutMs);
    }
}

QString TDevServer::DbPath() const
{
    return fDir.filePath(QStringLiteral("devserver.db"));
}

// The order matters: the seed is copied before any run of the program touches the database path,
// as QFile::copy refuses an existing target, and the secrets are stored before the server itself
// starts. Each failure sets fError and returns early, without a port.
void TDevServer::Start(const TOptions& options, const QMap<QString, QString>& secrets, const QString& seedDb)
{
    const QString program = qEnvironmentVariable("VD_DEVSERVER");
    if (program.isEmpty()) {
        fError = QStringLiteral("VD_DEVSERVER is not set (path of the devserver program)");
        return;
    }
    if (!fDir.isValid()) {
        fError = QStringLiteral("no temporary folder: %1").arg(fDir.errorString());
        return;
    }
    QString seed = seedDb;
    // A seed named by the caller wins over the demo database. Without either, the server gets a
    // path where no file exists yet.
    if (seed.isEmpty() && options.ExtraArgs.contains(QStringLiteral("--demo"))) {
        seed = DemoSeed(program, fError);
        if (seed.isEmpty())
            return;
    }
    if (!seed.isEmpty() && !QFile::copy(seed, DbPath())) {
        fError = QStringLiteral("cannot copy the database %1").arg(seed);
        return;
    }
    // Kept for NewConnection, which sends a user's secret as the credential.
    fSecrets = secrets;
    for (auto it = fSecrets.cbegin(); it != fSecrets.cend(); ++it) {
        QProcess set;
        set.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        set.start(program, {QStringLiteral("--db"), DbPath(), QStringLiteral("--set-secret"), it.key()});
        // The secret goes through standard input and so does not show among the process arguments.
        // Closing the channel then tells the program that no more input follows.
        set.write(it.value().toUtf8() + '\n');
        set.closeWriteChannel();
        if (!set.waitForFinished(kStartTimeoutMs) || set.exitStatus() != QProcess::NormalExit || set.exitCode() != 0) {
            fError = QStringLiteral("devserver --set-secret %1 failed").arg(it.key());
            return;
        }
    }
    // Port 0 lets the system choose a free port, so servers of tests running side by side do not
    // collide; the number is read from the output below.
    QStringList args = {QStringLiteral("--db"), DbPath(), QStringLiteral("--port"), QStringLiteral("0"),
        QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--test-hooks"),
        QStringLiteral("--ping-ms"), QString::number(options.PingMs)};
    args += options.ExtraArgs;
    // The server's own messages go to the test's output.
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that crashes runs no destructor; the server must not
    // outlive it (it would keep the test's output open and hang the run).
    const pid_t parent = getpid();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. If
    // the parent died before prctl, no signal would ever come, so the changed parent id is checked
    // afterwards. Linux ties the signal to the thread that forked: a server started from a
    // short-lived thread would end with that thread.
    fProcess.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
    });
    fProcess.start(program, args);
    if (!fProcess.waitForStarted(kStartTimeoutMs)) {
        fError = QStringLiteral("devserver did not start: %1").arg(fProcess.errorString());
        return;
    }
    // readLine keeps the line end, hence the trailing \s*: "listening on 40123" with its newline
    // gives 40123.
    static const QRegularExpression line(QStringLiteral("^listening on (\\d+)\\s*$"));
    QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        // Lines already received are read before the state is checked, so the last output of a
        // server that ended still gets into the error text.
        while (fProcess.canReadLine()) {
            const QByteArray l = fProcess.readLine();
            seen += l;
            const auto m = line.match(QString::fromUtf8(l));
            if (m.hasMatch()) {
                fPort = m.captured(1).toInt();
                return;
            }
        }
        if (fProcess.state() == QProcess::NotRunning)
            break;
        // Waits at most 200 ms at a time, so that an ended process or the deadline is noticed soon
        // even when nothing is printed.
        fProcess.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
    }
    // The exit code is given only for a server that ended; "-" means that it was still running
    // when the time ran out.
    fError =
        QStringLiteral("devserver did not report its port (exit code %1, output \"%2\")")
            .arg(fProcess.state() == QProcess::NotRunning ? QString::number(fProcess.exitCode()) : QStringLiteral("-"),
                QString::fromUtf8(seen));
}

// The connection is returned unopened, so a test can change its fields before Open. A user without
// a stored secret gets an empty credential.
std::unique_ptr<TSocketConnection> TDevServer::NewConnection(const QString& osUser) const
{
    auto c = std::make_unique<TSocketConnection>();
    c->Host = QStringLiteral("127.0.0.1");
    c->Port = fPort;
    c->ServerGUID = kServerGuid;
    c->UserName = osUser;
    c->Credential = fSecrets.value(osUser);
    return c;
}

std::unique_ptr<TSocketConnection> TDevServer::Connect(const QString& osUser) const
{
    auto c = NewConnection(osUser);
    c->Open();
    return c;
}

// The callback is registered before the login. The server's answers come back through the
// reference arguments straight into l, next to the call's own result.
TDevServer::TLogin TDevServer::Login(TSocketConnection& c, const QString& dbName)
{
    TLogin l;
    c.Call(QStringLiteral("SetCallback"), {TRemoteValue::Dispatch(kCallbackGuid)});
    l.Result =
        c.Call(QStringLiteral("Login"),
             {dbName, 48, 48, TArg::Ref(l.UserId), TArg::Ref(l.UserRoleId), TArg::RefBool16(l.AllKontursAllowed),
                 TArg::RefBool16(l.DynamicLoading), TArg::RefBool16(l.CanEditBase), TArg::Ref(l.PingInterval), 1, 1})
            .ToInt();
    return l;
}

// Opens the connection again when it was lost, for instance after the server was killed. That
// replaces the object, so a reference from an earlier call must not be kept.
TSocketConnection& TDevServer::Control()
{
    if (!fControl || !fControl->Connected())
        fControl = Connect(kControlUser);
    return *fControl;
}

TRemoteValue TDevServer::Hook(const QString& method, const TArgs& args)
{
    return Control().Call(method, args);
}

void TDevServer::AddUser(const QString& osLogin, int id, int roleId, bool readOnly, int pingInterval, int idUserRes)
{
    Hook(
        QStringLiteral("Test_AddUser"), {osLogin, id, roleId, TRemoteValue::Bool16(readOnly), pingInterval, idUserRes});
}

void TDevServer::SetAccess(int roleId, const QString& objName, int accessType)
{
    Hook(QStringLiteral("Test_SetAccess"), {roleId, objName, accessType});
}

const QStringList TDevServer::kEditingRules = {QStringLiteral("fn_Edit"), QStringLiteral("Dat_Potr_Caption"),
    QStringLiteral("Dat_Uch_DopInfo"), QStringLiteral("Dat_TK_Cap"), QStringLiteral("Dat_Zad_Cap"),
    QStringLiteral("Dat_Reg_Cap"), QStringLiteral("Dat_Shaiba_Cap"), QStringLiteral("Dat_Schetchik_Cap"),
    QStringLiteral("Dat_HydroKolodec_Main"), QStringLiteral("Kot_Dat_Tehn"), QStringLiteral("Dat_CTP_Cap"),
    QStringLiteral("Dat_PNS_Cap"), QStringLiteral("Dat_ReservClear_Main"), QStringLiteral("Dat_DrKolodec_Cap"),
    QStringLiteral("Dat_DrainClear_Cap")};

// Sets the rules through the server, but the model and the users' flag directly in the database.
// The update reaches only users that exist already, so add them first; it succeeds even when no
// user has the role. A model of 0 or less adds no row, and one already there stays unchanged.
bool TDevServer::AllowEditing(int roleId, int model)
{
    for (const QString& rule : kEditingRules)
        SetAccess(roleId, rule, 2);
    if (model > 0 &&
        !Sql(QStringLiteral("INSERT OR IGNORE INTO models (Id, IdFrom, Caption, AccessScope, IdRole) "
                            "VALUES (%1, 0, 'Модель %1', 2, 0)")
                 .arg(model)))
        return false;
    return Sql(QStringLiteral("UPDATE users SET CanEditBase = 1 WHERE RoleId = %1").arg(roleId));
}

QString TDevServer::CallLog(const QString& osUser)
{
    return Hook(QStringLiteral("Test_CallLog"), {osUser}).ToString();
}

// The caller owns the module, while the global Dm keeps a plain pointer to it. Dm is set before
// the connection opens, so code reached from there already finds the module.
std::unique_ptr<TDm> TDevServer::OpenDm(const QString& osUser, TLogin* login) const
{
    auto dm = std::make_unique<TDm>();
    Dm = dm.get();
    TSocketConnection& c = *dm->SConnection1;
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = fPort;
    c.ServerGUID = kServerGuid;
    c.UserName = osUser;
    c.Open();
    const TLogin l = Login(c);
    if (login)
        *login = l;
    return dm;
}

// Needs the sqlite3 program on the path; when it cannot be started, the result is false. True
// means that the statement ran, not that it changed a row.
bool TDevServer::Sql(const QString& sql) const
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {DbPath(), sql});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// SIGKILL gives the server no chance to tidy up, so what it wrote last may still stand in the
// write-ahead log. The checkpoint then moves the log into the database file, which is complete by
// itself once this returns true.
bool TDevServer::Kill()
{
    // A server a test hook made crash has ended already, or is about to be reaped.
    const bool running = fProcess.state() != QProcess::NotRunning;
    // The process id is checked first because kill() with 0 or a negative number would signal a
    // whole group of processes.
    if (running &&
        (ProcessId() <= 0 || ::kill(static_cast<pid_t>(ProcessId()), SIGKILL) != 0 || !fProcess.waitForFinished(60000)))
        return false;
    // The checkpoint is whole only when it reports no reader in its way.
    for (int tries = 0; tries < 100; ++tries)
        if (SqlRows(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).value(0).startsWith(u'0'))
            return true;
    // The checkpoint answers with a row such as "0|0|0", whose first column is 1 when it was
    // blocked. A failed sqlite3 run gives no row and counts as one more try, up to a hundred.
    return false;
}

// One string per row, with the columns separated by "|" as sqlite3 prints them. A failure and a
// query without rows both give an empty list, and a row that prints as an empty line is dropped.
QStringList TDevServer::SqlRows(const QString& sql) const
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {DbPath(), sql});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
