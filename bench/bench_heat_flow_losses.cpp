// The heat losses of a boiler house of 100 000 sections (a four-way branching tree of channel
// pipes) in a small generated town, against the stand-in server:
//   - the summary's server side: the losses computed and stored for the source (normative and
//     calculated) and read back as the summary reads them;
//   - the heat-loss window's run with flows over the source, as its button starts it: the
//     inputs gathered, two loss computations at the year's and the season's temperatures, the
//     balances and the results tree.
// The town's size comes from VD_BENCH_TOWN (elements, 2000 unless set). Printed, not asserted;
// the counters give the server's CPU time of one pass besides the client's.

#include "BenchMain.h"
#include "BenchTown.h"

#include "losses/LossesCalls.h"
#include "losses/TeploRaschetForm.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 2000;
constexpr int kSource = 8000000;
const int kSections = BenchSize(100000, 500);

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-flow-losses-town"), gElements));
    const int model = ActiveObjectId;
    // Node i (0 the boiler house) feeds nodes 4i + 1 to 4i + 4; pipe i ends at node i.
    const bool ok = gTown.Server->Sql(QStringLiteral(
        "DELETE FROM scheme_rows WHERE Id >= %1 AND Id <= %1 + 2 * %3 + 1;"
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
        "(%1, %2, 71, 1, 0, 0, 'Котельная');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) "
        "SELECT %1 + i, %2, 3, 1, 0, 0, 'ТК-' || i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) "
        "SELECT %1 + %3 + i, %2, 2, 1, %1 + (i - 1) / 4, %1 + i, '' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT OR REPLACE INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO) "
        "SELECT %1 + %3 + i, 50 + (i % 8) * 50, 50 + (i % 8) * 50, 20 + i % 200, 20 + i % 200 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
        "INSERT OR REPLACE INTO element_classes (IdElem, Prin, UTip, Tip) SELECT %1 + %3 + i, 0, 1 + i % 5, 0 "
        "FROM n;"
        "INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, "
        "TempHV) VALUES (%1, 1, -25, 18, 150, 70, 95, 5);"
        "INSERT OR REPLACE INTO access_rules (RoleId, ObjName, AccessType) VALUES (1, 'Dat_Uch_Prokl', 2);")
                                          .arg(kSource)
                                          .arg(model)
                                          .arg(kSections));
    if (!ok) {
        fprintf(stderr, "the source was not added\n");
        std::exit(1);
    }
    ActiveIstok.Id = kSource;
    ActiveIstok.Caption = QStringLiteral("Котельная");
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    ActiveNetwork.Caption = QStringLiteral("Отопление");
    SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::OK(); });
}

void BM_SummaryServerSide(benchmark::State& state)
{
    Setup();
    int rows = 0;
    const double cpu = ServerCpuSeconds(*gTown.Server);
    for (auto _ : state) {
        const bool done = BenchStep(state, [&] {
            LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(10);
            a.Source = kSource;
            a.Network = 1;
            LossesCalls::CalcUchTeploPoteri(*Dm->SConnection1, a);
            int network = 1, source = kSource;
            Dm->cdsDop->Close();
            Dm->SConnection1->Call(QStringLiteral("UchProkladka"), {TArg::Ref(network), TArg::Ref(source), 0, 10, 0});
            Dm->cdsDop->Open();
            rows = Dm->cdsDop->RecordCount();
            Dm->cdsDop->Close();
        });
        if (!done)
            break;
    }
    state.counters["sections"] = rows;
    state.counters["server CPU s"] = (ServerCpuSeconds(*gTown.Server) - cpu) / double(state.iterations());
}
BENCHMARK(BM_SummaryServerSide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RunWithFlows(benchmark::State& state)
{
    Setup();
    TTeploRaschetForm form;
    const double cpu = ServerCpuSeconds(*gTown.Server);
    for (auto _ : state)
        if (!BenchStep(state, [&] { form.RunRaschet(); }))
            break;
    state.counters["server CPU s"] = (ServerCpuSeconds(*gTown.Server) - cpu) / double(state.iterations());
    state.counters["networks"] = form.aIstoks.isEmpty() ? 0 : double(form.aIstoks.first().Networks.size());
    state.counters["rows"] = form.PoteriVST->topLevelItemCount();
}
BENCHMARK(BM_RunWithFlows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunTownBenches(argc, argv, gTown, gElements);
}
