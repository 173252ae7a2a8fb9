// The channels that meet a pipe, as the heat-pipe passport lists them when it opens, over a
// scheme of 100 000 channels: through the arrays' rectangle index and by the walk over every
// channel that the index stands in for (the same list either way). Printed, not asserted.

#include "BenchMain.h"

#include "passports/elements/PipeDatForm.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Pipe.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kChannels = 100'000;
constexpr int kPipe = 999'999;

// A square town of short channels; the pipe lies along one of them (their rectangles meet).
void Setup()
{
    if (PipeArr && PipeArr->Length() > 0)
        return;
    InitSchemArrays();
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
    p->SetId(kPipe);
    p->SetXo(float(150 % side) * 100);
    p->SetYo(float(150 / side) * 100);
    p->SetVertexArray({{0, 0}, {80, 0}});
    p->SetIsReady(true);
    InvalidateSpatialIndex();
}

void Meet(benchmark::State& state, bool indexed)
{
    Setup();
    SetSpatialIndexEnabled(indexed);
    std::size_t found = 0;
    for (auto _ : state)
        found = SectionPassport::ChannelsMeeting(kPipe).size();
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

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
