// The stand-in calculation of a generated town's heating networks over loopback, as the launch
// calls it: every boiler house of the town in turn (the ordinary run), and the same town made
// dense, its districts' boiler houses turned into nodes of one network joined by a trunk main,
// which the first boiler house feeds alone (the adjustment run). One iteration is the whole
// town, the run's progress and warnings received and its results written. The town's size
// comes from VD_BENCH_TOWN (elements, 100000 unless set); each should take under 3 s. The
// counters give the server's CPU time of a round besides the wall clock.

#include "BenchMain.h"
#include "BenchTown.h"

#include "platform/remote/SocketConnection.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

class TCounter : public ICallbackHandler
{
public:
    int Invoke(const QString& op, const QList<TRemoteValue>&) override
    {
        if (op == QLatin1String("AddToMessages"))
            ++Warnings;
        return 0;
    }
    int Warnings = 0;
};

struct TCalcTown
{
    std::unique_ptr<TDevServer> Server;
    std::unique_ptr<TSocketConnection> Conn;
    TCounter Calls;
    QList<int> Sources;

    void Open(bool dense)
    {
        const int elements = BenchTownElements(100000);
        Server = std::make_unique<TDevServer>(
            TDevServer::TOptions(), GeneratedTownDb(QStringLiteral("calc-town"), elements));
        if (!Server->Started()) {
            fprintf(stderr, "devserver did not start: %s\n", qPrintable(Server->Error()));
            std::exit(1);
        }
        Server->AddUser(QStringLiteral("bench"), 1, 1);
        const QString model = Server->SqlRows(QStringLiteral("SELECT min(Id) FROM models")).value(0);
        if (dense &&
            !Server->Sql(QStringLiteral(
                "CREATE TEMP TABLE k AS SELECT Id, row_number() OVER (ORDER BY Id) AS n FROM scheme_rows "
                "WHERE IdObject = %1 AND Tip = 71;"
                "INSERT INTO scheme_rows (IdObject, Tip, IdNetwork, Nusel, Kusel) "
                "SELECT %1, 2, 1, a.Id, b.Id FROM k a JOIN k b ON b.n = a.n + 1;"
                "INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO, SherP, SherO) "
                "SELECT Id, 309, 309, 760, 760, 0.5, 0.5 FROM scheme_rows WHERE IdObject = %1 AND Tip = 2 "
                "AND Id NOT IN (SELECT IdSection FROM section_params);"
                "UPDATE scheme_rows SET Tip = 4 WHERE Id IN (SELECT Id FROM k WHERE n > 1);")
                             .arg(model))) {
            fprintf(stderr, "the dense town was not made\n");
            std::exit(1);
        }
        for (const QString& id : Server->SqlRows(
                 QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip = 71 ORDER BY Id").arg(model)))
            Sources.append(id.toInt());
        Conn = Server->Connect(QStringLiteral("bench"));
        Conn->SetCallbackHandler(&Calls);
        if (TDevServer::Login(*Conn).Result != 1 || Sources.isEmpty()) {
            fprintf(stderr, "the bench user did not log in or the town has no boiler house\n");
            std::exit(1);
        }
    }

    bool Run(int source, int mode)
    {
        int network = 1;
        QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001");
        return Conn->Call(QStringLiteral("DoRaschetTeploSet"),
                       {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode), TArg::Ref(params), QString()})
                   .ToInt() == 0;
    }
};

TCalcTown* gTown = nullptr;
TCalcTown* gDense = nullptr;

void BM_CalcEveryBoilerHouse(benchmark::State& state)
{
    if (!gTown) {
        gTown = new TCalcTown;
        gTown->Open(false);
    }
    const double cpu = ServerCpuSeconds(*gTown->Server);
    for (auto _ : state)
        for (int source : gTown->Sources)
            if (!gTown->Run(source, 1))
                state.SkipWithError("a run did not settle");
    state.counters["sources"] = gTown->Sources.size();
    state.counters["server CPU s"] = (ServerCpuSeconds(*gTown->Server) - cpu) / double(state.iterations());
}
BENCHMARK(BM_CalcEveryBoilerHouse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CalcDenseTown(benchmark::State& state)
{
    if (!gDense) {
        gDense = new TCalcTown;
        gDense->Open(true);
    }
    const double cpu = ServerCpuSeconds(*gDense->Server);
    for (auto _ : state)
        if (!gDense->Run(gDense->Sources.first(), 2))
            state.SkipWithError("the run did not settle");
    state.counters["warnings"] = gDense->Calls.Warnings;
    state.counters["server CPU s"] = (ServerCpuSeconds(*gDense->Server) - cpu) / double(state.iterations());
}
BENCHMARK(BM_CalcDenseTown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QCoreApplication>(argc, argv, [] {
        delete gTown;
        delete gDense;
    });
}
