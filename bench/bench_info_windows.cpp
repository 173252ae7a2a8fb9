// The consumer information window with all nine heat-use systems on a generated town: the
// address and the nine system queries against devserver, the panels filled and the window
// shown, as a right-button press in the information mode opens it. The town's size comes from
// VD_BENCH_TOWN (elements, 100000 unless set). Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "calc/info/PotrHintForm.h"
#include "shell/ClientDataModul.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 100000;
int gConsumer = 0;

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-info-town"), gElements));
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    ActiveIstok.Id = gTown.Server
                         ->SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 AND IdObject = %1 ORDER "
                                                  "BY Id LIMIT 1")
                                       .arg(ActiveObjectId))
                         .value(0)
                         .toInt();
    gConsumer = gTown.Server
                    ->SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 ORDER BY Id "
                                             "LIMIT 1")
                                  .arg(ActiveObjectId))
                    .value(0)
                    .toInt();
    if (gConsumer <= 0) {
        fprintf(stderr, "the town has no consumer\n");
        std::exit(1);
    }
    QString sql = QStringLiteral("DELETE FROM calc_systems WHERE IdPotr = %1;").arg(gConsumer);
    int next = 990000;
    for (int type : {1, 9, 2, 3, 4, 5, 7, 6, 10})
        sql += QStringLiteral("INSERT INTO calc_systems (IdSystem, IdPotr, SysType, IdIstok, IdNetwork, Rashod_R, "
                              "Rashod_P, Rashod_F, Nagr, Nagr_P, Nagr_F) VALUES (%1, %2, %3, %4, 1, 10, 10, 9.5, 50, "
                              "50, 48);")
                   .arg(++next)
                   .arg(gConsumer)
                   .arg(type)
                   .arg(ActiveIstok.Id);
    gTown.Server->Sql(sql);
}

void BM_ConsumerWindowNineSystems(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        TPotrHintForm form(nullptr);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.fId = gConsumer;
        form.UpdateDat();
        benchmark::DoNotOptimize(form.Count);
        if (form.Count != 9) {
            state.SkipWithError("the window did not find the nine systems");
            break;
        }
    }
    state.counters["systems"] = 9;
}
BENCHMARK(BM_ConsumerWindowNineSystems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(10, 2));

} // namespace

int main(int argc, char** argv)
{
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
