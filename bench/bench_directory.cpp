// A directory of 10 000 records: the organisations' window filled from the server (the call, the
// data set opened and every record written into the grid with its further fields). Printed, not
// asserted; the fill is meant to stay under half a second.

#include "BenchMain.h"
#include "BenchTown.h"

#include "directories/DirectoryForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Times the refilling of one directory form's grid against a generated town. Setup opens the town
// and replaces its 'Organiz' records. The form is then built once, outside the timed loop, so only
// FillGrid is measured. The town outlives the benchmark and is closed by the callback main hands
// to RunBenches.
TBenchTown gTown;
const int kRecords = BenchSize(10000, 200);

void Setup()
{
    // A repeated call keeps the town and records already prepared.
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-directory-town"), 500));
    // One arg fills all three %1 limits, so each n counts from 1 to kRecords and the values share
    // their record's Id: record 7 gets 'ул. Садовая, 7' and '22-7'.
    const bool ok = gTown.Server->Sql(
        QStringLiteral("DELETE FROM directories WHERE Kind = 'Organiz';"
                       "DELETE FROM directory_values WHERE Kind = 'Organiz';"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO directories (Kind, Id, Cap, Color) SELECT 'Organiz', i, 'Организация ' || i, i "
                       "FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO directory_values (Kind, Id, Field, Value) SELECT 'Organiz', i, 'Adres', "
                       "'ул. Садовая, ' || i FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO directory_values (Kind, Id, Field, Value) SELECT 'Organiz', i, 'Phone', "
                       "'22-' || i FROM n;")
            .arg(kRecords));
    if (!ok) {
        fprintf(stderr, "the records were not added\n");
        std::exit(1);
    }
    SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::OK(); });
}

void BM_FillDirectory(benchmark::State& state)
{
    Setup();
    TDirectoryForm form(*FindDirectoryDecl(QStringLiteral("TPrinForm")));
    for (auto _ : state)
        form.FillGrid();
    // The grid's heading row is not a record, hence the minus one.
    state.counters["rows"] = form.Grid()->RowCount() - 1;
}
// Real time includes waiting for the server, which this thread's CPU time would leave out.
BENCHMARK(BM_FillDirectory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        SetDialogAnswerer(nullptr);
        gTown.Close();
    });
}
