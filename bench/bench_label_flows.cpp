// The flows on the pipe labels after a calculation, as the launch refreshes them: every boiler
// house of a generated town calculated once, then per iteration the calculated flows of all of
// them asked for (one list of sources) and written onto the first label of each pipe, found
// through an index. The town's size comes from VD_BENCH_TOWN (elements, 100000 unless set); the
// refresh should take under 1 s.

#include "BenchMain.h"
#include "BenchTown.h"

#include "calc/launch/CalcCalls.h"
#include "calc/launch/Raschet.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "shell/ClientDataModul.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
QString gSources;

// False when a run failed (the benchmark then has the error).
bool Setup(benchmark::State& state)
{
    if (gTown.Server) {
        if (gSources.isEmpty())
            state.SkipWithError("the runs failed");
        return !gSources.isEmpty();
    }
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-label-town"), BenchTownElements(100000)));
    LoadSchemFromServer(0);
    QStringList ids;
    for (const QString& id :
        gTown.Server->SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND IdObject = %1 ORDER BY Id")
                                  .arg(ActiveObjectId)))
        ids.append(id);
    const bool ran = BenchStep(state, [&] {
        for (const QString& id : std::as_const(ids)) {
            int source = id.toInt(), network = 1, mode = 2;
            QString params = QStringLiteral("Temp=-25, Ras_Tochnost=0.001");
            CalcCalls::DoRaschetTeploSet(*Dm->SConnection1, source, network, mode, params);
        }
    });
    if (ran)
        gSources = ids.join(QLatin1Char(','));
    return ran;
}

void BM_LabelFlowsAfterARun(benchmark::State& state)
{
    if (!Setup(state))
        return;
    int captioned = 0;
    for (auto _ : state) {
        const bool done = BenchStep(state, [&] {
            int selector = 0, network = 1;
            QString list = gSources;
            Dm->cdsDop->Close();
            CalcCalls::GetUchFlows(*Dm->SConnection1, selector, network, list);
            Dm->cdsDop->Open();
            captioned = ApplyLabelFlows(*Dm->cdsDop, 2);
        });
        if (!done)
            break;
    }
    state.counters["labels"] = captioned;
    state.counters["pipe labels"] = PipeLabArr ? PipeLabArr->Length() : 0;
}
BENCHMARK(BM_LabelFlowsAfterARun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {});
}
