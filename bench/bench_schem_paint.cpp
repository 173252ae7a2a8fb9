// Repainting the scheme window over a large town held in the real object arrays: a full
// repaint of the drawing area (what the window does when all of it is invalidated) at 100 %
// and at the smallest zoom, 5 %, for a town of 100 000 and of 1 000 000 objects, and one pan
// step (a scroll by 40 pixels and the repaint that follows; at 5 % only the large town is
// wider than the window), also with the navigator open, whose thumbnail is drawn once and
// then only moves its frame. The window is 1600 x 1000 and offscreen. Printed, not asserted;
// "ms/repaint" is the mean time of one repaint.
//
// The town is laid out as the stand-in server's generated towns are: quarters of 400
// elements, 1200 units apart, each with its chambers and main pipes along the street,
// consumers (four-cornered outlines with captions) in rows, each fed by a branch pipe of three
// vertices, nodes, pipe labels and texts.

#include "BenchMain.h"
#include "BenchNavigator.h"
#include "TownObjects.h"

#include "platform/core/ServiceRegistry.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/ObjFonts.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr int kQuarterElements = 400;
constexpr double kStep = 1200;
constexpr int kConsumers = 185;
constexpr int kSlotCols = 12;
constexpr int kWindowW = 1600;
constexpr int kWindowH = 1000;
constexpr int kNetwork = 5;

const char* const kStreets[] = {"Ленина", "Садовая", "Мира", "Школьная", "Лесная", "Заречная"};

int gTownSize = 0;
std::unique_ptr<TSchemForm> gForm;
QTemporaryDir* gDir = nullptr;
int gTownSide = 0;

template <class T> T* Add(TSchemObjectsArr<T>* arr, int id, float x, float y)
{
    return PlaceTownObject(arr, id, x, y, kNetwork);
}

// Vertices relative to the origin from absolute points; the origin is the first point.
QList<TRealPoint> Relative(std::initializer_list<TRealPoint> pts)
{
    QList<TRealPoint> out;
    const TRealPoint o = *pts.begin();
    for (const TRealPoint& p : pts)
        out.append({p.X - o.X, p.Y - o.Y});
    return out;
}

void AddPipe(int id, std::initializer_list<TRealPoint> pts, int tol)
{
    TPipe* p = Add(PipeArr, id, pts.begin()->X, pts.begin()->Y);
    p->SetVertexArray(Relative(pts));
    p->SetTol(tol);
    p->SetIsReady(true);
}

void BuildTown(int objects)
{
    DoneSchemArrays();
    InitSchemArrays();
    const int quarters = (objects + kQuarterElements - 1) / kQuarterElements;
    const int cols = int(std::ceil(std::sqrt(double(quarters))));
    gTownSide = int(cols * kStep + 400);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> jitter(0, 40);
    int id = 0;
    int left = objects;
    for (int q = 0; q < quarters && left > 0; ++q) {
        const float x0 = 400 + float((q % cols) * kStep);
        const float y0 = 300 + float((q / cols) * kStep);
        const QString street = QString::fromUtf8(kStreets[(q / cols) % 6]);
        int budget = std::min(left, kQuarterElements);
        left -= budget;
        auto take = [&budget] { return budget-- > 0; };

        // Four chambers along the street; the main and hot-water lines between them.
        const TRealPoint corner {x0 - 100, y0 - 100};
        for (int k = 0; k < 4 && take(); ++k) {
            TTKam* tk = Add(TKamArr, ++id, corner.X + k * 300, corner.Y);
            tk->SetSign(QStringLiteral("ТК"));
            tk->SetFillColor(0xC0C0C0);
            tk->SetCaption(QStringLiteral("ТК-%1").arg(id));
            tk->SetIsReady(true);
        }
        if (take())
            AddPipe(++id, {{corner.X - 200, corner.Y}, {corner.X + 900, corner.Y}}, 3);
        if (take())
            AddPipe(++id, {{corner.X - 200, corner.Y + 10}, {corner.X + 900, corner.Y + 10}}, 2);
        for (int k = 0; k < 4 && take(); ++k) {
            const float mx = corner.X + 150 + k * 250;
            TPipeLab* l = Add(PipeLabArr, ++id, mx, corner.Y);
            l->SetVertexArray(Relative({{mx, corner.Y}, {mx + 40, corner.Y - 60}}));
            l->SetCapDiam(QStringLiteral("219"));
            l->SetCapDlina(QStringLiteral("%1").arg(250 + k));
            l->SetCapRashod(QStringLiteral("12.5"));
            l->SetIsReady(true);
        }
        for (int k = 0; k < 4 && take(); ++k) {
            TTextObject* t = Add(TextObjectArr, ++id, x0 + 10 + k * 250, y0 - 40);
            t->SetCaption(k == 0 ? QStringLiteral("Квартал %1").arg(q + 1) : QStringLiteral("ул. ") + street);
            t->SetFontHeight(10 + 2 * k);
            t->UpdateTxt();
            t->SetIsReady(true);
        }
        for (int k = 0; k < 16 && take(); ++k) {
            TUsel* u = Add(UselArr, ++id, x0 + 20 + (k % 8) * 120 + jitter(rng), y0 + 960 + (k / 8) * 20);
            u->SetCaption(QStringLiteral("У-%1").arg(id));
            u->SetIsReady(true);
        }
        // Consumers in rows, each with its branch from the corner chamber.
        for (int slot = 0; slot < kConsumers && budget > 0; ++slot) {
            const float x = x0 + 40 + (slot % kSlotCols) * 78;
            const float y = y0 + 40 + (slot / kSlotCols) * 42;
            if (take()) {
                TPotreb* c = Add(PotrebArr, ++id, x, y);
                c->SetVertexArray({{0, 0}, {56, 0}, {56, 30}, {0, 30}});
                c->SetCaption(QStringLiteral("ул. %1, %2").arg(street).arg(slot + 1));
                c->SetIsReady(true);
            }
            if (take())
                AddPipe(++id, {{corner.X, corner.Y}, {corner.X + 40, y + 15}, {x, y + 15}}, 1);
        }
        // Whatever the quarter's budget has left: nodes.
        while (take()) {
            TUsel* u = Add(UselArr, ++id, x0 + jitter(rng) * 20, y0 + jitter(rng) * 20);
            u->SetCaption(QStringLiteral("У-%1").arg(id));
            u->SetIsReady(true);
        }
    }
    SortAll();
    gTownSize = objects;
}

int Loaded()
{
    int n = 0;
    for (TObjType kind : SchemArraysOrder)
        n += SchemArrayLength(kind);
    return n;
}

void Setup()
{
    if (gForm)
        return;
    gDir = new QTemporaryDir;
    IniOnServer = true;
    IniPath = gDir->path() + "/";
    UserId = 1;
    ParamSet.Grid = TGridParams {};
    ParamSet.Bgnd.Schema = true;
    ParamSet.ViewObj.TkUzCap = true;
    InitColElements();
    ResetSchemColors();
    InitSelObjects();
    VisibleLayers = {0};
    UnlockedLayers = {0};
    ActiveNetwork.Id = kNetwork;
    ActiveNetwork.Base = 0;
    ActiveKontur.Id = 1;
    EditorState.Init();
    EditorState.SetModeFlags(TEditModes {emInfo});
    RegisterService<ISchemAppearance>(&SchemTablesAppearance());
    UseTownCaptionFonts({obPotr, obTKam, obUsel, obPipeLab});
    SchemPaintOn = true;
    InitSchemArrays();
    gForm = std::make_unique<TSchemForm>();
    gForm->resize(kWindowW, kWindowH);
    gForm->show();
    QApplication::processEvents();
}

void UseTown(int objects)
{
    Setup();
    if (gTownSize != objects) {
        BuildTown(objects);
        ParamSet.Grid.HorzRange = gTownSide;
        ParamSet.Grid.VertRange = gTownSide;
    }
}

// The window at a zoom, scrolled to the town's centre.
void View(int scale)
{
    gForm->SetScaleAt(scale, QPoint(0, 0));
    gForm->UpdateScrollRanges();
    const QSize c = gForm->ClientSize();
    gForm->SetHorzPos(int(gTownSide * scale / 100.0 / 2 - c.width() / 2.0));
    gForm->SetVertPos(int(gTownSide * scale / 100.0 / 2 - c.height() / 2.0));
    gForm->RepaintAll();
}

void Counters(benchmark::State& state, double totalMs)
{
    state.counters["objects"] = Loaded();
    state.counters["ms/repaint"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
}

// With VD_BENCH_SAVE_DIR set, the picture a benchmark ended with is written there, so that
// two builds can be checked to paint the same.
void SavePicture(const char* name, benchmark::State& state)
{
    const QString dir = qEnvironmentVariable("VD_BENCH_SAVE_DIR");
    if (dir.isEmpty())
        return;
    const QString file =
        QStringLiteral("%1/%2-%3-%4.png").arg(dir, QLatin1String(name)).arg(state.range(0)).arg(state.range(1));
    if (!gForm->BackBuffer()->save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Args: objects, zoom in percent.
void BM_FullRepaint(benchmark::State& state)
{
    UseTown(int(state.range(0)));
    View(int(state.range(1)));
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gForm->RepaintAll();
        ms += Ms(std::chrono::steady_clock::now() - t0);
    }
    Counters(state, ms);
    SavePicture("repaint", state);
    state.counters["zoom%"] = double(state.range(1));
}
BENCHMARK(BM_FullRepaint)
    ->Args({BenchSize(100'000, 2000), 100})
    ->Args({BenchSize(100'000, 2000), 5})
    ->Args({BenchSize(1'000'000, 2000), 100})
    ->Args({BenchSize(1'000'000, 2000), 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The view of the town at the benchmark's zoom goes 40 pixels right and back, one step a round,
// each step ending with extra (when given); back where it started at the end, so that the
// picture does not depend on the number of rounds.
void PanSteps(benchmark::State& state, const std::function<void()>& extra = {})
{
    View(int(state.range(1)));
    int step = 40;
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gForm->SetHorzPos(gForm->HorzPos() + step);
        gForm->UpdateNow();
        if (extra)
            extra();
        ms += Ms(std::chrono::steady_clock::now() - t0);
        step = -step;
    }
    if (step < 0) {
        gForm->SetHorzPos(gForm->HorzPos() + step);
        gForm->UpdateNow();
    }
    Counters(state, ms);
    state.counters["zoom%"] = double(state.range(1));
}

// Args: objects, zoom in percent. One pan step.
void BM_PanStep(benchmark::State& state)
{
    UseTown(int(state.range(0)));
    PanSteps(state);
    SavePicture("pan", state);
}
BENCHMARK(BM_PanStep)
    ->Args({BenchSize(100'000, 2000), 100})
    ->Args({BenchSize(1'000'000, 2000), 100})
    ->Args({BenchSize(1'000'000, 2000), 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: objects, zoom in percent. BM_PanStep with the navigator open: the view goes 40 pixels
// right and back, the navigator's frame follows and its box is repainted.
void BM_PanStepWithNavigator(benchmark::State& state)
{
    UseTown(int(state.range(0)));
    TNavigatorHost host;
    TServiceRegistration<ISchemFormHost> registered(&host);
    auto* nav = new TNavigationForm(gForm.get());
    nav->setObjectName(QStringLiteral("NavigationForm"));
    nav->show();
    PanSteps(state, [nav] { nav->NavigationPBox->repaint(); });
    state.counters["thumbnails"] = nav->ThumbnailDraws();
    SavePicture("pan-navigator", state);
    SaveNavigatorPicture(*nav, state);
    delete nav;
}
BENCHMARK(BM_PanStepWithNavigator)
    ->Args({BenchSize(100'000, 2000), 100})
    ->Args({BenchSize(1'000'000, 2000), 100})
    ->Args({BenchSize(1'000'000, 2000), 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: objects. The navigator's thumbnail of the whole town drawn, as a zoom, a change of
// the scheme or the opening of the navigator makes it.
void BM_NavigatorThumbnail(benchmark::State& state)
{
    UseTown(int(state.range(0)));
    View(100);
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TNavigationForm nav(gForm.get());
        ms += Ms(std::chrono::steady_clock::now() - t0);
    }
    Counters(state, ms);
}
BENCHMARK(BM_NavigatorThumbnail)
    ->Arg(BenchSize(100'000, 2000))
    ->Arg(BenchSize(1'000'000, 2000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        gForm.reset();
        DoneSchemArrays();
        RegisterService<ISchemAppearance>(nullptr);
        delete gDir;
    });
}
