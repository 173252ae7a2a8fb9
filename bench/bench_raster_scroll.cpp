// Scrolling over a raster underlay sheet of 10 000 x 10 000 pixels: an 8-bit bitmap (100 MB,
// read in place from its mapping) and a greyscale JPEG (decoded clipped and scaled), each one
// file in one cell at scale 1, painted into a drawing area of 1600 x 1000 as the scheme window
// paints it. "Pan" scrolls by 40 pixels and repaints the whole area (what a scroll does), so
// the tiles already on screen are reused and only the strip coming into view is read; "Cold"
// forgets the tiles first (the first paint of a sheet). At 100 % and at 5 % (the whole sheet
// in 500 x 500 pixels). Printed, not asserted: the time is that of one repaint, "reads" the
// regions read from the file per repaint.

#include "BenchMain.h"

#include "scheme/view/BgndGrid.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int kSide = BenchSize(10'000, 1000);
constexpr QSize kArea(1600, 1000);

QTemporaryDir* gDir = nullptr;

// A file of that name in the bench's temporary folder, made on first use.
QString TempFile(const QString& name)
{
    if (!gDir)
        gDir = new QTemporaryDir;
    return gDir->filePath(name);
}

QString BmpSheet()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = TempFile(QStringLiteral("sheet.bmp"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    const int offset = 14 + 40 + 256 * 4;
    QByteArray head(offset, '\0');
    auto* p = reinterpret_cast<uchar*>(head.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(offset + qint64(kSide) * kSide), p + 2);
    qToLittleEndian<quint32>(offset, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(kSide, p + 18);
    qToLittleEndian<qint32>(kSide, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(8, p + 28);
    for (int i = 0; i < 256; ++i) {
        p[54 + 4 * i] = uchar(i);
        p[54 + 4 * i + 1] = uchar(255 - i);
        p[54 + 4 * i + 2] = uchar(i / 2 + 64);
    }
    f.write(head);
    QByteArray row(kSide, '\0');
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            row[x] = char(((x / 50) ^ (y / 50)) & 1 ? (x + y) % 256 : 255);
        f.write(row);
    }
    return path;
}

QString JpegSheet()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = TempFile(QStringLiteral("sheet.jpg"));
    QImage img(kSide, kSide, QImage::Format_Grayscale8);
    for (int y = 0; y < kSide; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < kSide; ++x)
            line[x] = uchar(((x / 50) ^ (y / 50)) & 1 ? (x * 7 + y) % 256 : 230);
    }
    QImageWriter w(path, "jpeg");
    w.setQuality(80);
    w.write(img);
    return path;
}

void Place(const QString& path, int zoom)
{
    BgndGrid = TBgndGrid();
    BgndGrid.dX = 0;
    BgndGrid.dY = 0;
    BgndGrid.GridCols = 1;
    BgndGrid.GridRows = 1;
    BgndGrid.Width = kSide;
    BgndGrid.Height = kSide;
    BgndGrid.isVisibleBgnd = true;
    BgndGrid.isVisibleGrid = true;
    BgndGrid.isVisibleNumbers = true;
    BgndGrid.ViewScale = zoom;
    TBgndFile f;
    f.SetPath(path);
    f.ReadImageSize();
    f.Grid = &BgndGrid;
    BgndGrid.Files = {f};
}

QString Sheet(int kind)
{
    return kind == 1 ? BmpSheet() : JpegSheet();
}

void Report(benchmark::State& state, qint64 reads)
{
    state.counters["reads"] = double(reads) / double(std::max<qint64>(1, state.iterations()));
    state.counters["zoom%"] = double(state.range(1));
    state.SetLabel(state.range(0) == 1 ? "bmp" : "jpeg");
}

void BM_Pan(benchmark::State& state)
{
    const int zoom = int(state.range(1));
    Place(Sheet(int(state.range(0))), zoom);
    QImage area(kArea, QImage::Format_RGB32);
    const int extent = kSide * zoom / 100;
    int h = extent / 3, v = extent / 3;
    {
        QPainter p(&area);
        BgndGrid.Paint(zoom, p, area.rect(), h, v);
    }
    const qint64 before = BgndGrid.Tiles.Renders();
    for (auto _ : state) {
        h += 40;
        if (h + kArea.width() > extent)
            h = 0;
        area.fill(Qt::white);
        QPainter p(&area);
        BgndGrid.Paint(zoom, p, area.rect(), h, v);
    }
    Report(state, BgndGrid.Tiles.Renders() - before);
    if (!BgndGrid.Files.value(0).IsVisible)
        state.SkipWithError("the sheet was not drawn");
}
BENCHMARK(BM_Pan)->Args({1, 100})->Args({1, 5})->Args({0, 100})->Args({0, 5})->Unit(benchmark::kMillisecond);

void BM_Cold(benchmark::State& state)
{
    const int zoom = int(state.range(1));
    Place(Sheet(int(state.range(0))), zoom);
    QImage area(kArea, QImage::Format_RGB32);
    const int extent = kSide * zoom / 100;
    const qint64 before = BgndGrid.Tiles.Renders();
    for (auto _ : state) {
        BgndGrid.Tiles.Clear();
        QPainter p(&area);
        BgndGrid.Paint(zoom, p, area.rect(), std::max(0, extent / 2 - 800), std::max(0, extent / 2 - 500));
    }
    Report(state, BgndGrid.Tiles.Renders() - before);
}
BENCHMARK(BM_Cold)->Args({1, 100})->Args({1, 5})->Args({0, 100})->Args({0, 5})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QGuiApplication>(argc, argv, [] {
        BgndGrid = TBgndGrid();
        delete gDir;
    });
}
