// Binding of line ends while a pipe or channel is edited: which objects are found, which are
// highlighted, the inlet/outlet question of equipment and the sign it gives, the second and
// later releases that move the highlight, leaving edit, and the stored id texts.

#include "ShapeTestKit.h"

#include "scheme/objects/LineEnds.h"
#include "scheme/objects/Pipe.h"
#include "shell/ClientDataModul.h"

#include <gtest/gtest.h>

namespace {

// A window whose inlet/outlet menu answers from a script and records where it opened.
class TMenuWindow : public TFakeWindow
{
public:
    using TFakeWindow::TFakeWindow;
    // Answers at once instead of waiting for a choice, so one DoLButtonUp runs to its end within
    // the test. The length of Menus then tells how often the question was put.
    int PopupUselsMenu(int X, int Y) override
    {
        Menus.push_back(QPoint(X, Y));
        return Answer;
    }
    int Answer = 0;
    std::vector<QPoint> Menus;
};

// Arrays that find the first placed object whose box holds the point, in the order placed.
class TEndArrays : public TFakeServices
{
public:
    // On a miss the text is cleared and the index becomes -1, but tip keeps what the caller passed
    // in; the sources test relies on that when it expects KuselTip to stay 0. The box is half
    // open: with Left 55 and Right 65 it holds x from 55 to 64.
    void FindUselAt(int X, int Y, int& tip, QString& idText, int network, int& index) override
    {
        idText.clear();
        index = -1;
        ++Searches;
        Networks.push_back(network);
        for (const TPlaced& p : Placed) {
            const TIntRect r = p.obj->GetRect();
            if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
                tip = ObjTypeTips[p.obj->ObjType()];
                idText = QString::number(p.obj->Id());
                index = p.index;
                return;
            }
        }
    }
    // Type and index are matched together because an index alone does not identify an object: two
    // types may both have one at index 0.
    TSchemObject* ObjectAt(TObjType type, int index) override
    {
        for (const TPlaced& p : Placed)
            if (p.obj->ObjType() == type && p.index == index)
                return p.obj;
        return nullptr;
    }
    struct TPlaced
    {
        TSchemObject* obj;
        int index;
    };
    // Borrowed pointers, released by the fixture's TearDown. Their order decides which object wins
    // where boxes overlap.
    std::vector<TPlaced> Placed;
    int Searches = 0;
    std::vector<int> Networks;
};

class LineEndsTest : public testing::Test
{
protected:
    // The editor state, the line ends and the active network are globals, so they are reset before
    // the test as well as after it. Otherwise an index left by one test would look like an end
    // found in the next.
    void SetUp() override
    {
        EditorState.Init();
        EditorState.SetModeFlags({emEditor});
        LineEnds.Clear();
        ActiveNetwork = {};
        ActiveNetwork.Id = 3;
        Services.Windows = {&Win};
    }
    void TearDown() override
    {
        // Put hands out raw pointers and keeps them in Objects; this is where they are let go.
        for (TTestObj* o : Objects)
            o->KillMe();
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {};
    }

    // An object of the type with that id, a 10 x 10 box at (x, y), at an array index.
    TTestObj* Put(TObjType type, int id, float x, float y, int index = 0)
    {
        auto* o = new TTestObj(type);
        o->SetId(id);
        o->SetXo(x);
        o->SetYo(y);
        o->SetIdNetwork(3);
        Objects.push_back(o);
        Services.Placed.push_back({o, index});
        return o;
    }

    // A pipe of network 3 through the points (absolute), taken into edit.
    TPipe* Line(std::initializer_list<TRealPoint> pts)
    {
        // One pipe serves the whole test, so a second call reshapes it. Vertices are stored
        // relative to the origin (100, 50): the absolute point (10, 10) becomes (-90, -40).
        Pipe->SetIdNetwork(3);
        QList<TRealPoint> rel;
        for (const TRealPoint& p : pts)
            rel.append({p.X - 100, p.Y - 50});
        Pipe->SetXo(100);
        Pipe->SetYo(50);
        Pipe->SetVertexArray(rel);
        // Comes after the vertices are in place; it sets the marker that makes the next button
        // release look up the ends.
        Pipe->SetInEdit(true);
        return Pipe.get();
    }

    TFakeAppearance Look;
    TMenuWindow Win {400, 300};
    TEndArrays Services;
    std::vector<TTestObj*> Objects;
    TOwned<TPipe> Pipe;
};

TEST_F(LineEndsTest, StoredTextsByTypeCode)
{
    struct TCase
    {
        int tip, id, sign;
        const char* text;
        bool known;
    } cases[] = {
        {1, 5, -1, "5", true}, // consumers never carry a sign
        {3, 7, -1, "7", true}, {4, 8, 1, "8", true}, {13, 9, -1, "-9", true}, // jumpers are equipment
        {15, 4, -1, "4", true}, {101, 6, -1, "6", true}, {102, 6, -1, "6", true}, {10, 12, -1, "-12", true},
        {14, 12, 1, "12", true}, {71, 3, -1, "-3", true}, {74, 3, 1, "3", true}, {0, 5, 1, "", true},
        {-1, 5, 1, "", true}, // nothing found
        {20, 5, 1, "", false}, {-10, 5, 1, "", false}, // not an end object: the stored value stays
    };
    for (const TCase& c : cases) {
        // Starts as the opposite of the expected value, so a call that forgets to write the flag
        // fails.
        bool known = !c.known;
        EXPECT_EQ(StoredEndText(c.tip, c.id, c.sign, &known), QString::fromLatin1(c.text)) << c.tip;
        EXPECT_EQ(known, c.known) << c.tip;
    }
    // The way back from stored text: the sign stays with the id, a null text gives 0, and a code
    // that is no end object gives obNil.
    EXPECT_EQ(EndIdValue(QString()), 0);
    EXPECT_EQ(EndIdValue(QStringLiteral("-57")), -57);
    EXPECT_EQ(EndObjType(73), obPNS);
    EXPECT_EQ(EndObjType(20), obNil);
}

TEST_F(LineEndsTest, EnteringOrLeavingEditAsksToResolveTheEnds)
{
    TPipe* p = Line({{10, 10}, {60, 10}});
    EXPECT_EQ(LineEnds.NuselTip, EndTipResolve);
    EXPECT_TRUE(p->IsVisibleVertex());
    p->SetInEdit(false);
    EXPECT_EQ(LineEnds.NuselTip, EndTipResolve) << "every call, whatever the value";
    // The request to resolve sits in the start's type alone, yet a release answers it for both
    // ends.
    EXPECT_EQ(LineEnds.KuselTip, 0);
}

TEST_F(LineEndsTest, ValveAtTheEndAsksInletOrOutlet)
{
    struct TCase
    {
        // Answer 2 gives -1; both 1 and a dismissed menu give 1, so the sign alone cannot tell
        // those two apart.
        int answer;
        int sign;
    } cases[] = {{2, -1}, {1, 1}, {0, 1}}; // "Выход", "Вход", menu dismissed
    // The boxes hold the pipe's two vertices, (10, 10) and (60, 10). Different indexes, 2 and 4,
    // would expose swapped ends.
    Put(obTKam, 40, 5, 5, 2);
    TTestObj* zad = Put(obZad, 12, 55, 5, 4);
    Win.ScalePct = 200;
    Win.Horz = 30;
    Win.Vert = 8;
    for (const TCase& c : cases) {
        Win.Menus.clear();
        Win.Answer = c.answer;
        TPipe* p = Line({{10, 10}, {60, 10}});
        p->DoLButtonUp(&Win);
        EXPECT_EQ(LineEnds.NuselTip, 3);
        EXPECT_EQ(LineEnds.NuselIndex, 2);
        EXPECT_EQ(LineEnds.KuselTip, 10);
        EXPECT_EQ(LineEnds.KuselIndex, 4);
        EXPECT_EQ(LineEnds.KuselSign, c.sign) << c.answer;
        EXPECT_EQ(LineEnds.NuselSign, 1);
        ASSERT_EQ(Win.Menus.size(), 1u) << "chambers are not asked";
        EXPECT_EQ(Win.Menus[0], QPoint(60 * 2 - 30, 10 * 2 - 8)) << "at the end vertex on the window";
        EXPECT_TRUE(zad->IsSelected());
        EXPECT_EQ(
            StoredEndText(LineEnds.KuselTip, EndObjectId(LineEnds.KuselTip, LineEnds.KuselIndex), LineEnds.KuselSign),
            c.sign < 0 ? QStringLiteral("-12") : QStringLiteral("12"));
        // Leaving edit does not release equipment, so the valve is unselected by hand; otherwise
        // the next case would pass on the old highlight.
        p->SetInEdit(false);
        zad->SetIsSelected(false);
    }
    EXPECT_EQ(Services.Networks.front(), 3) << "a pipe searches within its network";
}

TEST_F(LineEndsTest, SourcesAreNotAskedAndStoredPositive)
{
    Put(obKotel, 3, 5, 5, 0);
    Win.Answer = 2;
    TPipe* p = Line({{10, 10}, {200, 10}});
    // Set after the pipe enters edit and with the menu answering 2, so a sign left alone or a
    // question asked would both end in -1 and fail the check below.
    LineEnds.NuselSign = -1;
    p->DoLButtonUp(&Win);
    EXPECT_EQ(LineEnds.NuselTip, 71);
    EXPECT_EQ(LineEnds.NuselSign, 1);
    EXPECT_TRUE(Win.Menus.empty());
    EXPECT_EQ(LineEnds.KuselIndex, -1);
    EXPECT_EQ(LineEnds.KuselTip, 0) << "nothing found leaves the type as it was";
}

TEST_F(LineEndsTest, AnEndMovedFromAValveOutletOntoAJumperKeepsItsSign)
{
    TTestObj* zad = Put(obZad, 12, 55, 5, 4);
    TTestObj* jumper = Put(obPeremuchka, 13, 155, 5, 1);
    Win.Answer = 2;
    TPipe* p = Line({{10, 10}, {60, 10}});
    p->DoLButtonUp(&Win);
    ASSERT_EQ(LineEnds.KuselSign, -1);

    // Relative to (100, 50), the last vertex is now (160, 10), inside the jumper's box at (155,
    // 5).
    p->SetVertexArray({{-90, -40}, {60, -40}}); // the last vertex now lies on the jumper
    // If the jumper were asked, this answer would turn the sign to 1; it stays -1.
    Win.Answer = 1;
    p->DoLButtonUp(&Win);
    EXPECT_EQ(LineEnds.KuselTip, 13);
    EXPECT_EQ(LineEnds.KuselIndex, 1);
    EXPECT_EQ(LineEnds.KuselSign, -1) << "jumpers are not asked";
    EXPECT_EQ(Win.Menus.size(), 1u);
    EXPECT_FALSE(zad->IsSelected()) << "the old end lost its highlight";
    EXPECT_TRUE(jumper->IsSelected());

    // A release that finds the same objects changes nothing.
    p->DoLButtonUp(&Win);
    // Guards the case where old and new end are one object: clearing the old highlight after
    // setting the new one would leave the jumper unmarked.
    EXPECT_TRUE(jumper->IsSelected());
    EXPECT_EQ(Win.Menus.size(), 1u);
}

TEST_F(LineEndsTest, ASingleVertexResolvesOnlyTheStart)
{
    Put(obTKam, 40, 5, 5, 2);
    TPipe* p = Line({{10, 10}});
    p->DoLButtonUp(&Win);
    EXPECT_EQ(LineEnds.NuselTip, 3);
    EXPECT_EQ(LineEnds.KuselIndex, -1);
    // A lone vertex is both first and last, so a second search would bind the same chamber to both
    // ends.
    EXPECT_EQ(Services.Searches, 1);
}

TEST_F(LineEndsTest, NoResolutionOutsideTheEditorOrWhileSplitting)
{
    Put(obTKam, 40, 5, 5, 2);
    TPipe* p = Line({{10, 10}, {60, 10}});
    // The two conditions are tried one at a time: first the wrong mode, then the right mode with a
    // splitting operation. The untouched marker shows that the request is still pending
    // afterwards.
    EditorState.SetModeFlags({emInfo});
    p->DoLButtonUp(&Win);
    EditorState.SetModeFlags({emEditor});
    EditorState.SetOperation(opDevideUch);
    p->DoLButtonUp(&Win);
    EXPECT_EQ(Services.Searches, 0);
    EXPECT_EQ(LineEnds.NuselTip, EndTipResolve);
}

TEST_F(LineEndsTest, LeavingEditReleasesConsumersChambersAndNodesOnly)
{
    TTestObj* usel = Put(obUsel, 4, 5, 5, 0);
    TTestObj* zad = Put(obZad, 12, 55, 5, 4);
    TPipe* p = Line({{10, 10}, {60, 10}});
    p->DoLButtonUp(&Win);
    ASSERT_TRUE(usel->IsSelected());
    ASSERT_TRUE(zad->IsSelected());
    // Objects are reached through the stored type and index, so the node has to be unmarked before
    // the indexes fall back to -1.
    p->SetInEdit(false);
    EXPECT_FALSE(usel->IsSelected());
    EXPECT_TRUE(zad->IsSelected()) << "the editing tools clear the others";
    EXPECT_EQ(LineEnds.NuselIndex, -1);
    EXPECT_EQ(LineEnds.KuselIndex, -1);
    EXPECT_EQ(LineEnds.KuselTip, 0);
}

TEST_F(LineEndsTest, ChannelsHighlightFewerObjectsAndNeverAsk)
{
    TTestObj* ctp = Put(obCTP, 21, 5, 5, 0);
    TTestObj* zad = Put(obZad, 12, 55, 5, 4);
    TPipe* line = Line({{10, 10}, {60, 10}});
    // ResolveLineEnds is called directly here, with the pipe lending just its vertices. The sign
    // preset to -1 must come back as 1 although no menu opens.
    LineEnds.NuselTip = EndTipResolve;
    LineEnds.NuselSign = -1;
    Win.Answer = 2;
    ResolveLineEnds(TLineKind::Kanal, &Win, *line, 0);
    EXPECT_EQ(Services.Networks.back(), 0);
    EXPECT_TRUE(ctp->IsSelected());
    EXPECT_EQ(LineEnds.NuselSign, 1);
    EXPECT_EQ(LineEnds.KuselTip, 10) << "found, but";
    EXPECT_FALSE(zad->IsSelected()) << "not highlighted";
    EXPECT_TRUE(Win.Menus.empty());
    // Names the object by type code and array index instead of by pointer; 72 and 0 lead to the
    // ctp placed above.
    UnmarkEndObject(TLineKind::Kanal, 72, 0);
    EXPECT_FALSE(ctp->IsSelected());
}

} // namespace
