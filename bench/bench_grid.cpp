// The string grid with a hundred thousand and a million rows: filling it cell by cell as the
// windows do, opening it (the fill and the first paint together, with the texts and numbers
// written as they are made, with the numbers made into strings first, or with the texts made
// beforehand), the first paint after filling, one scroll step with its repaint, the heap each filled row costs, and
// sorting all rows by a numeric and by a text column, each sort with the repaint that shows it.

#include "BenchMain.h"
#include "platform/grid/GridCellsModel.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

constexpr int kCols = 6;

std::unique_ptr<TXSGridPro> NewGrid()
{
    auto g = std::make_unique<TXSGridPro>();
    g->SetColCount(kCols);
    g->SetCaptions({QStringLiteral("Наименование"), QStringLiteral("Адрес"), QStringLiteral("Нагрузка"),
        QStringLiteral("Расход"), QStringLiteral("Напор"), QStringLiteral("Отметка")});
    g->ColAttr(3)->SetColType(ctNumeric);
    g->ColAttr(3)->SetConditions(true);
    g->resize(900, 700);
    g->show();
    return g;
}

// As a window fills its table from a data set: texts made for the names and addresses, the
// numbers written as numbers, the grid making their digits.
void Fill(TXSGridPro& g, int rows)
{
    g.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        g.SetCells(0, r, QStringLiteral("Потребитель %1").arg(r));
        g.SetCells(1, r, QStringLiteral("ул. Садовая, %1").arg(r % 300));
        g.SetNumber(2, r, r * 0.37, 3);
        g.SetNumber(3, r, qint64((r % 200) - 100));
        g.SetNumber(4, r, qint64(r % 57));
        g.SetNumber(5, r, qint64(100 + r % 13));
    }
}

// The same with every text made as a string first, as a window without number writes would.
void FillTexts(TXSGridPro& g, int rows)
{
    g.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        g.SetCells(0, r, QStringLiteral("Потребитель %1").arg(r));
        g.SetCells(1, r, QStringLiteral("ул. Садовая, %1").arg(r % 300));
        g.SetCells(2, r, QString::number(r * 0.37, 'f', 3));
        g.SetCells(3, r, QString::number((r % 200) - 100));
        g.SetCells(4, r, QString::number(r % 57));
        g.SetCells(5, r, QString::number(100 + r % 13));
    }
}

void Paint(TXSGridPro& g)
{
    QImage img(g.Grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g.Grid->viewport()->render(&img);
    benchmark::DoNotOptimize(img.constBits());
}

void BM_FillRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto g = NewGrid();
        Fill(*g, rows);
        benchmark::DoNotOptimize(g->RowCount());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRows)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMillisecond);

// What the user waits for when a window opens its table: the rows written and the first paint.
void OpenBy(benchmark::State& state, void (*fill)(TXSGridPro&, int))
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto g = NewGrid();
        fill(*g, rows);
        Paint(*g);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}

void BM_Open(benchmark::State& state)
{
    OpenBy(state, Fill);
}
BENCHMARK(BM_Open)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMillisecond);

void BM_OpenNumbersAsTexts(benchmark::State& state)
{
    OpenBy(state, FillTexts);
}
BENCHMARK(BM_OpenNumbersAsTexts)
    ->Arg(BenchSize(100000, 1000))
    ->Arg(BenchSize(1000000, 1000))
    ->Unit(benchmark::kMillisecond);

// The same once the data is there: the texts made beforehand (as a window holds them in its
// data set), only their writing into the grid and the first paint timed.
void BM_OpenMadeTexts(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto source = NewGrid();
    Fill(*source, rows);
    std::vector<QString> texts;
    texts.reserve(std::size_t(rows) * kCols);
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < kCols; ++c)
            texts.push_back(source->Cells(c, r));
    source.reset();
    for (auto _ : state) {
        auto g = NewGrid();
        g->SetRowCount(rows + 1);
        auto t = texts.begin();
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < kCols; ++c)
                g->SetCells(c, r, *t++);
        Paint(*g);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMadeTexts)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMillisecond);

void BM_FirstPaintAfterFill(benchmark::State& state)
{
    auto g = NewGrid();
    Fill(*g, static_cast<int>(state.range(0)));
    for (auto _ : state)
        Paint(*g);
}
BENCHMARK(BM_FirstPaintAfterFill)
    ->Arg(BenchSize(100000, 1000))
    ->Arg(BenchSize(1000000, 1000))
    ->Unit(benchmark::kMillisecond);

// One step of the scroll bar further down, with the repaint it causes.
void BM_ScrollStep(benchmark::State& state)
{
    auto g = NewGrid();
    const int rows = static_cast<int>(state.range(0));
    Fill(*g, rows);
    int top = 1;
    for (auto _ : state) {
        top = top + 1 < rows - 30 ? top + 1 : 1;
        g->SetTopRow(top);
        Paint(*g);
    }
}
BENCHMARK(BM_ScrollStep)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMicrosecond);

// What the allocator has handed out, in its heap and in blocks mapped on their own, and what
// the grids have mapped for themselves.
std::size_t HeapBytes()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd + TGridCellsModel::MappedBytes();
}

// Heap per filled row: six short texts and the row's own list.
void BM_MemoryPerRow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    double perRow = 0, perEmptyRow = 0;
    for (auto _ : state) {
        auto g = NewGrid();
        const auto before = HeapBytes();
        g->SetRowCount(rows + 1);
        const auto sized = HeapBytes();
        Fill(*g, rows);
        const auto filled = HeapBytes();
        perEmptyRow = static_cast<double>(sized - before) / rows;
        perRow = static_cast<double>(filled - before) / rows;
    }
    state.counters["bytes/empty row"] = perEmptyRow;
    state.counters["bytes/filled row"] = perRow;
}
BENCHMARK(BM_MemoryPerRow)
    ->Arg(BenchSize(100000, 1000))
    ->Arg(BenchSize(1000000, 1000))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Sorting all rows by one column, from a mixed order each time, and painting what it shows.
void SortBy(benchmark::State& state, int col, const QString& kind, int mixCol, const QString& mixKind)
{
    auto g = NewGrid();
    const int rows = static_cast<int>(state.range(0));
    Fill(*g, rows);
    for (auto _ : state) {
        state.PauseTiming();
        SortGrid(g.get(), mixCol, 1, rows, mixKind); // back to a mixed order
        Paint(*g);
        state.ResumeTiming();
        SortGrid(g.get(), col, 1, rows, kind);
        Paint(*g);
    }
}

void BM_SortByNumber(benchmark::State& state)
{
    SortBy(state, 3, QStringLiteral("n"), 0, QStringLiteral("s"));
}
BENCHMARK(BM_SortByNumber)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMillisecond);

void BM_SortByText(benchmark::State& state)
{
    SortBy(state, 0, QStringLiteral("s"), 4, QStringLiteral("n"));
}
BENCHMARK(BM_SortByText)->Arg(BenchSize(100000, 1000))->Arg(BenchSize(1000000, 1000))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
