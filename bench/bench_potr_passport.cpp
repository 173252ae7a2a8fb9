// The heat-network consumer passport on a generated town: a consumer with an address, heating,
// hot water and both ventilation kinds, its passport's rows prepared and its first showing run
// (the systems opened, the address, building and tenants read), as an information click opens
// it; the heating system's dialog opened on its rows with its directory lists; and the tenants
// grid filled with 5 000 tenants. The town's size comes from
// VD_BENCH_TOWN (elements, 100000 unless set). Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "passports/consumers/PotrForm.h"
#include "passports/consumers/SystemDialog.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Three benchmarks share one served town and one consumer in it. Setup picks that consumer and
// seeds its rows on the first call; each benchmark then closes the data sets it uses, requests the
// consumer's rows again and shows a form or dialog on them. Each calls Setup itself, so a filter
// can run any one of them alone.
TBenchTown gTown;
int gElements = 100000;
int gConsumer = 0;
int gAddress = 0;

// The open server marks the work as done, so the town is opened and seeded once and later calls
// return at once.
void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-potr-town"), gElements));
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    // The order by Id gives the same consumer on every run over the same town. An address is
    // required because the tenants are keyed by it.
    const QStringList rows = gTown.Server->SqlRows(
        QStringLiteral("SELECT Id, IdAddress FROM scheme_rows WHERE Tip = 1 AND IdAddress > 0 AND IdObject = %1 "
                       "ORDER BY Id LIMIT 1")
            .arg(ActiveObjectId));
    if (rows.isEmpty()) {
        fprintf(stderr, "the town has no consumer with an address\n");
        std::exit(1);
    }
    // A row comes back as its columns joined by a bar: "17|42" gives consumer 17 and address 42.
    gConsumer = rows.first().section(QLatin1Char('|'), 0, 0).toInt();
    gAddress = rows.first().section(QLatin1Char('|'), 1, 1).toInt();
    // The deletes come first so that the consumer ends with just these four systems and the
    // address with 5000 tenants, whatever the town held. Tenant 200, for example, gets loads of
    // 2.0 and 1.0.
    gTown.Server->Sql(QStringLiteral("DELETE FROM potr_systems WHERE IdPotr = %1; "
                                     "INSERT INTO potr_systems (IdPotr, SysType) VALUES (%1, 1), (%1, 2), (%1, 6), "
                                     "(%1, 7); DELETE FROM arendators WHERE IdAddr = %2; "
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                     "INSERT INTO arendators (IdAddr, Cap, Nagr_Otop, Nagr_Gvs) "
                                     "SELECT %2, 'Арендатор ' || i, i * 0.01, i * 0.005 FROM n;")
                          .arg(gConsumer)
                          .arg(gAddress));
}

void OpenRows()
{
    TDm* dm = ::Dm;
    for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsSchema, dm->cdsPotrInfo})
        ds->Close();
    // The query takes this argument by reference, so it gets a copy and gConsumer stays as Setup
    // left it.
    int id = gConsumer;
    SchemCalls::DoQuery(TArg::Ref(id), ActiveObjectId, 0, 0, 201);
    dm->cdsSchema->Open();
    dm->cdsPotrInfo->Open();
}

void BM_OpenConsumer(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        // Inside the loop on purpose: the request for the rows is part of the measured opening.
        OpenRows();
        TPassportForm form(PotrFormDecl());
        form.Tag = 2;
        form.CurrObjId = gConsumer;
        form.FormShow();
        benchmark::DoNotOptimize(form.Tag);
        form.CancelBtnClick();
    }
}
BENCHMARK(BM_OpenConsumer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

void BM_OpenHeatingDialog(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        TDm* dm = ::Dm;
        for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsUchastki, dm->cdsUchInfo})
            ds->Close();
        int model = ActiveObjectId;
        PassportCalls::PotrSystem(gConsumer, model, 0, 210);
        for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsUchastki, dm->cdsUchInfo})
            ds->Open();
        TSystemDialog dialog(*FindSystemDecl(QStringLiteral("TZavisimForm")), nullptr);
        dialog.FormShow();
        benchmark::DoNotOptimize(dialog.isVisible());
        dialog.CancelBtnClick();
    }
}
BENCHMARK(BM_OpenHeatingDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

void BM_TenantsGrid(benchmark::State& state)
{
    Setup();
    // The rows and the form are prepared once, outside the loop, so only the refilling of the same
    // grid is timed.
    OpenRows();
    TPassportForm form(PotrFormDecl());
    form.Tag = 2;
    form.CurrObjId = gConsumer;
    form.FormShow();
    for (auto _ : state)
        FillArendGrid(form);
    // Must match the limit of the recursion in Setup.
    state.counters["tenants"] = 5000;
    form.CancelBtnClick();
}
BENCHMARK(BM_TenantsGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the run, since Setup reads the size when the first benchmark starts.
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
