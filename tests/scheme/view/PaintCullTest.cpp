// The scheme window over a generated town: a repaint that visits only the objects near the
// area it draws, and a scroll that moves the picture and draws only the strips it uncovers,
// give the same pixels as a repaint that visits every object.
#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "TownObjects.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/PaintBands.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include <QTest>

#include <memory>
#include <random>
#include <utility>

namespace {

constexpr int kNetwork = 3;

class TPanHost : public ISchemFormHost
{
public:
    bool MoveScreenChecked() override { return Checked; }
    void ExecuteMoveScreen() override
    {
        Checked = !Checked;
        if (Checked) {
            EditorState.SavedModeFlags = EditorState.ModeFlags();
            EditorState.SetModeFlags({emMoveScreen});
        } else {
            EditorState.SetModeFlags(EditorState.SavedModeFlags);
        }
    }
    bool Checked = false;
};

template <class T> T* Place(TSchemObjectsArr<T>* arr, int id, float x, float y)
{
    return PlaceTownObject(arr, id, x, y, kNetwork);
}

// Calls f(bx, by, x0, y0) for each block of a side x side town, (x0, y0) its corner.
template <class F> void ForEachBlock(int side, F f)
{
    for (int bx = 0; bx < side; ++bx) {
        for (int by = 0; by < side; ++by)
            f(bx, by, 200 + bx * 600.0f, 200 + by * 600.0f);
    }
}

// A town of blocks on a 600-unit pitch: chambers with captions set off and turned, pipes of
// several widths, consumers with captions far from their outlines, nodes, pipe labels, texts;
// some objects on the piezometric route (their flags stand above them).
void BuildBlocks(int side)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> jitter(-30, 30);
    int id = 0;
    for (int bx = 0; bx < side; ++bx) {
        for (int by = 0; by < side; ++by) {
            const float x0 = 200 + bx * 600.0f;
            const float y0 = 200 + by * 600.0f;
            TTKam* tk = Place(TKamArr, ++id, x0, y0);
            tk->SetSign(QStringLiteral("ТК"));
            tk->SetFillColor(0xC0C0C0);
            tk->SetCaption(QStringLiteral("ТК-%1").arg(id));
            tk->SetxCap(-60 + jitter(rng));
            tk->SetyCap(-40);
            tk->SetCapAngle(qint16(by % 3 == 0 ? 90 : 0));
            tk->SetOnWay(bx % 2 == 0);
            tk->SetIsReady(true);
            for (int k = 0; k < 2; ++k) {
                TPipe* p = Place(PipeArr, ++id, x0, y0 + 8 * k);
                p->SetVertexArray({{0, 0}, {600, float(jitter(rng))}});
                p->SetTol(1 + 2 * k);
                p->SetIsReady(true);
            }
            for (int c = 0; c < 4; ++c) {
                TPotreb* pt = Place(PotrebArr, ++id, x0 + 60 + c * 120, y0 + 120 + jitter(rng));
                pt->SetVertexArray({{0, 0}, {70, 0}, {70, 40}, {0, 40}});
                pt->SetCaption(QStringLiteral("ул. Садовая, дом %1").arg(id));
                pt->SetxCap(c == 3 ? 180 : 0);
                pt->SetyCap(c == 2 ? -90 : 45);
                pt->SetOnWay(c == 1);
                pt->SetIsReady(true);
            }
            TUsel* u = Place(UselArr, ++id, x0 + 300 + jitter(rng), y0 + 300);
            u->SetCaption(QStringLiteral("У-%1").arg(id));
            u->SetIsReady(true);
            TPipeLab* l = Place(PipeLabArr, ++id, x0 + 200, y0);
            l->SetVertexArray({{0, 0}, {40, -60}});
            l->SetCapDiam(QStringLiteral("219"));
            l->SetCapDlina(QStringLiteral("%1").arg(250 + id % 7));
            l->SetIsReady(true);
            TTextObject* t = Place(TextObjectArr, ++id, x0 + 20, y0 + 400);
            t->SetCaption(QStringLiteral("Квартал %1").arg(id));
            t->SetFontHeight(12);
            t->UpdateTxt();
            t->SetIsReady(true);
        }
    }
    SortAll();
}

// The first object of the array that pred accepts; nullptr when none.
template <class T, class P> T* FirstWhere(TSchemObjectsArr<T>* arr, P pred)
{
    for (int i = 0; i < arr->Length(); ++i) {
        if (T* o = arr->GetObj(i); pred(o))
            return o;
    }
    return nullptr;
}

// Pipe labels and section labels of every leader position, some with long leaders that
// cross the blocks far from their tables, and tables of several widths and rows.
void AddLabels(int side)
{
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> jitter(-40, 40);
    int id = 100000;
    ForEachBlock(side, [&](int bx, int by, float x0, float y0) {
        const int k = bx * side + by;
        TPipeLab* l = Place(PipeLabArr, ++id, x0 + 350 + jitter(rng), y0 + 250 + jitter(rng));
        l->SetCapDiam(QStringLiteral("%1").arg(57 + 10 * (k % 30)));
        l->SetCapDlina(QStringLiteral("%1,5").arg(100 + id % 900));
        if (k % 3 == 0)
            l->SetCapRashod(QStringLiteral("%1 / %2").arg(k).arg(k * 7 % 1000));
        l->SetTip(1 + k % 8);
        if (k % 5 == 0) // a long leader, its end two blocks away
            l->SetVertexArray({l->GetRVertex(0), {float(jitter(rng) * 4), 1100}});
        l->SetIsReady(true);
        // Section labels belong to the combined view.
        TUchLab* u = PlaceTownObject(UchLabArr, ++id, x0 + 100 + jitter(rng), y0 + 450, 0);
        for (int n = 0; n <= k % 3; ++n) {
            TNetUchLabData net;
            net.Id = n + 1;
            net.cSign = QStringLiteral("Т%1").arg(n + 1);
            for (int p = 0; p <= (k + n) % 4; ++p)
                net.Pipes.push_back({id * 10 + p, QStringLiteral("%1").arg(76 + 25 * p), QStringLiteral("57")});
            u->Diams.push_back(net);
        }
        u->UpdateCaps();
        u->SetTip(1 + (k + 3) % 8);
        if (k % 7 == 0)
            u->SetVertexArray({u->GetRVertex(0), {-900, float(jitter(rng) * 3)}});
        u->SetIsReady(true);
    });
    SortAll();
}

// The kinds the blocks lack, one or two of each per block at its own place: sources, channels
// (the combined view's), drawn lines and areas, valves and the fixed equipment, survey marks,
// cadastral plots, drainage wells and clearing tanks; and consumers whose outlines are no
// rectangles along the axes: slanted, flat, one point, five vertices, or starting upwards.
void AddEveryKind(int side)
{
    int id = 200000;
    auto outline = [](auto* o, std::initializer_list<TRealPoint> pts) {
        o->SetVertexArray(QList<TRealPoint>(pts));
        o->SetIsReady(true);
    };
    ForEachBlock(side, [&](int bx, int by, float x0, float y0) {
        const int k = bx * side + by;
        outline(Place(KotelArr, ++id, x0 + 30, y0 + 480), {{0, 0}, {50, 0}, {50, 40}, {0, 40}});
        outline(Place(CTPArr, ++id, x0 + 100, y0 + 480), {{0, 0}, {30, 0}, {30, 20}, {0, 20}});
        outline(Place(PNSArr, ++id, x0 + 150, y0 + 480), {{0, 0}, {24, 10}, {0, 20}});
        outline(Place(ReservuarArr, ++id, x0 + 200, y0 + 480), {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
        outline(PlaceTownObject(KanalArr, ++id, x0, y0 + 20, 0), {{0, 0}, {580, 15}});
        TLine* area = Place(LineArr, ++id, x0 + 260, y0 + 470);
        area->SetIsPolygon(k % 2 == 0);
        outline(area, {{0, 0}, {90, 0}, {90, 60}, {20, 80}});
        Place(ZadvizhkaArr, ++id, x0 + 420, y0 + 10)->SetIsReady(true);
        Place(SchetchikArr, ++id, x0 + 440, y0 + 30)->SetIsReady(true);
        Place(RegulArr, ++id, x0 + 460, y0 + 10)->SetIsReady(true);
        Place(ShaibaArr, ++id, x0 + 480, y0 + 30)->SetIsReady(true);
        Place(PeremuchkaArr, ++id, x0 + 500, y0 + 10)->SetIsReady(true);
        Place(PozhGidrArr, ++id, x0 + 520, y0 + 30)->SetIsReady(true);
        Place(DrainKolodecArr, ++id, x0 + 540, y0 + 10)->SetIsReady(true);
        TDrainClear* tank = Place(DrainClearArr, ++id, x0 + 380, y0 + 500);
        tank->SetCaption(QStringLiteral("ОС-%1").arg(id));
        outline(tank, {{0, 0}, {60, 0}, {60, 30}, {0, 30}});
        TGeoLabel* mark = Place(GeoLabelArr, ++id, x0 + 560, y0 + 560);
        mark->SetCaption(QStringLiteral("%1,5").arg(120 + k));
        mark->SetIsReady(true);
        TKadastrObj* plot = Place(KadastrObjArr, ++id, x0 + 30, y0 + 200);
        plot->SetCaption(QStringLiteral("66:41:%1").arg(id));
        outline(plot, {{0, 0}, {250, 0}, {250, 180}, {0, 180}});
        TPotreb* slanted = Place(PotrebArr, ++id, x0 + 330, y0 + 560);
        outline(slanted, {{0, 0}, {60, 10}, {50, 40}, {-10, 30}});
        TPotreb* flat = Place(PotrebArr, ++id, x0 + 420, y0 + 560);
        outline(flat, {{0, 0}, {60, 0}, {60, float(k % 3)}, {0, float(k % 3)}});
        TPotreb* point = Place(PotrebArr, ++id, x0 + 500, y0 + 560);
        outline(point, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        TPotreb* five = Place(PotrebArr, ++id, x0 + 330, y0 + 420);
        outline(five, {{0, 0}, {40, 0}, {40, 30}, {20, 40}, {0, 30}});
        TPotreb* upwards = Place(PotrebArr, ++id, x0 + 420, y0 + 420);
        outline(upwards, {{0, 0}, {0, 30 + float(k % 4)}, {45, 30 + float(k % 4)}, {45, 0}});
    });
    SortAll();
}

class PaintCullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpSchemWorld();
        RegisterService<ISchemFormHost>(&fHost);
        RegisterService<ISchemAppearance>(&SchemTablesAppearance());
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emInfo});
        fGrid = ParamSet.Grid;
        ParamSet.Grid = TGridParams {};
        ParamSet.Grid.HorzRange = 8000;
        ParamSet.Grid.VertRange = 8000;
        ParamSet.Bgnd.Schema = true;
        ParamSet.ViewObj.TkUzCap = true;
        ParamSet.ViewObj.UchLab = true;
        fNetwork = ActiveNetwork;
        ActiveNetwork.Id = kNetwork;
        ActiveNetwork.Base = 0;
        UseTownCaptionFonts({obPotr, obTKam, obUsel, obPipeLab});
        SchemPaintOn = true;
        BuildBlocks(12);
        ASSERT_TRUE(ShowSchemWindow(fForm, 520, 380));
    }

    void TearDown() override
    {
        fForm.reset();
        SetPaintBands(0);
        SetBandPaintMinimum(0);
        SetSpatialPiecesFrom(0);
        SetSpatialIndexEnabled(true);
        SetSmallFormsEnabled(true);
        EditorState.Init();
        ActiveNetwork = fNetwork;
        ParamSet.Grid = fGrid;
        RegisterService<ISchemAppearance>(nullptr);
        RegisterService<ISchemFormHost>(nullptr);
        TearDownSchemWorld();
    }

    // The window's picture after a whole repaint, visiting every object or only those near.
    QImage Repainted(bool culled)
    {
        SetSpatialIndexEnabled(culled);
        fForm->RepaintAll();
        SetSpatialIndexEnabled(true);
        return fForm->BackBuffer()->copy();
    }

    void ExpectSame(const QImage& got, const QImage& want, const QString& what)
    {
        ASSERT_EQ(got.size(), want.size()) << qPrintable(what);
        int differ = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                if (got.pixel(x, y) != want.pixel(x, y)) {
                    if (differ++ == 0)
                        first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differ, 0) << qPrintable(what) << ": first at " << first.x() << "," << first.y();
    }

    // At each zoom and a few places, a repaint visiting the objects near paints what one visiting
    // every object paints, and something of the town is in the picture.
    void ExpectCulledAsFull(std::initializer_list<int> scales)
    {
        for (int scale : scales) {
            fForm->SetScaleAt(scale, QPoint(0, 0));
            for (QPoint at : {QPoint(0, 0), QPoint(333, 517), QPoint(1210, 905)}) {
                fForm->SetHorzPos(int(at.x() * scale / 100.0));
                fForm->SetVertPos(int(at.y() * scale / 100.0));
                const QImage full = Repainted(false);
                const QImage culled = Repainted(true);
                ExpectSame(culled, full, QStringLiteral("zoom %1 at %2,%3").arg(scale).arg(at.x()).arg(at.y()));
                EXPECT_NE(full, QImage(full.size(), full.format())) << scale;
            }
        }
    }

    // The window at 100 %, scrolled to (pos, pos), painted.
    void ShowAt100(int pos)
    {
        fForm->SetScaleAt(100, QPoint(0, 0));
        fForm->SetHorzPos(pos);
        fForm->SetVertPos(pos);
        Repainted(true);
    }

    QWidget* Area() { return fForm->SBox->viewport(); }

    // What a scroll by (dx, dy) has to show: the picture before it, moved, and where that
    // leaves the window uncovered, what a whole repaint at the new place shows. (The moved part
    // is not compared with the repaint: a thin slanted line that crosses the window's edge is
    // stepped from where it is cut, so a repaint may place a pixel of it one off.)
    static QImage MovedOver(const QImage& before, int dx, int dy, const QImage& repaint)
    {
        QImage want = repaint.copy();
        QPainter p(&want);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(dx, dy), before);
        return want;
    }

    TPanHost fHost;
    TGridParams fGrid;
    TActiveNetworkRec fNetwork;
    std::unique_ptr<TSchemForm> fForm;
};

TEST_F(PaintCullTest, RepaintOfTheObjectsInViewPaintsWhatTheWholeWalkPaints)
{
    // Small zooms (captions off, most of the town in view), the caption threshold, and large
    // zooms (captions capped), each at a few places.
    ExpectCulledAsFull({5, 20, 60, 61, 100, 150, 300});
}

TEST_F(PaintCullTest, LabelsInViewPaintWhatTheWholeWalkPaints)
{
    AddLabels(12);
    // A network's view shows the pipe labels, the combined view the section labels.
    for (int network : {kNetwork, 0}) {
        ActiveNetwork.Id = network;
        // Below the labels' zoom, at it, and above it with the font growing and then capped.
        for (int scale : {60, 65, 66, 100, 170, 300}) {
            fForm->SetScaleAt(scale, QPoint(0, 0));
            for (QPoint at : {QPoint(0, 0), QPoint(333, 517), QPoint(1210, 905), QPoint(2950, 2400)}) {
                fForm->SetHorzPos(int(at.x() * scale / 100.0));
                fForm->SetVertPos(int(at.y() * scale / 100.0));
                const QImage full = Repainted(false);
                const QImage culled = Repainted(true);
                ExpectSame(culled, full,
                    QStringLiteral("network %1 zoom %2 at %3,%4").arg(network).arg(scale).arg(at.x()).arg(at.y()));
            }
        }
        // The view's labels are in the picture: without them it differs.
        fForm->SetScaleAt(100, QPoint(0, 0));
        fForm->SetHorzPos(333);
        fForm->SetVertPos(517);
        const QImage with = Repainted(true);
        auto showLabels = [network](bool on) {
            if (network == 0) {
                for (int i = 0; i < UchLabArr->Length(); ++i)
                    UchLabArr->GetObj(i)->SetCanPaint(on);
            } else {
                for (int i = 0; i < PipeLabArr->Length(); ++i)
                    PipeLabArr->GetObj(i)->SetCanPaint(on);
            }
        };
        showLabels(false);
        EXPECT_NE(Repainted(true), with) << network;
        showLabels(true);
    }
    ActiveNetwork.Id = kNetwork;
}

TEST_F(PaintCullTest, EveryKindInViewPaintsWhatTheWholeWalkPaints)
{
    AddEveryKind(12);
    UseTownCaptionFonts({obKadastr, obGeoLab, obDrClear});
    // The cadastral plots' captions are painted from 20 %, counted for the view above 60 %.
    ExpectCulledAsFull({5, 20, 30, 60, 61, 100, 200});
    // The plots are in the picture, and the index lists them.
    fForm->SetScaleAt(100, QPoint(0, 0));
    fForm->SetHorzPos(333);
    fForm->SetVertPos(517);
    const QImage with = Repainted(true);
    for (int i = 0; i < KadastrObjArr->Length(); ++i)
        KadastrObjArr->GetObj(i)->SetCanPaint(false);
    EXPECT_NE(Repainted(true), with);
    std::vector<int> listed;
    EXPECT_TRUE(SpatialRectCandidates(obKadastr, 300, 500, 900, 900, listed));
    EXPECT_FALSE(listed.empty());
}

TEST_F(PaintCullTest, CheapFormsPaintWhatEveryObjectDrawnInFullPaints)
{
    AddLabels(12);
    AddEveryKind(12);
    const quint64 before = SmallFormsDrawn();
    // Each network kind shows its own kinds; the combined view the channels and section labels.
    struct TView
    {
        int Network;
        int Base;
    };
    for (TView view : {TView {kNetwork, 0}, TView {kNetwork, 2}, TView {kNetwork, 3}, TView {0, 0}}) {
        ActiveNetwork.Id = view.Network;
        ActiveNetwork.Base = view.Base;
        for (int scale : {5, 10, 20, 60, 100}) {
            fForm->SetScaleAt(scale, QPoint(0, 0));
            for (QPoint at : {QPoint(0, 0), QPoint(1210, 905)}) {
                fForm->SetHorzPos(int(at.x() * scale / 100.0));
                fForm->SetVertPos(int(at.y() * scale / 100.0));
                SetSmallFormsEnabled(false);
                const QImage full = Repainted(true);
                SetSmallFormsEnabled(true);
                const QImage cheap = Repainted(true);
                ExpectSame(cheap, full,
                    QStringLiteral("network %1 base %2 zoom %3 at %4,%5")
                        .arg(view.Network)
                        .arg(view.Base)
                        .arg(scale)
                        .arg(at.x())
                        .arg(at.y()));
            }
        }
    }
    ActiveNetwork.Id = kNetwork;
    ActiveNetwork.Base = 0;
    // The cheap forms were taken, not only the full ones.
    EXPECT_GT(SmallFormsDrawn() - before, 1000u);
}

TEST_F(PaintCullTest, BandsPaintedOnSeveralThreadsPaintWhatOnePainterPaints)
{
    AddEveryKind(12);
    // Beside the route's flags of the blocks: thick pipes, selected consumers and nodes, and a
    // consumer in edit, which paints itself in XOR wherever it is.
    for (int i = 0; i < PipeArr->Length(); i += 7) {
        TPipe* p = PipeArr->GetObj(i);
        p->SetTol(i % 2 == 0 ? 60 : 5);
        // Slanted: the line spreads beyond its rectangle by half its width.
        p->SetVertexArray({{0, 0}, {600, float(20 + i % 40)}});
    }
    for (int i = 0; i < PotrebArr->Length(); i += 5)
        PotrebArr->GetObj(i)->SetIsSelected(true);
    for (int i = 0; i < UselArr->Length(); i += 3)
        UselArr->GetObj(i)->SetIsSelected(true);
    // Thick slanted pipes whose lines end a few pixels above where a band of five starts, at 25 %
    // with the window at the origin: only their spread reaches into that band. The thickest,
    // thicker than any drawn before, make lines a hundred pixels wide.
    const int height = fForm->BackBuffer()->height();
    for (const auto& [tol, left] : {std::pair {60, 100.0f}, std::pair {400, 3200.0f}})
        for (int b = 1; b < 5; ++b) {
            const float bottom = float(height * b / 5 - 6) / 0.25f;
            TPipe* p = Place(PipeArr, 900000 + tol + b, left + 700 * b, bottom - 40);
            p->SetVertexArray({{0, 0}, {600, 40}});
            p->SetTol(tol);
            p->SetIsReady(true);
        }
    SortAll();
    const int edited = PotrebArr->Length() / 2;
    PotrebArr->GetObj(edited)->SetInEdit(true);
    EditorState.SetObjType(obPotr);
    EditorState.SetCurIndex(edited);
    // Every list in bands, however short; five bands across the window whatever the processor.
    SetBandPaintMinimum(1);
    const quint64 lists = ListsPaintedInBands();
    // The bands' lists made in pieces on several threads, the one painter's in one piece.
    auto painted = [&](int bands) {
        SetPaintBands(bands);
        SetSpatialPiecesFrom(bands > 1 ? 64 : 0);
        return Repainted(true);
    };
    for (int scale : {7, 10, 20, 25}) {
        fForm->SetScaleAt(scale, QPoint(0, 0));
        for (QPoint at : {QPoint(0, 0), QPoint(1210, 905), QPoint(3333, 2917)}) {
            fForm->SetHorzPos(int(at.x() * scale / 100.0));
            fForm->SetVertPos(int(at.y() * scale / 100.0));
            const QImage one = painted(1);
            ExpectSame(painted(5), one, QStringLiteral("zoom %1 at %2,%3").arg(scale).arg(at.x()).arg(at.y()));
            ExpectSame(painted(3), one, QStringLiteral("3 bands, zoom %1 at %2,%3").arg(scale).arg(at.x()).arg(at.y()));
        }
    }
    EXPECT_GT(ListsPaintedInBands() - lists, 50u);
    // A scroll draws the strip it uncovers in bands too.
    SetPaintBands(5);
    fForm->SetScaleAt(20, QPoint(0, 0));
    fForm->SetHorzPos(300);
    fForm->SetVertPos(200);
    Repainted(true);
    const QImage before = fForm->BackBuffer()->copy();
    fForm->SetHorzPos(337);
    fForm->SetVertPos(190);
    fForm->UpdateNow();
    const QImage scrolled = fForm->BackBuffer()->copy();
    SetPaintBands(1);
    SetSpatialPiecesFrom(0);
    ExpectSame(scrolled, MovedOver(before, -37, 10, Repainted(true)), QStringLiteral("scrolled in bands"));
    PotrebArr->GetObj(edited)->SetInEdit(false);
    EditorState.Init();
    EditorState.SetModeFlags(TEditModes {emInfo});
}

TEST_F(PaintCullTest, ALabelWidenedOrMovedStillCounts)
{
    AddLabels(12);
    ShowAt100(1300);
    // A pipe label out of view, left of it, whose table grows into it, and then whose leader
    // is drawn across it.
    TPipeLab* far = FirstWhere(
        PipeLabArr, [](TPipeLab* l) { return l->Xo() > 900 && l->Xo() < 1200 && l->Yo() >= 1390 && l->Yo() < 1600; });
    ASSERT_NE(far, nullptr);
    far->SetCapDiam(QStringLiteral("Ду 1000 в две нитки, сталь, изоляция ППУ, %1").arg(far->Id()));
    const QImage wide = Repainted(true);
    ExpectSame(wide, Repainted(false), QStringLiteral("widened table"));
    far->SetTip(1);
    far->SetVertexArray({far->GetRVertex(0), {700, 100}});
    // As an edit of the leader ends: the label repainted where it stands now.
    far->UpdateAllWindows(nullptr);
    const QImage culled = Repainted(true);
    const QImage full = Repainted(false);
    ExpectSame(culled, full, QStringLiteral("moved leader"));
    // The label is in the picture: without it the picture differs.
    far->SetCapDiam(QString());
    far->SetVertexArray({far->GetRVertex(0), far->GetRVertex(0)});
    EXPECT_NE(Repainted(false), full);
}

TEST_F(PaintCullTest, ACaptionMovedOrLengthenedStillCounts)
{
    ShowAt100(400);
    // A consumer out of view gets a caption that reaches into it.
    TPotreb* far = FirstWhere(PotrebArr, [](TPotreb* p) { return p->Xo() > 1300 && p->Yo() > 1300 && p->Yo() < 1500; });
    ASSERT_NE(far, nullptr);
    EditorState.ObjId = far->Id();
    far->SetCaption(QStringLiteral("ул. Садовая, очень длинный адрес дома номер %1").arg(far->Id()));
    EditorState.ObjId = -1;
    Repainted(true);
    far->SetxCap(600 - far->Xo());
    far->SetyCap(500 - far->Yo());
    const QImage culled = Repainted(true);
    const QImage full = Repainted(false);
    ExpectSame(culled, full, QStringLiteral("moved caption"));
    // The caption is in the picture: without it the picture differs.
    far->SetCapVis(false);
    EXPECT_NE(Repainted(false), full);
    far->SetCapVis(true);
}

TEST_F(PaintCullTest, CaptionReachesMeasuredWithTheIndexAtALoadsEndHold)
{
    // As a load ends: a consumer's caption far from it, the arrays sorted (every reach out of
    // date), then the index and the reaches built together before any paint.
    TPotreb* far = FirstWhere(PotrebArr, [](TPotreb* p) { return p->Xo() > 1300 && p->Yo() > 1300 && p->Yo() < 1500; });
    ASSERT_NE(far, nullptr);
    far->SetxCap(600 - far->Xo());
    far->SetyCap(500 - far->Yo());
    SortAll();
    BuildPaintIndexes();
    for (const auto& [what, cap] : {std::pair {"measured at the load's end", QPointF(600, 500)},
             std::pair {"moved after it", QPointF(450, 650)}}) {
        far->SetxCap(cap.x() - far->Xo());
        far->SetyCap(cap.y() - far->Yo());
        fForm->SetScaleAt(100, QPoint(0, 0));
        fForm->SetHorzPos(400);
        fForm->SetVertPos(400);
        const QImage culled = Repainted(true);
        const QImage full = Repainted(false);
        ExpectSame(culled, full, QString::fromUtf8(what));
        // The caption is in the picture.
        far->SetCapVis(false);
        EXPECT_NE(Repainted(false), full) << what;
        far->SetCapVis(true);
    }
}

TEST_F(PaintCullTest, PanMovesThePictureAndDrawsTheStripsAsAWholeRepaintWould)
{
    for (int scale : {25, 100, 200}) {
        fForm->SetScaleAt(scale, QPoint(0, 0));
        fForm->SetHorzPos(int(600 * scale / 100.0));
        fForm->SetVertPos(int(600 * scale / 100.0));
        Repainted(true);
        // A pan by the mouse: Shift-drag over the drawing area, in steps of every direction.
        QTest::keyPress(fForm->SBox, Qt::Key_Shift);
        ASSERT_TRUE(fHost.Checked);
        QPoint at(300, 200);
        QTest::mousePress(Area(), Qt::LeftButton, Qt::ShiftModifier, at);
        for (QPoint step : {QPoint(-40, 0), QPoint(-40, -25), QPoint(13, 37), QPoint(0, -40), QPoint(31, 0)}) {
            const int h = fForm->HorzPos();
            const int v = fForm->VertPos();
            const QImage before = fForm->BackBuffer()->copy();
            at += step;
            QTest::mouseMove(Area(), at);
            ASSERT_EQ(fForm->HorzPos(), h - step.x());
            ASSERT_EQ(fForm->VertPos(), v - step.y());
            const QImage panned = fForm->BackBuffer()->copy();
            EXPECT_FALSE(fForm->CanPaint()) << "the pan holds other repaints back";
            EXPECT_NE(panned, before) << "the picture follows the mouse";
            fForm->SetCanPaint(true);
            const QImage full = Repainted(false);
            fForm->SetCanPaint(false);
            ExpectSame(panned, MovedOver(before, step.x(), step.y(), full),
                QStringLiteral("zoom %1 after a step of %2,%3").arg(scale).arg(step.x()).arg(step.y()));
        }
        QTest::mouseRelease(Area(), Qt::LeftButton, Qt::ShiftModifier, at);
        QTest::keyRelease(fForm->SBox, Qt::Key_Shift);
        ASSERT_FALSE(fHost.Checked);
    }
}

TEST_F(PaintCullTest, ScrollBarsMoveThePictureToo)
{
    fForm->SetScaleAt(100, QPoint(0, 0));
    fForm->SetHorzPos(700);
    fForm->SetVertPos(700);
    Repainted(true);
    for (QPoint to : {QPoint(740, 690), QPoint(733, 711), QPoint(400, 711)}) {
        const QPoint from(fForm->HorzPos(), fForm->VertPos());
        const QImage before = fForm->BackBuffer()->copy();
        fForm->SetHorzPos(to.x());
        fForm->SetVertPos(to.y());
        fForm->UpdateNow();
        const QImage scrolled = fForm->BackBuffer()->copy();
        const QImage full = Repainted(false);
        ExpectSame(scrolled, MovedOver(before, from.x() - to.x(), from.y() - to.y(), full),
            QStringLiteral("scrolled to %1,%2").arg(to.x()).arg(to.y()));
    }
}

} // namespace
