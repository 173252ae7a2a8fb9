// Throughput of the client connection against the stand-in server on
// loopback: rows per second of opening a large data set, and round trips per
// second of small calls. Printed, not asserted.

#include "BenchMain.h"
#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {
// Two benchmarks share one server and one logged-in connection, which Setup creates on first use
// and the callback given to RunBenches releases. One times opening a data set of a given row
// count, the other one small call per iteration.
TDevServer* gServer = nullptr;
std::unique_ptr<TSocketConnection> gConn;

void Setup()
{
    // Each benchmark calls this on entry, so later calls must keep the existing server and login.
    if (gServer)
        return;
    gServer = new TDevServer();
    if (!gServer->Started()) {
        fprintf(stderr, "devserver did not start: %s\n", qPrintable(gServer->Error()));
        std::exit(1);
    }
    gServer->AddUser(QStringLiteral("bench"), 1, 1);
    gConn = gServer->Connect(QStringLiteral("bench"));
    TDevServer::Login(*gConn);
}

void BM_OpenDataSet(benchmark::State& state)
{
    Setup();
    const int rows = static_cast<int>(state.range(0));
    TClientDataSet ds(QStringLiteral("dspSchema"), gConn.get());
    for (auto _ : state) {
        // Preparing the rows and closing the previous result stay off the clock.
        state.PauseTiming();
        gConn->Call(QStringLiteral("Test_PrepareRows"), {QStringLiteral("dspSchema"), rows});
        ds.Close();
        state.ResumeTiming();
        ds.Open();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
// Wall-clock time is used because CPU time would leave out waiting for the server's answer.
BENCHMARK(BM_OpenDataSet)->Arg(BenchSize(100000, 500))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallCall(benchmark::State& state)
{
    Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(gConn->Call(QStringLiteral("IamLive")).ToInt());
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallCall)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QCoreApplication>(argc, argv, [] {
        // The connection goes before its server; if no benchmark ran, both are null and nothing
        // happens.
        gConn.reset();
        delete gServer;
    });
}
