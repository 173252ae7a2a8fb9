// Lines and polygons: colours by state and paint mode, pen widths and styles, XOR drawing,
// the area a line invalidates, hits, the style setters, reading a row and, against the
// stand-in server, writing a new line's row and reading it back.

#include "DevServer.h"
#include "DialogRecorder.h"
#include "ObjectFixtureKit.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Element name under which the fixture sets the colours. It works as a lookup key, so it has to
// stay exactly as the line asks for it.
const QString kElement = QStringLiteral("Линии и полигоны");

using TPts = QList<TRealPoint>;

// Brings a TColor into the form QImage::pixel returns, so the two can be compared directly.
QRgb Rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// Compares coordinates exactly, with no tolerance, which suits the whole numbers used here. Sizes
// are compared first, so the loop cannot run past the shorter list.
bool SamePix(const TPts& a, const TPts& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].X != b[i].X || a[i].Y != b[i].Y)
            return false;
    return true;
}

// A line whose XOR drawing a test switches on, as the rubber band of a window does.
class TXorLine : public TLine
{
public:
    // Sets the flag and nothing else; no repaint is requested, the test paints by itself.
    void SetXor(bool v) { fXorPaint = v; }

protected:
    // Being protected, it keeps a test from putting such a line on the stack; TOwned has to hold
    // it.
    ~TXorLine() override = default;
};

class LineTest : public testing::Test
{
protected:
    // Contour 7 is the one Shape gives its lines, so they belong to the active contour. The
    // selection colours are set apart from the element's own because they are kept under kCommon,
    // with keys 2 and 3.
    void SetUp() override
    {
        EditorState.Init();
        Services.Windows = {&Win};
        ActiveKontur.Id = 7;
        ParamSet.PrintOpt.PrintSel = false;
        SetElementColours(Look, kElement);
        Look.Colors[{kCommon, 2}] = kSelBorder;
        Look.Colors[{kCommon, 3}] = kSelBgnd;
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so a changed PrintSel or contour would otherwise
        // reach the next test.
        EditorState.Init();
        ActiveKontur.Id = -1;
        ParamSet.PrintOpt.PrintSel = false;
    }

    // Marks the line ready last, once its geometry is complete. With the default origin (20, 20),
    // kBox covers (20, 20) to (120, 80) at scale 1.
    static void Shape(TLine* o, const TPts& pts, bool polygon, int tol, float xo = 20, float yo = 20)
    {
        o->SetXo(xo);
        o->SetYo(yo);
        o->SetIdKontur(7);
        o->SetVertexArray(pts);
        o->SetIsPolygon(polygon);
        o->SetTol(tol);
        o->SetIsReady(true);
    }

    static QImage Painted(TSchemObject* o, float scale, TObjPaintMode mode = opmScreen, bool* drawn = nullptr)
    {
        // White stands for "not painted" in the pixel checks, so the tests must not expect white
        // ink.
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const bool r = o->Paint(p, scale, 0, 0, TIntRect {0, 0, 300, 200}, mode);
        // Ends painting before the image is handed out, so it is not read or copied while a
        // painter is still active on it.
        p.end();
        if (drawn)
            *drawn = r;
        return img;
    }

    // The number of inked pixels on a row between two columns.
    static int InkOnRow(const QImage& img, int y, int x0, int x1)
    {
        // Both end columns count: an unbroken row from 30 to 200 gives 171.
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }

    TFakeAppearance Look; // before the objects: they take their colours when created
    TFakeWindow Win {300, 200};
    TFakeServices Services;
};

const TPts kBox = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};

TEST_F(LineTest, NewLineIsASquareEndedPolylineInTheLineColours)
{
    TOwned<TLine> o;
    EXPECT_EQ(o->ObjType(), obLine);
    // The same code turns up in the Tip field of the row that the server test saves.
    EXPECT_EQ(o->GetTip(), 6);
    EXPECT_FALSE(o->IsPolygon());
    EXPECT_FALSE(o->IsRoundEnd());
    EXPECT_EQ(o->LineType(), TLine::ltSolid);
    EXPECT_EQ(o->ColBorder(), kBorder);
    EXPECT_EQ(o->ColBgnd(), kBgnd);
    EXPECT_EQ(o->ColEditBorder(), kEditBorder);
    EXPECT_EQ(o->ColEditBgnd(), kEditBgnd);
}

TEST_F(LineTest, ColoursByStateAndPaintMode)
{
    // The box's top edge at y = 20 is the outline; (70, 50) lies inside it.
    struct TCase
    {
        // The rows fix which state wins: edit beats black-and-white print, which beats selection,
        // which beats the line's own colours. Selection drops out when printing with PrintSel set.
        const char* name;
        bool polygon;
        TObjPaintMode mode;
        bool inEdit, selected, printSel;
        TColor line;
        QRgb inside;
    } cases[] = {
        {"polygon", true, opmScreen, false, false, false, kBorder, Rgb(kBgnd)},
        {"polyline takes the fill colour", false, opmScreen, false, false, false, kBgnd, qRgb(255, 255, 255)},
        {"edit wins over bw print", true, opmPrintBW, true, true, false, kEditBorder, Rgb(kEditBgnd)},
        {"bw print", true, opmPrintBW, false, true, false, kBwBorder, Rgb(kBwBgnd)},
        {"bw polyline", false, opmPrintBW, false, false, false, kBwBorder, qRgb(255, 255, 255)},
        {"selected", true, opmScreen, false, true, false, kSelBorder, Rgb(kSelBgnd)},
        {"selected in print", true, opmPrint, false, true, false, kSelBorder, Rgb(kSelBgnd)},
        {"selection not printed", true, opmPrint, false, true, true, kBorder, Rgb(kBgnd)},
        {"navigation outline in the fill", true, opmNavigation, false, false, false, kBgnd, Rgb(kBgnd)},
        {"navigation polyline", false, opmNavigation, false, false, false, kBgnd, qRgb(255, 255, 255)},
    };
    for (const TCase& c : cases) {
        TOwned<TLine> o;
        Shape(o.get(), kBox, c.polygon, 4);
        o->SetColBorder(kBorder);
        o->SetColBgnd(kBgnd);
        // The qualified call runs the base class version alone, skipping whatever an override in
        // TLine does besides.
        if (c.inEdit)
            o->TSchemObject::SetInEdit(true);
        o->SetIsSelected(c.selected);
        ParamSet.PrintOpt.PrintSel = c.printSel;
        bool drawn = false;
        const QImage img = Painted(o.get(), 1, c.mode, &drawn);
        EXPECT_TRUE(drawn) << c.name;
        // The first point is the middle of the top edge, the second lies 30 below it and clear of
        // the outline. For a polyline that second point must stay white, since nothing is filled.
        EXPECT_EQ(img.pixel(70, 20), Rgb(c.line)) << c.name;
        EXPECT_EQ(img.pixel(70, 50), c.inside) << c.name;
    }
}

TEST_F(LineTest, PenWidthFollowsTheZoomButNeverVanishes)
{
    struct TCase
    {
        float scale;
        int tol;
        int height;
    } cases[] = {{0.1f, 3, 1}, {1, 1, 1}, {1, 6, 6}, {2, 3, 6}, {0.5f, 5, 2}}; // 2.5 rounds to 2
    // Origin and length are divided by the scale, so the line runs from x = 50 to 250 at y = 100
    // in the image at each zoom. At scale 2 that means origin (25, 50) and length 100.
    for (const TCase& c : cases) {
        TOwned<TLine> o;
        // A horizontal polyline through the middle of the image at every zoom.
        Shape(o.get(), {{0, 0}, {200 / c.scale, 0}}, false, c.tol, 50 / c.scale, 100 / c.scale);
        // For a horizontal line the height of the inked area is the pen width. Tolerance 3 at
        // scale 0.1 gives 0.3, which would round to nothing and is raised to 1.
        const QRect ink = InkRect(Painted(o.get(), c.scale));
        EXPECT_EQ(ink.height(), c.height) << c.scale << " " << c.tol;
        EXPECT_EQ(TLine::PenWidth(c.tol, c.scale), c.height);
    }
}

TEST_F(LineTest, StylesBreakTheLineExceptInNavigation)
{
    // Counts through the style constants, so it relies on them being consecutive from ltSolid to
    // ltDashDotDot.
    for (quint8 type = TLine::ltSolid; type <= TLine::ltDashDotDot; ++type) {
        TOwned<TLine> o;
        Shape(o.get(), {{0, 0}, {200, 0}}, false, 1);
        o->SetLineType(type);
        // The line runs from x = 20 to 220; columns 30 to 200 stay clear of its ends, so a count
        // below 171 can come only from gaps in the style.
        const int screen = InkOnRow(Painted(o.get(), 1), 20, 30, 200);
        const int nav = InkOnRow(Painted(o.get(), 1, opmNavigation), 20, 30, 200);
        if (type == TLine::ltSolid)
            EXPECT_EQ(screen, 171);
        else
            EXPECT_LT(screen, 171) << int(type);
        EXPECT_EQ(nav, 171) << int(type);
    }
}

TEST_F(LineTest, RoundedEndsLeaveTheCornersOfASquareEnd)
{
    // A line 20 wide from (40, 100) to (200, 100): a square end reaches the corner (32, 92).
    for (bool rounded : {false, true}) {
        TOwned<TLine> o;
        Shape(o.get(), {{0, 0}, {160, 0}}, false, 20, 40, 100);
        o->SetIsRoundEnd(rounded);
        const QImage img = Painted(o.get(), 1);
        // Half the width is 10. The point (32, 100) is 8 from the line's end at (40, 100) and is
        // inked with either end. The corner (32, 92) is about 11.3 away, inside a square end but
        // outside a round one.
        EXPECT_NE(img.pixel(32, 100), qRgb(255, 255, 255)) << rounded;
        EXPECT_EQ(img.pixel(32, 92) == qRgb(255, 255, 255), rounded) << rounded;
    }
}

TEST_F(LineTest, XorDrawsOnlyWithTwoVertices)
{
    for (int n : {1, 2}) {
        TOwned<TXorLine> o;
        // Takes the first n corners of kBox, so the second round draws just its top edge.
        Shape(o.get(), TPts(kBox.begin(), kBox.begin() + n), false, 3);
        o->SetXor(true);
        bool drawn = false;
        const QImage img = Painted(o.get(), 1, opmScreen, &drawn);
        // Paint reports true even with one vertex, where no ink appears, so its result does not
        // show that something was drawn.
        EXPECT_TRUE(drawn);
        EXPECT_EQ(InkRect(img).isNull(), n == 1) << n;
    }
}

TEST_F(LineTest, InvalidatedAreaCoversWhatIsPainted)
{
    // Zoom and scrolling differ from the defaults so that a slip in either conversion shows: the
    // origin (20, 20) lands at 20 * 1.5 - 10 = 20 and 20 * 1.5 - 5 = 25.
    Win.ScalePct = 150;
    Win.Horz = 10;
    Win.Vert = 5;
    for (bool polygon : {false, true})
        for (bool vertices : {false, true}) {
            TOwned<TLine> o;
            Shape(o.get(), {{0, 0}, {80, 10}, {40, 70}}, polygon, 5);
            // Tied to the polygon flag: polygons are tried with round ends, polylines with square
            // ones.
            o->SetIsRoundEnd(polygon);
            o->SetIsVisibleVertex(vertices);
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            // Uses the window's own scale, scroll offsets and clip, so image pixels and
            // invalidated rectangles share one coordinate system.
            o->Paint(p, Win.dScale(), Win.Horz, Win.Vert, Win.ClipR(), opmScreen);
            p.end();

            // The setters above may already have invalidated something; what counts is the one
            // call that follows.
            Win.Invalidated.clear();
            o->InvalidateOnForm(&Win);
            QRegion area;
            // Several rectangles may arrive, so they are joined into one region. Each must ask for
            // erasing, or old pixels would stay under the new drawing.
            for (const auto& [r, erase] : Win.Invalidated) {
                EXPECT_TRUE(erase);
                area += r.ToQRect();
            }
            // Counts painted pixels that the region leaves out. A region somewhat too large
            // passes; the check on the far point (290, 190) keeps it from being the whole window.
            int missed = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    missed += img.pixel(x, y) != qRgb(255, 255, 255) && !area.contains(QPoint(x, y));
            EXPECT_EQ(missed, 0) << polygon << vertices;
            EXPECT_FALSE(area.contains(QPoint(290, 190))) << "only the line's own area";
        }
}

TEST_F(LineTest, HitsOnThePaintedLine)
{
    TOwned<TLine> o;
    Shape(o.get(), {{0, 0}, {100, 0}}, false, 4);
    // The line runs from (20, 20) to (120, 20). The first point lies on it, the second 40 below,
    // far beyond half its width of 4.
    EXPECT_TRUE(o->HitTest(70, 20, 100));
    EXPECT_FALSE(o->HitTest(70, 60, 100));
}

TEST_F(LineTest, SettersRepaintOnlyOnAChange)
{
    TOwned<TLine> o;
    Shape(o.get(), kBox, true, 2);
    // Drops the repaints caused by Shape, so the two calls below, which set the values the line
    // already has, must leave the list empty.
    Win.Invalidated.clear();
    o->SetLineType(TLine::ltSolid);
    o->SetIsRoundEnd(false);
    EXPECT_TRUE(Win.Invalidated.empty());

    o->SetLineType(TLine::ltDash);
    EXPECT_EQ(o->LineType(), TLine::ltDash);
    EXPECT_FALSE(Win.Invalidated.empty());
    EXPECT_TRUE(o->CanPaint());
    // Emptied again so that the rounded ends have to cause a repaint of their own.
    Win.Invalidated.clear();
    o->SetIsRoundEnd(true);
    EXPECT_TRUE(o->IsRoundEnd());
    EXPECT_FALSE(Win.Invalidated.empty());
}

TEST_F(LineTest, EditingShowsTheVertices)
{
    // Even SetInEdit(false) leaves the vertices shown. In the server test they are hidden once
    // SaveRow is done.
    for (bool edit : {true, false}) {
        TOwned<TLine> o;
        o->SetInEdit(edit);
        EXPECT_EQ(o->InEdit(), edit);
        EXPECT_TRUE(o->IsVisibleVertex()) << edit;
    }
}

TEST_F(LineTest, ReadsItsRow)
{
    const TPts pts = {{0, 0}, {30, 5}, {10, 40}};
    struct TCase
    {
        // YCap carries the polygon flag and CapAng the rounded ends, and 1 alone means yes: the 2
        // in the third row reads as false. A negative network, such as -2, is read as 0.
        int vid, yCap, capAng, network;
        quint8 type;
        bool polygon, rounded;
        int wantNetwork;
    } cases[] = {
        {3, 1, 1, 4, TLine::ltDashDot, true, true, 4},
        {7, 0, 0, -2, TLine::ltSolid, false, false, 0}, // an unknown style is solid
        {4, 2, 2, 0, TLine::ltDashDotDot, false, false, 0},
    };
    for (const TCase& c : cases) {
        // Has no connection; its rows come from the packet built below.
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        TDataPacket p;
        for (const char* f :
            {"Id", "zBuf", "IdKontur", "IdLayer", "IdNetwork", "CapAng", "Color", "ColorBorder", "Vid", "XYCount"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Int32});
        for (const char* f : {"Xo", "Yo", "XCap", "YCap"})
            p.Fields.push_back({QString::fromLatin1(f), TValueType::Double});
        p.Fields.push_back({QStringLiteral("XY"), TValueType::Bytes});
        // Values follow the order in which the fields were added: ten integers, four doubles, then
        // the vertex bytes. XYCount is 3 to agree with the three points encoded.
        p.Rows = {{55, 300, 7, 9, c.network, c.capAng, 0xFF, 0xFF00, c.vid, 3, 10.5, 11.5, 6.0, double(c.yCap),
            EncodeVertices(pts)}};
        ds.LoadPacket(p);

        TOwned<TLine> o;
        LoadRow(*o, ds);
        EXPECT_EQ(o->Id(), 55);
        EXPECT_EQ(o->Xo(), 10) << "halves to the even neighbour";
        EXPECT_EQ(o->Yo(), 12);
        EXPECT_EQ(o->zBuf(), 300);
        EXPECT_EQ(o->IdKontur(), 7);
        EXPECT_EQ(o->IdLayer(), 9);
        EXPECT_EQ(o->IdNetwork(), c.wantNetwork);
        // The line width comes from XCap, 6.0 in the row.
        EXPECT_EQ(o->Tol(), 6);
        EXPECT_EQ(o->IsPolygon(), c.polygon);
        EXPECT_EQ(o->IsRoundEnd(), c.rounded);
        EXPECT_EQ(o->LineType(), c.type);
        // Color fills the inside and ColorBorder the outline; different values would reveal a
        // swap.
        EXPECT_EQ(o->ColBgnd(), 0xFF);
        EXPECT_EQ(o->ColBorder(), 0xFF00);
        EXPECT_TRUE(SamePix(o->Pix(), pts));
        // LoadRow marks the line ready by itself, with no separate call as in Shape.
        EXPECT_TRUE(o->IsReady());
    }
}

TEST_F(LineTest, ReloadedLineRepaintsEverywhere)
{
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    TDataPacket p;
    for (const char* f :
        {"Id", "zBuf", "IdKontur", "IdLayer", "IdNetwork", "CapAng", "Color", "ColorBorder", "Vid", "XYCount"})
        p.Fields.push_back({QString::fromLatin1(f), TValueType::Int32});
    for (const char* f : {"Xo", "Yo", "XCap", "YCap"})
        p.Fields.push_back({QString::fromLatin1(f), TValueType::Double});
    p.Fields.push_back({QStringLiteral("XY"), TValueType::Bytes});
    p.Rows = {{55, 1, 7, 0, 0, 0, 0, 0, 0, 2, 10.0, 10.0, 1.0, 0.0, EncodeVertices({{0, 0}, {5, 5}})}};
    ds.LoadPacket(p);

    TOwned<TLine> o;
    LoadRow(*o, ds);
    EXPECT_EQ(Win.Updates, 0) << "a line loaded for the first time";
    // Loading the same object again is the reload: it may already be on screen, so the window is
    // updated once.
    LoadRow(*o, ds);
    EXPECT_EQ(Win.Updates, 1);
}

// ---------------------------------------------------------------------------------------
// Against the stand-in server.

class LineServerTest : public LineTest
{
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        ASSERT_TRUE(fServer.AllowEditing(2));
        ActiveObjectId = 1;
        Dm = new TDm;
        const auto c = fServer.NewConnection(QStringLiteral("ivanov"));
        // The module has its own connection object, so the server's settings are copied into it
        // one by one before it is opened.
        Dm->SConnection1->Host = c->Host;
        Dm->SConnection1->Port = c->Port;
        Dm->SConnection1->ServerGUID = c->ServerGUID;
        Dm->SConnection1->UserName = QStringLiteral("ivanov");
        Dm->SConnection1->Open();
        ASSERT_EQ(TDevServer::Login(*Dm->SConnection1).Result, 1);
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ended SetUp before Dm was created, hence the check.
        // The connection is closed first, while the server member still exists.
        if (Dm) {
            Dm->SConnection1->Close();
            delete Dm;
            Dm = nullptr;
        }
        ActiveObjectId = -1;
        // The base part goes last, the reverse of SetUp.
        LineTest::TearDown();
    }

    TDevServer fServer;
    // Collects the texts of message boxes, so a failed save shows up as a text in the check after
    // SaveRow.
    TDialogRecorder fBoxes;
};

TEST_F(LineServerTest, NewLineWritesItsRowAndReadsItBack)
{
    TOwned<TLine> o;
    Shape(o.get(), {{5, 5}, {45, 5}, {25, 35}}, true, 3, 100, 200);
    // Replaces the contour 7 set by Shape; the query further down asks for 4.
    o->SetIdKontur(4);
    o->SetIdLayer(2);
    o->SetColBgnd(0x123456);
    o->SetColBorder(0x654321);
    o->SetLineType(TLine::ltDashDot);
    o->SetIsRoundEnd(true);
    o->SetInEdit(true);
    // An arbitrary id other than -1, so that the reset done by saving can be seen.
    EditorState.ObjId = 77;
    SaveRow(*o, true);

    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << fBoxes.Texts.join(QLatin1Char('|')).toStdString();
    // The new line has its id only after saving. An ASSERT is used because the query below needs
    // that id.
    ASSERT_GT(o->Id(), 0);
    EXPECT_FALSE(o->InEdit());
    EXPECT_FALSE(o->IsVisibleVertex());
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(EditorState.ObjType(), obNil);
    // The smallest vertex was (5, 5), so the origin goes from (100, 200) to (105, 205). For the
    // shape to stay in place its vertices become (0, 0), (40, 0) and (20, 30).
    EXPECT_EQ(o->Xo(), 105) << "the origin moves to the shape's corner";

    TClientDataSet& ds = *Dm->cdsSchema;
    int id = o->Id();
    int model = ActiveObjectId;
    // Closed before the new query is set up, so that Open fetches the row from the server instead
    // of keeping earlier data.
    ds.Close();
    TSchemObject::DoQuery(id, model, 4, 0, 1);
    ds.Open();
    ASSERT_FALSE(ds.IsEmpty());
    // The raw fields are checked before LoadRow, because a writer and a reader that made the same
    // mistake would cancel out in the comparison below.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), 6);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Vid"))->AsInteger(), TLine::ltDashDot);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Xcap"))->AsFloat(), 3.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Ycap"))->AsFloat(), 1.0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdObject"))->AsInteger(), 1);

    TOwned<TLine> back;
    // Reads from the current row, so the dataset may be closed only afterwards.
    LoadRow(*back, ds);
    ds.Close();
    EXPECT_EQ(back->Id(), o->Id());
    EXPECT_EQ(back->Xo(), 105);
    EXPECT_EQ(back->Yo(), 205);
    EXPECT_EQ(back->IdKontur(), 4);
    EXPECT_EQ(back->IdLayer(), 2);
    EXPECT_EQ(back->Tol(), 3);
    EXPECT_TRUE(back->IsPolygon());
    EXPECT_TRUE(back->IsRoundEnd());
    EXPECT_EQ(back->LineType(), TLine::ltDashDot);
    EXPECT_EQ(back->ColBgnd(), 0x123456);
    EXPECT_EQ(back->ColBorder(), 0x654321);
    // Compared with the saved object and not with the points given at the start, since saving
    // moved the origin and the vertices with it.
    EXPECT_TRUE(SamePix(back->Pix(), o->Pix()));
}

} // namespace
