// The pipelines' source-data window over a contour of a hundred thousand pipes, against the
// stand-in server: the grid filled as its refresh button fills it (the server's list asked
// for, read and put into the grid's cells, the totals and the sort after the fill), one sort
// of every row by a real column, and the totals of one column.
// The rest of the town's size comes from VD_BENCH_TOWN (elements, 2000 unless set).

#include "BenchMain.h"
#include "BenchTown.h"

#include "shell/ServerCalls.h"
#include "sourcedata/grids/SourceGridForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

TBenchTown gTown;
int gElements = 2000;
constexpr int kFirst = 8000000;
const int kPipes = BenchSize(100000, 500);
constexpr int kKontur = 8500000;
constexpr int kPipeKind = 200; // the heat network's pipes

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-source-grid-town"), gElements));
    const int model = ActiveObjectId;
    // A chain of chambers joined by pipes, all in one contour of their own.
    const bool ok = gTown.Server->Sql(QStringLiteral(
        "DELETE FROM scheme_rows WHERE Id >= %1 AND Id <= %1 + 2 * %3 + 1;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod, IdKontur) "
        "SELECT %1 + i, %2, 3, 1, 0, 0, 'ТК-' || i, %4 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod, IdKontur) "
        "SELECT %1 + %3 + i, %2, 2, 1, %1 + i - 1, %1 + i, '', %4 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT OR REPLACE INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO) "
        "SELECT %1 + %3 + i, 50 + (i % 8) * 50, 50 + (i % 8) * 50, 20 + (i * 7919) % 200, 20 + i % 200 FROM n;")
                                          .arg(kFirst)
                                          .arg(model)
                                          .arg(kPipes)
                                          .arg(kKontur));
    if (!ok) {
        fprintf(stderr, "the contour was not added\n");
        std::exit(1);
    }
    // The session works in the town's model, as after the contour list is read.
    int role = UserRoleId;
    int m = model;
    ServerCalls::KonturList(*Dm->SConnection1, m, role, 0);
    ActiveKontur.Id = kKontur;
    ActiveKontur.Caption = QStringLiteral("Контур");
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    ActiveNetwork.Caption = QStringLiteral("Отопление");
}

std::unique_ptr<TSourceGridForm> Window()
{
    Setup();
    auto f = std::make_unique<TSourceGridForm>(*FindSourceGridDecl(QStringLiteral("TSourceUchForm")), nullptr);
    f->SetTableType(kPipeKind);
    f->resize(1400, 800);
    f->show();
    return f;
}

// The length of the supply pipe: a real number column.
int LengthColumn(const TSourceGridForm& f)
{
    for (int i = 0; i < int(f.ColArray().size()); ++i)
        if (f.ColArray()[size_t(i)].Field == QLatin1String("DlinaP"))
            return i;
    fprintf(stderr, "no supply length column\n");
    std::exit(1);
}

void BM_FillPipesFromTheRequest(benchmark::State& state)
{
    const std::unique_ptr<TSourceGridForm> f = Window();
    for (auto _ : state) {
        f->FillGrid();
        QApplication::processEvents();
    }
    state.counters["rows"] = f->Model().DataRowCount();
    if (f->Model().DataRowCount() != kPipes)
        state.SkipWithError("not every pipe was listed");
}
BENCHMARK(BM_FillPipesFromTheRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SortPipes(benchmark::State& state)
{
    const std::unique_ptr<TSourceGridForm> f = Window();
    f->FillGrid();
    const int column = LengthColumn(*f);
    bool up = true;
    for (auto _ : state) {
        f->Model().SortRows(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
    }
    state.counters["rows"] = f->Model().DataRowCount();
}
BENCHMARK(BM_SortPipes)->Unit(benchmark::kMillisecond);

void BM_TotalsPipes(benchmark::State& state)
{
    const std::unique_ptr<TSourceGridForm> f = Window();
    f->FillGrid();
    const int column = LengthColumn(*f);
    for (auto _ : state)
        f->Model().CalcColumnTotals(column);
    state.counters["rows"] = f->Model().DataRowCount();
}
BENCHMARK(BM_TotalsPipes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunTownBenches(argc, argv, gTown, gElements);
}
