// Lookups in one object array of a large scheme: Find by id (the id index) against the
// linear scan GetIndexById, over a million loaded objects, hits and misses, and the cost
// of building the id index after a load. Printed, not asserted.

#include "BenchMain.h"

#include "scheme/arrays/SchemObjectsArr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The smallest complete scheme object: the lookups read only the id.
class TBenchObj : public TSchemObject
{
public:
    bool Paint(QPainter&, float, int, int, const TIntRect&, TObjPaintMode) override { return false; }
    TIntRect GetRect() override { return {}; }
    QRegion GetRegion(double) override { return {}; }
};

using TBenchArr = TSchemObjectsArr<TBenchObj>;

const int kObjects = BenchSize(1'000'000, 2000);

// Loaded as the loader does: slots reserved, filled in ascending id order (ids with gaps),
// sorted into a shuffled drawing order.
TBenchArr& LoadedArray()
{
    static std::unique_ptr<TBenchArr> arr;
    if (!arr) {
        arr = std::make_unique<TBenchArr>();
        arr->SetLength(kObjects);
        arr->SetCapacity(0);
        std::vector<int> zbufs(kObjects);
        std::iota(zbufs.begin(), zbufs.end(), 0);
        std::shuffle(zbufs.begin(), zbufs.end(), std::mt19937(1));
        for (int i = 0; i < kObjects; ++i) {
            TBenchObj* o = arr->Add(arr->Capacity());
            o->SetId(3 * i + 1);
            o->SetzBuf(zbufs[std::size_t(i)]);
        }
        arr->Sort();
    }
    return *arr;
}

std::vector<int> RandomIds(int count, bool present)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> pick(0, kObjects - 1);
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (int& id : ids)
        id = 3 * pick(rng) + (present ? 1 : 2);
    return ids;
}

void BM_FindHit(benchmark::State& state)
{
    TBenchArr& arr = LoadedArray();
    const std::vector<int> ids = RandomIds(1 << 16, true);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arr.Find(ids[i]));
        i = (i + 1) & (ids.size() - 1);
    }
    state.counters["objects"] = kObjects;
    state.counters["finds/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindHit);

void BM_FindMiss(benchmark::State& state)
{
    TBenchArr& arr = LoadedArray();
    const std::vector<int> ids = RandomIds(1 << 16, false);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arr.Find(ids[i]));
        i = (i + 1) & (ids.size() - 1);
    }
    state.counters["finds/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindMiss);

// The same lookups by the linear scan, for the ratio.
void BM_GetIndexByIdScan(benchmark::State& state)
{
    TBenchArr& arr = LoadedArray();
    const std::vector<int> ids = RandomIds(1 << 8, true);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arr.GetIndexById(ids[i]));
        i = (i + 1) & (ids.size() - 1);
    }
    state.counters["scans/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetIndexByIdScan)->Unit(benchmark::kMicrosecond);

// Rebuilding the index: what the first Find after a load or a removal pays.
void BM_RebuildIdIndex(benchmark::State& state)
{
    TBenchArr& arr = LoadedArray();
    for (auto _ : state)
        arr.RebuildIdIndex();
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_RebuildIdIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
