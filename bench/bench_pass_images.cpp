// The images page of a passport on a generated town: an object with 200 images (files of
// 30 000 bytes, each with its 70 x 70 preview) listed as the page lists them, the previews
// decoded into the list. Should stay under 0.5 s. The town's size comes from VD_BENCH_TOWN
// (elements, 2000 unless set). Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "passports/engine/PassImages.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 2000;
constexpr int kObject = 990001;
constexpr int kImages = 200;

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-images-town"), gElements));
    QImage preview(kImagePreviewSide, kImagePreviewSide, QImage::Format_RGB888);
    preview.fill(QColor(40, 120, 200));
    QPainter(&preview).fillRect(10, 10, 30, 30, Qt::yellow);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    preview.save(&buffer, "BMP");
    gTown.Server->Sql(QStringLiteral("DELETE FROM images WHERE Id2d = %1; "
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                     "INSERT INTO images (Id2d, Caption, FileType, Img, PreviewImg, WhenLoaded) "
                                     "SELECT %1, 'Снимок ' || i, '.jpg', zeroblob(30000), X'%3', 1700000000000 + i "
                                     "FROM n;")
                          .arg(kObject)
                          .arg(kImages)
                          .arg(QString::fromLatin1(bmp.toHex())));
}

void BM_ImagesPage(benchmark::State& state)
{
    Setup();
    TPassImagesFrame frame;
    frame.InitImagesFrame(kObject, 2);
    for (auto _ : state) {
        frame.FillImages();
        benchmark::DoNotOptimize(frame.Records().size());
    }
    state.counters["images"] = double(frame.Records().size());
}
BENCHMARK(BM_ImagesPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
