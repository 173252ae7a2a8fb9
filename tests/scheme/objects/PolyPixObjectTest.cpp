// Line and polygon objects on offscreen windows: vertex editing by the editor operations,
// freehand drawing, drags, rotation, resizing, hit tests, re-basing and copying of shapes.

#include "ShapeTestKit.h"

#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

using TPts = QList<TRealPoint>;

::testing::AssertionResult SamePoints(const TPts& got, const TPts& want)
{
    // The sizes are compared first, since the loop below indexes both lists by the length of
    // `got`.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
    // The tolerance is absolute and applies to each coordinate on its own: 1e-3 lets the rounding
    // of a float rotation pass, while a vertex 0.002 off in X alone fails. The first vertex that
    // differs ends the comparison and is the one named in the message.
    for (qsizetype i = 0; i < got.size(); ++i)
        if (std::abs(got[i].X - want[i].X) > 1e-3 || std::abs(got[i].Y - want[i].Y) > 1e-3)
            return ::testing::AssertionFailure() << "vertex " << i << ": (" << got[i].X << ", " << got[i].Y << ") != ("
                                                 << want[i].X << ", " << want[i].Y << ")";
    return ::testing::AssertionSuccess();
}

// The order of the corners matters to the tests that use them: index 2 is the corner (10, 10), and
// the closing edge of the polygon runs from vertex 3 at (0, 10) back to vertex 0.
const TPts kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Editor state, current vertex, mouse anchor and shape clipboard are globals that outlive a test,
// so the fixture puts them back before each one. Win1 takes the input of the tests; Win2 is there
// to show that a change also reaches a window that got no message.
class PolyPixObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emEditor});
        // The services hold pointers to the fixture's own windows, which live as long as the test
        // does. A test about a single picture replaces this list, as the rubber band test does.
        Services.Windows = {&Win1, &Win2};
        ActiveNetwork.Id = 0;
        ParamSet.Privyazka = false;
        ParamSet.AutoUsels = false;
        CurVertex = -1;
        LastMouseX = LastMouseY = 0;
        ObjClipBoard = {};
    }
    void TearDown() override
    {
        EditorState.Init();
        CurVertex = -1;
        ObjClipBoard = {};
    }

    // A ready shape with its origin at (xo, yo).
    TShape* Shape(TOwned<TShape>& o, const TPts& pts, bool polygon, float xo = 0, float yo = 0)
    {
        // The whole vertex list is replaced and the other values are set again, so a test may call
        // this twice on one object to give it a new shape.
        o->SetVertexArray(pts);
        o->SetIsPolygon(polygon);
        o->SetXo(xo);
        o->SetYo(yo);
        // The add tests depend on this flag being set here: adding a vertex clears it, and a press
        // that adds nothing must leave it as it was.
        o->SetIsReady(true);
        o->SetId(21);
        // The pointer is for convenience; ownership stays with `o`, so it must not be deleted or
        // kept longer than `o`.
        return o.get();
    }

    // Positions are client pixels, not scheme units, and the button and key flags travel in
    // WParam, as in a Windows mouse message.
    static TObjMessage Move(int x, int y, quint32 keys)
    {
        TObjMessage m;
        m.Msg = TMouseMsg::MouseMove;
        m.X = x;
        m.Y = y;
        m.WParam = keys;
        return m;
    }

    TFakeWindow Win1 {200, 200};
    TFakeWindow Win2 {200, 200};
    TFakeServices Services;
};

TEST_F(PolyPixObjectTest, NewShapeDefaults)
{
    TOwned<TShape> o;
    EXPECT_TRUE(o->IsPolygon());
    EXPECT_EQ(o->Tol(), 1);
    EXPECT_FALSE(o->IsVisibleVertex());
    EXPECT_EQ(o->HSize(), 100);
    EXPECT_EQ(o->VSize(), 100);
    EXPECT_EQ(o->PixCount(), 0);
    o->SetPixCount(3);
    EXPECT_EQ(o->PixCount(), 3);
    // A negative count is taken as zero and so empties the three vertices set just before.
    o->SetPixCount(-4);
    EXPECT_EQ(o->PixCount(), 0);
}

// The smallest X and Y of the vertices move into the origin. In the first case they are 0 and 5,
// so each vertex loses 5 in Y and the origin goes from 100 to 105; vertex (5, 5) stood at (105,
// 105) and still does as (5, 0). The third case is already based at zero and must come back
// unchanged.
TEST_F(PolyPixObjectTest, NormalizeOriginKeepsAbsolutePositions)
{
    struct TCase
    {
        TPts pts;
        TRealPoint origin;
        TPts wantPts;
        TRealPoint wantOrigin;
    } cases[] = {
        {{{5, 5}, {10, 20}, {0, 8}}, {100, 100}, {{5, 0}, {10, 15}, {0, 3}}, {100, 105}},
        {{{-4, 3}, {6, -2}}, {10, 10}, {{0, 5}, {10, 0}}, {6, 8}},
        {{{0, 0}, {7, 7}}, {1, 2}, {{0, 0}, {7, 7}}, {1, 2}},
    };
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, c.pts, false, c.origin.X, c.origin.Y);
        o->NormalizeOrigin();
        EXPECT_TRUE(SamePoints(o->Pix(), c.wantPts));
        EXPECT_EQ(o->Xo(), c.wantOrigin.X);
        EXPECT_EQ(o->Yo(), c.wantOrigin.Y);
    }
}

TEST_F(PolyPixObjectTest, AddAtEndOrBeginningByKeys)
{
    // Vertices (0, 0), (10, 20) at origin (0, 0); the press at (35, 90) scheme units. At zoom
    // 200 % with scroll (10, 20) the client point of that press is (60, 160).
    struct TCase
    {
        TOper op;
        // For opAddPointE, Shift takes Y from the last vertex and Ctrl takes X from it. Both
        // together give (10, 20), the last vertex itself, so nothing is added. The opAddPointB
        // case holds Shift too and still adds the free point (35, 90).
        quint32 keys;
        QPoint press;
        TPts want;
    } cases[] = {
        {opAddPointE, MK_LBUTTON, {60, 160}, {{0, 0}, {10, 20}, {35, 90}}},
        {opAddPointE, MK_LBUTTON | MK_SHIFT, {60, 160}, {{0, 0}, {10, 20}, {35, 20}}},
        {opAddPointE, MK_LBUTTON | MK_CONTROL, {60, 160}, {{0, 0}, {10, 20}, {10, 90}}},
        {opAddPointE, MK_LBUTTON | MK_SHIFT | MK_CONTROL, {60, 160}, {{0, 0}, {10, 20}}},
        {opAddPointE, MK_LBUTTON, {10, 20}, {{0, 0}, {10, 20}}}, // on vertex 1: nothing
        {opAddPointB, MK_LBUTTON | MK_SHIFT, {60, 160}, {{35, 90}, {0, 0}, {10, 20}}},
        {opAddPointB, MK_RBUTTON, {60, 160}, {{0, 0}, {10, 20}}},
    };
    // Client pixels turn into scheme units by adding the scroll and then dividing by the zoom: (60
    // + 10) / 2 = 35 and (160 + 20) / 2 = 90. In the same way the press at (10, 20) gives (10,
    // 20), which is vertex 1.
    Win1.ScalePct = 200;
    Win1.Horz = 10;
    Win1.Vert = 20;
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, {{0, 0}, {10, 20}}, false);
        EditorState.SetOperation(c.op);
        // The window outlives the shape of one case, so its list is emptied each time; otherwise
        // an earlier case would count as a repaint for a press that adds nothing.
        Win2.Invalidated.clear();
        // The flags in the table fit into the eight bits passed here: left button 1, right button
        // 2, Shift 4 and Ctrl 8.
        o->AddVertex(&Win1, float(c.press.x()), float(c.press.y()), quint8(c.keys));
        // The shape starts with two vertices, so three expected ones mean that this press must
        // have added one.
        const bool added = c.want.size() == 3;
        // A vertex added at the beginning may re-base the origin; compare absolute positions.
        TPts abs;
        for (const TRealPoint& p : o->Pix())
            abs << TRealPoint {p.X + o->Xo(), p.Y + o->Yo()};
        EXPECT_TRUE(SamePoints(abs, c.want)) << int(c.op) << " keys " << c.keys;
        EXPECT_EQ(o->IsReady(), !added);
        EXPECT_EQ(!Win2.Invalidated.empty(), added) << "erased and repainted in every window";
        if (added) {
            // Re-based: the origin is the top-left corner of the shape.
            EXPECT_EQ(o->LeftPoint().X, o->Xo());
            EXPECT_EQ(o->LeftPoint().Y, o->Yo());
        }
    }
}

// With no vertices there is no neighbour to lend its X or Y, so Shift and Ctrl have no effect on
// the first press. The press becomes the origin, (40, 70), and the single vertex is (0, 0)
// relative to it.
TEST_F(PolyPixObjectTest, ConstrainedAddToAnEmptyListIsAFreeAdd)
{
    for (quint32 keys : {MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_CONTROL}) {
        TOwned<TShape> o;
        EditorState.SetOperation(opAddPointE);
        o->AddVertex(&Win1, 40, 70, quint8(keys));
        ASSERT_EQ(o->PixCount(), 1);
        EXPECT_EQ(o->Xo(), 40);
        EXPECT_EQ(o->Yo(), 70);
        EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}}));
    }
}

// The new vertex goes between the two ends of the edge nearest to the press. For (5, 11) that is
// the edge from vertex 2 to vertex 3, one unit away, so the index is 3. For (40, 1) the first edge
// is measured to its end (10, 0), about 30.02, and the second edge is 30 away, so the index is 2.
TEST_F(PolyPixObjectTest, InsertGoesOntoTheNearestEdge)
{
    struct TCase
    {
        const char* name;
        TPts pts;
        bool polygon;
        TRealPoint press;
        // On the closing edge the index equals the old count, so the vertex is appended at the end
        // of the list. A value of -1 marks a press that must add nothing.
        int index; // where the new vertex lands
    } cases[] = {
        {"below the top edge of the square", kSquare, true, {5, 11}, 3},
        {"left of the square: the closing edge", kSquare, true, {-1, 5}, 4},
        {"polyline: no closing edge, equal distances keep the first", kSquare, false, {-1, 5}, 1},
        {"beyond the end of an edge: distance to the end point", {{0, 0}, {10, 0}, {10, 30}}, false, {40, 1}, 2},
        {"an edge without length measures to its point", {{0, 0}, {0, 0}, {10, 10}}, false, {10, 0}, 2},
        {"one vertex: appended", {{0, 0}}, false, {8, 8}, 1},
        {"on a vertex: nothing", kSquare, true, {10, 10}, -1},
    };
    EditorState.SetOperation(opAddPointEdge);
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, c.pts, c.polygon, 50, 50);
        // Ctrl is held on purpose: the checks below expect the vertex at the press on both axes,
        // so the key does not constrain an insertion into an edge.
        o->AddVertex(&Win1, c.press.X + 50, c.press.Y + 50, quint8(MK_LBUTTON | MK_CONTROL));
        if (c.index < 0) {
            EXPECT_EQ(o->PixCount(), c.pts.size()) << c.name;
            continue;
        }
        // The assertion ends the test before the expected index is used on a list that did not
        // grow.
        ASSERT_EQ(o->PixCount(), c.pts.size() + 1) << c.name;
        const TRealPoint p = o->GetRVertex(c.index);
        // The origin is added back because an insertion can re-base the shape, as with the press
        // one unit to the left of the square.
        EXPECT_FLOAT_EQ(p.X + o->Xo(), c.press.X + 50) << c.name;
        EXPECT_FLOAT_EQ(p.Y + o->Yo(), c.press.Y + 50) << c.name;
    }
}

// A polygon needs three vertices and a line two. The limit is checked before the deletion: a
// polygon of four may drop to three, but one of three is refused with a message and keeps its
// vertices.
TEST_F(PolyPixObjectTest, DeletingKeepsTheMinimumVertexCount)
{
    const QString min3 = QStringLiteral("Объект должен содержать не менее 3-х точек!");
    const QString min2 = QStringLiteral("Объект должен содержать не менее 2-х точек!");
    struct TCase
    {
        bool polygon;
        int count;
        QString message; // empty: the vertex is deleted
    } cases[] = {
        {true, 3, min3},
        {true, 4, {}},
        {false, 2, min2},
        {false, 3, {}},
    };
    EditorState.SetOperation(opDelPoint);
    for (const TCase& c : cases) {
        // A new recorder for each case starts with no texts, so a message from one case can't be
        // taken for that of the next.
        TDialogRecorder boxes;
        TOwned<TShape> o;
        Shape(o, kSquare.mid(0, c.count), c.polygon);
        // The vertex to delete comes from the global CurVertex; the press below is given no
        // position.
        CurVertex = 1;
        TObjMessage m;
        m.Msg = TMouseMsg::LButtonDown;
        m.WParam = MK_LBUTTON;
        o->DoLButtonDown(&Win1, m);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.Texts.isEmpty());
            EXPECT_EQ(o->PixCount(), c.count - 1);
            // The index is dropped after the deletion, as it would now name the vertex that moved
            // up into the gap.
            EXPECT_EQ(CurVertex, -1);
            EXPECT_TRUE(SamePoints(o->Pix().mid(0, 1), {{0, 0}}));
            EXPECT_EQ(o->GetRVertex(1).X, kSquare[2].X) << "vertex 1 is gone";
        } else {
            EXPECT_EQ(boxes.Texts, QStringList {c.message});
            EXPECT_EQ(o->PixCount(), c.count);
        }
    }

    TDialogRecorder boxes;
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {5, 5}}, false);
    // Called directly, the deletion refuses on its own account and with a different wording from
    // the press handler, so the two limits are separate checks.
    o->DelVertex(0);
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Объект должен состоять как минимум из 2-х точек!")});
    EXPECT_EQ(o->PixCount(), 2);
}

TEST_F(PolyPixObjectTest, PickBoxesAreTwoPixelsAroundTheVertex)
{
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {10, 0}, {10, 1}}, false, 20, 20);
    struct TCase
    {
        // The box is measured in window pixels after zooming. At 400 % the vertex at (20, 20)
        // stands at (80, 80): 82 is still inside and 83 is not, so the box does not grow with the
        // zoom, while at 50 % it shrinks to one pixel each way.
        int scale;
        QPoint p;
        int want;
    } cases[] = {
        {100, {20, 20}, 0}, {100, {22, 22}, 0}, {100, {23, 20}, -1}, {100, {30, 19}, 1},
        {100, {30, 21}, 1}, // inside both boxes: the first in list order wins
        {50, {15, 10}, 1}, {50, {16, 10}, 1}, {50, {17, 10}, -1}, // half-size 1 at 50 %
        {400, {80, 80}, 0}, {400, {82, 82}, 0}, {400, {83, 80}, -1}, // at most 2 pixels
    };
    for (const TCase& c : cases) {
        Win1.ScalePct = c.scale;
        EXPECT_EQ(o->InVertex(&Win1, c.p.x(), c.p.y()), c.want) << c.scale << " " << c.p.x() << "," << c.p.y();
    }
}

TEST_F(PolyPixObjectTest, FreehandDrawing)
{
    TOwned<TShape> o;
    // The first point of an empty shape becomes the origin and is stored as the vertex (0, 0);
    // later points are stored relative to it.
    o->AddPenPoint(100, 50);
    EXPECT_EQ(o->Xo(), 100);
    EXPECT_EQ(o->Yo(), 50);
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}}));
    o->AddPenPoint(104, 50); // 4 units away: too close
    EXPECT_EQ(o->PixCount(), 1);
    o->AddPenPoint(101, 51); // one vertex only: no run to extend, still too close
    o->AddPenPoint(120, 51); // one vertex: appended even though nearly level
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {20, 1}}));
    o->AddPenPoint(130, 52); // 10 right, 1 lower: the last vertex moves right
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {30, 1}}));
    o->AddPenPoint(131, 70); // 1 right, 18 lower: a vertical run moves the last vertex down
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {30, 20}}));
    // The last vertex stands at (130, 70), so this point is 20 away on both axes. That is neither
    // a level nor a vertical run, and a new vertex is appended instead of the last one being
    // moved.
    o->AddPenPoint(150, 90);
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {30, 20}, {50, 40}}));
}

// The band reaches half the width to each side and leaves out its lower limit: width 10 gives 50 -
// 5 = 45 up to, but not including, 55. Width 1 still gets one row on each side, 49 and 50, so a
// thin line stays possible to hit.
TEST_F(PolyPixObjectTest, HitBandsAtFullZoom)
{
    // A horizontal line at y = 50: the rows of column 50 that hit.
    struct TCase
    {
        int tol;
        int first;
        int last;
    } cases[] = {{10, 45, 54}, {1, 49, 50}, {4, 48, 51}};
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, {{0, 0}, {80, 0}}, false, 10, 50);
        o->SetTol(c.tol);
        QList<int> rows;
        // Twenty rows on each side go well past the widest band, so its first and last rows are
        // both found inside the scan. Column 50 lies far from the ends of the line at 10 and 90.
        for (int y = 30; y <= 70; ++y)
            if (o->HitTest(50, y, 100))
                rows << y;
        // An empty list must end the test here, because first() and last() below need at least one
        // row.
        ASSERT_FALSE(rows.isEmpty()) << c.tol;
        EXPECT_EQ(rows.first(), c.first) << "width " << c.tol;
        EXPECT_EQ(rows.last(), c.last) << "width " << c.tol;
        EXPECT_EQ(rows.size(), c.last - c.first + 1) << "a band without holes";
    }

    // A polygon is hit anywhere inside and nowhere outside.
    TOwned<TShape> p;
    Shape(p, kSquare, true, 100, 100);
    EXPECT_TRUE(p->HitTest(105, 105, 100));
    // Scaled down by the zoom of 200 %, this is the same scheme point (105, 105) as in the line
    // above.
    EXPECT_TRUE(p->HitTest(210, 210, 200));
    EXPECT_FALSE(p->HitTest(111, 105, 100));
    EXPECT_FALSE(p->HitTest(105, 99, 100));
}

// A line whose rectangle has no width or no height is widened by g on that axis alone, and g is at
// least 2: x = 10 becomes 8 to 12 for width 1, and 5 to 15 for width 10, while Y stays 20 to 50. A
// single vertex gives an empty rectangle at zero, whatever the origin.
TEST_F(PolyPixObjectTest, RectangleOfDegenerateLines)
{
    struct TCase
    {
        TPts pts;
        bool polygon;
        int tol;
        TIntRect want;
    } cases[] = {
        {{{0, 0}, {0, 30}}, false, 1, {8, 20, 12, 50}}, // vertical: 4 wide
        {{{0, 0}, {0, 30}}, false, 10, {5, 20, 15, 50}}, // g = tol / 2
        {{{0, 0}, {30, 0}}, false, 1, {10, 18, 40, 22}},
        {{{0, 0}, {0, 30}}, true, 1, {10, 20, 10, 50}}, // a polygon is not widened
        {{{0, 0}, {0.5f, 30.5f}}, false, 1, {8, 20, 12, 50}}, // 30.5 rounds half to even
        {{{0, 0}}, false, 1, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, c.pts, c.polygon, 10, 20);
        o->SetTol(c.tol);
        EXPECT_EQ(o->GetRect(), c.want);
    }
}

// Each angle is applied to the shape saved on entering the mode, and the result is shifted back to
// start at zero. At 90 degrees (x, y) becomes (-y, x), so the vertices are (0, 0), (0, 10), (-5,
// 10); adding 5 to X gives the list expected below.
TEST_F(PolyPixObjectTest, RotationIsAbsoluteFromTheShapeSavedByTheMode)
{
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {10, 0}, {10, 5}}, true, 40, 40);
    // The mode has to be entered before the first angle is set, since this is the moment when the
    // shape is saved and the angle starts from 0.
    o->SetObjMode(omRotate);
    EXPECT_EQ(o->Angle(), 0);
    o->SetAngle(90);
    EXPECT_TRUE(SamePoints(o->Pix(), {{5, 0}, {5, 10}, {0, 10}}));
    o->SetAngle(180);
    EXPECT_TRUE(SamePoints(o->Pix(), {{10, 5}, {0, 5}, {0, 0}})) << "180 from the start, not 270";
    EXPECT_EQ(o->Angle(), 180);

    // Wrapping of the stored angle; the shape turns by the same amount either way.
    struct TCase
    {
        double value;
        // One full turn is taken off, once, when the value lies beyond 360 either way: 800 becomes
        // 440 and not 80, and -360 itself is stored as it is.
        double stored;
    } cases[] = {{370, 10}, {-370, -10}, {800, 440}, {-360, -360}};
    for (const TCase& c : cases) {
        o->SetAngle(c.value);
        EXPECT_EQ(o->Angle(), c.stored);
    }
    // The list is the same as after the very first turn by 90, although several other angles were
    // set in between, so rounding does not build up from turn to turn.
    o->SetAngle(450); // 90 after wrapping
    EXPECT_TRUE(SamePoints(o->Pix(), {{5, 0}, {5, 10}, {0, 10}}));
}

// Here no mode has saved a shape beforehand, and the turn must still work on the vertices the
// object has: (10, 0) goes to (0, 10) and none is lost.
TEST_F(PolyPixObjectTest, AngleOutsideTheRotateModeKeepsEveryVertex)
{
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {10, 0}}, false);
    o->SetAngle(90);
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {0, 10}}));
}

// Moves use the distance dragged divided by the zoom: 20 pixels right is 10 units, so 50 becomes
// 60. A vertex goes to the pointer itself: (140, 150) / 2 less the origin 50 gives (20, 25). Sizes
// and angles count raw pixels: 100 pixels down make 200 %, and 30 pixels down make 30 degrees.
TEST_F(PolyPixObjectTest, DragsMoveResizeAndRotate)
{
    struct TCase
    {
        const char* name;
        TObjMode mode;
        int curVertex;
        quint32 keys;
        QPoint to; // from (100, 100), zoom 200 %
        // An empty list means that the vertices are not compared; the rotate cases check the angle
        // and the origin instead.
        TPts wantPts;
        TRealPoint wantOrigin;
        double wantAngle;
    } cases[] = {
        {"move", omMove, -1, MK_LBUTTON, {120, 80}, kSquare, {60, 40}, 0},
        {"move, Shift: across only", omMove, -1, MK_LBUTTON | MK_SHIFT, {120, 80}, kSquare, {60, 50}, 0},
        {"move, Ctrl: up and down only", omMove, -1, MK_LBUTTON | MK_CONTROL, {120, 80}, kSquare, {50, 40}, 0},
        {"vertex follows", omVertex, 2, MK_LBUTTON, {140, 150}, {{0, 0}, {10, 0}, {20, 25}, {0, 10}}, {50, 50}, 0},
        {"vertex, Shift keeps Y", omVertex, 2, MK_LBUTTON | MK_SHIFT, {140, 150}, {{0, 0}, {10, 0}, {20, 10}, {0, 10}},
            {50, 50}, 0},
        {"vertex, Ctrl keeps X", omVertex, 2, MK_LBUTTON | MK_CONTROL, {140, 150}, {{0, 0}, {10, 0}, {10, 25}, {0, 10}},
            {50, 50}, 0},
        {"size", omSize, -1, MK_LBUTTON, {130, 200}, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {50, 50}, 0},
        {"size, Shift: width", omSize, -1, MK_LBUTTON | MK_SHIFT, {200, 130}, {{0, 0}, {20, 0}, {20, 10}, {0, 10}},
            {50, 50}, 0},
        {"size, Ctrl: height", omSize, -1, MK_LBUTTON | MK_CONTROL, {200, 150}, {{0, 0}, {10, 0}, {10, 15}, {0, 15}},
            {50, 50}, 0},
        {"size never down to 3 %", omSize, -1, MK_LBUTTON, {100, 3}, kSquare, {50, 50}, 0},
        {"rotate", omRotate, -1, MK_LBUTTON, {100, 130}, {}, {50, 50}, 30},
        {"rotate, Shift: a tenth", omRotate, -1, MK_LBUTTON | MK_SHIFT, {100, 130}, {}, {50, 50}, 3},
        {"rotate, Ctrl: a half", omRotate, -1, MK_LBUTTON | MK_CONTROL, {100, 130}, {}, {50, 50}, 15},
        {"right button: nothing", omMove, -1, MK_RBUTTON, {120, 80}, kSquare, {50, 50}, 0},
    };
    Win1.ScalePct = 200;
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, kSquare, true, 50, 50);
        o->SetObjMode(c.mode);
        CurVertex = c.curVertex;
        // A handled move leaves the anchor at its own end position, so each case has to set it
        // again for the distances in the table to hold.
        LastMouseX = LastMouseY = 100;
        o->DoMouseMove(&Win1, Move(c.to.x(), c.to.y(), c.keys));
        if (!c.wantPts.isEmpty())
            EXPECT_TRUE(SamePoints(o->Pix(), c.wantPts)) << c.name;
        EXPECT_EQ(o->Xo(), c.wantOrigin.X) << c.name;
        EXPECT_EQ(o->Yo(), c.wantOrigin.Y) << c.name;
        EXPECT_DOUBLE_EQ(o->Angle(), c.wantAngle) << c.name;
        // A drag with the left button moves the anchor to the pointer even when the new size is
        // refused. The right button leaves it where it was.
        const bool anchored = c.keys != MK_RBUTTON;
        EXPECT_EQ(LastMouseX == c.to.x() && LastMouseY == c.to.y(), anchored) << c.name;
    }
    EXPECT_EQ(Services.Angles.size(), 3u) << "the palette shows the angle of each rotation";
}

TEST_F(PolyPixObjectTest, RubberBandDrawnAndErasedInXor)
{
    TOwned<TShape> o;
    Shape(o, kSquare, true, 50, 50);
    o->SetColBorder(RGBToColor(0, 0, 255));
    // One window is enough here, as the test compares the picture of Win1 before and after.
    Services.Windows = {&Win1};
    Services.Loaded.append(o.get());
    // The number is the object's place in the Loaded list it was just appended to.
    o->SetArrayId(0);
    // A press in the editor takes the object into editing and draws the XOR band.
    TObjMessage down;
    down.Msg = TMouseMsg::LButtonDown;
    down.X = 55;
    down.Y = 55;
    down.WParam = MK_LBUTTON;
    ASSERT_TRUE(o->MessageHandler(&Win1, down));
    ASSERT_TRUE(o->XorPaint());
    // This picture already contains the band drawn by the press. QImage shares its data until one
    // side is painted on, so the copy keeps this state while Win1.Image changes.
    const QImage before = Win1.Image;
    // Back and forth: the image returns to what it was.
    TObjMessage m1 = Move(75, 60, MK_LBUTTON);
    o->MessageHandler(&Win1, m1);
    EXPECT_NE(Win1.Image, before);
    TObjMessage m2 = Move(55, 55, MK_LBUTTON);
    o->MessageHandler(&Win1, m2);
    // Drawing the same outline twice in XOR restores the pixels below it. Equality therefore shows
    // that each move erased the band exactly where the previous step had drawn it.
    EXPECT_EQ(Win1.Image, before);
    EXPECT_EQ(o->Xo(), 50);
    EXPECT_EQ(o->Yo(), 50);
    // The editor state is reset while the object still exists; TearDown runs after the local `o`
    // has been destroyed.
    EditorState.Init();
}

TEST_F(PolyPixObjectTest, ModesShowAndHideTheVertices)
{
    TOwned<TShape> o;
    Shape(o, kSquare, true, 20, 20);
    o->SetObjMode(omVertex);
    EXPECT_TRUE(o->IsVisibleVertex());
    EXPECT_TRUE(o->HasVisibleVertices());
    Win1.Image.fill(Qt::white);
    o->SetObjMode(omMove); // erased and repainted without the marks
    EXPECT_FALSE(o->IsVisibleVertex());

    o->SetObjMode(omVertex);
    // Editing is switched on first so that switching it off below is a real change. That change
    // must hide the marks and forget the current vertex.
    o->SetInEdit(true);
    CurVertex = 2;
    o->SetInEdit(false);
    EXPECT_FALSE(o->IsVisibleVertex()) << "leaving the edit hides the vertices";
    EXPECT_EQ(CurVertex, -1);

    o->SetObjMode(omSize);
    EXPECT_EQ(o->HSize(), 100);
    // The size is a percentage of the shape for each axis: 200 doubles X from 10 to 20, and VSize,
    // still at 100, leaves Y as it is.
    o->SetHSize(200);
    o->ApplySize();
    EXPECT_TRUE(SamePoints(o->Pix(), {{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
}

TEST_F(PolyPixObjectTest, VertexMarksArePainted)
{
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {30, 0}}, false, 20, 20);
    o->SetColBorder(RGBToColor(255, 255, 255)); // the line itself leaves no trace
    o->SetIsVisibleVertex(true);
    Win1.Image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter p(&Win1.Image);
        o->Paint(p, 1.0f, 0, 0, Win1.ClipR(), opmScreen);
    }
    // The first vertex red, the others navy, each a 4 x 4 square from (x - 2, y - 2).
    EXPECT_EQ(Win1.Image.pixel(18, 18), qRgb(255, 0, 0));
    EXPECT_EQ(Win1.Image.pixel(21, 21), qRgb(255, 0, 0));
    EXPECT_EQ(Win1.Image.pixel(20, 20), qRgb(0, 0, 255)) << "filled blue";
    EXPECT_EQ(Win1.Image.pixel(48, 18), qRgb(0, 0, 128));
    EXPECT_EQ(Win1.Image.pixel(22, 22), qRgb(255, 255, 255));
    // The ink runs from the corner of the first mark, 20 - 2 = 18, to the far corner of the
    // second, 50 + 1 = 51, so nothing was painted outside the two marks.
    EXPECT_EQ(InkRect(Win1.Image), QRect(QPoint(18, 18), QPoint(51, 21)));
}

TEST_F(PolyPixObjectTest, CopyAndPasteOfAShape)
{
    TOwned<TShape> a;
    Shape(a, {{0, 0}, {10, 5}, {3, 8}}, true, 5, 6);
    TOwned<TShape> b;
    Shape(b, kSquare, true, 70, 80);
    // The type in the editor state is set before copying, because the clipboard records a type
    // along with the shape and pasting compares it.
    EditorState.SetObjType(obLine);
    a->CopyObject();
    EXPECT_EQ(ObjClipBoard.ObjType, obLine);
    b->PastObject();
    EXPECT_TRUE(SamePoints(b->Pix(), a->Pix()));
    EXPECT_EQ(b->Xo(), 70) << "the origin is kept";

    // Another object type refuses the shape and keeps its own.
    TDialogRecorder boxes;
    TOwned<TShape> c(obKadastr);
    Shape(c, kSquare, true);
    // The clipboard still holds the shape copied as obLine, so pasting under this type is a
    // mismatch: it shows the message and changes no vertex.
    EditorState.SetObjType(obKadastr);
    c->PastObject();
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Нельзя скопировать информацию из объекта другого типа!")});
    EXPECT_TRUE(SamePoints(c->Pix(), kSquare));
}

TEST_F(PolyPixObjectTest, ScalingAboutAPoint)
{
    TOwned<TShape> line;
    Shape(line, {{0, 0}, {10, 4}}, false, 20, 10);
    // The distance from the fixed point to the origin is scaled along with the vertices: X becomes
    // 10 + (20 - 10) * 2 = 30, and Y, level with the point, stays 10. Vertex (10, 4) becomes (20,
    // 12).
    line->ScaleObjLeftPoint(2, 3, {10, 10});
    EXPECT_EQ(line->Xo(), 30);
    EXPECT_EQ(line->Yo(), 10);
    EXPECT_TRUE(SamePoints(line->Pix(), {{0, 0}, {20, 12}}));

    // A valve keeps its size; its origin moves by half the size change.
    TOwned<TShape> valve(obZad);
    Shape(valve, {{0, 0}, {0, 6}, {12, 0}}, true, 20, 10);
    // The origin lies on the fixed point and would stay there by scaling alone. The size 12 x 6
    // would grow by 12 x 6, and half of that, (6, 3), is added to the origin, which puts the
    // unscaled valve at the centre of the place a scaled one would fill.
    valve->ScaleObjLeftPoint(2, 2, {20, 10});
    EXPECT_EQ(valve->Xo(), 26);
    EXPECT_EQ(valve->Yo(), 13);
    EXPECT_TRUE(SamePoints(valve->Pix(), {{0, 0}, {0, 6}, {12, 0}}));
}

TEST_F(PolyPixObjectTest, SmallerOperations)
{
    TOwned<TShape> o;
    Shape(o, {{0, 0}, {5, 0}, {5, 5}}, false, 10, 10);
    // The conversion reverses the order of the vertices; their positions and the origin do not
    // matter to it.
    o->ConvertPix();
    EXPECT_TRUE(SamePoints(o->Pix(), {{5, 5}, {5, 0}, {0, 0}}));

    Shape(o, {{2, -3}, {5, 1}}, false, 10, 10);
    // The origin itself takes part in the minimum. The smallest X is 2, which is not below 0, so X
    // stays 10; the smallest Y is -3 and gives 10 - 3 = 7.
    EXPECT_EQ(o->LeftPoint().X, 10);
    EXPECT_EQ(o->LeftPoint().Y, 7);
    EXPECT_EQ(o->GetVertex(0), QPoint(2, -3));
    o->UpdateVertex(1, {2.5f, 3.5f});
    EXPECT_EQ(o->GetVertex(1), QPoint(2, 4)) << "halves to even";
    o->MoveVertexBy(1, 1, 1);
    EXPECT_EQ(o->GetRVertex(1).X, 3.5f);
    o->MoveVertexBy(7, 1, 1); // no such vertex: nothing
    EXPECT_EQ(o->PixCount(), 2);

    // Rectangles that meet; a vertex inside another object's area.
    TOwned<TShape> area;
    Shape(area, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true, 0, 0);
    TOwned<TShape> inside;
    // This line starts inside the area at (5, 5) and ends outside it at (35, 35), so one vertex
    // inside is enough for IntersectPoly.
    Shape(inside, {{0, 0}, {30, 30}}, false, 5, 5);
    TOwned<TShape> apart;
    Shape(apart, {{0, 0}, {5, 5}}, false, 50, 50);
    EXPECT_TRUE(inside->Intersect(*area.get()));
    EXPECT_FALSE(apart->Intersect(*area.get()));
    EXPECT_TRUE(inside->IntersectPoly(*area.get()));
    EXPECT_FALSE(apart->IntersectPoly(*area.get()));
}

// The direction is taken from the first three vertices. Three equal points, or a list of only two,
// have no direction to offer and must answer 0.
TEST_F(PolyPixObjectTest, TextBoxDirection)
{
    struct TCase
    {
        TPts pts;
        double want;
    } cases[] = {
        {{{0, 10}, {0, 0}, {20, 0}}, 90}, // dY12 = 0, dY01 > 0
        {{{0, 0}, {20, 0}, {20, 10}}, 0}, // dY12 > 0, dY01 = 0
        {{{20, 0}, {20, 10}, {0, 10}}, -90}, // dY12 = 0, dY01 < 0
        {{{0, 0}, {0, 0}, {0, 0}}, 0},
        {{{0, 0}, {10, 0}}, 0},
    };
    for (const TCase& c : cases) {
        TOwned<TShape> o;
        Shape(o, c.pts, true);
        EXPECT_NEAR(o->GetPixAngle(), c.want, 1e-9);
    }
}

TEST_F(PolyPixObjectTest, VertexFieldsOfARow)
{
    // The data set gets one row with an empty XY and a count of 0, and is put into editing so that
    // SaveXY can write its fields.
    auto row = [](TClientDataSet& ds) {
        TDataPacket p;
        p.Fields = {{QStringLiteral("Xo"), TValueType::Double}, {QStringLiteral("Yo"), TValueType::Double},
            {QStringLiteral("XY"), TValueType::Bytes}, {QStringLiteral("XYCount"), TValueType::Int32},
            {QStringLiteral("Color"), TValueType::Int32}, {QStringLiteral("ColorBorder"), TValueType::Int32}};
        p.Rows = {{100.4, 99.5, QVariant(), 0, 0xFF, 0xFF00}};
        ds.LoadPacket(p);
        ds.Edit();
    };
    // A line is re-based before it is written; a pipe label keeps its anchor vertex first.
    struct TCase
    {
        TObjType type;
        TPts stored;
        TRealPoint origin;
    } cases[] = {
        {obLine, {{5, 0}, {10, 15}, {0, 3}}, {100, 105}},
        {obPipeLab, {{5, 5}, {10, 20}, {0, 8}}, {100, 100}},
    };
    for (const TCase& c : cases) {
        TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
        row(ds);
        TOwned<TShape> o(c.type);
        Shape(o, {{5, 5}, {10, 20}, {0, 8}}, false, 100, 100);
        ASSERT_TRUE(o->SaveXY(ds));
        EXPECT_EQ(o->Xo(), c.origin.X);
        EXPECT_EQ(o->Yo(), c.origin.Y);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger(), 3);
        // The field is compared byte for byte with the encoded list, so both the order and the
        // values of the vertices have to match.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("XY"))->AsBytes(), EncodeVertices(c.stored));

        // Read back: the origin as whole numbers, a line also takes its colours.
        TOwned<TShape> back(c.type);
        LoadGraphicRow(*back, ds);
        // These values come from 100.4 and 99.5 in the row, not from the shape: the line was
        // re-based to Y = 105, yet 100 is read back. SaveXY has thus written the vertices and
        // their count but left Yo alone.
        EXPECT_EQ(back->Xo(), 100);
        EXPECT_EQ(back->Yo(), 100) << "99.5 rounds half to even";
        EXPECT_TRUE(SamePoints(back->Pix(), c.stored));
        EXPECT_EQ(back->ColBgnd(), c.type == obLine ? 0xFF : 0);
        EXPECT_EQ(back->ColBorder(), c.type == obLine ? 0xFF00 : 0);
    }
}

} // namespace

namespace {

// Random polylines with sharp turns, of several widths, at several scales: the press answers
// exactly what the drawn band's region answers, at a pixel in four of the rectangle, and the
// arithmetic alone settles most of them.
TEST_F(PolyPixObjectTest, HitTestAnswersAsTheBandRegionOnRandomLines)
{
    // A fixed seed repeats the same generator sequence on each run, so a failing shape can be
    // reproduced.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> coord(-120, 120);
    int settled = 0;
    int hits = 0;
    for (int shape = 0; shape < 12; ++shape) {
        TOwned<TShape> o;
        TPts pts;
        const int count = 2 + int(rng() % 5);
        for (int v = 0; v < count; ++v)
            pts.append({coord(rng), coord(rng)});
        Shape(o, pts, false, 200 + coord(rng), 200 + coord(rng));
        o->SetTol(int(rng() % 6) + 1);
        for (int scale : {37, 100, 160}) {
            const double sc = scale / 100.0;
            const QRegion band = o->GetRegion(sc);
            const TIntRect r = o->GetRect();
            // Steps of two in both directions visit one pixel in four. Odd shapes start one row
            // lower, so both parities of the rows are covered over the whole run, and the margin
            // of 3 adds pixels outside the rectangle.
            for (int x = int(r.Left * sc) - 3; x <= int(r.Right * sc) + 3; x += 2) {
                for (int y = int(r.Top * sc) - 3 + shape % 2; y <= int(r.Bottom * sc) + 3; y += 2) {
                    // The qualified call runs the base class test, which is the rectangle check
                    // alone. A pixel counts as a hit when it passes this and also lies in the
                    // band's region.
                    const bool inRect = o->TSchemObject::HitTest(x, y, scale);
                    const bool want = inRect && band.contains(QPoint(x, y));
                    ASSERT_EQ(o->HitTest(x, y, scale), want) << shape << " at " << scale << "%: " << x << "," << y;
                    hits += want ? 1 : 0;
                    settled += inRect && o->FarFromBand(x, y, sc) ? 1 : 0;
                }
            }
        }
    }
    // The two limits keep the comparison from passing emptily: enough pixels must be hits, and the
    // arithmetic must reject more than five times as many without the region.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(settled, 5 * hits);
}

} // namespace

namespace {

// Random polygons (self-crossing ones too) and polylines of a town's sizes, at zooms from 5 %
// to 220 %, every pixel of their rectangles and a margin: the arithmetic answers each polygon
// pixel exactly as the region does, and every line pixel it settles alone as the band's region
// does; only pixels on a band's edge or near a join are left to the region, and few of them.
TEST_F(PolyPixObjectTest, ArithmeticAnswersAsTheRegionOnRandomShapes)
{
    std::mt19937 rng(1214);
    std::uniform_real_distribution<float> coord(-80, 80);
    // Places on both sides of zero make pixel coordinates negative too, where truncating and
    // rounding down give different results.
    std::uniform_real_distribution<float> place(-2000, 2000);
    long long pixels = 0;
    long long edge = 0;
    for (int shape = 0; shape < 40; ++shape) {
        // Even numbers are polygons of 3 to 9 vertices, odd ones lines of 2 to 8, so both kinds
        // get twenty shapes.
        const bool polygon = shape % 2 == 0;
        TOwned<TShape> o;
        TPts pts;
        const int count = (polygon ? 3 : 2) + int(rng() % 7);
        for (int v = 0; v < count; ++v)
            pts.append({coord(rng), coord(rng)});
        Shape(o, pts, polygon, place(rng), place(rng));
        o->SetTol(1 + int(rng() % 12));
        for (int scale : {5, 23, 60, 100, 220}) {
            const double sc = scale / 100.0;
            const QRegion region = o->GetRegion(sc);
            const QRect box = region.boundingRect().adjusted(-4, -4, 4, 4);
            for (int x = box.left(); x <= box.right(); ++x) {
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    const TPolyPixObject::TShapeSide side = o->ShapeSide(x, y, sc);
                    ++pixels;
                    // Edge means that the arithmetic leaves the answer to the region. That is
                    // allowed for lines alone, and such pixels are counted rather than compared.
                    if (side == TPolyPixObject::TShapeSide::Edge) {
                        ASSERT_FALSE(polygon) << "a polygon's pixel is always told";
                        ++edge;
                        continue;
                    }
                    ASSERT_EQ(side == TPolyPixObject::TShapeSide::Inside, region.contains(QPoint(x, y)))
                        << (polygon ? "polygon " : "line ") << shape << " at " << scale << "%: " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(pixels, 1'000'000);
    // Fewer than one pixel in five may be left open; answering Edge everywhere would otherwise
    // pass the comparison above.
    EXPECT_LT(edge * 5, pixels) << edge << " of " << pixels << " pixels left to the region";
    RecordProperty("pixels", std::to_string(pixels));
    RecordProperty("edge", std::to_string(edge));
}

} // namespace

namespace {

// Lines of long segments in every direction (the service pipes of a built-up quarter: a
// slanting run from the chamber, then along the row), straight ones of odd widths among them,
// at several zooms: every pixel beside the first segment that the arithmetic tells is told as
// the band's region holds it, and beside the middle of a slanting segment it tells nearly every
// pixel, however thin the band, without the region.
TEST_F(PolyPixObjectTest, PixelsBesideALongSegmentAreToldAsTheRegionHoldsThem)
{
    std::mt19937 rng(35);
    std::uniform_real_distribution<float> run(-300, 300);
    long long beside = 0;
    long long besideEdge = 0;
    for (int shape = 0; shape < 16; ++shape) {
        TOwned<TShape> o;
        // Every fourth shape starts with a level segment and the others with a slanting one. The
        // second segment is vertical for every third shape and level for the rest.
        const TRealPoint bend = shape % 4 == 0 ? TRealPoint {run(rng), 0} : TRealPoint {run(rng), run(rng)};
        const TRealPoint end =
            shape % 3 == 0 ? TRealPoint {bend.X, bend.Y + run(rng)} : TRealPoint {bend.X + run(rng), bend.Y};
        Shape(o, {{0, 0}, bend, end}, false, 500, 500);
        o->SetTol(1 + shape % 7);
        for (int scale : {40, 100, 250}) {
            const double sc = scale / 100.0;
            // The region's pixels in a picture, as a region answers each pixel by a walk over
            // its rectangles.
            const QRegion region = o->GetRegion(sc);
            const QRect box = region.boundingRect();
            // One byte per pixel, 1 where the region holds it, with the top left corner of the box
            // as pixel (0, 0). Both the filling and the lookup subtract that corner.
            QImage held(box.size(), QImage::Format_Grayscale8);
            held.fill(0);
            for (const QRect& r : region)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::fill_n(held.scanLine(y - box.top()) + (r.left() - box.left()), r.width(), uchar(1));
            const auto holds = [&](int x, int y) {
                // The box is tested first, because a pixel outside it has no byte in the picture
                // and must count as not held.
                return box.contains(x, y) && held.constScanLine(y - box.top())[x - box.left()] != 0;
            };
            const QPointF a(500 * sc, 500 * sc);
            const QPointF d(bend.X * sc, bend.Y * sc);
            const double len = std::hypot(d.x(), d.y());
            // Both components must exceed a pixel and the length 150 pixels, so that the middle
            // third begins more than 50 pixels away from either end and its join.
            const bool slanting = std::abs(d.x()) > 1 && std::abs(d.y()) > 1 && len > 150;
            const int reach = int(sc * o->Tol()) + 4;
            // Every pixel within the band's width and a margin of the first segment.
            for (double t = -reach; t <= len + reach; t += 1) {
                const QPointF on = a + d * (t / len);
                for (int dx = -reach; dx <= reach; ++dx) {
                    for (int dy = -reach; dy <= reach; ++dy) {
                        const int x = int(on.x()) + dx;
                        const int y = int(on.y()) + dy;
                        const TPolyPixObject::TShapeSide side = o->ShapeSide(x, y, sc);
                        const bool middle = slanting && t > len / 3 && t < 2 * len / 3;
                        // The squares around neighbouring steps overlap, so a pixel is counted
                        // several times. Both counters grow by the same visits, which keeps their
                        // ratio meaningful.
                        beside += middle ? 1 : 0;
                        if (side == TPolyPixObject::TShapeSide::Edge) {
                            besideEdge += middle ? 1 : 0;
                            continue;
                        }
                        ASSERT_EQ(side == TPolyPixObject::TShapeSide::Inside, holds(x, y))
                            << "line " << shape << " at " << scale << "%: " << x << "," << y;
                    }
                }
            }
        }
    }
    EXPECT_GT(beside, 50000);
    // Fewer than one visit in a hundred beside the middle may end as Edge, a far stricter share
    // than the one in five allowed for whole shapes.
    EXPECT_LT(besideEdge * 100, beside) << besideEdge << " of " << beside;
}

} // namespace
