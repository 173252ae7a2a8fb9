// The stand-in calculation of a generated town's heating networks over loopback, as the launch
// calls it: every boiler house of the town in turn (the ordinary run), of the sparse town and of
// the dense one (`--town-density dense`: quarters of 185 houses fed from one chamber). One
// iteration is the whole round, each run's progress and warnings received and its results
// written. A run that does not settle or warns ends the bench: a round's time is a figure only
// when every network settled with every house's head met. The town's size comes from
// VD_BENCH_TOWN (elements, 100000 unless set). The counters give the server's CPU time of a round
// besides the wall clock.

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
        // Files of their own: a town made by an older generator would keep its older sizes.
        const QString db = dense ? GeneratedTownDb(QStringLiteral("calc-dense-town"), elements,
                                       {QStringLiteral("--town-density"), QStringLiteral("dense")})
                                 : GeneratedTownDb(QStringLiteral("calc-sparse-town"), elements);
        Server = std::make_unique<TDevServer>(TDevServer::TOptions(), db);
        if (!Server->Started()) {
            fprintf(stderr, "devserver did not start: %s\n", qPrintable(Server->Error()));
            std::exit(1);
        }
        Server->AddUser(QStringLiteral("bench"), 1, 1);
        for (const QString& id :
            Server->SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 ORDER BY Id")))
            Sources.append(id.toInt());
        Conn = Server->Connect(QStringLiteral("bench"));
        Conn->SetCallbackHandler(&Calls);
        if (TDevServer::Login(*Conn).Result != 1 || Sources.isEmpty()) {
            fprintf(stderr, "the bench user did not log in or the town has no boiler house\n");
            std::exit(1);
        }
    }

    // Every boiler house's ordinary run; a run that does not settle or warns ends the bench.
    void Round()
    {
        for (int source : std::as_const(Sources)) {
            int network = 1, mode = 1;
            QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001");
            Calls.Warnings = 0;
            const int answer =
                Conn->Call(QStringLiteral("DoRaschetTeploSet"),
                        {TArg::Ref(source), TArg::Ref(network), TArg::Ref(mode), TArg::Ref(params), QString()})
                    .ToInt();
            if (answer != 0 || Calls.Warnings != 0) {
                fprintf(stderr, "the run of boiler house %d answered %d with %d warnings\n", source, answer,
                    Calls.Warnings);
                std::exit(1);
            }
        }
    }
};

TCalcTown* gTowns[2] = {};

// A round of the sparse town (0) or the dense one (1).
void BM_CalcEveryBoilerHouse(benchmark::State& state)
{
    TCalcTown*& town = gTowns[state.range(0)];
    if (!town) {
        town = new TCalcTown;
        town->Open(state.range(0) == 1);
    }
    const double cpu = ServerCpuSeconds(*town->Server);
    for (auto _ : state)
        town->Round();
    state.SetLabel(BenchTownName(state.range(0) == 1));
    state.counters["sources"] = town->Sources.size();
    state.counters["server CPU s"] = (ServerCpuSeconds(*town->Server) - cpu) / double(state.iterations());
}
BENCHMARK(BM_CalcEveryBoilerHouse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QCoreApplication>(argc, argv, [] {
        for (TCalcTown* town : gTowns)
            delete town;
    });
}
