// The import of object parameters over 10 000 workbook rows against the stand-in server in a
// generated town, as "Импорт" runs it: the workbook read, a statement built for each of a row's
// two tables and sent, the result lines filled. Printed, not asserted.

#include "BenchTown.h"
#include "DialogRecorder.h"

#include "platform/sheet/SheetWriter.h"
#include "sourcedata/grids/ExcelImportForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

const int kRows = BenchSize(10'000, 200);

TBenchTown Town;
QTemporaryDir Dir;
QString Book;

// Consumer inputs by subscriber number: floors and height (one table), ground mark (another).
void Setup()
{
    if (Town.Server)
        return;
    Town.Open(GeneratedTownDb(QStringLiteral("import"), BenchTownElements(20'000)));
    Town.Server->SetAccess(1, QStringLiteral("Ish_Import_Excel"), 2);
    const QStringList abons = Town.Server->SqlRows(
        QStringLiteral("SELECT AbonNumber FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 AND AbonNumber <> '' "
                       "ORDER BY Id LIMIT %2")
            .arg(ActiveObjectId)
            .arg(kRows));
    if (abons.isEmpty()) {
        fprintf(stderr, "the town has no subscriber numbers\n");
        std::exit(1);
    }
    auto w = TSheetWriter::Create(TSheetFormat::Excel2007);
    w->BeginRow(0);
    w->WriteText(0, QStringLiteral("Абонентский номер"));
    w->WriteText(1, QStringLiteral("Этажность"));
    w->WriteText(2, QStringLiteral("Высота"));
    w->WriteText(3, QStringLiteral("Отметка"));
    for (int r = 1; r <= kRows; ++r) {
        w->BeginRow(r);
        w->WriteText(0, abons[r % abons.size()]);
        w->WriteNumber(1, 1 + r % 16);
        w->WriteNumber(2, (r % 60) * 0.5);
        w->WriteNumber(3, 120 + (r % 40) * 0.25);
    }
    Book = Dir.filePath(QStringLiteral("вводы.xlsx"));
    if (!w->Save(Book)) {
        fprintf(stderr, "the workbook was not written\n");
        std::exit(1);
    }
}

void BM_ObjectImport(benchmark::State& state)
{
    Setup();
    TDialogRecorder boxes;
    boxes.Script.push_back(TDialogAnswer::File(Book));
    TExcelImportForm form(nullptr);
    form.OpenBtnClick();
    form.ObjectTV->setCurrentItem(form.ObjectTV->topLevelItem(0)); // "Потребители"
    form.SetMapping(1, 3);
    form.SetMapping(2, 4);
    form.SetMapping(3, 1);
    qsizetype lines = 0, updated = 0;
    for (auto _ : state) {
        form.PuskBtnClick();
        const QStringList result = form.ResultMemo->toPlainText().split(QLatin1Char('\n'));
        lines = result.size();
        updated =
            std::count_if(result.begin(), result.end(), [](const QString& l) { return l.startsWith(u"[успешно]"); });
    }
    state.counters["rows"] = kRows;
    state.counters["result_lines"] = double(lines);
    state.counters["updated"] = double(updated);
}
BENCHMARK(BM_ObjectImport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        if (Town.Server)
            Town.Close();
    });
}
