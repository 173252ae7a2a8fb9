// Loading a generated town from the stand-in server over loopback, end to end:
// the scheme rows of every kind in packets into the arrays, as choosing a model
// loads them. Rows per second of the whole load, and the CPU time each side
// spent on it: the client process (all its threads) and the server process,
// each also as a share of the wall clock. The town's size comes from
// VD_BENCH_TOWN (elements, 200000 unless set), the densely built town instead of
// the sparse one with VD_BENCH_DENSITY=dense; the town is generated once into
// a file in the temporary folder and each run's server starts from a copy.
// Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/AllArrays.h"
#include "platform/remote/RemoteValue.h"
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

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

TBenchTown gTownServer;
int gTown = 200000;

// CPU seconds (user and system) of this process, all threads.
double ClientCpu()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ServerCpu()
{
    return ServerCpuSeconds(*gTownServer.Server);
}

void Setup()
{
    if (gTownServer.Server)
        return;
    gTownServer.Open(BenchTownDb(gTown, BenchTownDense()));
}

int Loaded()
{
    int n = 0;
    for (TObjType kind : SchemArraysOrder)
        n += SchemArrayLength(kind);
    return n;
}

void BM_LoadTownOverLoopback(benchmark::State& state)
{
    Setup();
    int rows = 0;
    double client = 0;
    double server = 0;
    double wall = 0;
    for (auto _ : state) {
        // Each load starts from empty arrays, as choosing a model does.
        state.PauseTiming();
        ClearAll();
        state.ResumeTiming();
        const double c0 = ClientCpu();
        const double s0 = ServerCpu();
        const auto t0 = std::chrono::steady_clock::now();
        LoadSchemFromServer(0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        client += ClientCpu() - c0;
        server += ServerCpu() - s0;
        rows = Loaded();
    }
    const double n = double(state.iterations());
    state.counters["objects"] = rows;
    state.counters["rows/s"] = benchmark::Counter(n * rows, benchmark::Counter::kIsRate);
    state.counters["client CPU s"] = client / n;
    state.counters["server CPU s"] = server / n;
    state.counters["client CPU %"] = 100 * client / wall;
    state.counters["server CPU %"] = 100 * server / wall;
    state.SetLabel(BenchTownName(BenchTownDense()));
}
// Real time is the user's wait; the counters give each side's CPU time of one load.
// Three loads, each reported, with their median.
BENCHMARK(BM_LoadTownOverLoopback)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(BenchSize(3, 1));

} // namespace

int main(int argc, char** argv)
{
    gTown = BenchTownElements(gTown);
    return RunBenches<QApplication>(argc, argv, [] { gTownServer.Close(); });
}
