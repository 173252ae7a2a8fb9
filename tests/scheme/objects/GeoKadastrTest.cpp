// Geodetic marks and cadastral plots: their defaults, colours by state and paint mode on
// offscreen images, sizes, the plot's caption-only hit and blank designation, and the row
// fields they read from a scheme data set.

#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Key under which the fixture stores an element's colours in Look. SetElementColours fills the
// entries for kGeo, and SetUp writes those of kKadastr itself.
const QString kGeo = QStringLiteral("Геодезические отметки");
const QString kKadastr = QStringLiteral("Кадастровые участки");

// Outline colours of a plot at indices 0, 1 and 2: normal, in edit, black-and-white print. They
// all differ, so one sampled pixel tells which of them was chosen.
const TColor kOutline = RGBToColor(160, 40, 40);
const TColor kOutlineEdit = RGBToColor(40, 160, 40);
const TColor kOutlineBw = RGBToColor(2, 2, 2);

class GeoKadastrTest : public TObjectTest<>
{
protected:
    // The base fixture is set up first, and the colours and fonts of the two kinds under test are
    // then added to its Look.
    void SetUp() override
    {
        TObjectTest<>::SetUp();
        SetElementColours(Look, kGeo);
        // The position in this array is the colour index of the key, so the order must stay
        // normal, edit, black-and-white.
        const TColor kad[] = {kOutline, kOutlineEdit, kOutlineBw};
        for (int i = 0; i < 3; ++i)
            Look.Colors[{kKadastr, i}] = kad[i];
        for (TObjType t : {obGeoLab, obKadastr})
            Look.Fonts[t] = TObjFont {12, 16, QStringLiteral("DejaVu Sans"), {}, true};
    }
    // ParamSet is global and outlives the fixture. The colour test switches ViewAllKonturs on,
    // which would change the colours expected by a later test.
    void TearDown() override
    {
        TObjectTest<>::TearDown();
        ParamSet.ViewAllKonturs = false;
    }

    // A 100 x 60 rectangle at (20, 20), its caption far below the outline.
    static void MakePlot(TKadastrObj* k, int kontur = 7)
    {
        // Vertices are relative to the object's origin. Placed at (20, 20), the outline spans (20,
        // 20)-(120, 80), and the caption offset (0, 120) puts the text at (20, 140), 60 units
        // under the lower edge.
        k->SetVertexArray({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
        Place(k, 20, 20, kontur);
        k->SetxCap(0);
        k->SetyCap(120);
    }

    // The common scheme row, one row, with the given code, vertices and network.
    static TDataPacket Row(const QString& cod, const QList<TRealPoint>& pix)
    {
        TDataPacket p;
        // The four extra fields follow the common ones, so the values of a row must end with the
        // count, the vertices, the fill colour and the border colour, in that order.
        p.Fields = SchemRowFields({{QStringLiteral("XYCount"), TValueType::Int32, 0, false},
            {QStringLiteral("XY"), TValueType::Bytes, 0, false}, {QStringLiteral("Color"), TValueType::Int32, 0, false},
            {QStringLiteral("ColorBorder"), TValueType::Int32, 0, false}});
        // The values are matched to the fields by position alone. 10.5 and 13.5 are halves, to
        // show the rounding of the origin, and the network 5 is there to be ignored on loading.
        p.Rows = {{31, 10.5, 13.5, 250, 7, 3, 5, cod, -4.5, 12.25, 90, false, int(pix.size()), EncodeVertices(pix),
            12345, 54321}};
        return p;
    }
};

TEST_F(GeoKadastrTest, NewObjectsTakeTheirKindsDefaults)
{
    // A network is active while both objects are built, so the zeros expected below prove that
    // neither takes its network from it. The global is put back at once, before a failing check
    // could matter.
    ActiveNetwork.Id = 5;
    TOwned<TGeoLabel> geo;
    TOwned<TKadastrObj> plot;
    ActiveNetwork.Id = 0;
    EXPECT_EQ(geo->ObjType(), obGeoLab);
    EXPECT_EQ(geo->IdNetwork(), 0);
    EXPECT_EQ(geo->Width(), 7);
    EXPECT_EQ(geo->Height(), 7);
    EXPECT_EQ(geo->ColBorder(), kBorder);
    EXPECT_EQ(geo->ColBgnd(), kBgnd);
    EXPECT_EQ(geo->ColEditBorder(), kEditBorder);
    EXPECT_EQ(geo->ColEditBgnd(), kEditBgnd);
    EXPECT_EQ(plot->ObjType(), obKadastr);
    EXPECT_EQ(plot->IdNetwork(), 0);
    EXPECT_TRUE(plot->IsPolygon());
    EXPECT_EQ(plot->Tol(), 4);
    // Border and fill are both the outline colour; both edit colours the edit outline.
    EXPECT_EQ(plot->ColBorder(), kOutline);
    EXPECT_EQ(plot->ColBgnd(), kOutline);
    EXPECT_EQ(plot->ColEditBorder(), kOutlineEdit);
    EXPECT_EQ(plot->ColEditBgnd(), kOutlineEdit);
}

TEST_F(GeoKadastrTest, ColoursByStateAndPaintMode)
{
    // Each case gives a state and the colours it must lead to: pen and brush of the mark, outline
    // of the plot. Several cases set conditions that compete, and so fix the precedence: "edit" is
    // also selected and "selected" also lies outside the contour.
    struct TCase
    {
        const char* name;
        TObjPaintMode mode;
        bool inEdit, selected, printSel, inKontur, viewAll;
        TColor geoPen, geoBrush, plotPen;
    } cases[] = {
        {"bw print", opmPrintBW, false, true, false, true, false, kBwBorder, kBwBgnd, kOutlineBw},
        // A plot in edit keeps its edit outline even in black-and-white print.
        {"edit in bw print", opmPrintBW, true, false, false, true, false, kBwBorder, kBwBgnd, kOutlineEdit},
        {"edit", opmScreen, true, true, false, true, false, kEditBorder, kEditBgnd, kOutlineEdit},
        {"selected", opmScreen, false, true, false, false, false, kSelBorder, kSelBgnd, kSelBorder},
        {"selected in print", opmPrint, false, true, false, true, false, kSelBorder, kSelBgnd, kSelBorder},
        {"selection not printed", opmPrint, false, true, true, true, false, kBorder, kBgnd, kOutline},
        {"own contour", opmScreen, false, false, false, true, false, kBorder, kBgnd, kOutline},
        {"all contours", opmScreen, false, false, false, false, true, kBorder, kBgnd, kOutline},
        // Out of the contour a plot keeps its own outline.
        {"out of contour", opmScreen, false, false, false, false, false, kOutBorder, kOutBgnd, kOutline},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A true PrintSel makes a selected object print in its ordinary colours: compare "selected
        // in print" with "selection not printed", where the flag is what turns kSelBorder into
        // kBorder.
        ParamSet.PrintOpt.PrintSel = c.printSel;
        ParamSet.ViewAllKonturs = c.viewAll;
        TOwned<TGeoLabel> geo;
        TOwned<TKadastrObj> plot;
        // Contour 7 stands for the object's own contour and 8 for a foreign one, for the mark and
        // the plot alike.
        Place(geo.get(), 10, 10, c.inKontur ? 7 : 8);
        MakePlot(plot.get(), c.inKontur ? 7 : 8);
        // The casts give the braced list a single element type. Without them the two different
        // pointer types would not let the loop deduce one.
        for (TSchemObject* o : {static_cast<TSchemObject*>(geo.get()), static_cast<TSchemObject*>(plot.get())}) {
            o->SetInEdit(c.inEdit);
            o->SetIsSelected(c.selected);
        }
        // At scale 4 the mark starts at pixel 10 * 4 = 40 and is 7 * 4 = 28 pixels wide, so its
        // centre is 40 + 14 = 54. The pen colour is looked for anywhere in the picture, the brush
        // colour exactly there.
        const QImage g = Painted(geo.get(), 4.0f, c.mode);
        EXPECT_TRUE(InkColours(g).contains(ColorToQColor(c.geoPen).rgb()));
        EXPECT_EQ(g.pixel(54, 54), ColorToQColor(c.geoBrush).rgb()); // the circle's centre
        // At scale 1 the pixels equal scheme units: (20, 50) lies halfway down the left side, and
        // (70, 50) in the middle of the plot, far from the outline of width 4.
        const QImage k = Painted(plot.get(), 1.0f, c.mode);
        EXPECT_EQ(k.pixel(20, 50), ColorToQColor(c.plotPen).rgb()); // the left edge
        EXPECT_EQ(k.pixel(70, 50), qRgb(255, 255, 255)); // never filled
    }
}

TEST_F(GeoKadastrTest, SizesFollowTheScaleOriginAndScroll)
{
    TOwned<TGeoLabel> geo;
    Place(geo.get(), 10, 20);
    // A mark 7 units wide is 14 pixels wide at scale 2; left rnd(20 - 5), top rnd(40 - 7).
    EXPECT_EQ(InkRect(Painted(geo.get(), 2.0f, opmScreen, 5, 7)), QRect(15, 33, 14, 14));

    TOwned<TKadastrObj> plot;
    // With scale 2 and a scroll of 5 the corner (10, 10) lands on 10 * 2 - 5 = 15. The 40 x 30
    // outline then ends at 15 + 80 = 95 and 15 + 60 = 75.
    plot->SetVertexArray({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    Place(plot.get(), 10, 10);
    plot->SetTol(1);
    const QRect thin = InkRect(Painted(plot.get(), 2.0f, opmScreen, 5, 5));
    EXPECT_TRUE(thin.contains(QRect(QPoint(15, 15), QPoint(95, 75)))) << thin.x() << "," << thin.y();
    // From 15 to 95 inclusive are 81 pixels. The limit of 83 leaves one more on each side for the
    // thickness of the line.
    EXPECT_LE(thin.width(), 83);
    // The outline width is Tol scaled.
    plot->SetTol(4);
    const QImage wide = Painted(plot.get(), 2.0f, opmScreen, 5, 5);
    int inked = 0;
    // Row 45 is halfway down, and the columns 5 to 29 cross only the left side, at 15. Counting
    // the inked pixels gives the width, 4 * 2 = 8, wherever exactly the pen puts them around the
    // edge.
    for (int x = 5; x < 30; ++x)
        inked += wide.pixel(x, 45) != qRgb(255, 255, 255);
    EXPECT_EQ(inked, 8);
}

TEST_F(GeoKadastrTest, PlotIsHitOnlyByItsCaption)
{
    TOwned<TKadastrObj> plot;
    MakePlot(plot.get());
    plot->SetCaption(QStringLiteral("66:41:0101"));
    // Caption box from (20, 140) at scale 100 and from (40, 280) at scale 200.
    struct TCase
    {
        int x, y, scale;
        bool hit;
    } cases[] = {
        {22, 142, 100, true},
        {70, 50, 100, false},
        {20, 20, 100, false},
        {19, 142, 100, false},
        {42, 282, 200, true},
        {22, 142, 200, false},
        {400, 142, 100, false},
    };
    // The plot's middle and its corner (20, 20) both miss. (19, 142) is one pixel left of the
    // caption box, and (22, 142) hits at 100 but not at 200, which shows that the box moves with
    // the scale.
    for (const TCase& c : cases)
        EXPECT_EQ(plot->HitTest(c.x, c.y, c.scale), c.hit) << c.x << "," << c.y << " at " << c.scale;
}

TEST_F(GeoKadastrTest, BlankPlotDesignationIsNotSet)
{
    TOwned<TKadastrObj> plot;
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        // A real designation goes in first, so the default text read back must come from the blank
        // value replacing it and not from the initial state.
        plot->SetCaption(QStringLiteral("12"));
        plot->SetCaption(blank);
        EXPECT_EQ(plot->GetCaption(), QStringLiteral("Не задан"));
    }
    // Blanks matter only when there is nothing else: a designation with other characters keeps its
    // outer spaces.
    plot->SetCaption(QStringLiteral(" 7 "));
    EXPECT_EQ(plot->GetCaption(), QStringLiteral(" 7 "));
    // Through the caption interface as well.
    ICapObject* cap = plot.get();
    cap->SetCaption(QString());
    EXPECT_EQ(plot->GetCaption(), QStringLiteral("Не задан"));

    // A mark keeps whatever elevation text it gets.
    TOwned<TGeoLabel> geo;
    geo->SetCaption(QString());
    EXPECT_EQ(geo->GetCaption(), QString());
}

TEST_F(GeoKadastrTest, LoadingReadsTheSchemeRow)
{
    // These fractions are exact in a float, so the vertices can be compared with EXPECT_EQ. Unlike
    // the origin, they are not rounded.
    const QList<TRealPoint> pix {{0, 0}, {50.5f, 0}, {50.5f, 20.25f}};
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);

    ds.LoadPacket(Row(QStringLiteral("154,7"), pix));
    TOwned<TGeoLabel> geo;
    LoadRow(*geo, ds);
    EXPECT_EQ(geo->Id(), 31);
    // 10.5 becomes 10 and 13.5 becomes 14. Rounding halves up would give 11 for the first, so the
    // pair tells the two rules apart.
    EXPECT_EQ(geo->Xo(), 10.0f); // whole numbers, halves to even
    EXPECT_EQ(geo->Yo(), 14.0f);
    EXPECT_EQ(geo->zBuf(), 250);
    EXPECT_EQ(geo->IdKontur(), 7);
    EXPECT_EQ(geo->IdLayer(), 3);
    EXPECT_EQ(geo->IdNetwork(), 0); // whatever the row says
    EXPECT_EQ(geo->GetCaption(), QStringLiteral("154,7"));
    EXPECT_EQ(geo->GetxCap(), -4.5);
    EXPECT_EQ(geo->GetyCap(), 12.25);
    EXPECT_EQ(geo->GetCapAngle(), 90);
    EXPECT_FALSE(geo->CapVis());
    EXPECT_TRUE(geo->IsReady());
    // The row carries vertices up to 50.5 units wide, yet the mark keeps its fixed size.
    EXPECT_EQ(geo->Width(), 7);

    // The second packet replaces the first in the same data set. Its designation is blank, so
    // loading must end in the same default text as SetCaption.
    ds.LoadPacket(Row(QStringLiteral("  "), pix));
    TOwned<TKadastrObj> plot;
    LoadRow(*plot, ds);
    EXPECT_EQ(plot->Id(), 31);
    EXPECT_EQ(plot->Xo(), 10.0f);
    EXPECT_EQ(plot->IdKontur(), 7);
    EXPECT_EQ(plot->IdNetwork(), 0);
    EXPECT_EQ(plot->GetCaption(), QStringLiteral("Не задан"));
    EXPECT_EQ(plot->GetCapAngle(), 90);
    // The size is asserted and not just expected, because the next lines index the third vertex.
    ASSERT_EQ(plot->PixCount(), 3);
    EXPECT_EQ(plot->Pix()[2].X, 50.5f);
    EXPECT_EQ(plot->Pix()[2].Y, 20.25f);
    EXPECT_TRUE(plot->IsReady());
    // The row's colours are written on save but never read.
    EXPECT_EQ(plot->ColBgnd(), kOutline);
    EXPECT_EQ(plot->ColBorder(), kOutline);
}

} // namespace
