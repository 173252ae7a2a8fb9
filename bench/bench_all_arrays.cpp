// The object under the cursor in a large mixed town (chambers, nodes, lines and pipe labels):
// DispatchToObjects (a mouse move over the scheme, a press in the editor), FindUselAt (a pipe
// end looking for its node), with the spatial index and with the plain scan of the arrays,
// a press right after an edit, and presses on and beside the lines in towns of 100 000 and
// 1 000 000 objects, and an erase from the middle of an array. Printed, not asserted.

#include "BenchMain.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/Line.h"
#include "shell/ClientDataModul.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A window at 100 % without scrolling; nothing is drawn.
class TBenchWindow : public TPaintView
{
public:
    TBenchWindow() : TPaintView(1.0, 0, 0, {0, 0, 1000, 800}) {}
};

// Every layer visible and unlocked.
class TBenchWindows : public ISchemWindows
{
public:
    QList<ISchemWindow*> OpenWindows() override { return {}; }
    ISchemWindow* SchemForm() override { return nullptr; }
    void UpdateSchemWindows() override {}
    bool IsLayerVisible(int) override { return true; }
    bool IsLayerUnlocked(int) override { return true; }
};

const int kObjects = BenchSize(1'000'000, 2000);
constexpr int kSide = 450'000;

int gLoaded = 0; // objects of the town loaded now
int gSide = kSide; // its side, so that every town is as dense as the largest

// Chambers, nodes, short lines and pipe labels spread over the town, loaded once per size.
void LoadTown(int objects = kObjects)
{
    if (gLoaded == objects)
        return;
    static TBenchWindows windows;
    if (gLoaded != 0) {
        DoneSchemArrays();
        DoneSelObjects();
    }
    gLoaded = objects;
    gSide = int(kSide * std::sqrt(double(objects) / kObjects));
    RegisterService<ISchemWindows>(&windows);
    InitSelObjects();
    InitSchemArrays();
    ActiveNetwork.Id = 5;
    ActiveNetwork.Base = 0;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, gSide);
    std::uniform_real_distribution<float> step(-150, 150);
    for (int i = 0; i < objects; ++i) {
        TSchemObject* o = nullptr;
        if (i % 50 == 7) {
            o = PipeLabArr->Add(-1);
        } else if (i % 5 == 4) {
            TLine* line = LineArr->Add(-1);
            line->SetVertexArray({{0, 0}, {step(rng), step(rng)}, {step(rng), step(rng)}});
            o = line;
        } else if (i % 5 < 2) {
            o = TKamArr->Add(-1);
        } else {
            o = UselArr->Add(-1);
        }
        o->SetId(i + 1);
        o->SetXo(float(coord(rng)));
        o->SetYo(float(coord(rng)));
        o->SetIdNetwork(5);
        o->SetIsReady(true);
    }
    EditorState.Init();
    EditorState.SetModeFlags(TEditModes {emEditor});
}

std::vector<std::pair<int, int>> Points()
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> coord(0, gSide);
    std::vector<std::pair<int, int>> pts(256);
    for (auto& p : pts)
        p = {coord(rng), coord(rng)};
    return pts;
}

void BM_DispatchMouseMove(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(state.range(0) != 0);
    TBenchWindow window;
    const auto pts = Points();
    // The index is built by the first question, outside the timing (BM_RebuildIndex).
    TObjMessage warm;
    DispatchToObjects(&window, warm);
    std::size_t i = 0;
    for (auto _ : state) {
        TObjMessage m;
        m.Msg = TMouseMsg::MouseMove;
        m.X = pts[i].first;
        m.Y = pts[i].second;
        DispatchToObjects(&window, m);
        benchmark::DoNotOptimize(m.Result);
        i = (i + 1) % pts.size();
    }
    state.SetLabel(state.range(0) ? "index" : "scan");
}
BENCHMARK(BM_DispatchMouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindUselAt(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(state.range(0) != 0);
    const auto pts = Points();
    {
        int code = 0;
        QString id;
        int index = -1;
        FindUselAt(0, 0, 5, code, id, index);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        int code = 0;
        QString id;
        int index = -1;
        FindUselAt(pts[i].first, pts[i].second, 5, code, id, index);
        benchmark::DoNotOptimize(index);
        i = (i + 1) % pts.size();
    }
    state.SetLabel(state.range(0) ? "index" : "scan");
}
BENCHMARK(BM_FindUselAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the first question after a change pays: the index of both kinds rebuilt.
void BM_RebuildIndex(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(true);
    for (auto _ : state) {
        InvalidateSpatialIndex();
        int code = 0;
        QString id;
        int index = -1;
        FindUselAt(1, 1, 5, code, id, index);
        benchmark::DoNotOptimize(index);
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond);

// A left press in the editor: the object under it becomes the current one; the editor is
// reset for the next press. The kind of the object that took it; obNil for none.
TObjType PressAt(TBenchWindow& window, int x, int y)
{
    TObjMessage m;
    m.Msg = TMouseMsg::LButtonDown;
    m.WParam = MK_LBUTTON;
    m.X = x;
    m.Y = y;
    DispatchToObjects(&window, m);
    benchmark::DoNotOptimize(m.Result);
    const TObjType taken = EditorState.ObjIndex() >= 0 ? EditorState.ObjType() : obNil;
    if (TSchemObject* o = SchemArrayObjectAt(EditorState.ObjType(), EditorState.ObjIndex()))
        o->SetInEdit(false);
    EditorState.Init();
    EditorState.ObjId = -1;
    EditorState.SetModeFlags(TEditModes {emEditor});
    return taken;
}

void BM_Press(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(state.range(0) != 0);
    TBenchWindow window;
    const auto pts = Points();
    PressAt(window, 0, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        PressAt(window, pts[i].first, pts[i].second);
        i = (i + 1) % pts.size();
    }
    state.SetLabel(state.range(0) ? "index" : "scan");
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_Press)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An edit, then a press at once (the first question after it): 0 a node moved, 1 a node's
// colour changed, 2 a node taken out of the middle of its array and a new one appended, 3 a
// selection of 100 nodes moved together (the group move).
void BM_PressAfterEdit(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(true);
    TBenchWindow window;
    const auto pts = Points();
    PressAt(window, 0, 0);
    std::size_t i = 0;
    int id = kObjects + 1;
    if (state.range(0) == 3) {
        for (int k = 0; k < 100; ++k)
            UselArr->GetObj(k * 997 % UselArr->Length())->SetIsSelected(true);
        FillOpersAll();
    }
    const quint64 builds = SpatialIndexBuilds();
    for (auto _ : state) {
        TUsel* node = UselArr->GetObj(int(i * 7919 % std::size_t(UselArr->Length())));
        // Pressed where the node stood (the node itself may be the one taken out).
        const int px = int(node->Xo());
        const int py = int(node->Yo());
        switch (state.range(0)) {
        case 0:
            node->OffsetObj(i % 2 == 0 ? 40 : -40, 25);
            break;
        case 1:
            node->SetColBorder(TColor(i * 0x10101 % 0xffffff));
            node->UpdateAllWindows(nullptr);
            break;
        case 3:
            OffsetAll(i % 2 == 0 ? 40 : -40, 25);
            break;
        default: {
            const float x = node->Xo();
            const float y = node->Yo();
            UselArr->Del(UselArr->Length() / 2);
            TUsel* added = UselArr->Add(-1);
            added->SetId(id++);
            added->SetXo(x + 5);
            added->SetYo(y);
            added->SetIdNetwork(5);
            added->SetIsReady(true);
            break;
        }
        }
        PressAt(window, px, py);
        i = (i + 1) % pts.size();
    }
    if (state.range(0) == 3) {
        for (int k = 0; k < UselArr->Length(); ++k)
            UselArr->GetObj(k)->SetIsSelected(false);
        ClearOpersAll();
    }
    static const char* const kEdits[] = {"moved", "colour", "taken out and added", "selection moved"};
    state.SetLabel(kEdits[state.range(0)]);
    state.counters["objects"] = kObjects;
    // Indexes of a kind built whole during the run (0: every edit was followed in place).
    state.counters["builds"] = double(SpatialIndexBuilds() - builds);
}
BENCHMARK(BM_PressAfterEdit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// An erase of one node from the middle of its array (400 000 nodes in the 1M town), the
// id index and the spatial index kept current, then a look-up by id and a press where it
// stood, as the editor asks next.
void BM_EraseOne(benchmark::State& state)
{
    LoadTown();
    SetSpatialIndexEnabled(true);
    TBenchWindow window;
    PressAt(window, 0, 0);
    std::size_t i = 0;
    const quint64 builds = SpatialIndexBuilds();
    double eraseUs = 0;
    for (auto _ : state) {
        const int at = UselArr->Length() / 2 - int(i % 1000);
        const TUsel* node = UselArr->GetObj(at);
        const int px = int(node->Xo());
        const int py = int(node->Yo());
        const auto t0 = std::chrono::steady_clock::now();
        UselArr->Del(at);
        eraseUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(UselArr->Find(int(i) * 5 + 3));
        PressAt(window, px, py);
        ++i;
    }
    state.counters["objects"] = kObjects;
    state.counters["erase us"] = eraseUs / double(i);
    state.counters["builds"] = double(SpatialIndexBuilds() - builds);
}
BENCHMARK(BM_EraseOne)->Iterations(BenchSize(3000, 2))->Unit(benchmark::kMicrosecond);

// Presses on a line or a few pixels beside it (half of them miss it), where the line's own
// test decides, in a town of range(0) objects with the index.
void BM_PressOnLines(benchmark::State& state)
{
    LoadTown(int(state.range(0)));
    SetSpatialIndexEnabled(true);
    TBenchWindow window;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> along(0, 1);
    std::uniform_int_distribution<int> beside(-3, 3);
    std::vector<std::pair<int, int>> pts(512);
    for (auto& p : pts) {
        const TLine* line = LineArr->GetObj(int(rng() % std::uint32_t(LineArr->Length())));
        const int v = int(rng() % 2);
        const TRealPoint a = line->GetRVertex(v);
        const TRealPoint b = line->GetRVertex(v + 1);
        const double t = along(rng);
        p = {int(std::lround(line->Xo() + a.X + t * (b.X - a.X))) + beside(rng),
            int(std::lround(line->Yo() + a.Y + t * (b.Y - a.Y))) + beside(rng)};
    }
    PressAt(window, 0, 0);
    std::size_t i = 0;
    int taken = 0;
    for (auto _ : state) {
        PressAt(window, pts[i].first, pts[i].second);
        i = (i + 1) % pts.size();
    }
    // How many of the points a line takes (outside the timing).
    for (const auto& p : pts)
        taken += PressAt(window, p.first, p.second) == obLine ? 1 : 0;
    state.counters["objects"] = double(state.range(0));
    state.counters["on a line %"] = 100.0 * taken / double(pts.size());
}
BENCHMARK(BM_PressOnLines)
    ->Arg(BenchSize(100'000, 2000))
    ->Arg(BenchSize(1'000'000, 2000))
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
