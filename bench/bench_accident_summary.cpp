// The accident summary over 10 000 accidents of one source in a generated town: the server's
// read of the source's pipes and records and the window's fill of its tree, as "Обновить" runs
// them. The collection of an accident ("Сбор данных", CommunTasks) on a pipe of a town of
// 500 000 elements, from the request to the answer read. Printed, not asserted.

#include "BenchTown.h"

#include "accidents/AccidentCalls.h"
#include "accidents/SvUchDamageForm.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

const int kAccidents = BenchSize(10'000, 100);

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

// The server's part of it: the request and the answer read into the data set.
void BM_AccidentSummaryRequest(benchmark::State& state)
{
    Setup();
    int rows = 0;
    for (auto _ : state) {
        int network = ActiveNetwork.Id;
        int source = ActiveIstok.Id;
        ::Dm->cdsPotrSystem->Close();
        AccidentCalls::AccidentSummary(network, source, QDate(), QDate());
        ::Dm->cdsPotrSystem->Open();
        rows = ::Dm->cdsPotrSystem->RecordCount();
        ::Dm->cdsPotrSystem->Close();
    }
    state.counters["accidents"] = rows;
}
BENCHMARK(BM_AccidentSummaryRequest)->Unit(benchmark::kMillisecond);

// The second town is opened after the summary's town has closed: one session at a time.
TBenchTown BigTown;
int DamagedPipe = 0;
int BigSource = 0;

void BM_CommunTasks(benchmark::State& state)
{
    if (Town.Server)
        Town.Close();
    if (!BigTown.Server) {
        UseBuiltDevServer();
        BigTown.Open(GeneratedTownDb(QStringLiteral("town"), BenchSize(500'000, kSmokeTownElements)));
        const QStringList boiler = BigTown.Server->SqlRows(
            QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 ORDER BY Id LIMIT 1 OFFSET %1")
                .arg(BenchSize(10, 0)));
        BigSource = boiler.value(0).toInt();
        // A branch pipe leaving a chamber of the source's main.
        DamagedPipe = BigTown.Server
                          ->SqlRows(QStringLiteral("SELECT p.Id FROM scheme_rows p JOIN scheme_rows k ON k.Id = "
                                                   "abs(p.Nusel) AND k.Tip = 3 WHERE p.Tip = 2 AND p.IdNetwork = 1 "
                                                   "AND k.Id > %1 ORDER BY p.Id LIMIT 1")
                                        .arg(BigSource))
                          .value(0)
                          .toInt();
        if (BigSource <= 0 || DamagedPipe <= 0) {
            fprintf(stderr, "no pipe to damage in the big town\n");
            std::exit(1);
        }
    }
    const QString start =
        BigTown.Server->SqlRows(QStringLiteral("SELECT abs(Nusel) FROM scheme_rows WHERE Id = %1").arg(DamagedPipe))
            .value(0);
    int result = 0;
    int pipes = 0;
    for (auto _ : state) {
        int pipe = DamagedPipe, network = 1, source = BigSource;
        double tnv = -10;
        QString text;
        ::Dm->cdsSpisok->Close();
        result = AccidentCalls::CommunTasks(pipe, network, source, start, tnv, text, 0);
        ::Dm->cdsSpisok->Open();
        pipes = ::Dm->cdsSpisok->RecordCount();
        ::Dm->cdsSpisok->Close();
    }
    state.counters["result"] = result;
    state.counters["area"] = pipes;
}
BENCHMARK(BM_CommunTasks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        if (Town.Server)
            Town.Close();
        if (BigTown.Server)
            BigTown.Close();
    });
}
