// Pipes on offscreen images and from hand-made rows: reading the row (whole numbers, empty and
// negative end ids, a row that is not read whole), length and reversal, pen widths, colours by
// state, the flow arrows, the valve marks at the pipe's ends, and the status-bar length.

#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "platform/remote/DataPacket.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The colour table is keyed by an element's name and a row number. SetLineColours fills rows 0 to
// 2 under kElement, and SetUp adds rows 0, 5, 6 and 7 under kZad.
const QString kElement = QStringLiteral("Трубопроводы");
const QString kZad = QStringLiteral("Задвижки");

// The three fills differ from each other and from the pipe's own colours, so finding one among a
// picture's colours tells which valve state was painted.
const TColor kZadBorder = RGBToColor(2, 2, 2);
const TColor kZadClose = RGBToColor(138, 155, 155);
const TColor kZadOpen = RGBToColor(28, 113, 36);
const TColor kZadHalf = RGBToColor(113, 82, 36);

// Keeps each text sent to the second status panel in order, so a test can count the updates as
// well as read the last one.
class TStatusServices : public TFakeServices
{
public:
    void SetStatusPanel2(const QString& text) override { Panel2 << text; }
    QStringList Panel2;
};

// The editor state, line ends, active contour and settings are globals, so each test starts from
// values set here and TearDown puts most of them back. Only rows 0 and 2 of the common colours are
// filled, the two a line reads.
class PipeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {};
        ActiveKontur.Id = 7;
        // Bit 32 is left out, so no flow arrows are painted unless a test adds it. The colour test
        // relies on this when it samples the middle of a segment, where an arrow would stand.
        UchViewModes = 1;
        ParamSet.ViewAllKonturs = false;
        ParamSet.ViewObj.VisZad = false;
        ParamSet.PrintOpt.PrintSel = false;
        // Metres per scheme unit, so a drawn length of 50 units shows as 25.0 m in the status bar.
        ParamSet.Grid.Koef = 0.5;
        Services.Windows = {&Win};
        SetLineColours(Look, kElement);
        Look.Colors[{kZad, 0}] = kZadBorder;
        Look.Colors[{kZad, 5}] = kZadClose;
        Look.Colors[{kZad, 6}] = kZadOpen;
        Look.Colors[{kZad, 7}] = kZadHalf;
    }
    void TearDown() override
    {
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
        UchViewModes = 1;
        ParamSet.ViewObj.VisZad = false;
        ParamSet.Grid.Koef = 0;
    }

    // Gives a pipe its place and vertices. The vertices are offsets from (xo, yo): with xo = 100,
    // a vertex at 16 lies at 116 on the scheme. Contour 7 is the active one, so any other number
    // puts the pipe outside.
    static void Shape(TPipe* p, QList<TRealPoint> pts, float xo = 0, float yo = 0, int kontur = 7)
    {
        p->SetXo(xo);
        p->SetYo(yo);
        p->SetVertexArray(pts);
        p->SetIdKontur(kontur);
        p->SetIsReady(true);
    }

    // A scheme row of a pipe: Nusel and Kusel null when given as empty texts.
    static TDataPacket Row(
        double xo, const QString& nusel, const QString& kusel, int network, const QByteArray& xy, int count)
    {
        // The values in Rows must stand in the order the fields are added: eight whole numbers,
        // then Xo and Yo, then XY. Nusel is at index 5 and Kusel at index 6, which the test of a
        // missing field counts on. The count is passed apart from the bytes so that the two can
        // disagree.
        TDataPacket p;
        for (const char* f : {"Id", "zBuf", "IdKontur", "IdLayer", "IdNetwork", "Nusel", "Kusel", "XYCount"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Int32});
        for (const char* f : {"Xo", "Yo"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Double});
        p.Fields.push_back({QStringLiteral("XY"), TValueType::Bytes});
        auto end = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t.toInt()); };
        p.Rows = {{31, 400, 7, 2, network, end(nusel), end(kusel), count, xo, 20.0, xy}};
        return p;
    }

    TFakeAppearance Look;
    TFakeWindow Win {300, 200};
    TStatusServices Services;
};

// A pipe takes its colours from the table when it is created, so the rows set in SetUp are already
// in it here. The edit border and the edit fill both come from row 1.
TEST_F(PipeTest, NewPipeDefaults)
{
    TOwned<TPipe> p;
    EXPECT_EQ(p->ObjType(), obTruba);
    EXPECT_EQ(p->Tol(), 3);
    EXPECT_FALSE(p->IsPolygon());
    EXPECT_EQ(p->ColBgnd(), kLineMain);
    EXPECT_EQ(p->ColEditBgnd(), kLineEdit);
    EXPECT_EQ(p->ColEditBorder(), kLineEdit);
    EXPECT_EQ(p->Nusel(), 0);
    EXPECT_EQ(p->PaintStyle(), 0);
    EXPECT_EQ(p->ZadN(), nullptr);
    EXPECT_EQ(p->GetTip(), 2);
}

TEST_F(PipeTest, ReadsItsRow)
{
    const QList<TRealPoint> pts = {{0, 0}, {30, 40}, {30, 100}};
    // Xo is rounded to a whole number with halves going to the even side: 10.6 gives 11 and 10.5
    // gives 10. A null end reads as 0 and a negative end keeps its sign, while a negative network
    // becomes 0.
    struct TCase
    {
        double xo;
        const char* nusel;
        const char* kusel;
        int network;
        float wantXo;
        int wantN, wantK, wantNetwork;
    } cases[] = {
        {10.6, "", "-57", 4, 11, 0, -57, 4},
        {10.5, "12", "", -3, 10, 12, 0, 0},
    };
    for (const TCase& c : cases) {
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        ds.LoadPacket(
            Row(c.xo, QString::fromLatin1(c.nusel), QString::fromLatin1(c.kusel), c.network, EncodeVertices(pts), 3));
        TOwned<TPipe> p;
        LoadRow(*p, ds);
        EXPECT_EQ(p->Id(), 31);
        EXPECT_EQ(p->Xo(), c.wantXo);
        EXPECT_EQ(p->Yo(), 20);
        EXPECT_EQ(p->zBuf(), 400);
        EXPECT_EQ(p->IdKontur(), 7);
        EXPECT_EQ(p->IdLayer(), 2);
        EXPECT_EQ(p->IdNetwork(), c.wantNetwork);
        EXPECT_EQ(p->Nusel(), c.wantN);
        EXPECT_EQ(p->Kusel(), c.wantK);
        EXPECT_EQ(p->PixCount(), 3);
        EXPECT_TRUE(p->IsReady());
        EXPECT_FALSE(p->Unsavable());
        // The segments are 50 (a 30 by 40 step) and 60 long. The sum is in scheme units: the 0.5 m
        // factor of the grid is not applied here.
        EXPECT_DOUBLE_EQ(p->GetDlina(), 110.0);
    }
}

TEST_F(PipeTest, APipeNotReadWholeIsNeverSaved)
{
    TDialogRecorder boxes;
    // A vertex list shorter than its count.
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    ds.LoadPacket(Row(5, QStringLiteral("3"), QStringLiteral("4"), 1, EncodeVertices({{0, 0}, {10, 0}}), 5));
    TOwned<TPipe> p;
    LoadRow(*p, ds);
    EXPECT_TRUE(p->Unsavable());
    EXPECT_EQ(p->PixCount(), 2) << "what was read stays visible";
    // SaveRow has to refuse before it turns to the server. With a data module present, a save that
    // went through would not throw, and the lack of an exception would prove less.
    ASSERT_EQ(Dm, nullptr);
    SaveRow(*p, true); // without a data module any server access would throw
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("не полностью")));

    // A row without an end field is not read whole either.
    TDataPacket bad = Row(5, QStringLiteral("3"), QStringLiteral("4"), 1, EncodeVertices({{0, 0}, {10, 0}}), 2);
    // Index 6 is Kusel. Its value is taken out of each row too, or the later values would slide
    // under the wrong fields and the row would be bad for another reason.
    bad.Fields.removeAt(6);
    for (auto& r : bad.Rows)
        r.removeAt(6);
    TClientDataSet ds2(QStringLiteral("dspSchema"), nullptr);
    ds2.LoadPacket(bad);
    TOwned<TPipe> q;
    LoadRow(*q, ds2);
    EXPECT_TRUE(q->Unsavable());

    // A later whole read makes it savable again.
    TClientDataSet ds3(QStringLiteral("dspSchema"), nullptr);
    ds3.LoadPacket(Row(5, QStringLiteral("3"), QStringLiteral("4"), 1, EncodeVertices({{0, 0}, {10, 0}}), 2));
    // The same object is read again, so this shows that a whole read clears the mark left by the
    // failed one.
    LoadRow(*q, ds3);
    EXPECT_FALSE(q->Unsavable());
}

TEST_F(PipeTest, ReversalSwapsTheEnds)
{
    TOwned<TPipe> p;
    Shape(p.get(), {{0, 0}, {10, 0}, {10, 20}});
    p->SetNusel(5);
    p->SetKusel(-9);
    // Reverses the vertices and swaps the end ids together, so each id stays with its own end. The
    // signs are kept: -9 moves to the start as it is, and the first vertex becomes (10, 20).
    p->ConvertPix();
    EXPECT_EQ(p->Nusel(), -9);
    EXPECT_EQ(p->Kusel(), 5);
    EXPECT_EQ(p->GetRVertex(0).Y, 20);
    TOwned<TPipe> single;
    Shape(single.get(), {{4, 4}});
    EXPECT_EQ(single->GetDlina(), 0);
}

TEST_F(PipeTest, StatusBarShowsTheLengthInMetres)
{
    EditorState.SetModeFlags({emEditor});
    EditorState.SetOperation(opAddPointE);
    TOwned<TPipe> p;
    // The pipe starts with no vertices, so the first click gives a single point and a length of
    // 0.0. The second lies 30 across and 40 down from it, which makes 50 units.
    Shape(p.get(), {});
    p->AddVertex(&Win, 10, 10, MK_LBUTTON);
    ASSERT_EQ(Services.Panel2.size(), 1);
    EXPECT_EQ(Services.Panel2.back(), QStringLiteral("Длина : 0.0 м"));
    p->AddVertex(&Win, 40, 50, MK_LBUTTON);
    EXPECT_EQ(Services.Panel2.back(), QStringLiteral("Длина : 25.0 м")) << "50 units at 0.5 m";
}

TEST_F(PipeTest, PenWidthByZoomAndTarget)
{
    // The width is 3 times the scale, rounded, and never under 1: 0.1 gives 0.3 and still draws 1
    // pixel. On screen it stops growing at full zoom, so 2.5 stays at 3, while in print 2.0 gives
    // 6.
    struct TCase
    {
        float scale;
        TObjPaintMode mode;
        int width;
    } cases[] = {
        {0.5f, opmScreen, 2}, // 1.5 to the even neighbour
        {1.0f, opmScreen, 3},
        {2.5f, opmScreen, 3},
        {0.25f, opmPrint, 1},
        {2.0f, opmPrintBW, 6},
        {0.1f, opmNavigation, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TPipe::PenWidth(3, c.scale, c.mode), c.width) << c.scale << " " << int(c.mode);
}

TEST_F(PipeTest, ColourByState)
{
    // The cases fix which state wins when several hold. Editing and black-and-white printing both
    // beat selection, and selection beats lying outside the contour. With PrintSel on, a selected
    // pipe prints in its main colour.
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        bool inEdit, selected, printSel, inKontur;
        TColor want;
    } cases[] = {
        {"edit", opmScreen, true, true, false, true, kLineEdit},
        {"bw", opmPrintBW, false, true, false, true, kLineBw},
        {"selected", opmScreen, false, true, false, false, kSelBorder},
        {"selection not printed", opmPrint, false, true, true, true, kLineMain},
        {"own contour", opmScreen, false, false, false, true, kLineMain},
        {"outside", opmScreen, false, false, false, false, kOutBorder},
    };
    for (const TCase& c : cases) {
        ParamSet.PrintOpt.PrintSel = c.printSel;
        TOwned<TPipe> p;
        Shape(p.get(), {{0, 0}, {100, 0}}, 20, 50, c.inKontur ? 7 : 8);
        if (c.inEdit)
            p->SetInEdit(true);
        p->SetIsVisibleVertex(false);
        p->SetIsSelected(c.selected);
        const QImage img = Painted(p.get(), 1, c.mode);
        // The pipe runs from (20, 50) to (120, 50), so x = 70 is its middle. A pen of 3 covers
        // rows 49 to 51, which leaves row 53 white.
        EXPECT_EQ(img.pixel(70, 50), ColorToQColor(c.want).rgb()) << c.name;
        EXPECT_EQ(img.pixel(70, 53), qRgb(255, 255, 255)) << c.name << ": 3 pixels wide";
    }
}

TEST_F(PipeTest, ArrowsStandOnLongEnoughSegments)
{
    // A segment shorter than 16 gets no arrow, and up to 240 it gets one in the middle. At 255
    // there are two, which cut the segment into thirds at 85 and 170.
    struct TCase
    {
        float length;
        QList<float> at; // positions along the segment
    } cases[] = {
        {15, {}},
        {16, {8}},
        {174, {87}},
        {175, {87.5f}},
        {240, {120}},
        {255, {85, 170}},
    };
    for (const TCase& c : cases) {
        TOwned<TPipe> p;
        Shape(p.get(), {{0, 0}, {c.length, 0}}, 100, 10);
        const QList<TPipe::TArrowPlace> places = p->ArrowPlaces();
        ASSERT_EQ(places.size(), c.at.size()) << c.length;
        for (int i = 0; i < places.size(); ++i) {
            // The anchor is a whole scheme point with halves rounded to even: 87.5 becomes 88, so
            // the arrow stands at x = 188.
            EXPECT_EQ(places[i].Anchor, QPoint(100 + RoundHalfEven(c.at[i]), 10)) << c.length;
            EXPECT_EQ(places[i].Angle, 0);
        }
    }
    TOwned<TPipe> up;
    Shape(up.get(), {{0, 100}, {0, 0}});
    ASSERT_EQ(up->ArrowPlaces().size(), 1);
    EXPECT_DOUBLE_EQ(up->ArrowPlaces()[0].Angle, -M_PI / 2) << "y grows downwards";
}

TEST_F(PipeTest, ArrowDirectionAndWhetherTheyShow)
{
    // A step of 1 means closed, and 0.5 still lets water through. An open supply decides by the
    // sign of its flow. The return runs the other way, so its sign is turned round: -2 points
    // forward and 2 backward. With both closed, or no flow at all, no arrow shows.
    struct TCase
    {
        double stepP, rashodP, stepO, rashodO;
        bool shows, forward;
    } cases[] = {
        {0, 5, 0, 0, true, true},
        {0, -5, 0, 0, true, false},
        {1, 5, 0.5, -2, true, true}, // the supply is closed: the return decides
        {1, 5, 0.5, 2, true, false},
        {1, 5, 1, -2, false, false},
        {0, 0, 0, 0, false, false},
    };
    // Bit 32 turns on the flow-direction view, without which ShowsFlowArrows is false whatever the
    // flows are.
    UchViewModes = 1 | 32;
    for (const TCase& c : cases) {
        TOwned<TPipe> p;
        p->SetFlows({.RashodP = c.rashodP, .RashodO = c.rashodO, .StepP = c.stepP, .StepO = c.stepO});
        EXPECT_EQ(p->ShowsFlowArrows(), c.shows);
        if (c.shows)
            EXPECT_EQ(p->ArrowsForward(), c.forward);
    }
    TOwned<TPipe> p;
    p->SetFlows({.RashodP = 1});
    p->SetInEdit(true);
    EXPECT_FALSE(p->ShowsFlowArrows()) << "not while edited";
    // The view is switched off before editing ends, so the second check can fail for the view
    // alone, as the first did for editing alone.
    UchViewModes = 1;
    p->SetInEdit(false);
    EXPECT_FALSE(p->ShowsFlowArrows()) << "only in the flow-direction view";
}

// The flows are kept beside the pipes: each pipe reads back its own, all zero takes them off,
// and a pipe made where a released one stood starts without any.
TEST_F(PipeTest, FlowsBelongToTheirPipeAlone)
{
    UchViewModes = 1 | 32;
    const void* freed = nullptr;
    {
        // Locals are destroyed in reverse order, so b goes first and a last. That makes a's block
        // the one the pool hands out next, and a still has flows set when it is released.
        TOwned<TPipe> a;
        TOwned<TPipe> b;
        a->SetFlows({.RashodP = 2.5, .RashodO = -1, .StepP = 0.5, .StepO = 1});
        b->SetFlows({.RashodO = 4});
        EXPECT_EQ(a->RashodP(), 2.5);
        EXPECT_EQ(a->RashodO(), -1);
        EXPECT_EQ(a->StepP(), 0.5);
        EXPECT_EQ(a->StepO(), 1);
        EXPECT_EQ(b->RashodP(), 0);
        EXPECT_EQ(b->RashodO(), 4);
        EXPECT_TRUE(b->ShowsFlowArrows());
        b->SetFlows({});
        EXPECT_FALSE(b->ShowsFlowArrows());
        EXPECT_EQ(b->RashodO(), 0);
        EXPECT_EQ(a->RashodP(), 2.5) << "the other pipe keeps its flows";
        freed = a.get();
    }
    // The objects' pool hands out the block freed last first.
    TOwned<TPipe> c;
    // If the block were not reused, the zero flows below would say nothing about values left over
    // from the released pipe, so the test stops here.
    ASSERT_EQ(static_cast<const void*>(c.get()), freed);
    EXPECT_EQ(c->RashodP(), 0);
    EXPECT_EQ(c->StepP(), 0);
    EXPECT_FALSE(c->ShowsFlowArrows());
}

TEST_F(PipeTest, ArrowsKeepTheirPixelSizeFromFullZoomUp)
{
    UchViewModes = 1 | 32;
    TOwned<TPipe> p;
    Shape(p.get(), {{0, 0}, {100, 0}}, 0, 50);
    p->SetFlows({.RashodP = 3});
    // The anchor is (50, 50). At scale 2 it moves to (100, 100) but the arrow stays 12 by 8
    // pixels; at 0.5 it shrinks to 6 by 4. A negative flow swaps the tip to the other side, from x
    // = 56 to x = 44.
    const TPipe::TArrowPlace a = p->ArrowPlaces().at(0);
    EXPECT_EQ(p->ArrowPolygon(a, 2, 0, 0), QPolygon({QPoint(94, 96), QPoint(106, 100), QPoint(94, 104)}));
    EXPECT_EQ(p->ArrowPolygon(a, 0.5, 0, 0), QPolygon({QPoint(22, 23), QPoint(28, 25), QPoint(22, 27)}));
    p->SetFlows({.RashodP = -3});
    EXPECT_EQ(p->ArrowPolygon(a, 1, 0, 0), QPolygon({QPoint(56, 46), QPoint(44, 50), QPoint(56, 54)}));

    // Painted: the arrow's tip stands beyond the line's width; invalidation covers it.
    p->SetFlows({.RashodP = 3});
    p->SetIsVisibleVertex(false);
    const QImage img = Painted(p.get(), 1);
    EXPECT_EQ(img.pixel(45, 52), ColorToQColor(kLineMain).rgb()) << "inside the arrow, off the line";
    // Drops the rectangles recorded so far, so only those of the call below count.
    Win.Invalidated.clear();
    p->InvalidateOnForm(&Win);
    bool covered = false;
    for (const auto& [r, erase] : Win.Invalidated)
        covered = covered || (r.ToQRect().contains(QPoint(44, 54)) && erase);
    EXPECT_TRUE(covered);
}

TEST_F(PipeTest, ValveMarksAtTheEnds)
{
    ParamSet.ViewObj.VisZad = true;
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    TDataPacket pk;
    pk.Fields.push_back({QStringLiteral("Id"), TValueType::Int32});
    for (const char* e : {"N", "K"}) {
        pk.Fields.push_back({QString::fromLatin1(e) + QStringLiteral("Id"), TValueType::Int32});
        pk.Fields.push_back({QString::fromLatin1(e) + QStringLiteral("Pod"), TValueType::Bool16});
        pk.Fields.push_back({QString::fromLatin1(e) + QStringLiteral("Obr"), TValueType::Bool16});
        pk.Fields.push_back({QString::fromLatin1(e) + QStringLiteral("StepP"), TValueType::Double});
        pk.Fields.push_back({QString::fromLatin1(e) + QStringLiteral("StepO"), TValueType::Double});
    }
    // After the Id come five values for the start and five for the end. The start's valve id is 0,
    // which means no valve even though its flags are set. The end has valve 77 on the supply only,
    // and its step of 0.0 reads as open.
    pk.Rows = {{31, 0, true, true, 0.0, 0.0, 77, true, false, 0.0, 0.0}};
    ds.LoadPacket(pk);
    TOwned<TPipe> p;
    Shape(p.get(), {{0, 0}, {200, 0}}, 20, 100);
    p->LoadZads(ds);
    EXPECT_EQ(p->ZadN(), nullptr) << "no valve at the start";
    ASSERT_NE(p->ZadK(), nullptr);
    EXPECT_EQ(p->ZadK()->Id, 77);
    EXPECT_TRUE(p->ZadK()->fPod && p->ZadK()->fStepP && !p->ZadK()->fObr);

    p->SetIsVisibleVertex(false);
    const QImage shown = Painted(p.get(), 0.7f);
    EXPECT_TRUE(InkColours(shown).contains(ColorToQColor(kZadOpen).rgb())) << "a single open supply valve";
    const QImage hidden = Painted(p.get(), 0.6f);
    EXPECT_FALSE(InkColours(hidden).contains(ColorToQColor(kZadOpen).rgb())) << "gone at 60 %";

    // A row without valve fields drops the marks.
    TClientDataSet plain(QStringLiteral("dspSchema"), nullptr);
    TDataPacket none;
    none.Fields.push_back({QStringLiteral("Id"), TValueType::Int32});
    none.Rows = {{31}};
    plain.LoadPacket(none);
    p->LoadZads(plain);
    EXPECT_EQ(p->ZadK(), nullptr);
}

TEST_F(PipeTest, EndMarkShapePlaceAndFill)
{
    TPipeZad z(5);
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // With both points the same the segment has no direction to turn the mark along.
        z.Paint(p, 1, QPoint(50, 50), QPoint(50, 50), opmScreen, true);
    }
    EXPECT_TRUE(InkRect(img).isNull()) << "coincident points draw nothing";

    z.ScreenPoints(1, QPoint(20, 20), QPoint(20, 60));
    // ScreenPoints leaves the angle in fAng. For a vertical segment it is a fixed value slightly
    // below a right angle (1.5708), so putting an exact half pi there would fail.
    EXPECT_DOUBLE_EQ(z.fAng, 1.55968567) << "a vertical segment";

    // The centre of the box: on the end for a short segment, 10 pixels along a long one.
    auto centre = [](const QList<QPoint>& pts) {
        double x = 0, y = 0;
        for (const QPoint& q : pts) {
            x += q.x();
            y += q.y();
        }
        return QPointF(x / pts.size(), y / pts.size());
    };
    TPipeZad h(6);
    // The segment of 8 pixels keeps the mark centred on its end at x = 30, while the one of 40
    // pixels moves it to x = 40. The tolerance of 0.6 allows for corners rounded to whole pixels.
    const QPointF near = centre(h.ScreenPoints(1, QPoint(30, 30), QPoint(38, 30)));
    EXPECT_NEAR(near.x(), 30, 0.6);
    const QPointF far = centre(h.ScreenPoints(1, QPoint(30, 30), QPoint(70, 30)));
    EXPECT_NEAR(far.x(), 40, 0.6);
    EXPECT_NEAR(far.y(), 30, 0.6);

    // When both pipes have a valve and only one is open, the fill is the half-open one. With fObr
    // off the return's state is ignored, so an open supply alone gives the open fill.
    struct TCase
    {
        bool pod, stepP, obr, stepO;
        TColor fill;
    } cases[] = {
        {true, true, true, false, kZadHalf},
        {true, false, true, true, kZadHalf},
        {true, true, false, false, kZadOpen},
        {true, false, true, false, kZadClose},
    };
    for (const TCase& c : cases) {
        TPipeZad m(1);
        m.fPod = c.pod;
        m.fStepP = c.stepP;
        m.fObr = c.obr;
        m.fStepO = c.stepO;
        QImage im(60, 60, QImage::Format_RGB32);
        im.fill(Qt::white);
        {
            QPainter p(&im);
            // The points lie one pixel apart because equal ones would draw nothing. Scale 3 makes
            // the mark large enough to show its fill inside the border.
            m.Paint(p, 3, QPoint(30, 30), QPoint(30, 31), opmScreen, true);
        }
        EXPECT_TRUE(InkColours(im).contains(ColorToQColor(c.fill).rgb())) << c.pod << c.stepP << c.obr << c.stepO;
    }
}

} // namespace
