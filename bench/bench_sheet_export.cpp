// A table of rows written to ".xlsx": rows per second, and how far the process's peak memory
// grew while writing. The writer keeps one row in memory (libxlsxwriter's constant-memory
// mode), so the growth stays the same from 10 000 to 100 000 rows.

#include "BenchMain.h"

#include "platform/sheet/TreeExport.h"
#include "platform/ui/Progress.h"

#include <QAbstractTableModel>
#include "PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Rows made when asked for, like the client's models over large result sets: the model itself
// holds nothing per row.
class TGeneratedRows : public QAbstractTableModel
{
public:
    explicit TGeneratedRows(int rows) : fRows(rows) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : fRows; }
    int columnCount(const QModelIndex&) const override { return 6; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        switch (i.column()) {
        case 0:
            return QStringLiteral("Потребитель %1").arg(i.row());
        case 1:
            return QStringLiteral("улица Садовая, %1").arg(i.row() % 300);
        case 2:
            return QString::number(i.row() * 0.125, 'f', 3);
        case 3:
            return QString::number(-i.row() % 97);
        case 4:
            return QStringLiteral("%1,5").arg(i.row() % 1000);
        default:
            return QStringLiteral("прим.");
        }
    }
    QVariant headerData(int s, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Столбец %1").arg(s)) : QVariant();
    }

private:
    int fRows;
};

void BM_ExportRowsToXlsx(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    TGeneratedRows model(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    TNoProgress none;
    long growth = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKb();
        if (ExportModelToSheet(model, {TSheetFormat::Excel2007, path}, {0, 1}, false, none) != TExportResult::Written)
            state.SkipWithError("export failed");
        growth = std::max(growth, PeakKb() - before);
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
    state.counters["peak_growth_kB"] = double(growth);
    state.counters["file_kB"] = double(QFile(path).size()) / 1024;
}
BENCHMARK(BM_ExportRowsToXlsx)
    ->Arg(BenchSize(10000, 200))
    ->Arg(BenchSize(100000, 200))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
