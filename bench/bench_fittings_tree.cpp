// The chamber passport's fittings tree of 2 000 rows sorted by a header click, through the
// tree's model as the click sorts it: by direction (the locale's comparison), by a diameter and
// by a state. Each sort should take well under 50 ms. Printed, not asserted.

#include "BenchMain.h"

#include "passports/elements/ArmatTree.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 2'000;

QVector<TArmatNode> Rows()
{
    QVector<TArmatNode> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        TArmatNode n;
        n.Id = i % 3 == 0 ? 0 : i + 1;
        n.IdUch = 10'000 + i;
        // Directions in no order: chamber names with a number scattered over the rows.
        n.Napr = QStringLiteral("ТК-%1-%2 | Узел %3").arg((i * 7919) % 97).arg((i * 104'729) % 1'000).arg(i % 13);
        n.DiamP = 50 + (i * 31) % 900;
        n.DiamO = 50 + (i * 17) % 900;
        n.Pod = n.Obr = n.Id > 0;
        n.StepP = (i * 13) % 5 == 0 ? 1.0 : 0.0;
        n.StepO = (i * 11) % 7 == 0 ? 1.0 : 0.0;
        rows.push_back(n);
    }
    return rows;
}

void Sort(benchmark::State& state, int column)
{
    const QVector<TArmatNode> rows = Rows();
    TArmatModel model;
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        state.PauseTiming();
        model.SetRows(rows);
        state.ResumeTiming();
        model.Sort(column, order);
        order = order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
}

void BM_FittingsSortByDirection(benchmark::State& state)
{
    Sort(state, 0);
}
BENCHMARK(BM_FittingsSortByDirection)->Unit(benchmark::kMillisecond);

void BM_FittingsSortByDiameter(benchmark::State& state)
{
    Sort(state, 1);
}
BENCHMARK(BM_FittingsSortByDiameter)->Unit(benchmark::kMillisecond);

void BM_FittingsSortByState(benchmark::State& state)
{
    Sort(state, 4);
}
BENCHMARK(BM_FittingsSortByState)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
