// Colouring a generated town by view modes: the server's answer for one mode read and written
// into the objects of the arrays, as the main window's command runs it. One pass over the rows
// and one over the objects per mode, so the time grows with the town, not with its square.
//
// The town's size comes from VD_BENCH_TOWN (elements, 100000 unless set); VD_BENCH_DENSITY=dense
// takes the densely built town (`--town-density dense`) instead of the sparse one. Each town is
// generated once into a file in the temporary folder. Per mode: the wall clock of the whole
// command (request, answer and colouring), "client ms" and "server ms" the CPU time each
// process spent on it, and "colours" a fingerprint of what every object of the town shows
// (fills, borders, widths, line styles, fill patterns), the same before and after a change of
// the code that only makes it faster (in the label). Printed, not asserted.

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

#include <cmath>
#include <ctime>

namespace {

TBenchTown gTown;
int gElements = 100000;
bool gDense = false;

void Setup()
{
    if (gTown.Server)
        return;
    gDense = BenchTownDense();
    gTown.Open(BenchTownDb(gElements, gDense));
    LoadSchemFromServer(0);
    // The heating network (the dense town's houses'), the whole model, the default loss classes.
    ActiveNetwork.Id = gDense && PotrebArr->Length() > 0 ? PotrebArr->GetObj(0)->IdNetwork() : 1;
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

double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the objects a mode may colour show, folded into 32 bits (exact in a counter).
double Colours()
{
    quint32 h = 2166136261u;
    const auto mix = [&h](quint32 v) {
        h ^= v;
        h *= 16777619u;
    };
    const auto each = [&](auto* arr, auto more) {
        for (int i = 0; i < arr->Length(); ++i)
            if (const auto* o = arr->GetObj(i)) {
                mix(quint32(o->ColBgnd()));
                mix(quint32(o->ColBorder()));
                more(o);
            }
    };
    const auto none = [](const auto*) {};
    each(PipeArr, [&](const TPipe* p) {
        mix(quint32(p->Tol()));
        mix(p->PaintStyle());
    });
    each(PotrebArr, none);
    each(CTPArr, none);
    each(KanalArr, none);
    each(ZadvizhkaArr, none);
    each(RegulArr, none);
    each(PNSArr, [&](const TPNS* p) { mix(quint32(p->FillType())); });
    return double(h);
}

// The town and the fingerprint of the colours in full.
void Label(benchmark::State& state, double colours)
{
    state.SetLabel(QStringLiteral("%1, colours %2")
                       .arg(QLatin1String(BenchTownName(gDense)))
                       .arg(quint32(colours), 8, 16, QLatin1Char('0'))
                       .toStdString());
}

void BM_ViewMode(benchmark::State& state, const char* routine)
{
    Setup();
    ISchemViewModes& modes = SchemViewModesInstance();
    const double client0 = ProcessCpuSeconds();
    const double server0 = ServerCpuSeconds(*gTown.Server);
    for (auto _ : state)
        modes.RunRoutine(QString::fromLatin1(routine));
    const double runs = double(state.iterations());
    const int objects = Objects();
    state.counters["objects"] = objects;
    state.counters["client ms"] = (ProcessCpuSeconds() - client0) * 1e3 / runs;
    state.counters["server ms"] = (ServerCpuSeconds(*gTown.Server) - server0) * 1e3 / runs;
    Label(state, Colours());
}
// The consumers and CTPs by one coefficient (one pass over the rows for the limits, one for
// the colours); the pipes by their specific loss; the owners of the pipes; the widths by the
// diameters.
// Each mode three times, with the median.
void ThreeRuns(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(BenchSize(3, 1))
        ->ReportAggregatesOnly(true);
}
BENCHMARK_CAPTURE(BM_ViewMode, koef, "ViewKoefZSO")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_ViewMode, losses, "ViewUchHydroPoteri")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_ViewMode, owners, "ViewUchPrin")->Apply(ThreeRuns);
BENCHMARK_CAPTURE(BM_ViewMode, diameters, "ViewUchDiam")->Apply(ThreeRuns);

// Every mode of the objects once, one after another, each on what the one before left: the
// fingerprint after each says whether the colours of the whole set stay as they were.
void BM_EveryMode(benchmark::State& state)
{
    Setup();
    ISchemViewModes& modes = SchemViewModesInstance();
    static const char* const kRoutines[] = {"ViewKoefOtop", "ViewKoefZSO", "ViewNagrZSO", "ViewPerepZSO",
        "ViewUrovenObr", "ViewPotrPrin", "ViewNazn", "ShowDispPotr", "ShowDispIstok", "ViewUchHydroPoteri",
        "ViewUchDiam", "ViewUchPrin", "ViewUchProkladka", "ViewUchStream", "ViewPeriods", "ViewUchClosed", "ViewZad",
        "ViewRegul", "ViewPNS", "ViewBalTypes"};
    double fingerprint = 0;
    for (auto _ : state) {
        for (const char* routine : kRoutines) {
            modes.RunRoutine(QString::fromLatin1(routine));
            fingerprint = std::fmod(fingerprint * 31 + Colours(), 4294967296.0);
        }
    }
    state.counters["objects"] = Objects();
    Label(state, fingerprint);
}
BENCHMARK(BM_EveryMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
