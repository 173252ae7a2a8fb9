// The actual monthly temperatures of 1 000 sources: a boiler house whose pipes reach 999 CTPs in
// a small generated town, the window's tree filled for the month (the sources listed, their
// stored values read) and saved as the one batch that replaces them. Every box the window
// would show is answered and counted. The town's size comes from VD_BENCH_TOWN (elements, 2000
// unless set). Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "losses/TempsIstsForm.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 2000;
constexpr int kSource = 9000000;
const int kSources = BenchSize(1000, 50);
int gBoxes = 0;

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-temps-town"), gElements));
    const int model = ActiveObjectId;
    // The source, its 999 CTPs, a pipe of the heating network to each, and a month of values.
    const bool ok = gTown.Server->Sql(
        QStringLiteral("DELETE FROM scheme_rows WHERE Id >= %1 AND Id < %1 + 3000;"
                       "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
                       "(%1, %2, 71, 1, 0, 0, 'Котельная');"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                       "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) "
                       "SELECT %1 + i, %2, 72, 1, 0, 0, 'ЦТП ' || i FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                       "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) "
                       "SELECT %1 + 1500 + i, %2, 2, 1, %1, %1 + i, '' FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                       "INSERT OR REPLACE INTO istok_tempers (IdIstok, IdObject, IdNetwork, Month, Year, KolChasov, "
                       "TempP, TempO, TempVoz) SELECT %1 + i, %2, 1, 1, 2020, 744, 95, 60, -8 FROM n;"
                       "INSERT OR REPLACE INTO user_params (UserId, LastObject) VALUES (1, %2);"
                       "INSERT OR REPLACE INTO access_rules (RoleId, ObjName, AccessType) VALUES (1, 'fn_Edit', 2);")
            .arg(kSource)
            .arg(model)
            .arg(kSources - 1));
    if (!ok) {
        fprintf(stderr, "the sources were not added\n");
        std::exit(1);
    }
    ActiveIstok.Id = kSource;
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    ActiveNetwork.Caption = QStringLiteral("Отопление");
    SetDialogAnswerer([](const TDialogEvent&) {
        ++gBoxes;
        return TDialogAnswer::OK();
    });
}

// The window on January 2020, as the user picks it.
std::unique_ptr<TTempsIstsForm> Window()
{
    auto form = std::make_unique<TTempsIstsForm>();
    form->MonthCB->setCurrentIndex(0);
    const int year = form->YearCB->findText(QStringLiteral("2020"));
    form->YearCB->setCurrentIndex(std::max(0, year));
    return form;
}

int SourceRows(const TTempsIstsForm& form)
{
    int rows = 0;
    for (int i = 0; i < form.TempsVST->topLevelItemCount(); ++i)
        rows += form.TempsVST->topLevelItem(i)->childCount();
    return rows;
}

void BM_FillMonth(benchmark::State& state)
{
    Setup();
    auto form = Window();
    for (auto _ : state)
        form->FillTable();
    state.counters["sources"] = SourceRows(*form);
    state.counters["boxes"] = gBoxes;
}
BENCHMARK(BM_FillMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

void BM_SaveMonth(benchmark::State& state)
{
    Setup();
    auto form = Window();
    form->FillTable();
    for (auto _ : state)
        form->SaveNab();
    state.counters["sources"] = SourceRows(*form);
    state.counters["stored"] =
        gTown.Server->SqlRows(QStringLiteral("SELECT count(*) FROM istok_tempers WHERE Year = 2020 AND Month = 1"))
            .value(0)
            .toInt();
    state.counters["boxes"] = gBoxes;
}
BENCHMARK(BM_SaveMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    return RunTownBenches(argc, argv, gTown, gElements);
}
