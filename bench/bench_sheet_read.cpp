// A workbook of 100 000 rows read by the imports' reader: rows per second and how far the
// process's peak memory grew. The sheet streams out of the archive; only its cells are kept.
// Crafted workbooks: how soon and within how much memory they are refused.

#include "BenchMain.h"

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"

#include "CraftedWorkbooks.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>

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

// Reads the workbook at each iteration; ok tells a reading as expected. The peak memory's
// growth and the file's size as counters.
void MeasureReads(
    benchmark::State& state, const QString& path, const std::function<bool(const std::optional<TSheetReader>&)>& ok)
{
    long growth = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKb();
        if (!ok(TSheetReader::Open(path)))
            state.SkipWithError("the workbook was not read as expected");
        growth = std::max(growth, PeakKb() - before);
    }
    state.counters["peak_growth_kB"] = double(growth);
    state.counters["file_kB"] = double(QFile(path).size()) / 1024;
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
    MeasureReads(state, path, [rows](const std::optional<TSheetReader>& s) { return s && s->RowCount() == rows + 1; });
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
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

// Crafted workbooks as an outsider would send them, each a small file: how long the reader
// takes to refuse them (or, for a million empty rows, to read them) and how far the peak
// memory grows. 0 a deflate bomb of blanks (1 GB inflated), 1 a huge inline text and 2 a huge
// shared string (300 million characters each), 3 a million empty rows, 4 a part of 1 GB of
// short texts that stops at the bound of inflated bytes. A smoke run makes them 8 MB (the last
// 70 MB).
bool WriteCrafted(const QString& path, int kind)
{
    const QByteArray mb(1 << 20, 'x');
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    switch (kind) {
    case 0:
        return WriteStreamedPackage(path,
            {{sheet, kSheetHead + "<row r=\"1\">", QByteArray(1 << 20, ' '), BenchSize(1024, 8),
                "</row>" + kSheetTail}});
    case 1:
        return WriteStreamedPackage(path,
            {{sheet, kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", mb, BenchSize(286, 8),
                "</t></is></c></row>" + kSheetTail}});
    case 2:
        return WriteStreamedPackage(path,
            {{QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>", mb, BenchSize(286, 8), "</t></si></sst>"},
                {sheet, kSheetHead + "<row><c t=\"s\"><v>0</v></c></row>", {}, 0, kSheetTail}});
    case 3:
        return WriteStreamedPackage(path,
            {{sheet, kSheetHead + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", QByteArray("<row/>").repeated(1000),
                999, "<row r=\"1000000\"><c r=\"B1000000\"><v>7</v></c></row>" + kSheetTail}});
    default:
        return WriteStreamedPackage(
            path, {{sheet, kSheetHead, "<x>" + QByteArray(65536, 'b') + "</x>", BenchSize(16384, 1100), kSheetTail}});
    }
}

void BM_ReadCraftedXlsx(benchmark::State& state)
{
    const int kind = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.xlsx"));
    if (!WriteCrafted(path, kind)) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    MeasureReads(state, path, [kind](const std::optional<TSheetReader>& s) { return s.has_value() == (kind == 3); });
}
BENCHMARK(BM_ReadCraftedXlsx)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

// The hostile kinds, each made here and read as the import windows read it (on a thread of
// its own while this thread's event loop waits): 0 and 1 an ".xls" of 4 and 8 sheets each
// declaring 65536 x 256 cells, 2 an ".xlsx" of 3.5 million one-digit cells, 3 a sheet of 100 MB
// of "<x/>", 4 the workbook part, its relations and the sheet of 6 MB of "<x/>" each, 5 the
// workbook part alone of 100 MB of "<x/>", 6 a named pipe in place of a file, 7 a sheet of 4
// million elements open within one another, 8 1.8 million one-digit cells and then that nesting,
// 9 that nesting in a shared string and 10 in the workbook part, 11 a package of 100 000 parts
// and 12 one of 1000 parts whose directory holds 60 MB of fields, 13 a sheet of 4 million
// elements each named anew. Every one is refused. The
// memory: for an ".xls" the peak of the child that reads it, less what this process held when it
// started it (the child starts as its copy); for the others how far this process's peak grew,
// and how far its resident memory stays above what it was once the read is refused. A smoke run
// makes the ".xlsx" kinds a twentieth as large (the packages of many parts a fifth) and narrows
// the bounds with them.
void BM_ReadHostile(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool parts = kind == 11 || kind == 12;
    const double scale = BenchSmoke() ? (parts ? 0.2 : 0.05) : 1;
    const TScopedSheetLimits limits([](TSheetReader::TLimits& l) {
        if (BenchSmoke()) {
            l.HeldBytes = qint64(1) << 20;
            l.Tokens = 200'000;
        }
    });
    QTemporaryDir dir;
    const bool xls = kind <= 1;
    const QString path = dir.filePath(xls ? QStringLiteral("hostile.xls") : QStringLiteral("hostile.xlsx"));
    bool written = false;
    if (xls)
        written = WriteDeclaredXls(path, kind == 0 ? 4 : 8, 65536, 256);
    else if (kind == 6)
        written = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    else
        written = WriteCraftedXlsx(path, TCraftedXlsx(kind < 6 ? kind - 2 : kind - 3), scale);
    if (!written) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    long growth = 0;
    long childPeak = 0;
    long own = 0;
    long kept = 0;
    QString error;
    for (auto _ : state) {
        ResetPeak();
        own = StatusKb("VmRSS:");
        const long before = xls ? own : PeakKb();
        if (TSheetReader::OpenWaiting(path, &error))
            state.SkipWithError("a hostile workbook was read");
        childPeak = std::max(childPeak, TSheetReader::LastChildPeakKb());
        growth = std::max(growth, (xls ? TSheetReader::LastChildPeakKb() : PeakKb()) - before);
        kept = std::max(kept, StatusKb("VmRSS:") - own);
    }
    state.counters["peak_growth_kB"] = double(growth);
    state.counters["kept_after_kB"] = double(kept);
    if (xls) {
        // The child's own peak beside this process's resident memory when it started it.
        state.counters["child_peak_kB"] = double(childPeak);
        state.counters["own_rss_kB"] = double(own);
    }
    state.counters["file_kB"] = kind == 6 ? 0 : double(QFile(path).size()) / 1024;
    state.SetLabel(error.toStdString());
}
BENCHMARK(BM_ReadHostile)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QCoreApplication>(argc, argv);
}
