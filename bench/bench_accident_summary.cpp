// The accident summary over 10 000 accidents of one source in a generated town: the server's
// read of the source's pipes and records and the window's fill of its tree, as "Обновить" runs
// them. Printed, not asserted.

#include "BenchTown.h"

#include "accidents/SvUchDamageForm.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kAccidents = 10'000;

TBenchTown Town;

void Setup()
{
    if (Town.Server)
        return;
    Town.Open(GeneratedTownDb(QStringLiteral("accidents"), BenchTownElements(20'000)));
    const QStringList boiler =
        Town.Server->SqlRows(QStringLiteral("SELECT Id, IdObject FROM scheme_rows WHERE Tip = 71 ORDER BY Id LIMIT 1"));
    const QStringList ids = boiler.value(0).split(QLatin1Char('|'));
    const QString pipe =
        Town.Server
            ->SqlRows(
                QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2 AND IdNetwork = 1 AND abs(Nusel) = %1 LIMIT 1")
                    .arg(ids.value(0)))
            .value(0);
    if (pipe.isEmpty() ||
        !Town.Server->Sql(
            QStringLiteral("DELETE FROM uch_dam; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < %1) INSERT INTO uch_dam (IdObject, IdUch, Data, DateEnd, Harakter, Vid, Sposob, "
                           "PoteriR, Adres, Prim) SELECT %2, %3, 1767261600000 + i * 60000, 1767268800000 + i * 60000, "
                           "i % 2, i % 2, 0, i * 0.01, 'ул. Садовая, ' || i, 'запись ' || i FROM n;")
                .arg(kAccidents)
                .arg(ids.value(1), pipe))) {
        fprintf(stderr, "the accidents were not made\n");
        std::exit(1);
    }
    ActiveIstok = {ids.value(0).toInt(), QStringLiteral("Котельная"), obKotel};
    ActiveNetwork = {1, 0, QStringLiteral("Отопление")};
}

void BM_AccidentSummaryFill(benchmark::State& state)
{
    Setup();
    TSvUchDamageForm form;
    form.resize(1200, 700);
    int rows = 0;
    for (auto _ : state) {
        form.Fill();
        rows = form.UchDamVST->topLevelItemCount() ? form.UchDamVST->topLevelItem(0)->childCount() : 0;
    }
    state.counters["accidents"] = rows;
}
BENCHMARK(BM_AccidentSummaryFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] { Town.Close(); });
}
