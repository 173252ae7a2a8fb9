// The heat-pipe passport over a scheme of 100 000 channels: the channels that meet a pipe, through
// the arrays' rectangle index and by the walk over every channel that the index stands in for
// (the same list either way), and the whole opening of a pipe's passport as its information click
// runs it (the server's rows, the form's first showing with its channel list) against a town
// served by the stand-in server. Printed, not asserted; the opening is meant to stay under 100 ms.

#include "BenchMain.h"
#include "BenchTown.h"

#include "passports/elements/ElementPassports.h"
#include "passports/elements/PassportRequests.h"
#include "passports/elements/PipeDatForm.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Pipe.h"
#include "schemdefs/PassportServices.h"

#include <QApplication>
#include <QDialog>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int kChannels = BenchSize(100'000, 500);
TBenchTown gTown;
int gPipe = 0;
// The passports shown and the other windows and messages that came up instead.
int gShown = 0;
int gOther = 0;

// A town on the server; in the arrays a square of short channels and one heat pipe of the town
// lying along one of them (their rectangles meet).
void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-pipe-town"), 500));
    const QStringList rows = gTown.Server->SqlRows(QStringLiteral(
        "SELECT Id FROM scheme_rows WHERE Tip = 2 AND IdNetwork = 1 AND IdObject = %1 ORDER BY Id LIMIT 1")
                                                       .arg(ActiveObjectId));
    if (rows.isEmpty()) {
        fprintf(stderr, "the town has no heat pipe\n");
        std::exit(1);
    }
    gPipe = rows.first().toInt();
    ActiveNetwork.Id = 1;
    ActiveNetwork.Base = 0;
    constexpr int side = 317;
    for (int i = 0; i < kChannels; ++i) {
        TKanal* k = KanalArr->Add(-1);
        k->SetId(i + 1);
        const float x = float(i % side) * 100, y = float(i / side) * 100;
        k->SetXo(x);
        k->SetYo(y);
        k->SetVertexArray({{0, 0}, {80, 0}});
        k->SetIsReady(true);
    }
    TPipe* p = PipeArr->Add(-1);
    p->SetId(gPipe);
    p->SetIdNetwork(1);
    p->SetXo(float(150 % side) * 100);
    p->SetYo(float(150 / side) * 100);
    p->SetVertexArray({{0, 0}, {80, 0}});
    p->SetIsReady(true);
    InvalidateSpatialIndex();
    RegisterService<IPassportRequests>(&ElementPassportRequests());
    RegisterService<IPassportService>(&ElementPassportService());
    // The passport closes at once, as Esc closes it: nothing is written.
    SetDialogAnswerer([](const TDialogEvent& e) {
        if (e.Kind == TDialogKind::Modal && e.Dialog && e.Dialog->objectName() == QLatin1String("TPipeDatForm"))
            ++gShown;
        else
            ++gOther;
        return TDialogAnswer::Cancel();
    });
}

void Meet(benchmark::State& state, bool indexed)
{
    Setup();
    SetSpatialIndexEnabled(indexed);
    std::size_t found = 0;
    for (auto _ : state)
        found = SectionPassport::ChannelsMeeting(gPipe).size();
    SetSpatialIndexEnabled(true);
    state.counters["channels"] = kChannels;
    state.counters["found"] = double(found);
}

void BM_ChannelsMeetingIndexed(benchmark::State& state)
{
    Meet(state, true);
}
BENCHMARK(BM_ChannelsMeetingIndexed)->Unit(benchmark::kMicrosecond);

void BM_ChannelsMeetingWalk(benchmark::State& state)
{
    Meet(state, false);
}
BENCHMARK(BM_ChannelsMeetingWalk)->Unit(benchmark::kMillisecond);

void BM_OpenHeatPipePassport(benchmark::State& state)
{
    Setup();
    TPipe* pipe = PipeArr->Find(gPipe);
    gShown = gOther = 0;
    for (auto _ : state)
        pipe->GetInfo();
    state.counters["channels"] = kChannels;
    state.counters["shown"] = gShown;
    state.counters["other"] = gOther;
}
BENCHMARK(BM_OpenHeatPipePassport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(10, 2));

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        SetDialogAnswerer(nullptr);
        RegisterService<IPassportRequests>(nullptr);
        RegisterService<IPassportService>(nullptr);
        gTown.Close();
    });
}
