#pragma once
// A generated town served by the stand-in server for the benches: its database made once into
// the temporary folder, the server started on it, the user "bench" logged in, the arrays made
// and the town's model chosen. Any step that fails ends the program with its reason.

#include "BenchMain.h"
#include "DevServer.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteValue.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/arrays/SchemLoader.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

// The database of a town of that many elements ("stem-N.db"), generated on first use: a large
// town takes longer to generate than a server may take to start. extra: more arguments of the
// generation (the town's density).
inline QString GeneratedTownDb(const QString& stem, int elements, const QStringList& extra = {})
{
    const QString file = QDir::temp().filePath(QStringLiteral("%1-%2.db").arg(stem).arg(elements));
    if (QFile::exists(file))
        return file;
    // Benches run side by side may make the same town at once: each into a file of its own, the
    // first to finish gives it its name.
    const QString part = file + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    fprintf(stderr, "generating a town of %d elements into %s\n", elements, qPrintable(file));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromLocal8Bit(qgetenv("VD_DEVSERVER")),
        QStringList {QStringLiteral("--db"), part, QStringLiteral("--generate-town"), QString::number(elements)} +
            extra);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        (!QFile::rename(part, file) && !QFile::exists(file))) {
        fprintf(stderr, "the town was not generated\n");
        std::exit(1);
    }
    QFile::remove(part);
    return file;
}

// Whether the benches run on the densely built town (`--town-density dense`: quarters of 185
// houses, each fed by its own service pipe from the quarter's chamber) rather than the sparse
// one: VD_BENCH_DENSITY "dense" or "sparse", def when it is neither.
inline bool BenchTownDense(bool def = false)
{
    const QString density = qEnvironmentVariable("VD_BENCH_DENSITY");
    if (density == QLatin1String("dense"))
        return true;
    if (density == QLatin1String("sparse"))
        return false;
    return def;
}

// The database of the benches' town of that many elements, of the density BenchTownDense says:
// the same files for every bench ("vd-bench-town-N.db", "vd-dense-town-N.db").
inline QString BenchTownDb(int elements, bool dense)
{
    return dense ? GeneratedTownDb(QStringLiteral("vd-dense-town"), elements,
                       {QStringLiteral("--town-density"), QStringLiteral("dense")})
                 : GeneratedTownDb(QStringLiteral("vd-bench-town"), elements);
}

inline const char* BenchTownName(bool dense)
{
    return dense ? "dense town" : "sparse town";
}

// CPU seconds (user and system) of the server process, from its /proc stat line.
inline double ServerCpuSeconds(const TDevServer& server)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(server.ProcessId()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces:
    // state is field 3, utime 14 and stime 15.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13)
        return 0;
    return double(rest[11].toLongLong() + rest[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The town of a smoke run: a few districts, made in a second or two.
constexpr int kSmokeTownElements = 2000;

// Points VD_DEVSERVER at the server built beside the benches unless it is set, and answers the
// size of the town: VD_BENCH_TOWN when it is a positive number, else def (at most the smoke
// town in a smoke run).
inline int BenchTownElements(int def)
{
    UseBuiltDevServer();
    bool ok = false;
    const int town = qEnvironmentVariableIntValue("VD_BENCH_TOWN", &ok);
    return ok && town > 0 ? town : BenchSize(def, kSmokeTownElements);
}

struct TBenchTown
{
    TDevServer* Server = nullptr;
    std::unique_ptr<TDm> Dm;

    // The server on the database, the session, empty arrays and the first model open to the
    // user as the active one.
    void Open(const QString& db)
    {
        Server = new TDevServer(TDevServer::TOptions(), db);
        if (!Server->Started()) {
            fprintf(stderr, "devserver did not start: %s\n", qPrintable(Server->Error()));
            std::exit(1);
        }
        Server->AddUser(QStringLiteral("bench"), 1, 1);
        TDevServer::TLogin login;
        Dm = Server->OpenDm(QStringLiteral("bench"), &login);
        UserRoleId = login.UserRoleId;
        UserId = login.UserId;
        DynamicLoading = false;
        EditorState.Init();
        InitSchemArrays();
        RegisterService<ISchemLoadService>(&SchemLoadServiceInstance());
        ResetLoadKonts();
        ::Dm->cdsPotrSystem->Close();
        ::Dm->SConnection1->Call(QStringLiteral("DB_Objects"),
            {0, 0, 0, QString(), QString::number(UserRoleId), TRemoteValue::Bool16(true), 10});
        ::Dm->cdsPotrSystem->Open();
        ActiveObjectId =
            ::Dm->cdsPotrSystem->IsEmpty() ? -1 : ::Dm->cdsPotrSystem->FieldByName(QStringLiteral("Id"))->AsInteger();
        ::Dm->cdsPotrSystem->Close();
        if (ActiveObjectId < 1) {
            fprintf(stderr, "the generated town is not open to the bench user\n");
            std::exit(1);
        }
    }

    void Close()
    {
        DoneSchemArrays();
        RegisterService<ISchemLoadService>(nullptr);
        if (Dm)
            Dm->SConnection1->Close();
        Dm.reset();
        ::Dm = nullptr;
        delete Server;
        Server = nullptr;
    }
};

// Runs the benches of a town of VD_BENCH_TOWN elements (elements unless set, the number used
// written back), then closes the town, the dialog answerer the benches may have set taken away;
// done (when given) frees what the benches kept before the town goes.
inline int RunTownBenches(
    int argc, char** argv, TBenchTown& town, int& elements, const std::function<void()>& done = {})
{
    elements = BenchTownElements(elements);
    return RunBenches<QApplication>(argc, argv, [&town, done] {
        SetDialogAnswerer(nullptr);
        if (done)
            done();
        town.Close();
    });
}
