// Identifier matching of a large town: chambers to underlay chamber objects and sections to
// underlay section lines, each 50 000 to 50 000, with the grid index over the references.
// Reports elements matched per second and the share of elements that found a reference.

#include "BenchMain.h"

#include "output/MuidMatch.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct TTown
{
    std::vector<TTKEl> Els;
    std::vector<TMuidRef> Refs;
};

// Elements on a square of the town's size, each with a reference drawn a few units away (a
// tenth of them far off), the references shuffled.
TTown Town(int n, bool sections)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, 200000);
    std::uniform_real_distribution<double> off(-20, 20);
    TTown t;
    for (int i = 0; i < n; ++i) {
        TTKEl e;
        e.Id = i + 1;
        e.Xo = at(rng);
        e.Yo = at(rng);
        e.Xe = e.Xo + 80;
        e.Ye = e.Yo + 30;
        t.Els.push_back(e);
        const double far = i % 10 == 0 ? 500 : 0;
        TMuidRef r {
            e.Xo + off(rng) + far, e.Yo + off(rng), e.Xe + off(rng), e.Ye + off(rng), QStringLiteral("MUID-%1").arg(i)};
        if (sections && i % 2)
            std::swap(r.Ax, r.Bx), std::swap(r.Ay, r.By);
        t.Refs.push_back(r);
    }
    std::shuffle(t.Refs.begin(), t.Refs.end(), rng);
    return t;
}

void Run(benchmark::State& state, bool sections)
{
    const int n = int(state.range(0));
    const TTown town = Town(n, sections);
    double matched = 0;
    for (auto _ : state) {
        std::vector<TTKEl> els = town.Els;
        if (sections)
            MatchSections(els, town.Refs, MuidThreshold(50));
        else
            MatchChambers(els, town.Refs, MuidThreshold(50));
        matched = double(std::count_if(els.begin(), els.end(), [](const TTKEl& e) { return e.Matched; }));
        benchmark::DoNotOptimize(els.data());
    }
    state.counters["elements/s"] = benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
    state.counters["matched_share"] = matched / n;
}

void BM_MatchChambers(benchmark::State& state)
{
    Run(state, false);
}
void BM_MatchSections(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_MatchChambers)->Arg(BenchSize(50000, 500))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchSections)->Arg(BenchSize(50000, 500))->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
