// The spatial index beside the arrays gives the same answers as a scan of the arrays: on a
// random town of chambers, nodes and lines, before and after objects move, come and go, or
// the arrays are reordered.

#include "AllArraysTestKit.h"

#include "platform/core/Rounding.h"
#include "scheme/arrays/PaintCull.h"
#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/SchemAppearance.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

class SpatialIndexTest : public AllArraysFixture
{
protected:
    void SetUp() override
    {
        AllArraysFixture::SetUp();
        BuildTown(3000);
    }
    void TearDown() override
    {
        SetSpatialIndexEnabled(true);
        SetSpatialPiecesFrom(0);
        AllArraysFixture::TearDown();
    }

    // Chambers, nodes of two networks and lines, spread over 20000 x 20000 units, with
    // clusters so that many objects overlap.
    void BuildTown(int n)
    {
        QRandomGenerator rnd(20261214);
        auto coord = [&] { return float(rnd.bounded(20000)); };
        int id = 1;
        for (int i = 0; i < n; ++i) {
            const float x = i % 10 == 0 ? 5000 + float(rnd.bounded(40)) : coord();
            const float y = i % 10 == 0 ? 5000 + float(rnd.bounded(40)) : coord();
            switch (i % 3) {
            case 0:
                Put(*TKamArr, id++, x, y);
                break;
            case 1:
                Put(*UselArr, id++, x, y)->SetIdNetwork(i % 2 == 0 ? 5 : 9);
                break;
            default: {
                TLine* l = Put(*LineArr, id++, x, y);
                QList<TRealPoint> pts;
                const int count = 2 + int(rnd.bounded(4));
                for (int v = 0; v < count; ++v)
                    pts.append({float(rnd.bounded(200)) - 100, float(rnd.bounded(200)) - 100});
                // A few long lines cross the whole town.
                if (i % 997 == 2)
                    pts.append({2500, 2200});
                l->SetVertexArray(pts);
                break;
            }
            }
        }
    }

    // Query points: near existing origins and vertices, and anywhere.
    std::vector<QPointF> Points(int n)
    {
        QRandomGenerator rnd(7);
        std::vector<QPointF> pts;
        for (int i = 0; i < n; ++i) {
            if (i % 2 == 0) {
                const TSchemObjectsArr<TUsel>* nodes = UselArr;
                const TSchemObject* o = i % 4 == 0
                    ? static_cast<const TSchemObject*>(TKamArr->GetObj(int(rnd.bounded(TKamArr->Length()))))
                    : nodes->GetObj(int(rnd.bounded(nodes->Length())));
                pts.emplace_back(o->Xo() + float(rnd.bounded(12)) - 2, o->Yo() + float(rnd.bounded(12)) - 2);
            } else {
                pts.emplace_back(float(rnd.bounded(20000)), float(rnd.bounded(20000)));
            }
        }
        return pts;
    }

    struct TUselAnswer
    {
        int code;
        QString id;
        int index;
        bool operator==(const TUselAnswer&) const = default;
    };
    static TUselAnswer Usel(const QPointF& p, int network)
    {
        TUselAnswer a {-5, {}, 0};
        FindUselAt(int(p.x()), int(p.y()), network, a.code, a.id, a.index);
        return a;
    }

    struct TNearAnswer
    {
        bool found;
        float x, y;
        bool operator==(const TNearAnswer&) const = default;
    };
    static TNearAnswer Near(TObjType kind, int exclude, const QPointF& p)
    {
        TNearAnswer a {false, 0, 0};
        a.found = FindNearObject(kind, exclude, float(p.x()), float(p.y()), a.x, a.y);
        return a;
    }

    // Which object takes a left press in the editor mode at a client point: it becomes the
    // current object. The editor is reset afterwards.
    std::pair<TObjType, int> Taker(const QPointF& p)
    {
        EditorState.SetModeFlags(TEditModes {emEditor});
        TObjMessage m =
            Press(TMouseMsg::LButtonDown, int(p.x()) - Windows.Window.Horz, int(p.y()) - Windows.Window.Vert);
        DispatchToObjects(&Windows.Window, m);
        std::pair<TObjType, int> taker {EditorState.ObjType(), EditorState.ObjIndex()};
        if (TSchemObject* o = SchemArrayObjectAt(taker.first, taker.second))
            o->SetInEdit(false);
        EditorState.Init();
        EditorState.ObjId = -1;
        return taker;
    }

    // Every question answered with the index and by a scan, compared.
    void ExpectSameAnswers(const std::vector<QPointF>& pts)
    {
        for (const QPointF& p : pts) {
            SetSpatialIndexEnabled(false);
            const TUselAnswer u5 = Usel(p, 5);
            const TUselAnswer u9 = Usel(p, 9);
            const TNearAnswer line = Near(obLine, 3, p);
            const TNearAnswer pipe = Near(obTruba, -1, p);
            SetSpatialIndexEnabled(true);
            EXPECT_EQ(Usel(p, 5), u5) << p.x() << "," << p.y();
            EXPECT_EQ(Usel(p, 9), u9) << p.x() << "," << p.y();
            EXPECT_EQ(Near(obLine, 3, p), line) << p.x() << "," << p.y();
            EXPECT_EQ(Near(obTruba, -1, p), pipe) << p.x() << "," << p.y();
        }
    }
};

TEST_F(SpatialIndexTest, AnswersAsTheScanDoesOnARandomTown)
{
    const std::vector<QPointF> pts = Points(400);
    ExpectSameAnswers(pts);
    // The questions found something: the comparison is not between two empty answers.
    int hits = 0;
    for (const QPointF& p : pts)
        hits += Usel(p, 5).index >= 0 ? 1 : 0;
    EXPECT_GT(hits, 50);
}

// Boxes over much of a dense town list thousands of lines, many filed in several cells: the
// list holds each once, ascending, and every line whose rectangle meets the box; also where the
// question is answered in pieces on several threads.
TEST_F(SpatialIndexTest, LongListsHoldEachObjectOnceInArrayOrder)
{
    QRandomGenerator rnd(5);
    int id = 100000;
    for (int i = 0; i < 6000; ++i) {
        TLine* l = Put(*LineArr, id++, float(rnd.bounded(20000)), float(rnd.bounded(20000)));
        l->SetVertexArray({{0, 0}, {float(rnd.bounded(900)), float(rnd.bounded(900)) - 450}});
    }
    const struct
    {
        double x1, y1, x2, y2;
    } boxes[] = {{-100, -100, 21000, 21000}, {0, 0, 10000, 20000}, {4000, 0, 5800, 20000}, {7000, 7000, 9000, 9000}};
    std::size_t longest = 0;
    for (const std::size_t piecesFrom : {std::size_t(0), std::size_t(64)})
        for (const auto& b : boxes) {
            SetSpatialPiecesFrom(piecesFrom);
            std::vector<int> expected;
            for (int i = 0; i < LineArr->Length(); ++i) {
                const TIntRect rc = LineArr->GetObj(i)->GetRect();
                if (rc.Left - 1.0 <= b.x2 && rc.Right + 1.0 >= b.x1 && rc.Top - 1.0 <= b.y2 && rc.Bottom + 1.0 >= b.y1)
                    expected.push_back(i);
            }
            std::vector<int> listed;
            ASSERT_TRUE(SpatialRectCandidates(obLine, b.x1, b.y1, b.x2, b.y2, listed));
            // Ascending without repeats, every line that meets the box, and besides them only the
            // few long lines filed everywhere.
            EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<int>()) == listed.end());
            EXPECT_TRUE(std::includes(listed.begin(), listed.end(), expected.begin(), expected.end()))
                << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2;
            EXPECT_LE(listed.size(), expected.size() + 10);
            longest = std::max(longest, listed.size());
            // Asked again: nothing of the last answer stays behind.
            std::vector<int> again;
            ASSERT_TRUE(SpatialRectCandidates(obLine, b.x1, b.y1, b.x2, b.y2, again));
            EXPECT_EQ(again, listed);
        }
    EXPECT_GT(longest, 5000u);
}

// The limit of a list counts objects, not the cells that hold them: lines filed in a dozen cells
// each are listed while there are no more of them than the limit, and given up one above it.
TEST_F(SpatialIndexTest, TheLimitOfAListCountsEachObjectOnce)
{
    int id = 200000;
    for (int i = 0; i < 500; ++i) {
        TLine* l = Put(*LineArr, id++, 30000 + float(i % 50) * 8, 30000 + float(i / 50) * 8);
        l->SetVertexArray({{0, 0}, {700, 500}});
    }
    std::vector<int> expected;
    for (int i = 0; i < LineArr->Length(); ++i) {
        const TIntRect rc = LineArr->GetObj(i)->GetRect();
        if (rc.Right + 1.0 >= 29900 && rc.Bottom + 1.0 >= 29900)
            expected.push_back(i);
    }
    ASSERT_GE(expected.size(), 500u);
    struct TCase
    {
        std::size_t limit;
        bool over;
    };
    for (const TCase c : {TCase {expected.size() + 12, false}, TCase {expected.size() - 1, true}}) {
        std::vector<int> listed;
        bool over = !c.over;
        ASSERT_TRUE(SpatialRectCandidatesUpTo(obLine, 29900, 29900, 40000, 40000, c.limit, listed, over));
        EXPECT_EQ(over, c.over) << "limit " << c.limit;
        if (c.over) {
            EXPECT_TRUE(listed.empty());
        } else {
            EXPECT_TRUE(std::includes(listed.begin(), listed.end(), expected.begin(), expected.end()));
            EXPECT_LE(listed.size(), expected.size() + 12) << "the long lines filed everywhere besides";
        }
    }
}

// A repaint's list tells which of its objects are in view so that they skip their own view
// test: at every zoom and scroll, small and large boxes, each object said to be in view passes
// its own test, every object whose rectangle passes it is said to be (but for the long lines
// filed everywhere), and no object left out of the list is in view; also where the list is
// made in pieces on several threads.
TEST_F(SpatialIndexTest, APaintListTellsWhichObjectsAreInViewAsTheirOwnTestDoes)
{
    const TSchemArrayAccess* lines = RegisteredSchemArray(obLine);
    ASSERT_NE(lines, nullptr);
    struct TView
    {
        double scale;
        int horz, vert;
        TIntRect clip;
    };
    const TView views[] = {{0.05, -3, 7, {0, 0, 1599, 999}}, {0.05, 190, 211, {0, 0, 1599, 999}},
        {0.37, 1201, 877, {0, 0, 799, 599}}, {1.0, 4600, 4700, {0, 0, 1599, 999}}, {1.0, 4970, 4990, {3, 5, 60, 40}},
        {2.5, 12503, 12497, {0, 0, 1599, 999}}, {0.133, 0, 0, {10, 20, 1500, 900}}};
    int known = 0;
    for (const std::size_t piecesFrom : {std::size_t(0), std::size_t(64)})
        for (const TView& v : views) {
            SetSpatialPiecesFrom(piecesFrom);
            TPaintView view(v.scale, v.horz, v.vert, v.clip);
            std::vector<int> listed;
            std::vector<char> inView;
            ASSERT_TRUE(PaintCandidates(obLine, *lines, view, listed, inView)) << v.scale;
            ASSERT_EQ(inView.size(), listed.size());
            std::vector<char> said(std::size_t(lines->Length()), 0);
            for (std::size_t k = 0; k < listed.size(); ++k)
                said[std::size_t(listed[k])] = inView[k] ? 1 : 2;
            for (int i = 0; i < lines->Length(); ++i) {
                TSchemObject* o = lines->ObjectAt(i);
                const bool own = o->IsInView(v.horz, v.vert, v.clip, float(v.scale));
                const bool rect = ScreenRectMeets(o->GetRect(), float(v.scale), v.horz, v.vert, v.clip);
                const TIntRect r = o->GetRect();
                const bool long_ = (r.Right - r.Left) > 1500 || (r.Bottom - r.Top) > 1500;
                if (said[std::size_t(i)] == 1)
                    EXPECT_TRUE(own) << v.scale << " line " << i;
                if (!long_)
                    EXPECT_EQ(said[std::size_t(i)] == 1, rect) << v.scale << " line " << i;
                if (said[std::size_t(i)] == 0)
                    EXPECT_FALSE(own) << v.scale << " line " << i;
                known += said[std::size_t(i)] == 1 ? 1 : 0;
            }
        }
    EXPECT_GT(known, 2000);
}

TEST_F(SpatialIndexTest, DispatchReachesTheSameObjectAtEveryZoom)
{
    const std::vector<QPointF> pts = Points(80);
    int taken = 0;
    for (int scale : {100, 37, 160}) {
        Windows.Window.ScalePct = scale;
        Windows.Window.Horz = 13;
        Windows.Window.Vert = 29;
        for (const QPointF& schemePoint : pts) {
            const QPointF p(schemePoint.x() * scale / 100.0, schemePoint.y() * scale / 100.0);
            SetSpatialIndexEnabled(false);
            const auto scanned = Taker(p);
            SetSpatialIndexEnabled(true);
            EXPECT_EQ(Taker(p), scanned) << scale << ": " << p.x() << "," << p.y();
            taken += scanned.second >= 0 ? 1 : 0;
        }
    }
    EXPECT_GT(taken, 30);
}

// The pipe labels' font, registered for the life of the object.
class TLabelLook : public ISchemAppearance
{
public:
    TLabelLook() { RegisterService<ISchemAppearance>(this); }
    ~TLabelLook() override { RegisterService<ISchemAppearance>(nullptr); }
    TObjFont ObjFont(TObjType type) override
    {
        if (type == obKadastr)
            return TObjFont {11, 14, QStringLiteral("DejaVu Sans"), QStringLiteral("Kadastr"), true};
        return type == obPipeLab ? TObjFont {12, 15, QStringLiteral("Arial"), QStringLiteral("UchLab"), true}
                                 : TObjFont {};
    }
    TColor ElementColor(const QString&, int) override { return 0; }
};

// Pipe labels with tables of many sizes, laid out at the zoom of the press or at another: a
// press lands on the same label with the index of their origins as with the scan.
TEST_F(SpatialIndexTest, DispatchReachesTheSameLabelAtEveryZoom)
{
    TLabelLook look;
    const TViewObj savedView = ParamSet.ViewObj;
    ParamSet.ViewObj.MDiam = true;
    ParamSet.ViewObj.MDlina = true;
    QRandomGenerator rnd(11);
    std::vector<TPipeLab*> labels;
    for (int i = 0; i < 300; ++i) {
        const bool crowd = i % 3 == 0;
        const float x = crowd ? 7000 + float(rnd.bounded(80)) : float(rnd.bounded(20000));
        const float y = crowd ? 7000 + float(rnd.bounded(80)) : float(rnd.bounded(20000));
        TPipeLab* lab = Put(*PipeLabArr, 90000 + i, x, y);
        lab->SetIdNetwork(5);
        lab->SetCapDiam(QString(1 + int(rnd.bounded(14)), QLatin1Char('9')));
        lab->SetCapDlina(QString(1 + int(rnd.bounded(6)), QLatin1Char('7')));
        labels.push_back(lab);
    }
    int taken = 0;
    for (int scale : {100, 37, 160, 400}) {
        Windows.Window.ScalePct = scale;
        Windows.Window.Horz = 13;
        Windows.Window.Vert = 29;
        const double s = scale / 100.0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            TPipeLab* lab = labels[i];
            // Most tables laid out at this zoom, some left as another zoom laid them out.
            if (i % 4 != 0)
                lab->CalcLabRect(false, s);
            const QSize table(lab->LabRect().Right, lab->LabRect().Bottom);
            const QPointF p(lab->Xo() * s + rnd.bounded(table.width() + 8) - 4,
                lab->Yo() * s + rnd.bounded(table.height() + 8) - 4);
            SetSpatialIndexEnabled(false);
            const auto scanned = Taker(p);
            SetSpatialIndexEnabled(true);
            EXPECT_EQ(Taker(p), scanned) << scale << ": " << p.x() << "," << p.y();
            taken += scanned.first == obPipeLab && scanned.second >= 0 ? 1 : 0;
        }
    }
    ParamSet.ViewObj = savedView;
    EXPECT_GT(taken, 400);
    EXPECT_GE(TLabObject::TableReach().width(), 14 * 6) << "wide tables were laid out";
}

// Cadastral plots are hit on their captions only, which stand off the plots every way and are
// of many lengths: a press around a caption lands on the same plot with the index of the
// captions' anchors as with the scan, at every zoom, and still after the captions are
// lengthened and set off elsewhere, plots are moved, taken out and added.
TEST_F(SpatialIndexTest, DispatchReachesTheSameCadastralPlotAtEveryZoom)
{
    TLabelLook look;
    QRandomGenerator rnd(17);
    auto caption = [&rnd](int id) {
        return QStringLiteral("66:%1:").arg(id) + QString(int(rnd.bounded(24)), QLatin1Char('W'));
    };
    auto addPlot = [&](int id) {
        const bool crowd = id % 3 == 0;
        const float x = crowd ? 9000 + float(rnd.bounded(120)) : float(rnd.bounded(20000));
        const float y = crowd ? 9000 + float(rnd.bounded(120)) : float(rnd.bounded(20000));
        TKadastrObj* plot = Put(*KadastrObjArr, id, x, y);
        plot->SetVertexArray({{0, 0}, {300, 0}, {300, 200}, {0, 200}});
        plot->SetCaption(caption(id));
        plot->SetxCap(double(rnd.bounded(700)) - 300);
        plot->SetyCap(double(rnd.bounded(500)) - 200);
    };
    for (int i = 0; i < 300; ++i)
        addPlot(95000 + i);
    // A caption set off by no number at all stands where its hit test rounds it to.
    KadastrObjArr->GetObj(5)->SetxCap(std::numeric_limits<double>::quiet_NaN());
    KadastrObjArr->GetObj(6)->SetyCap(std::numeric_limits<double>::quiet_NaN());
    // Presses in and around each plot's caption box at the zoom.
    auto pressAround = [&](int scale) {
        Windows.Window.ScalePct = scale;
        Windows.Window.Horz = 13;
        Windows.Window.Vert = 29;
        const double s = scale / 100.0;
        const TObjFont lf = look.ObjFont(obKadastr);
        QFont f(lf.fName);
        f.setPixelSize(std::min(RoundHalfEven(lf.fSize * s), lf.fMaxSize));
        const QFontMetrics fm(f);
        int taken = 0;
        for (int i = 0; i < KadastrObjArr->Length(); ++i) {
            TKadastrObj* plot = KadastrObjArr->GetObj(i);
            const double ax = std::isnan(plot->GetxCap()) ? 0 : (plot->Xo() + plot->GetxCap()) * s;
            const double ay = std::isnan(plot->GetyCap()) ? 0 : (plot->Yo() + plot->GetyCap()) * s;
            const int w = fm.horizontalAdvance(plot->GetCaption());
            const QPointF p(ax + rnd.bounded(w + 8) - 4, ay + rnd.bounded(fm.height() + 8) - 4);
            SetSpatialIndexEnabled(false);
            const auto scanned = Taker(p);
            SetSpatialIndexEnabled(true);
            EXPECT_EQ(Taker(p), scanned) << scale << ": " << p.x() << "," << p.y();
            taken += scanned.first == obKadastr && scanned.second >= 0 ? 1 : 0;
        }
        return taken;
    };
    int taken = 0;
    for (int scale : {100, 37, 160, 400, 15})
        taken += pressAround(scale);
    EXPECT_GT(taken, 700);
    std::vector<int> near;
    EXPECT_TRUE(SpatialAnchorCandidates(obKadastr, 8000, 8000, 10000, 10000, near)) << "the plots are indexed";
    EXPECT_FALSE(near.empty());

    const quint64 builds = SpatialIndexBuilds();
    for (int i = 0; i < KadastrObjArr->Length(); i += 3) {
        TKadastrObj* plot = KadastrObjArr->GetObj(i);
        EditorState.ObjId = plot->Id();
        plot->SetCaption(plot->GetCaption() + QStringLiteral(" (исправлен, площадь 0,5 га)"));
        EditorState.ObjId = -1;
        plot->SetxCap(plot->GetxCap() - 250);
    }
    for (int i = 1; i < KadastrObjArr->Length(); i += 7)
        KadastrObjArr->GetObj(i)->MoveWithDepends(180, -90);
    for (int i = 0; i < 20; ++i)
        KadastrObjArr->Del(int(rnd.bounded(KadastrObjArr->Length())));
    for (int i = 0; i < 20; ++i)
        addPlot(96000 + i);
    taken = pressAround(100) + pressAround(37);
    EXPECT_GT(taken, 300);
    EXPECT_EQ(SpatialIndexBuilds(), builds) << "the edits were followed, not rebuilt";
}

TEST_F(SpatialIndexTest, FollowsMovesAdditionsDeletionsAndReordering)
{
    // Each step is followed by questions around the objects' places after it; the index was
    // last built before the step.
    ExpectSameAnswers(Points(150));

    // Moved as the group move does it: followed object by object, not built again.
    for (int i = 0; i < TKamArr->Length(); i += 2)
        TKamArr->GetObj(i)->SetIsSelected(true);
    FillOpersAll();
    const quint64 builds = SpatialIndexBuilds();
    OffsetAll(30, -40);
    ExpectSameAnswers(Points(150));
    EXPECT_EQ(SpatialIndexBuilds(), builds);

    // Moved by the objects themselves.
    for (int i = 0; i < UselArr->Length(); i += 2)
        UselArr->GetObj(i)->OffsetObj(-60, 20);
    ExpectSameAnswers(Points(150));

    // Taken out and added: the same length, other objects.
    const std::vector<QPointF> around = Points(100);
    for (int i = 0; i < 100; ++i)
        UselArr->Del(UselArr->Length() - 1);
    for (const QPointF& p : around)
        Put(*UselArr, 100000 + UselArr->Length(), float(p.x()) + 1, float(p.y()) + 1)->SetIdNetwork(5);
    ExpectSameAnswers(around);

    // Reordered without any position changing.
    for (int i = 0; i < UselArr->Length(); ++i)
        UselArr->GetObj(i)->SetzBuf(UselArr->Length() - i);
    UselArr->Sort();
    ExpectSameAnswers(Points(150));

    // The scheme emptied and reloaded.
    ClearAll();
    BuildTown(600);
    ExpectSameAnswers(Points(150));
}

TEST_F(SpatialIndexTest, FollowsSingleEditsWithoutBuildingTheIndexAgain)
{
    ExpectSameAnswers(Points(60));
    const quint64 builds = SpatialIndexBuilds();
    QRandomGenerator rnd(99);
    auto place = [](const TSchemObject* o) { return QPointF(o->Xo() + 1, o->Yo() + 1); };
    // Enough steps that the taken-out places are compacted on the way.
    for (int step = 0; step < 200; ++step) {
        std::vector<QPointF> around;
        TUsel* node = UselArr->GetObj(int(rnd.bounded(UselArr->Length())));
        TTKam* kam = TKamArr->GetObj(int(rnd.bounded(TKamArr->Length())));
        around.push_back(place(node));
        around.push_back(place(kam));
        switch (step % 5) {
        case 0:
            node->OffsetObj(float(rnd.bounded(600)) - 300, float(rnd.bounded(600)) - 300);
            kam->MoveWithDepends(-120, 75);
            break;
        case 1:
            // A change of look only.
            node->SetColBorder(TColor(rnd.bounded(0xffffff)));
            node->ClearPlace(nullptr);
            node->UpdateAllWindows(nullptr);
            break;
        case 2: {
            // Moved, then an element before it taken out: it now stands one place lower.
            const int at = node->ArrayId();
            node->OffsetObj(45, 45);
            if (at > 0)
                UselArr->Del(int(rnd.bounded(at)));
            break;
        }
        case 3:
            UselArr->Del(node->ArrayId());
            TKamArr->Del(kam->ArrayId());
            node = nullptr; // released with its place in the array
            break;
        default:
            Put(*UselArr, 200000 + step, float(around[0].x()) + 3, float(around[0].y()))
                ->SetIdNetwork(step % 2 == 0 ? 5 : 9);
            Put(*TKamArr, 200100 + step, float(around[1].x()), float(around[1].y()) + 2);
            break;
        }
        if (node && UselArr->GetObj(node->ArrayId()) == node)
            around.push_back(place(node));
        const std::vector<QPointF> more = Points(20);
        around.insert(around.end(), more.begin(), more.end());
        ExpectSameAnswers(around);
    }
    EXPECT_EQ(SpatialIndexBuilds(), builds);
}

TEST_F(SpatialIndexTest, FollowsObjectsFarFromTheSchemesOrigin)
{
    // Nodes, chambers and lines a billion units out and beside the town, moved and added one
    // at a time: often enough that the index files its cells anew on the way.
    std::vector<TSchemObject*> far;
    auto put = [&far](int i) {
        const float x = (i % 4 == 3 ? 30000.0f : 1.2e9f) + float(i % 6) * 1024.0f;
        const float y = (i % 2 == 0 ? -1.5e9f : 30000.0f) + float(i / 6 % 64) * 512.0f;
        switch (i % 3) {
        case 0:
            far.push_back(Put(*UselArr, 300000 + i, x, y));
            static_cast<TUsel*>(far.back())->SetIdNetwork(5);
            break;
        case 1:
            far.push_back(Put(*TKamArr, 300000 + i, x, y));
            break;
        default: {
            TLine* l = Put(*LineArr, 300000 + i, x, y);
            l->SetVertexArray({{0, 0}, {300, 200}, {-100, 250}});
            far.push_back(l);
            break;
        }
        }
    };
    auto around = [](const std::vector<const TSchemObject*>& objs) {
        std::vector<QPointF> pts;
        for (const TSchemObject* o : objs) {
            pts.emplace_back(o->Xo() + 1, o->Yo() + 1);
            pts.emplace_back(o->Xo() + 200, o->Yo() + 140);
        }
        return pts;
    };
    for (int i = 0; i < 36; ++i)
        put(i);
    ExpectSameAnswers(around({far.begin(), far.end()}));
    const quint64 builds = SpatialIndexBuilds();
    for (int step = 0; step < 240; ++step) {
        // Steps of whole multiples of the coordinates' precision out there.
        TSchemObject* moved = far[std::size_t(step) % 36];
        moved->OffsetObj(step % 2 == 0 ? 256 : -128, 384);
        put(36 + step);
        ExpectSameAnswers(around({moved, far.back(), far[std::size_t(step * 7) % far.size()]}));
    }
    ExpectSameAnswers(around({far.begin(), far.end()}));
    EXPECT_EQ(SpatialIndexBuilds(), builds);
}

} // namespace
