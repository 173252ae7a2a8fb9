// The scheme's output over a generated town of 500 000 elements (consumers as polygons,
// chambers, nodes, pipes and lines): the print layout (collect, border, grid), one repaint of
// the print preview at 100 % (the objects in view found through the spatial index), and the
// DXF export of the whole town with the peak resident memory. Printed, not asserted; the
// targets are 2 s, 100 ms and 20 s.

#include "BenchMain.h"
#include "PeakMemory.h"

#include "output/PrintLayout.h"
#include "output/SchemExport.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const int kObjects = BenchSize(500'000, 2000);
constexpr int kSide = 320'000;

void LoadTown()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    InitSelObjects();
    InitSchemArrays();
    VisibleLayers = {0};
    ActiveNetwork.Id = 5;
    ActiveNetwork.Base = 0;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, kSide);
    std::uniform_real_distribution<float> step(-150, 150);
    for (int i = 0; i < kObjects; ++i) {
        TSchemObject* o = nullptr;
        switch (i % 5) {
        case 0: {
            TPotreb* p = PotrebArr->Add(-1);
            p->SetVertexArray({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
            o = p;
            break;
        }
        case 1:
            o = TKamArr->Add(-1);
            break;
        case 2:
            o = UselArr->Add(-1);
            break;
        case 3: {
            TPipe* p = PipeArr->Add(-1);
            p->SetVertexArray({{0, 0}, {step(rng), step(rng)}});
            o = p;
            break;
        }
        default: {
            TLine* l = LineArr->Add(-1);
            l->SetVertexArray({{0, 0}, {step(rng), step(rng)}, {step(rng), step(rng)}});
            o = l;
            break;
        }
        }
        o->SetId(i + 1);
        o->SetXo(float(coord(rng)));
        o->SetYo(float(coord(rng)));
        o->SetIdNetwork(5);
        o->SetIdLayer(0);
        o->SetIsReady(true);
    }
    EditorState.Init();
}

TPrintChoice Choice()
{
    TPrintChoice c;
    c.NetworkId = ActiveNetwork.Id;
    c.NetworkBase = ActiveNetwork.Base;
    return c;
}

void BM_PrintLayout(benchmark::State& state)
{
    LoadTown();
    TPrintLayout layout;
    layout.SetPrinter(600, 4960, 7016);
    for (auto _ : state) {
        layout.Collect(Choice());
        layout.CalcBorder();
        layout.CalcFactor(100, 0, 1);
        layout.UpdateSheetGrid();
        benchmark::DoNotOptimize(layout.SheetCols());
    }
    state.SetLabel(std::to_string(layout.SheetCols() * layout.SheetRows()) + " sheets");
    layout.Restore();
}
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviewRepaint(benchmark::State& state)
{
    LoadTown();
    TPrintLayout layout;
    layout.SetPrinter(600, 4960, 7016);
    layout.Collect(Choice());
    layout.CalcBorder();
    layout.CalcFactor(100, 0, 1);
    layout.UpdateSheetGrid();
    QImage img(1000, 800, QImage::Format_RGB32);
    TSheetContent content;
    // The scheme window has painted the town before the print window opens, which built the
    // spatial index the preview asks (about 1 s for this town, once).
    {
        QPainter p(&img);
        layout.PaintObjects(p, 1.0, 0, 0, {0, 0, 1000, 800}, content, true);
    }
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        layout.PaintObjects(p, 1.0, 150'000, 150'000, {0, 0, 1000, 800}, content, true);
    }
    layout.Restore();
}
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(5, 2));

void BM_DxfExport(benchmark::State& state)
{
    LoadTown();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("town.dxf"));
    // What the export takes beyond the loaded town: the peak over the resident size before.
    ResetPeak();
    const long before = PeakKb();
    for (auto _ : state) {
        const bool ok = ExportScheme(file, DefaultExportLayers(), TExportOptions {});
        if (!ok)
            state.SkipWithError("the export failed");
    }
    state.SetLabel(std::to_string(QFileInfo(file).size() >> 20) + " MB written, peak +" +
        std::to_string((PeakKb() - before) >> 10) + " MB");
}
BENCHMARK(BM_DxfExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] { DoneSchemArrays(); });
}
