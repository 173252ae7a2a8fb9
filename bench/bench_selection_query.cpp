// A consumer selection over a town of a hundred thousand consumers, as the selection window
// runs it: the statement built from the ticked parameter, answered by the stand-in server
// through ClientQuery, and the window's result tab filled with the values and painted.
// The rest of the town's size comes from VD_BENCH_TOWN (elements, 2000 unless set).

#include "BenchMain.h"
#include "BenchTown.h"
#include "UserActions.h"

#include "output/GetElemsForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAbstractButton>
#include <QTabWidget>

#include <memory>

namespace {

TBenchTown gTown;
int gElements = 2000;
constexpr int kFirst = 8000000;
const int kConsumers = BenchSize(100000, 500);
constexpr int kGeo = 7; // "Геодезия, м"

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-selection-town"), gElements));
    // A hundred thousand consumers on the heating network, in the model's first contour, their
    // heights between 100 and 104 m.
    const bool ok = gTown.Server->Sql(
        QStringLiteral("DELETE FROM scheme_rows WHERE Id >= %1 AND Id < %1 + %3;"
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %3) "
                       "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod, Geo, IdKontur) "
                       "SELECT %1 + i, %2, 1, 1, 0, 0, 'П-' || i, 100 + i % 5, "
                       "(SELECT min(Id) FROM konturs WHERE IdObject = %2) FROM n;")
            .arg(kFirst)
            .arg(ActiveObjectId)
            .arg(kConsumers));
    if (!ok) {
        fprintf(stderr, "the consumers were not added\n");
        std::exit(1);
    }
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    ActiveNetwork.Caption = QStringLiteral("Отопление");
    SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::OK(); });
}

void BM_ConsumerSelection(benchmark::State& state)
{
    Setup();
    TGetElemsForm w;
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    // Every contour, the height between 100 and 104.5 m, the values shown: the buttons of the
    // area page, as the user reaches them.
    auto* pages = w.findChild<QTabWidget*>(QStringLiteral("VuborkaPageControl"));
    pages->setCurrentIndex(1);
    ui_test::Click(ui_test::FindButton(&w, QStringLiteral("CheckAllKontsBtn")));
    ui_test::Click(ui_test::FindButton(&w, QStringLiteral("ValuesCB")));
    aValue& geo = w.ElemsArr[etPotr]->Values[kGeo];
    geo.inZapr = true;
    geo.aFloatMin = 100;
    geo.aFloatMax = 104.5;
    w.ElemsArr[etPotr]->InZapr = true;
    QAbstractButton* generate = ui_test::FindButton(&w, QStringLiteral("GenerateSB"));
    TXSGridPro* g = w.ResultGrid(0);
    for (auto _ : state) {
        state.PauseTiming();
        pages->setCurrentIndex(1);
        state.ResumeTiming();
        try {
            ui_test::Click(generate);
        } catch (const ERemoteError& e) {
            state.SkipWithError(qPrintable(e.Message()));
            break;
        }
        g->repaint();
    }
    state.counters["rows"] = g->RowCount();
    if (g->RowCount() < kConsumers)
        state.SkipWithError("not every consumer was listed");
}
BENCHMARK(BM_ConsumerSelection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunTownBenches(argc, argv, gTown, gElements);
}
