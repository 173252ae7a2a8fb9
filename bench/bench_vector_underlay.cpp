// Scrolling over a vector underlay of 50 000 entities: a DXF city plan (blocks of buildings as
// closed polylines with a caption each, streets as lines, trees as circles, arcs at the
// corners) written to a temporary file, read once as the underlay reads its current file,
// then painted as the scheme window paints it: a full repaint of a 1600 x 1000 area, and a
// scroll step of 40 pixels that repaints only the uncovered strip, at 100 % and at 20 %.
// Printed, not asserted; "ms/paint" is the mean time of one paint. The reading is measured
// apart ("read").
// Crafted drawings (tests/support/CraftedDrawings.h) apart too: how long the readers take to
// read or refuse each, and how far the peak memory grows.

#include "BenchMain.h"
#include "CraftedDrawings.h"
#include "DxfText.h"
#include "PeakMemory.h"

#include "platform/cad/CadDrawing.h"
#include "platform/drawing/DrawingDecoder.h"
#include "scheme/objects/VectPodl.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

QTemporaryDir* gDir = nullptr;
QString gPath;

// A plan of blocks 200 x 150 drawing units; each block: 4 buildings (polyline + text),
// 4 street lines, 1 tree circle and 1 arc = 14 entities.
QString WritePlan(int entities)
{
    if (!gDir)
        gDir = new QTemporaryDir;
    const QString path = gDir->filePath(QStringLiteral("plan_%1.dxf").arg(entities));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QTextStream out(&f);
    TDxfText dxf(
        out, {{QStringLiteral("Строения"), 3}, {QStringLiteral("Дороги"), 3}, {QStringLiteral("Растительность"), 3}});
    auto g = [&](int code, const QString& v) { dxf.G(code, v); };
    auto n = [&](int code, double v) { dxf.N(code, v); };
    const int blocks = entities / 14;
    const int side = int(std::ceil(std::sqrt(double(blocks))));
    for (int b = 0; b < blocks; ++b) {
        const double x0 = (b % side) * 200.0, y0 = (b / side) * 150.0;
        for (int k = 0; k < 4; ++k) {
            const double x = x0 + 10 + (k % 2) * 90, y = y0 + 10 + (k / 2) * 65;
            g(0, QStringLiteral("LWPOLYLINE"));
            g(8, QStringLiteral("Строения"));
            g(90, QStringLiteral("4"));
            g(70, QStringLiteral("1"));
            for (const auto& [dx, dy] : {std::pair {0.0, 0.0}, {70.0, 0.0}, {70.0, 50.0}, {0.0, 50.0}}) {
                n(10, x + dx);
                n(20, y + dy);
            }
            g(0, QStringLiteral("TEXT"));
            g(8, QStringLiteral("Строения"));
            n(10, x + 5);
            n(20, y + 20);
            n(40, 6);
            g(1, QStringLiteral("Дом %1").arg(b * 4 + k));
        }
        for (int k = 0; k < 4; ++k) {
            g(0, QStringLiteral("LINE"));
            g(8, QStringLiteral("Дороги"));
            n(10, x0 + (k == 1 ? 200 : 0));
            n(20, y0 + (k == 2 ? 150 : 0));
            n(11, x0 + (k == 3 ? 0 : 200));
            n(21, y0 + (k == 3 ? 150 : k == 2 ? 150 : 0));
        }
        g(0, QStringLiteral("CIRCLE"));
        g(8, QStringLiteral("Растительность"));
        n(10, x0 + 100);
        n(20, y0 + 75);
        n(40, 5);
        g(0, QStringLiteral("ARC"));
        g(8, QStringLiteral("Дороги"));
        n(10, x0);
        n(20, y0);
        n(40, 8);
        n(50, 0);
        n(51, 90);
    }
    dxf.End();
    return path;
}

void Open(int entities)
{
    static int open = 0;
    if (open == entities)
        return;
    VectPodl.Reset();
    gPath = WritePlan(entities);
    VectPodl.Files = {TVectFile {1, gPath, 1, 0, 0}};
    VectPodl.SetActiveFile(1);
    VectPodl.Visible = true;
    open = entities;
}

// How far the view can scroll over the drawing at that zoom.
int Span(int zoom)
{
    const QRect r = VectPodl.DestRect(zoom, 0, 0);
    return std::max(1, r.width() - kWidth);
}

// The share of painted pixels, to show that the paint drew the plan.
double Inked(const QImage& img)
{
    qint64 n = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return 100.0 * double(n) / double((img.width() / 4) * (img.height() / 4));
}

void BM_Read(benchmark::State& state)
{
    const QString path = WritePlan(int(state.range(0)));
    for (auto _ : state) {
        TCadDrawing d;
        ReadCadFile(path, d, nullptr);
        benchmark::DoNotOptimize(d.Prims.size());
        state.counters["primitives"] = double(d.Prims.size());
        // What the drawing holds for each byte of its file: the readers' bound of memory is
        // a multiple of the file's size, and a plan like this one stays far within it.
        state.counters["bytes_per_file_byte"] = double(d.MemoryBytes()) / double(QFileInfo(path).size());
    }
}
BENCHMARK(BM_Read)->Arg(BenchSize(50'000, 500))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullPaint(benchmark::State& state)
{
    Open(int(state.range(0)));
    const int zoom = int(state.range(1));
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    int h = 0;
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        VectPodl.Paint(zoom, p, img.rect(), h, 0);
        h = (h + 400) % Span(zoom);
    }
    state.counters["zoom%"] = zoom;
    state.counters["inked%"] = Inked(img);
}
BENCHMARK(BM_FullPaint)
    ->Args({BenchSize(50'000, 500), 100})
    ->Args({BenchSize(50'000, 500), 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScrollStep(benchmark::State& state)
{
    Open(int(state.range(0)));
    const int zoom = int(state.range(1));
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    int h = 0;
    for (auto _ : state) {
        // The window scrolls its picture by 40 pixels and repaints the uncovered strip.
        h = (h + 40) % Span(zoom);
        QPainter p(&img);
        p.setClipRect(QRect(kWidth - 40, 0, 40, kHeight));
        VectPodl.Paint(zoom, p, QRect(kWidth - 40, 0, 40, kHeight), h, 0);
    }
    state.counters["zoom%"] = zoom;
}
BENCHMARK(BM_ScrollStep)
    ->Args({BenchSize(50'000, 500), 100})
    ->Args({BenchSize(50'000, 500), 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A crafted drawing (arg 0, its place in CraftedDrawings()) read by the passport's decoder of
// stored pictures (arg 1 = 0) or from a file as the underlay reads it (arg 1 = 1): the time of
// a reading, how far the peak resident memory grew ("peak_MB"), what stayed resident once the
// drawing was freed ("kept_MB") and whether it was read ("read"). A smoke run gives the readers
// a budget of 8 MB and 100 000 steps.
void BM_ReadCrafted(benchmark::State& state)
{
    const std::vector<TCraftedDrawing> kinds = CraftedDrawings();
    const TCraftedDrawing& c = kinds.at(size_t(state.range(0)));
    const bool underlay = state.range(1) == 1;
    const QString path = (gDir ? gDir : (gDir = new QTemporaryDir))
                             ->filePath(QStringLiteral("crafted_%1.%2")
                                            .arg(state.range(0))
                                            .arg(QLatin1String(c.Position == 0 ? "dxf" : "plt")));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(c.Bytes) != c.Bytes.size()) {
        state.SkipWithError("the drawing was not written");
        return;
    }
    f.close();
    double peak = 0, kept = 0, read = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        const long base = PeakKb();
        if (underlay) {
            TCadDrawing d;
            if (BenchSmoke()) {
                d.Budget.MaxBytes = 8 << 20;
                d.Budget.MaxSteps = 100'000;
            }
            read = ReadCadFile(path, d, nullptr);
        } else {
            read = TDecodedPicture::Decode(c.Bytes, c.Position) != nullptr;
        }
        peak = std::max(peak, double(PeakKb() - base) / 1024);
        kept = std::max(kept, double(StatusKb("VmRSS:") - before) / 1024);
    }
    state.SetLabel(c.Name);
    state.counters["peak_MB"] = peak;
    state.counters["kept_MB"] = kept;
    state.counters["read"] = read;
    state.counters["file_kB"] = double(c.Bytes.size()) / 1024;
}
BENCHMARK(BM_ReadCrafted)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        VectPodl.Reset();
        delete gDir;
    });
}
