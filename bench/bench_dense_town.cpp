// A densely built town served by the stand-in server (`devserver --generate-town N
// --town-density dense`: quarters of 185 houses, each fed by its own service pipe from the
// quarter's chamber, so that near a chamber the boxes of nearly every service pipe of its
// quarter meet), loaded over loopback into the real arrays and shown in a scheme window of
// 1600 x 1000 offscreen. The town's size comes from VD_BENCH_TOWN (1 000 000 unless set);
// VD_BENCH_DENSITY=sparse runs the same benches on the sparse generated town (a press there
// lands beside a chamber of a street's main, among far fewer pipes).
//
// - BM_Press: a left press in the editor beside a chamber, where the pipes' own hit test
//   decides among the service pipes of the quarter ("candidates": pipes the index offers).
// - BM_PressAfterEdit: an edit through the real code and the server, then the first press
//   ("first press us", CPU time of this thread; "builds": indexes of a kind built whole since
//   the start, 0 when every edit was followed in place): a selection of houses moved, a
//   chamber pressed, dragged with its attached lines and the move cancelled with Esc through
//   the editor's palette, a service pipe split with a new chamber, the graphics of a quarter's houses and pipes
//   reloaded, a copy of 20 houses pasted.
// - BM_Repaint: a full repaint of the window at 5 % and at 100 % over the town's centre, and at
//   100 % over the scheme's origin corner, where the labels of the mains are laid out.
// - BM_MouseMoveWhileEditing: mouse moves over the window while a chamber is the object in edit
//   ("taken %": the moves the chamber took).
// - BM_PanStep: the view over the town's centre goes 40 pixels right and back, each step with
//   its repaint, at 100 % and at 5 %, without and with the navigator open (its frame follows
//   and its box is repainted).
//
// Printed, not asserted; with VD_BENCH_SAVE_DIR set the repaints' pictures are written there.

#include "PaletteEditorHost.h"
#include "BenchNavigator.h"
#include "BenchTown.h"
#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "TownObjects.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/view/CopyPaste.h"
#include "scheme/view/EditorForm.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kWindowW = 1600;
constexpr int kWindowH = 1000;
// Presses are sent as client points of the window at 100 % scrolled to its origin; a split
// packs its press into 16 bits a coordinate.
constexpr float kReach = 30000;

TBenchTown gTown;
int gElements = 1'000'000;
bool gDense = true;
std::unique_ptr<TSchemForm> gForm;
std::unique_ptr<TSchemWindowsRegistration> gWindows;
QTemporaryDir* gDir = nullptr;
TIntRect gBounds;
// Beside each chamber within reach: among the service pipes of its quarter.
std::vector<TTKam*> gChambers;

int Loaded()
{
    int n = 0;
    for (TObjType kind : SchemArraysOrder)
        n += SchemArrayLength(kind);
    return n;
}

double ThreadCpuUs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

QPoint PressPoint(const TTKam& kam)
{
    return QPoint(int(kam.Xo()) + 20, int(kam.Yo()) + 30);
}

void Setup()
{
    if (gForm)
        return;
    gDir = new QTemporaryDir;
    InitColElements();
    ResetSchemColors();
    InitSelObjects();
    VisibleLayers = {0};
    UnlockedLayers = {0};
    gDense = BenchTownDense(true);
    gTown.Open(BenchTownDb(gElements, gDense));
    UseServerIni(gDir->path(), UserId);
    ParamSet.Grid = TGridParams {};
    ParamSet.Bgnd.Schema = true;
    ParamSet.ViewObj.TkUzCap = true;
    ParamSet.AutoUsels = true;
    RegisterService<ISchemArrays>(&SchemArraysServiceInstance());
    RegisterService<ISchemAppearance>(&SchemTablesAppearance());
    gWindows = std::make_unique<TSchemWindowsRegistration>();
    UseTownCaptionFonts({obPotr, obTKam, obUsel, obPipeLab});
    SchemPaintOn = true;
    LoadSchemFromServer(0);
    if (PotrebArr->Length() == 0 || TKamArr->Length() == 0) {
        fprintf(stderr, "the %s did not load\n", BenchTownName(gDense));
        std::exit(1);
    }
    const TPotreb* house = PotrebArr->GetObj(0);
    ActiveNetwork.Id = house->IdNetwork();
    ActiveNetwork.Base = 0;
    ActiveKontur.Id = house->IdKontur();
    // The town's layer (its base layer) shown and open, as choosing it in the layers window does.
    VisibleLayers.append(house->IdLayer());
    UnlockedLayers.append(house->IdLayer());
    gBounds = TIntRect {0, 0, 0, 0};
    for (TObjType kind : {obTruba, obPotr}) {
        TIntRect b;
        if (SpatialRectBounds(kind, b)) {
            gBounds.Right = std::max(gBounds.Right, b.Right);
            gBounds.Bottom = std::max(gBounds.Bottom, b.Bottom);
        }
    }
    ParamSet.Grid.HorzRange = gBounds.Right + 400;
    ParamSet.Grid.VertRange = gBounds.Bottom + 400;
    for (int i = 0; i < TKamArr->Length(); ++i) {
        TTKam* kam = TKamArr->GetObj(i);
        if (kam->Xo() < kReach && kam->Yo() < kReach)
            gChambers.push_back(kam);
    }
    gForm = std::make_unique<TSchemForm>();
    gForm->resize(kWindowW, kWindowH);
    gForm->show();
    QApplication::processEvents();
    EditorState.Init();
    EditorState.ObjId = -1;
    EditorState.SetModeFlags(TEditModes {emEditor});
}

// The window at a zoom, scrolled to (h, v) in pixels at that zoom.
void View(int scale, int h, int v)
{
    gForm->SetScaleAt(scale, QPoint(0, 0));
    gForm->UpdateScrollRanges();
    gForm->SetHorzPos(h);
    gForm->SetVertPos(v);
    gForm->RepaintAll();
}

void ViewCentre(int scale)
{
    const QSize c = gForm->ClientSize();
    View(scale, int(gBounds.Right * scale / 100.0 / 2 - c.width() / 2.0),
        int(gBounds.Bottom * scale / 100.0 / 2 - c.height() / 2.0));
}

TObjMessage Message(TMouseMsg msg, QPoint scheme, quint32 keys)
{
    TObjMessage m;
    m.Msg = msg;
    m.WParam = keys;
    m.X = scheme.x() - gForm->HorzPos();
    m.Y = scheme.y() - gForm->VertPos();
    return m;
}

// Ends the edit a press began: no current object, the editor ready for the next press.
void EndEdit()
{
    if (TSchemObject* o = SchemArrayObjectAt(EditorState.ObjType(), EditorState.ObjIndex()))
        o->SetInEdit(false);
    EditorState.Init();
    EditorState.ObjId = -1;
    EditorState.SetModeFlags(TEditModes {emEditor});
}

// A left press in the editor at a scheme point: the object under it becomes the current one.
// The kind and index of the object taken (obNil for none); the edit is ended when asked.
std::pair<TObjType, int> PressAt(QPoint scheme, bool end = true)
{
    TObjMessage m = Message(TMouseMsg::LButtonDown, scheme, MK_LBUTTON);
    DispatchToObjects(gForm.get(), m);
    benchmark::DoNotOptimize(m.Result);
    const std::pair<TObjType, int> taken {
        EditorState.ObjIndex() >= 0 ? EditorState.ObjType() : obNil, EditorState.ObjIndex()};
    if (end)
        EndEdit();
    return taken;
}

void BM_Press(benchmark::State& state)
{
    Setup();
    View(100, 0, 0);
    PressAt(PressPoint(*gChambers.front()));
    std::size_t i = 0;
    int pipes = 0;
    for (auto _ : state) {
        pipes += PressAt(PressPoint(*gChambers[i])).first == obTruba ? 1 : 0;
        i = (i + 1) % gChambers.size();
    }
    std::size_t candidates = 0;
    std::vector<int> found;
    for (const TTKam* kam : gChambers) {
        const QPoint p = PressPoint(*kam);
        SpatialRectCandidates(obTruba, p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1, found);
        candidates += found.size();
    }
    state.counters["objects"] = Loaded();
    state.counters["candidates"] = double(candidates) / double(gChambers.size());
    state.counters["on a pipe %"] = 100.0 * pipes / double(state.iterations());
    state.SetLabel(BenchTownName(gDense));
}
BENCHMARK(BM_Press)->Unit(benchmark::kMicrosecond)->Repetitions(BenchSize(3, 1))->ReportAggregatesOnly(true);

// A mouse event on the window's drawing area at a scheme point, as the user's mouse gives it.
void MouseOnArea(QEvent::Type type, QPoint scheme)
{
    QWidget* area = gForm->SBox->viewport();
    const QPointF at(scheme.x() - gForm->HorzPos(), scheme.y() - gForm->VertPos());
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, area->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &e);
}

// A chamber taken by a press in the editor, dragged with its attached lines and the move given
// up with Esc, as the user does it; false when the drag did not move it or the cancel did not
// bring it back to its place.
bool DragAndCancel(TTKam& kam)
{
    const TIntRect r = kam.GetRect();
    const QPoint from((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    const TIntRect before = r;
    MouseOnArea(QEvent::MouseButtonPress, from);
    if (EditorState.Obj() != &kam)
        return false;
    MouseOnArea(QEvent::MouseMove, from + QPoint(20, 12));
    MouseOnArea(QEvent::MouseMove, from + QPoint(40, 25));
    MouseOnArea(QEvent::MouseButtonRelease, from + QPoint(40, 25));
    if (kam.GetRect().Left != before.Left + 40)
        return false;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(gForm->SBox, &esc);
    const TIntRect after = kam.GetRect();
    return EditorState.ObjIndex() < 0 && TKamArr->Find(kam.Id()) == &kam && after.Left == before.Left &&
        after.Top == before.Top;
}

// A service pipe of the chamber's quarter, found by a press on it: the first house's.
TPipe* ServicePipe(const TTKam& kam)
{
    const auto [kind, index] = PressAt(QPoint(int(kam.Xo()) + 50, int(kam.Yo()) + 54));
    return kind == obTruba ? PipeArr->GetObj(index) : nullptr;
}

// The ids of the houses and pipes whose box meets the quarter behind the chamber, as an id
// list the server reads: "(1,2,3)".
QString QuarterIds(const TTKam& kam)
{
    QStringList ids;
    for (TObjType kind : {obPotr, obTruba}) {
        std::vector<int> found;
        SpatialRectCandidates(kind, kam.Xo() + 1, kam.Yo() + 20, kam.Xo() + 990, kam.Yo() + 700, found);
        for (int i : found)
            ids << QString::number(SchemArrayObjectAt(kind, i)->Id());
    }
    return QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Args: the edit: 0 a selection of 100 houses moved, 1 a chamber moved with its attached lines
// and cancelled, 2 a service pipe split with a new chamber, 3 a quarter's graphics reloaded,
// 4 a copy of 20 houses pasted.
void BM_PressAfterEdit(benchmark::State& state)
{
    Setup();
    View(100, 0, 0);
    PressAt(PressPoint(*gChambers.front()));
    const int edit = int(state.range(0));
    SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::Yes(); });
    if (edit == 0 || edit == 4) {
        for (int k = 0; k < (edit == 0 ? 100 : 20); ++k)
            PotrebArr->GetObj(k * 97 % PotrebArr->Length())->SetIsSelected(true);
        FillOpersAll();
        if (edit == 4)
            CopyElements();
    }
    // The cancel goes through the editor's palette, as Esc on the window reaches it.
    TPaletteEditorHost host;
    std::unique_ptr<TServiceRegistration<ISchemEditorTools>> tools;
    std::unique_ptr<TServiceRegistration<IEditorStateHost>> editorHost;
    if (edit == 1) {
        EditorForm = new TEditorForm;
        tools = std::make_unique<TServiceRegistration<ISchemEditorTools>>(&EditorToolsInstance());
        editorHost = std::make_unique<TServiceRegistration<IEditorStateHost>>(&host);
    }
    const quint64 builds = SpatialIndexBuilds();
    double pressUs = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        TTKam* kam = gChambers[i * 7 % gChambers.size()];
        const QPoint at = PressPoint(*kam);
        switch (edit) {
        case 0:
            OffsetAll(i % 2 == 0 ? 40 : -40, 25);
            break;
        case 1:
            if (!DragAndCancel(*kam)) {
                state.SkipWithError("the chamber was not dragged and brought back");
                EndEdit();
            }
            break;
        case 2:
            if (TPipe* pipe = ServicePipe(*kam)) {
                EditorState.SetOperation(opDevideUch);
                DevideTip = 3;
                const TObjMessage m =
                    Message(TMouseMsg::LButtonDown, QPoint(int(kam->Xo()) + 50, int(kam->Yo()) + 54), 0);
                pipe->Devide(gForm.get(), m.LParam(), 3, -1, -1);
                EndEdit();
            }
            break;
        case 3:
            SchemArraysServiceInstance().LoadObjectsInfo(QuarterIds(*kam));
            break;
        default:
            PastePoint = TRealPoint {kam->Xo() + 300, kam->Yo() + 300};
            PasteElements(true);
            UnSelectAll();
            break;
        }
        const double t0 = ThreadCpuUs();
        PressAt(at);
        pressUs += ThreadCpuUs() - t0;
        ++i;
    }
    if (edit == 0) {
        UnSelectAll();
        ClearOpersAll();
    }
    editorHost.reset();
    tools.reset();
    delete EditorForm;
    SetDialogAnswerer(nullptr);
    static const char* const kEdits[] = {
        "selection moved", "move cancelled with lines", "pipe split", "quarter reloaded", "houses pasted"};
    state.SetLabel(std::string(BenchTownName(gDense)) + ": " + kEdits[edit]);
    state.counters["objects"] = Loaded();
    state.counters["first press us"] = pressUs / double(i);
    state.counters["builds"] = double(SpatialIndexBuilds() - builds);
}

// With VD_BENCH_SAVE_DIR set, the picture a benchmark ended with is written there, so that
// two builds can be checked to paint the same.
void SavePicture(benchmark::State& state, const char* name = "repaint")
{
    const QString dir = qEnvironmentVariable("VD_BENCH_SAVE_DIR");
    if (dir.isEmpty())
        return;
    const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                             .arg(dir, QLatin1String(gDense ? "dense" : "sparse"), QLatin1String(name))
                             .arg(state.range(0))
                             .arg(state.range(1));
    if (!gForm->BackBuffer()->save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

// Args: zoom in percent, 1 over the town's centre or 0 over the scheme's origin corner.
void BM_Repaint(benchmark::State& state)
{
    Setup();
    const int zoom = int(state.range(0));
    if (state.range(1) != 0)
        ViewCentre(zoom);
    else
        View(zoom, 0, 0);
    for (auto _ : state)
        gForm->RepaintAll();
    state.counters["objects"] = Loaded();
    state.SetLabel(BenchTownName(gDense));
    SavePicture(state);
}
BENCHMARK(BM_Repaint)
    ->Args({5, 1})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);

// Mouse moves over the window while a chamber is the object in edit (taken by a press).
void BM_MouseMoveWhileEditing(benchmark::State& state)
{
    Setup();
    View(100, 0, 0);
    const TTKam& kam = *gChambers[gChambers.size() / 2];
    if (PressAt(QPoint(int(kam.Xo()), int(kam.Yo())), false).first != obTKam) {
        state.SkipWithError("the press took no chamber");
        EndEdit();
        return;
    }
    int step = 0;
    int taken = 0;
    for (auto _ : state) {
        TObjMessage m = Message(TMouseMsg::MouseMove, QPoint(int(kam.Xo()) + 200 + step % 64, int(kam.Yo()) + 90), 0);
        DispatchToObjects(gForm.get(), m);
        taken += m.Result != 0 ? 1 : 0;
        ++step;
    }
    EndEdit();
    state.counters["objects"] = Loaded();
    state.counters["taken %"] = 100.0 * taken / double(state.iterations());
    state.SetLabel(BenchTownName(gDense));
}
BENCHMARK(BM_MouseMoveWhileEditing)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);

// Args: zoom in percent, 1 with the navigator open. The view over the town's centre goes 40
// pixels right and back, one step a round, each with the repaint it causes; back where it
// started at the end, so that the picture does not depend on the number of rounds.
void BM_PanStep(benchmark::State& state)
{
    Setup();
    TNavigatorHost host;
    TServiceRegistration<ISchemFormHost> registered(&host);
    TNavigationForm* nav = nullptr;
    if (state.range(1) != 0) {
        nav = new TNavigationForm(gForm.get());
        nav->setObjectName(QStringLiteral("NavigationForm"));
        nav->show();
    }
    ViewCentre(int(state.range(0)));
    int step = 40;
    for (auto _ : state) {
        gForm->SetHorzPos(gForm->HorzPos() + step);
        gForm->UpdateNow();
        if (nav)
            nav->NavigationPBox->repaint();
        step = -step;
    }
    if (step < 0) {
        gForm->SetHorzPos(gForm->HorzPos() + step);
        gForm->UpdateNow();
    }
    state.counters["objects"] = Loaded();
    state.SetLabel(BenchTownName(gDense));
    SavePicture(state, "pan");
    if (nav) {
        state.counters["thumbnails"] = nav->ThumbnailDraws();
        SaveNavigatorPicture(*nav, state, gDense ? "dense-navigator" : "sparse-navigator");
        delete nav;
    }
}
BENCHMARK(BM_PanStep)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);

// Last, so that the pictures of the repaints do not depend on the edits.
BENCHMARK(BM_PressAfterEdit)
    ->DenseRange(0, 4)
    ->Iterations(BenchSize(10, 2))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunTownBenches(argc, argv, gTown, gElements, [] {
        gForm.reset();
        gWindows.reset();
        RegisterService<ISchemArrays>(nullptr);
        RegisterService<ISchemAppearance>(nullptr);
        delete gDir;
    });
}
