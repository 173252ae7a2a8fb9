// A workbook of 100 000 rows read by the imports' reader: rows per second and how far the
// process's peak memory grew. The sheet streams out of the archive; only its cells are kept.
// Crafted workbooks: how soon and within how much memory they are refused.

#include "BenchMain.h"

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"

#include "PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <minizip/zip.h>

#include <functional>
#include <optional>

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
// short texts that stops at the part limit. A smoke run makes them 8 MB (the last 70 MB).
bool WriteCrafted(const QString& path, int kind)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QByteArray tail = "</sheetData></worksheet>";
    bool ok = true;
    const auto part = [&](const char* name, const QByteArray& first, const QByteArray& body, qint64 repeat,
                          const QByteArray& last) {
        zip_fileinfo info {};
        ok = ok &&
            zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED, 1) ==
                ZIP_OK;
        const auto put = [&](const QByteArray& d) {
            ok = ok && zipWriteInFileInZip(zip, d.constData(), unsigned(d.size())) == ZIP_OK;
        };
        put(first);
        for (qint64 i = 0; i < repeat && ok; ++i)
            put(body);
        put(last);
        zipCloseFileInZip(zip);
    };
    const QByteArray mb(1 << 20, 'x');
    const char* sheet = "xl/worksheets/sheet1.xml";
    switch (kind) {
    case 0:
        part(sheet, head + "<row r=\"1\">", QByteArray(1 << 20, ' '), BenchSize(1024, 8), "</row>" + tail);
        break;
    case 1:
        part(sheet, head + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", mb, BenchSize(286, 8),
            "</t></is></c></row>" + tail);
        break;
    case 2:
        part("xl/sharedStrings.xml", "<sst><si><t>", mb, BenchSize(286, 8), "</t></si></sst>");
        part(sheet, head + "<row><c t=\"s\"><v>0</v></c></row>", {}, 0, tail);
        break;
    case 3:
        part(sheet, head + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", QByteArray("<row/>").repeated(1000), 999,
            "<row r=\"1000000\"><c r=\"B1000000\"><v>7</v></c></row>" + tail);
        break;
    default:
        part(sheet, head, "<x>" + QByteArray(65536, 'b') + "</x>", BenchSize(16384, 1100), tail);
        break;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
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

} // namespace

BENCHMARK_MAIN();
