// Colouring a generated town by view modes: the server's answer for one mode read and written
// into the objects of the arrays, as the main window's command runs it. One pass over the rows
// (through the arrays' id index) and at most one over the objects per mode, so the time grows
// with the town, not with its square. The town's objects per second of each mode (request,
// answer and colouring together). The town's size comes from VD_BENCH_TOWN (elements, 100000
// unless set); it is generated once into a file in the temporary folder. Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/view/SchemViewModes.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 100000;

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-view-town"), gElements));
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
    const int objects = Objects();
    state.counters["objects"] = objects;
    state.counters["objects/s"] = benchmark::Counter(double(state.iterations()) * objects, benchmark::Counter::kIsRate);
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
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
