// The pump group's chart of a source whose network has a design flow of 10 000 000 t/h: the
// seven series built (each curve at most 1 000 points) and shown through the chart library in a
// window of the pump group's size. Budget: under 50 ms for the build and its showing.

#include "BenchMain.h"

#include "passports/consumers/PumpGroupChart.h"
#include "platform/chart/QtChartView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TPumpGroupInput FarFlow()
{
    TPumpGroupInput in;
    in.Kol = 2;
    in.Nominal = 200;
    in.Napor = 60;
    in.Sopr = 0.0005;
    in.RashodP = 10'000'000;
    in.NaporP = 40;
    in.NaporO = 20;
    in.SoprSP = 0.00002;
    return in;
}

void BM_BuildFarFlowChart(benchmark::State& state)
{
    const TPumpGroupInput in = FarFlow();
    TChart chart;
    SetUpPumpChart(chart);
    TPumpDesignPoint point;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildPumpChart(in, chart, point));
        benchmark::DoNotOptimize(chart.Series(kNetworkCurve).Points.size());
    }
}
BENCHMARK(BM_BuildFarFlowChart)->Unit(benchmark::kMillisecond);

void BM_BuildAndShowFarFlowChart(benchmark::State& state)
{
    const TPumpGroupInput in = FarFlow();
    TQtChartView view;
    view.resize(800, 500);
    view.show();
    SetUpPumpChart(view.Chart());
    TPumpDesignPoint point;
    for (auto _ : state) {
        BuildPumpChart(in, view.Chart(), point);
        view.Refresh();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BuildAndShowFarFlowChart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
