// The CTP passport on a generated town: a CTP with 1 000 SARZ records, 20 network types it feeds
// and heating, hot water and both ventilation kinds installed, its passport's rows prepared and
// its first showing run as an information click opens it; and the source schemes list of
// 10 000 rows sorted by a caption click. The town's size comes from VD_BENCH_TOWN (elements,
// 100000 unless set). Printed, not asserted; the aims are 300 ms and 100 ms.

#include "BenchMain.h"
#include "BenchTown.h"

#include "passports/consumers/CTPForm.h"
#include "passports/consumers/IstSchemsForm.h"
#include "passports/engine/PassportForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 100000;
int gCtp = 0;

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-ctp-town"), gElements));
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    const QStringList rows = gTown.Server->SqlRows(
        QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 72 AND IdObject = %1 ORDER BY Id LIMIT 1")
            .arg(ActiveObjectId));
    if (rows.isEmpty()) {
        fprintf(stderr, "the town has no CTP\n");
        std::exit(1);
    }
    gCtp = rows.first().toInt();
    gTown.Server->Sql(QStringLiteral(
        "DELETE FROM potr_systems WHERE IdPotr = %1; "
        "INSERT INTO potr_systems (IdPotr, SysType) VALUES (%1, 1), (%1, 2), (%1, 6), (%1, 7); "
        "DELETE FROM ctp_sarz WHERE IdCTP = %1; "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO ctp_sarz (IdCTP, IdSARZ, Kol, Mesto, Prim) SELECT %1, 1 + i % 3, i, i % 2, "
        "'прим. ' || i FROM n; "
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 115) "
        "INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) SELECT i, 'Сеть ' || i, i % 2 FROM n; "
        "INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork) SELECT %1, Id FROM network_types; "
        "DELETE FROM ist_schems; "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO ist_schems (Id, Caption) SELECT i, 'Схема ' || ((i * 7919) % 10000) FROM n;")
                          .arg(gCtp));
}

void OpenRows()
{
    TDm* dm = ::Dm;
    for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsSchema, dm->cdsPotrInfo})
        ds->Close();
    int id = gCtp;
    SchemCalls::DoQuery(TArg::Ref(id), ActiveObjectId, 0, 0, 702);
    dm->cdsSchema->Open();
    dm->cdsPotrInfo->Open();
}

void BM_OpenCtp(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        OpenRows();
        TPassportForm form(CTPFormDecl());
        form.Tag = 2;
        form.CurrObjId = gCtp;
        form.FormShow();
        benchmark::DoNotOptimize(form.Tag);
        form.CancelBtnClick();
    }
    state.counters["sarz"] = 1000;
}
BENCHMARK(BM_OpenCtp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

void BM_SortSchemes(benchmark::State& state)
{
    Setup();
    TIstSchemsForm form;
    form.FillGrid();
    int col = 1;
    for (auto _ : state) {
        form.SGrid1CaptionClick(col);
        col = col == 1 ? 0 : 1;
    }
    state.counters["rows"] = form.SGrid1->RowCount() - 1;
}
BENCHMARK(BM_SortSchemes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
