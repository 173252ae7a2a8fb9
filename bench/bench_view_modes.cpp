// Colouring a generated town by view modes: the server's answer for one mode read and written
// into the objects of the arrays, as the main window's command runs it. One pass over the rows
// (through the arrays' id index) and at most one over the objects per mode, so the time grows
// with the town, not with its square. Rows per second of each mode, with the objects of the
// town. The town's size comes from VD_BENCH_TOWN (elements, 100000 unless set); it is generated
// once into a file in the temporary folder. Printed, not asserted.

#include "DevServer.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteValue.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/model/EditorState.h"
#include "scheme/view/SchemViewModes.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

TDevServer* gServer = nullptr;
std::unique_ptr<TDm> gDm;
int gTown = 100000;

QString TownDb()
{
    const QString file = QDir::temp().filePath(QStringLiteral("vd-bench-view-town-%1.db").arg(gTown));
    if (QFile::exists(file))
        return file;
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromLocal8Bit(qgetenv("VD_DEVSERVER")),
        {QStringLiteral("--db"), part, QStringLiteral("--generate-town"), QString::number(gTown)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !QFile::rename(part, file)) {
        fprintf(stderr, "the town was not generated\n");
        std::exit(1);
    }
    return file;
}

void Setup()
{
    if (gServer)
        return;
    gServer = new TDevServer(TDevServer::TOptions(), TownDb());
    if (!gServer->Started()) {
        fprintf(stderr, "devserver did not start: %s\n", qPrintable(gServer->Error()));
        std::exit(1);
    }
    gServer->AddUser(QStringLiteral("bench"), 1, 1);
    TDevServer::TLogin login;
    gDm = gServer->OpenDm(QStringLiteral("bench"), &login);
    UserRoleId = login.UserRoleId;
    DynamicLoading = false;
    EditorState.Init();
    InitSchemArrays();
    RegisterService<ISchemLoadService>(&SchemLoadServiceInstance());
    ResetLoadKonts();
    Dm->cdsPotrSystem->Close();
    Dm->SConnection1->Call(QStringLiteral("DB_Objects"),
        {0, 0, 0, QString(), QString::number(UserRoleId), TRemoteValue::Bool16(true), 10});
    Dm->cdsPotrSystem->Open();
    ActiveObjectId =
        Dm->cdsPotrSystem->IsEmpty() ? -1 : Dm->cdsPotrSystem->FieldByName(QStringLiteral("Id"))->AsInteger();
    Dm->cdsPotrSystem->Close();
    if (ActiveObjectId < 1) {
        fprintf(stderr, "the generated town is not open to the bench user\n");
        std::exit(1);
    }
    LoadSchemFromServer(0);
    // The heating network, the whole model, the default loss classes.
    ActiveNetwork.Id = 1;
    ParamSet.ObjectViewMode = true;
    ParamSet.UdPot0 = 5;
    ParamSet.UdPot1 = 8;
    ParamSet.UdPot2 = 25;
}

int Objects()
{
    int n = 0;
    for (TObjType kind : SchemArraysOrder)
        n += SchemArrayLength(kind);
    return n;
}

void BM_ViewMode(benchmark::State& state, const char* routine)
{
    Setup();
    ISchemViewModes& modes = SchemViewModesInstance();
    for (auto _ : state)
        modes.RunRoutine(QString::fromLatin1(routine));
    const int rows = Dm->cdsSpisok->Active() ? Dm->cdsSpisok->RecordCount() : 0;
    state.counters["objects"] = Objects();
    state.counters["rows"] = rows;
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
// The consumers and CTPs by one coefficient (one pass over the rows for the limits, one for
// the colours, the CTPs against a hash of the rows); the pipes by their specific loss; the
// pipes walked against a hash of the owners' rows; the widths by the diameters.
BENCHMARK_CAPTURE(BM_ViewMode, koef, "ViewKoefZSO")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ViewMode, losses, "ViewUchHydroPoteri")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ViewMode, owners, "ViewUchPrin")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ViewMode, diameters, "ViewUchDiam")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VD_DEVSERVER"))
        qputenv("VD_DEVSERVER", VD_DEVSERVER_PATH);
    bool ok = false;
    const int town = qEnvironmentVariableIntValue("VD_BENCH_TOWN", &ok);
    if (ok && town > 0)
        gTown = town;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    DoneSchemArrays();
    RegisterService<ISchemLoadService>(nullptr);
    if (gDm)
        gDm->SConnection1->Close();
    gDm.reset();
    Dm = nullptr;
    delete gServer;
    return 0;
}
