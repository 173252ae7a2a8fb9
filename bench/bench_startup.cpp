// The real program's start-up on a generated town: the client binary started against the
// stand-in server on loopback, from its start to the first painted scheme window (the
// program ends there, VD_EXIT_AFTER_FIRST_PAINT), with the client's CPU time and its peak
// resident memory. The town's size comes from VD_BENCH_TOWN (elements, 1000000 unless set),
// the densely built town instead of the sparse one with VD_BENCH_DENSITY=dense;
// the town is generated once into the temporary folder, each run's server starts from a copy
// of it and each run's client from a folder of its own with its settings file. VD_BENCH_CLIENT
// names another client binary to start (an older build, to compare back to back). Printed, not
// asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

int gTown = 1000000;
const QString kUser = QStringLiteral("vdbench");

[[noreturn]] void Fail(const QString& why)
{
    fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
    std::exit(1);
}

// The server on a copy of the town, its OS user the bench's client user, on a free port.
class TTownServer
{
public:
    TTownServer(const QString& town, const QString& dir)
    {
        const QString db = QDir(dir).filePath(QStringLiteral("town.db"));
        if (!QFile::copy(town, db))
            Fail(QStringLiteral("the town was not copied to %1").arg(db));
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start(QString::fromLocal8Bit(qgetenv("VD_DEVSERVER")),
            {QStringLiteral("--db"), db, QStringLiteral("--demo-user"), kUser, QStringLiteral("--listen"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
        // "listening on PORT" once it listens.
        QByteArray out;
        while (Port == 0 && fProcess.waitForReadyRead(120000)) {
            out += fProcess.readAllStandardOutput();
            const int at = out.indexOf("listening on ");
            if (at >= 0 && out.indexOf('\n', at) > at)
                Port = out.mid(at + 13, out.indexOf('\n', at) - at - 13).trimmed().toInt();
        }
        if (Port == 0)
            Fail(QStringLiteral("devserver did not listen: %1").arg(QString::fromLocal8Bit(out)));
    }
    ~TTownServer()
    {
        fProcess.terminate();
        if (!fProcess.waitForFinished(30000))
            fProcess.kill();
        fProcess.waitForFinished(30000);
    }
    TTownServer(const TTownServer&) = delete;
    TTownServer& operator=(const TTownServer&) = delete;

    int Port = 0;

private:
    QProcess fProcess;
};

struct TRun
{
    double Wall = 0; // seconds from the start to the end after the first picture
    double Cpu = 0; // the client's user and system seconds
    double PeakMb = 0; // its peak resident memory
};

// The client, linked into dir beside its settings file, run to its first painted scheme.
TRun RunClient(const QString& dir, int port)
{
    const QString built = qEnvironmentVariableIsEmpty("VD_BENCH_CLIENT") ? QStringLiteral(VD_CLIENT_PATH)
                                                                         : qEnvironmentVariable("VD_BENCH_CLIENT");
    // A hard link (or a copy), not a symbolic link: the program reads its settings from the
    // folder it was started from.
    const QString client = QDir(dir).filePath(QStringLiteral("VDclient"));
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(client).constData()) != 0 &&
        !QFile::copy(built, client))
        Fail(QStringLiteral("the client was not placed in %1").arg(dir));
    QFile::copy(QFileInfo(built).dir().filePath(QStringLiteral("VDserverN.tlb")),
        QDir(dir).filePath(QStringLiteral("VDserverN.tlb")));
    QFile ini(QDir(dir).filePath(QStringLiteral("VDclient.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[Connection]\nDB_Name=vedomir\nVDServerPort=%1\n[WorkSpace]\nLastNetwork=1\n")
                      .arg(port)
                      .toUtf8()) < 0)
        Fail(QStringLiteral("the settings file was not written"));
    ini.close();

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("USER=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("USER=" + kUser.toStdString());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("VD_EXIT_AFTER_FIRST_PAINT=1");
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string path = QFile::encodeName(client).toStdString();
    const std::string log = QFile::encodeName(QDir(dir).filePath(QStringLiteral("client.log"))).toStdString();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    TRun r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        Fail(QStringLiteral("the client did not start"));
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage u {};
    // A client that waits for an answer nobody gives is ended after two minutes.
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &u)) == 0) {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(2)) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &u);
            Fail(QStringLiteral("the client did not paint its scheme within two minutes; see %1")
                     .arg(QString::fromStdString(log)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(QStringLiteral("the client ended with status %1; see %2").arg(status).arg(QString::fromStdString(log)));
    r.Cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.PeakMb = double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
    return r;
}

void BM_StartupToFirstPaintedScheme(benchmark::State& state)
{
    const QString town = BenchTownDb(gTown, BenchTownDense());
    TRun sum;
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!dir.isValid())
            Fail(QStringLiteral("no temporary folder"));
        const TTownServer server(town, dir.path());
        const TRun r = RunClient(dir.path(), server.Port);
        state.SetIterationTime(r.Wall);
        sum.Wall += r.Wall;
        sum.Cpu += r.Cpu;
        sum.PeakMb = std::max(sum.PeakMb, r.PeakMb);
        state.counters["client CPU s"] = r.Cpu;
        state.counters["peak RSS MB"] = r.PeakMb;
    }
    state.counters["objects"] = gTown;
    state.SetLabel(BenchTownName(BenchTownDense()));
}
// Three starts, each reported, with their median; the time is the user's wait.
BENCHMARK(BM_StartupToFirstPaintedScheme)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(BenchSize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    gTown = BenchTownElements(gTown);
    return RunBenches<QCoreApplication>(argc, argv);
}
