// A workbook of 100 000 rows read by the imports' reader: rows per second and how far the
// process's peak memory grew. The sheet streams out of the archive; only its cells are kept.

#include "BenchMain.h"

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"

#include "PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// An import's workbook: subscriber number, five values, a text.
bool WriteBook(const QString& path, int rows, TSheetFormat format)
{
    auto w = TSheetWriter::Create(format);
    w->BeginRow(0);
    w->WriteText(0, QStringLiteral("Идентификатор"));
    w->WriteText(1, QStringLiteral("Абонентский номер"));
    for (int r = 1; r <= rows; ++r) {
        w->BeginRow(r);
        w->WriteNumber(0, r);
        w->WriteText(1, QString::number(100000 + r));
        for (int c = 2; c < 7; ++c)
            w->WriteNumber(c, r * 0.25 + c);
        w->WriteText(7, QStringLiteral("прим. %1").arg(r % 100));
    }
    return w->Save(path);
}

void ReadRows(benchmark::State& state, TSheetFormat format, const char* suffix)
{
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.") + QLatin1String(suffix));
    if (!WriteBook(path, rows, format)) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    long growth = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKb();
        QString error;
        std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
        if (!s || s->RowCount() != rows + 1)
            state.SkipWithError("the workbook was not read");
        growth = std::max(growth, PeakKb() - before);
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
    state.counters["peak_growth_kB"] = double(growth);
    state.counters["file_kB"] = double(QFile(path).size()) / 1024;
}

void BM_ReadXlsxRows(benchmark::State& state)
{
    ReadRows(state, TSheetFormat::Excel2007, "xlsx");
}
void BM_ReadXlsRows(benchmark::State& state)
{
    ReadRows(state, TSheetFormat::Excel97, "xls");
}
BENCHMARK(BM_ReadXlsxRows)
    ->Arg(BenchSize(10000, 200))
    ->Arg(BenchSize(100000, 200))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ReadXlsRows)
    ->Arg(BenchSize(10000, 200))
    ->Arg(BenchSize(60000, 200))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
