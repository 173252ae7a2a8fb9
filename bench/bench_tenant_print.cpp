// The tenant list of a building with 10 000 tenants: the report laid out on its pages and saved
// as PDF, as the preview's save does. Printed, not asserted; the target is 3 s for both.

#include "BenchMain.h"

#include "passports/prints/PassportPrints.h"
#include "platform/report/ReportExport.h"
#include "platform/ui/Progress.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const int kTenants = BenchSize(10'000, 100);

QList<QStringList> Tenants()
{
    QList<QStringList> rows;
    rows.reserve(kTenants);
    for (int i = 0; i < kTenants; ++i)
        rows << QStringList {QString::number(i + 1), QStringLiteral("Арендатор № %1, ООО «Торговый дом»").arg(i + 1),
            QStringLiteral("12.5"), QStringLiteral("3.25"), QStringLiteral("Д-%1").arg(i), QStringLiteral("01.02.2020"),
            QStringLiteral("Иванов И. И."), QStringLiteral("+7 900 000-00-00")};
    return rows;
}

void BM_TenantListToPdf(benchmark::State& state)
{
    const QList<QStringList> rows = Tenants();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tenants.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const TReportPages laid(TenantReport(QStringLiteral("ул. Садовая, 12"), rows));
        TNoProgress none;
        if (ExportReport(laid, file, TReportFormat::Pdf, none) != TExportResult::Written)
            state.SkipWithError("the PDF was not written");
        pages = laid.Count();
    }
    state.SetLabel(std::to_string(pages) + " pages, " + std::to_string(QFileInfo(file).size() >> 10) + " KB");
}
BENCHMARK(BM_TenantListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
