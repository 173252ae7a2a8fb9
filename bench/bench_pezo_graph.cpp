// The piezometric chart-and-grid component with a route of 2 000 points: the build as the
// graph window makes it (every point's heads, segment values and terrain), which must stay
// under half a second, and one repaint of the chart and the table, which must stay under
// 50 ms; the same repaint of the wastewater profile (the pipe as a band with its water).

#include "BenchMain.h"
#include "pezo/chart/ChartGrid.h"
#include "pezo/chart/DrainChartGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

namespace {

const int kPoints = BenchSize(2000, 100);

void Build(TChartGrid& g)
{
    TPezoChart& ch = g.Chart();
    g.SetCanPaint(false);
    ch.Clear();
    for (int i = 0; i < kPoints; ++i) {
        const double x = 25.0 * i, level = 100 + 5 * std::sin(i / 50.0);
        for (TPodObrSeries* s : {&ch.ForwardUch(), &ch.BackUch()}) {
            s->AddXY(x, level + (s == &ch.ForwardUch() ? 80 - i * 0.01 : 30 + i * 0.01), true);
            s->SetDlina(i, 25);
            s->SetDiametr(i, 200);
            s->SetRashod(i, 55.5);
            s->SetGidrPoteri(i, 0.3);
            s->SetUdGidrPoteri(i, 12);
        }
        ch.LevelSer().AddXY(x, level, QStringLiteral("ТК-%1").arg(i));
    }
    g.SetCanPaint(true);
}

void BM_Build2000Points(benchmark::State& state)
{
    TChartGrid g;
    g.resize(1200, 800);
    g.show();
    for (auto _ : state)
        Build(g);
}
BENCHMARK(BM_Build2000Points)->Unit(benchmark::kMillisecond);

void BM_Repaint2000Points(benchmark::State& state)
{
    TChartGrid g;
    g.resize(1200, 800);
    g.show();
    Build(g);
    for (auto _ : state) {
        g.RepaintAll();
        QImage table(g.BottomPanel()->size(), QImage::Format_RGB32);
        g.BottomPanel()->render(&table);
        benchmark::DoNotOptimize(table.bits());
    }
}
BENCHMARK(BM_Repaint2000Points)->Unit(benchmark::kMillisecond);

void BM_DrainRepaint2000Points(benchmark::State& state)
{
    TDrainChartGrid g;
    g.resize(1200, 800);
    g.show();
    g.SetCanPaint(false);
    g.Clear();
    for (int i = 0; i < kPoints; ++i) {
        const double x = 25.0 * i, level = 100 - i * 0.01;
        g.ProfileSer().AddXY(x, level, true);
        g.ProfileSer().SetDlina(i, 25);
        g.ProfileSer().SetDiametr(i, 200 + 100 * (i / 500));
        g.ProfileSer().SetHD(i, 0.2 + (i % 7) / 10.0);
        g.Chart().LevelSer().AddXY(x, level + 2, QStringLiteral("КК-%1").arg(i));
    }
    g.SetCanPaint(true);
    for (auto _ : state) {
        g.RepaintAll();
        QImage table(g.BottomPanel()->size(), QImage::Format_RGB32);
        g.BottomPanel()->render(&table);
        benchmark::DoNotOptimize(table.bits());
    }
}
BENCHMARK(BM_DrainRepaint2000Points)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
