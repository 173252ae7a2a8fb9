// The scheme object base on offscreen images: reference counting, the repaint pattern over
// every scheme window, hit tests, the mouse dispatch by editor mode, the keys, the route and
// the area test.

#include "SchemTestKit.h"

#include "DialogRecorder.h"

#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

// Runs scheme objects against two fake windows and a fake set of services, and judges them by what
// they leave in the window images, in the recorders and in the global editing state. SetUp brings
// those globals to known values before each test, since a new object takes its layer, network and
// contour from them. The usual path is to make an object through TOwned, place it with Ready,
// build a message with Msg, pass it to MessageHandler and then read the object, the windows and
// Services. A few tests call a setter or a drawing method directly instead.
class SchemObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emInfo});
        // Two open windows let a test tell "every window" from "every window but the sender"; one
        // round of repainting adds 2 to an object's Paints.
        Services.Windows = {&Win1, &Win2};
        // New objects copy these three ids, and visibility is judged against them later: a node of
        // network 5 gets messages, the same node moved to network 6 does not.
        ActiveNetwork.Id = 5;
        ActiveKontur.Id = 7;
        ActiveLayerId = 3;
        ParamSet.SelCurrKont = false;
        ParamSet.AutoUsels = false;
        ParamSet.SafeDelete = false;
        // The route is global and outlives a test, so an entry left in it would shift the sizes
        // and indexes that the route test checks.
        PezoWay.clear();
        LastMouseX = LastMouseY = 0;
    }
    void TearDown() override
    {
        EditorState.Init();
        ActiveNetwork.Id = 0;
        ActiveKontur.Id = -1;
        ActiveLayerId = 0;
        PezoWay.clear();
    }

    // A ready object with an id, at (20, 30), of the active network.
    template <typename T = TTestObj> T* Ready(T* o, int id = 11)
    {
        // None of these setters may repaint: the tests that follow expect no invalidated area and
        // Paints at 0 right after this call.
        o->SetId(id);
        o->SetXo(20);
        o->SetYo(30);
        o->SetIsReady(true);
        o->SetArrayId(0);
        // TTestObj fills its rectangle with the border colour, so a blue pixel in a window image
        // means the object was drawn there.
        o->SetColBorder(RGBToColor(0, 0, 255));
        // Loaded keeps a plain pointer and no reference. Loops that make an object per case and
        // send it through MessageHandler therefore clear the list before the next one.
        Services.Loaded.append(o);
        return o;
    }

    // Result is not set here; a case that needs a message already handled by another object sets
    // it on the returned value.
    static TObjMessage Msg(TMouseMsg m, int x, int y, quint32 keys)
    {
        TObjMessage msg;
        msg.Msg = m;
        msg.X = x;
        msg.Y = y;
        msg.WParam = keys;
        return msg;
    }

    // Services is declared after the windows, so it is destroyed first and unregisters itself
    // while the windows its list points to still exist.
    TFakeWindow Win1;
    TFakeWindow Win2;
    TFakeServices Services;
};

TEST_F(SchemObjectTest, NewObjectTakesTheSessionPlaceAndItsCreatorsReference)
{
    // Alive is a static counter shared by every test object, so only its change from this value
    // says anything about the one made here.
    const int before = TTestObj::Alive;
    auto* o = new TTestObj(obUsel);
    EXPECT_EQ(o->Id(), -1);
    EXPECT_EQ(o->ArrayId(), -1);
    EXPECT_EQ(o->IdLayer(), 3);
    EXPECT_EQ(o->IdNetwork(), 5);
    EXPECT_EQ(o->IdKontur(), 7);
    EXPECT_EQ(o->zBuf(), 100000);
    EXPECT_EQ(o->MUID(), QStringLiteral("0"));
    EXPECT_TRUE(o->CanPaint());
    EXPECT_FALSE(o->IsReady());
    EXPECT_EQ(o->ObjMode(), omMove);
    EXPECT_EQ(o->RefCount(), 1);

    {
        // A reference held across a call keeps the object after its creator lets it go.
        TObjRef held(o);
        EXPECT_EQ(o->RefCount(), 2);
        // Drops the creator's reference, taking the count from 2 to 1. The object stays usable
        // until held goes out of scope and the count reaches 0.
        o->KillMe();
        EXPECT_EQ(TTestObj::Alive, before + 1);
        EXPECT_EQ(o->RefCount(), 1);
    }
    EXPECT_EQ(TTestObj::Alive, before) << "freed with its last reference";
}

TEST_F(SchemObjectTest, KillMeForgetsTheCurrentObject)
{
    EditorState.SetObjType(obTKam);
    // Index 4 is not the new object's own: its array id is still -1. The current index is dropped
    // all the same when the object goes.
    EditorState.SetCurIndex(4);
    auto* o = new TTestObj;
    o->KillMe();
    EXPECT_EQ(EditorState.ObjIndex(), -1);
}

TEST_F(SchemObjectTest, AngleWrapsOnceAndEverySetterRepaintsInEveryWindow)
{
    // One full turn is taken off or added at most once, and only beyond 360: 370 becomes 10, 800
    // becomes 440 and not 80, while 360 and -360 stay as they are.
    struct TCase
    {
        double value;
        double stored;
    } cases[] = {{370, 10}, {-370, -10}, {800, 440}, {90, 90}, {360, 360}, {-360, -360}};
    TOwned<TTestObj> o;
    Ready(o.get());
    for (const TCase& c : cases) {
        // Emptied on each round so that a size of 1 counts the invalidation of this one SetAngle
        // call.
        Win1.Invalidated.clear();
        const int paints = o->Paints;
        o->SetAngle(c.value);
        EXPECT_EQ(o->Angle(), c.stored) << c.value;
        EXPECT_EQ(Win1.Invalidated.size(), 1u) << "the old image is invalidated";
        EXPECT_EQ(o->Paints, paints + 2) << "the new image is drawn in both windows";
        // Painting has to be on again after the setter, because an object with it off draws
        // nothing in PaintAllWindows.
        EXPECT_TRUE(o->CanPaint());
    }
}

TEST_F(SchemObjectTest, ObjModeSetterDoesNothingForTheValueItHas)
{
    TOwned<TTestObj> o;
    Ready(o.get());
    // omMove is the mode a new object starts in, so this call must return before the repaint.
    o->SetObjMode(omMove);
    EXPECT_TRUE(Win1.Invalidated.empty());
    EXPECT_EQ(o->Paints, 0);
    o->SetObjMode(omRotate);
    EXPECT_EQ(o->ObjMode(), omRotate);
    EXPECT_EQ(o->Paints, 2);
}

TEST_F(SchemObjectTest, UpdateColorsChangesOnlyTheColoursGiven)
{
    TOwned<TTestObj> o;
    o->UpdateColors(1, 2, 3, 4);
    // A -1 leaves the colour alone: only the second value lands, giving 1, 0x0000FF, 3, 4.
    o->UpdateColors(-1, 0x0000FF, -1, -1);
    EXPECT_EQ(o->ColBorder(), 1);
    EXPECT_EQ(o->ColBgnd(), 0x0000FF);
    EXPECT_EQ(o->ColEditBorder(), 3);
    EXPECT_EQ(o->ColEditBgnd(), 4);
}

TEST_F(SchemObjectTest, HitTestScalesTheRectangleAndExcludesRightAndBottom)
{
    TOwned<TTestObj> o(obTKam, 10, 10);
    Ready(o.get()); // (20, 30) to (30, 40)
    struct TCase
    {
        // The scale is a percentage applied to the rectangle before the comparison. At 200 the
        // object covers (40, 60) to (60, 80), so x 59 hits and x 60 misses; at 50 it covers (10,
        // 15) to (15, 20), so 14 hits and 15 misses.
        int x, y, scale;
        bool hit;
    } cases[] = {
        {20, 30, 100, true},
        {29, 39, 100, true},
        {30, 35, 100, false},
        {25, 40, 100, false},
        {19, 35, 100, false},
        {40, 60, 200, true},
        {59, 79, 200, true},
        {60, 70, 200, false},
        {10, 15, 50, true},
        {14, 19, 50, true},
        {15, 19, 50, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(o->HitTest(c.x, c.y, c.scale), c.hit) << c.x << "," << c.y << " at " << c.scale;
}

TEST_F(SchemObjectTest, SelectionRectangleIncludesItsEdgesAndViewTestsTheClip)
{
    TOwned<TTestObj> o(obTKam, 10, 10);
    Ready(o.get());
    // The selection rectangle equals the object's own here. Moving its left edge to 21 or its
    // right edge to 29 leaves one unit of the object outside, which is enough to refuse it.
    EXPECT_TRUE(o->InSelectionRect({20, 30, 30, 40}));
    EXPECT_FALSE(o->InSelectionRect({21, 30, 30, 40}));
    EXPECT_FALSE(o->InSelectionRect({20, 30, 29, 40}));

    // At zoom 2 the object covers (40, 60)-(60, 80); scrolled by (50, 0) it starts at x -10.
    EXPECT_TRUE(o->IsInView(50, 0, {0, 0, 100, 100}, 2));
    // Scrolled by 70 the object spans x -30 to -10, clear of the clip. Scrolled by 60 it spans -20
    // to 0, and its right edge meets the clip's left one.
    EXPECT_FALSE(o->IsInView(70, 0, {0, 0, 100, 100}, 2));
    EXPECT_TRUE(o->IsInView(60, 0, {0, 0, 100, 100}, 2)) << "touching at an edge is in view";
    // While the object is not ready its position is not weighed at all, so even a scroll of 1000
    // leaves it in view.
    o->SetIsReady(false);
    EXPECT_TRUE(o->IsInView(1000, 1000, {0, 0, 100, 100}, 2)) << "an object being drawn is always in view";
}

TEST_F(SchemObjectTest, ClearPlaceInvalidatesTheScaledScrolledRectangleWidenedBy2)
{
    TOwned<TTestObj> o(obTKam, 10, 10);
    Ready(o.get());
    Win1.ScalePct = 150;
    Win1.Horz = 5;
    Win1.Vert = 10;
    o->ClearPlace(&Win1);
    ASSERT_EQ(Win1.Invalidated.size(), 1u);
    EXPECT_TRUE(Win2.Invalidated.empty()) << "only the window named";
    // (20, 30)-(30, 40) x 1.5 = (30, 45)-(45, 60), minus (5, 10), plus 2 either side.
    EXPECT_EQ(Win1.Invalidated[0].first, (TIntRect {23, 33, 42, 52}));
    EXPECT_TRUE(Win1.Invalidated[0].second) << "with erasing";

    // A null window stands for all of them: Win1 gets its second entry and Win2 its first.
    o->ClearPlace(nullptr);
    EXPECT_EQ(Win1.Invalidated.size(), 2u);
    EXPECT_EQ(Win2.Invalidated.size(), 1u);
}

TEST_F(SchemObjectTest, PaintAllWindowsDrawsAtOnceIntoEveryBackBufferButTheSenders)
{
    TOwned<TTestObj> o(obTKam, 10, 10);
    Ready(o.get());
    // At 200 percent the object covers (40, 60) to (60, 80) in Win2, so (45, 65) is inside it. In
    // Win1 it would cover (25, 35) if it were drawn there.
    Win2.ScalePct = 200;
    o->PaintAllWindows(&Win1);
    EXPECT_EQ(Win1.Image.pixelColor(25, 35), QColor(Qt::white)) << "the sender is left out";
    EXPECT_EQ(Win2.Image.pixelColor(45, 65), QColor(Qt::blue)) << "drawn at the window's zoom";
    EXPECT_EQ(Win2.Shown.size(), 1u) << "and shown";

    o->SetCanPaint(false);
    // Wipes the first drawing, so that blue at this point could only come from the second call.
    Win2.Image.fill(Qt::white);
    o->PaintAllWindows(nullptr);
    EXPECT_EQ(Win2.Image.pixelColor(45, 65), QColor(Qt::white)) << "nothing while painting is off";
}

TEST_F(SchemObjectTest, UpdateAllWindowsRepaintsEveryOtherWindowAtOnce)
{
    TOwned<TTestObj> o;
    Ready(o.get());
    // The window passed is the one left out. The other gets its place invalidated and is then told
    // to update at once rather than at its next paint.
    o->UpdateAllWindows(&Win2);
    EXPECT_EQ(Win1.Updates, 1);
    EXPECT_EQ(Win1.Invalidated.size(), 1u);
    EXPECT_EQ(Win2.Updates, 0);
    EXPECT_TRUE(o->CanPaint());
}

TEST_F(SchemObjectTest, KeysMoveTheObjectByTheStep)
{
    struct TCase
    {
        // Two key codes serve each direction, for example 37 and 65 both take the step off X. Code
        // 66 is bound to no direction and must leave the object where it is.
        quint16 key;
        float dx, dy;
    } cases[] = {{37, -2.5f, 0}, {65, -2.5f, 0}, {39, 2.5f, 0}, {68, 2.5f, 0}, {38, 0, -2.5f}, {87, 0, -2.5f},
        {40, 0, 2.5f}, {83, 0, 2.5f}, {66, 0, 0}};
    for (const TCase& c : cases) {
        // A new object for each key keeps the moves from adding up. The step of 2.5 is exact in
        // binary, so 20 - 2.5 can be compared as 17.5 without a tolerance.
        TOwned<TTestObj> o;
        Ready(o.get());
        o->KeyPress(&Win1, c.key, 2.5f);
        EXPECT_EQ(o->Xo(), 20 + c.dx) << c.key;
        EXPECT_EQ(o->Yo(), 30 + c.dy) << c.key;
    }
}

// One row sets up the editor state and a single message for an object with id 11. The edited id
// and the index of -1 mean that nothing is being edited.
struct TDispatchCase
{
    const char* name;
    TEditModes modes;
    TObjType type;
    int editedId; // EditorState.ObjId
    int curIndex; // EditorState.ObjIndex
    TOper op;
    int x, y; // press point; the object covers (20, 30)-(30, 40)
    // Put into Result before the call; a value of 1 makes even a clear hit go unanswered.
    int presetResult;
    // The expected return value of MessageHandler, which says whether the message concerned the
    // object and not whether anything was done about it.
    bool concerned;
};

TEST_F(SchemObjectTest, DispatchOffersTheMessageOnlyWhereTheModesAllow)
{
    const TDispatchCase cases[] = {
        {"a hit in the information mode", TEditModes {emInfo}, obTKam, -1, -1, opNil, 25, 35, 0, true},
        {"a miss", TEditModes {emInfo}, obTKam, -1, -1, opNil, 5, 5, 0, false},
        {"already handled by another object", TEditModes {emInfo}, obTKam, -1, -1, opNil, 25, 35, 1, false},
        {"the scheme is moved by hand", TEditModes {emMoveScreen}, obTKam, -1, -1, opNil, 25, 35, 0, false},
        {"MUID assignment ignores network objects", TEditModes {emMUID}, obTKam, -1, -1, opNil, 25, 35, 0, false},
        {"MUID assignment takes underlay objects on a hit", TEditModes {emMUID}, obNil, -1, -1, opNil, 25, 35, 0, true},
        {"another object is edited", TEditModes {emEditor}, obTKam, 99, 0, opNil, 25, 35, 0, false},
        {"underlay objects get messages while another is edited", TEditModes {emEditor}, obNil, 99, 0, opNil, 25, 35, 0,
            true},
        {"the edited object gets them off its outline", TEditModes {emEditor}, obTKam, 11, 0, opNil, 200, 150, 0, true},
        {"get-geometry only answers", TEditModes {emEditor}, obTKam, -1, -1, opGetGeom, 25, 35, 0, true},
    };
    for (const TDispatchCase& c : cases) {
        TOwned<TTestObj> o(c.type);
        Ready(o.get());
        // Init has to come before the setters below, as it clears what the previous case and SetUp
        // left in the state.
        EditorState.Init();
        EditorState.SetModeFlags(c.modes);
        EditorState.SetOperation(c.op);
        // An id of 99 belongs to no object here, so it shuts out the network object with id 11.
        // With 11 the object is the edited one and gets the message even at (200, 150), far from
        // its outline.
        EditorState.ObjId = c.editedId;
        // For an underlay object the current type is set to obTKam, so that the object under test
        // is not of the edited type.
        EditorState.SetObjType(c.type == obNil ? obTKam : c.type);
        EditorState.SetCurIndex(c.curIndex);
        TObjMessage m = Msg(TMouseMsg::RButtonUp, c.x, c.y, 0);
        m.Result = c.presetResult;
        EXPECT_EQ(o->MessageHandler(&Win1, m), c.concerned) << c.name;
        if (c.op == opGetGeom)
            EXPECT_EQ(m.Result, 0) << c.name << ": nothing else happens";
        Services.Loaded.clear();
    }
}

TEST_F(SchemObjectTest, HiddenOrForeignObjectGetsNoMessages)
{
    TOwned<TTestObj> o(obUsel);
    Ready(o.get());
    // One message serves all three calls. That works because a refused message must come back
    // unhandled; otherwise the last call would be refused too.
    TObjMessage m = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    Services.HiddenLayers = {3};
    EXPECT_FALSE(o->MessageHandler(&Win1, m));
    Services.HiddenLayers.clear();
    o->SetIdNetwork(6);
    EXPECT_FALSE(o->MessageHandler(&Win1, m)) << "a node of another network is not visible";
    o->SetIdNetwork(5);
    EXPECT_TRUE(o->MessageHandler(&Win1, m));
}

TEST_F(SchemObjectTest, InformationModeOpensThePassportAndTheInformationWindow)
{
    TOwned<TInfoObj> o;
    Ready(o.get());
    // Starts at -2, which is neither an index nor the -1 of "no object", so a callback that never
    // ran cannot pass for a result.
    int indexDuringPassport = -2;
    o->OnInfo = [&] { indexDuringPassport = EditorState.ObjIndex(); };
    EditorState.SetObjType(obTKam);
    TObjMessage left = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    EXPECT_TRUE(o->MessageHandler(&Win1, left));
    EXPECT_EQ(o->Infos, 1);
    // Ready gave the object array id 0, and that is the index seen from inside GetInfo. The
    // dispatch sets it before the call and takes it back to -1 afterwards.
    EXPECT_EQ(indexDuringPassport, 0) << "the object is current while its passport is open";
    EXPECT_EQ(EditorState.ObjIndex(), -1);
    EXPECT_EQ(left.Result, 1);

    TObjMessage right = Msg(TMouseMsg::RButtonDown, 25, 35, MK_RBUTTON);
    EXPECT_TRUE(o->MessageHandler(&Win1, right));
    EXPECT_EQ(o->Hints, 1);
}

TEST_F(SchemObjectTest, PassportThatReleasesItsObjectDoesNotLeaveItDangling)
{
    // TOwned is not used because the callback below gives up the creator's reference itself; a
    // second KillMe at the end of the test would be one too many.
    auto* o = Ready(new TInfoObj);
    const int alive = TTestObj::Alive;
    // The array drops the object while its passport is open.
    o->OnInfo = [&] {
        // The list is emptied before the reference goes, so the fake arrays no longer point to the
        // object. Until MessageHandler returns, only the dispatch's own reference keeps it alive,
        // along with the callback stored in it.
        Services.Loaded.clear();
        o->KillMe();
    };
    TObjMessage left = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    EXPECT_TRUE(o->MessageHandler(&Win1, left));
    EXPECT_EQ(TTestObj::Alive, alive - 1) << "freed once the dispatch let it go";
}

TEST_F(SchemObjectTest, EditorPressTakesTheObjectIntoEditAndDragsMoveIt)
{
    TOwned<TTestObj> o(obUsel);
    Ready(o.get());
    EditorState.SetModeFlags(TEditModes {emEditor});
    Win1.ScalePct = 200; // 2 pixels per unit

    // At 2 pixels per unit the point (50, 70) is (25, 35) in scheme units, inside the object.
    TObjMessage down = Msg(TMouseMsg::LButtonDown, 50, 70, MK_LBUTTON);
    ASSERT_TRUE(o->MessageHandler(&Win1, down));
    EXPECT_EQ(EditorState.ObjId, 11);
    EXPECT_EQ(EditorState.ObjType(), obUsel);
    EXPECT_EQ(EditorState.ObjIndex(), 0);
    EXPECT_TRUE(o->InEdit());
    EXPECT_TRUE(o->XorPaint()) << "the rubber band";
    EXPECT_EQ(LastMouseX, 50);
    EXPECT_EQ(Win1.Updates, 1) << "the window repainted the place without the object";

    // The rows build on each other, each starting from the place and anchor the last one left. The
    // anchor follows on both axes even when one is locked: the second row moves it to Y 100, so
    // the third measures 110 - 100 = 10 pixels, 5 units, and Yo goes from 35 to 40.
    struct TMove
    {
        quint32 keys;
        int x, y;
        float xo, yo;
    } moves[] = {
        {MK_LBUTTON, 60, 80, 25, 35}, // 10 pixels = 5 units each way
        {MK_LBUTTON | MK_SHIFT, 70, 100, 30, 35}, // horizontal only
        {MK_LBUTTON | MK_CONTROL, 90, 110, 30, 40}, // vertical only
        {MK_RBUTTON, 200, 200, 30, 40}, // no listed key state: nothing
    };
    for (const TMove& m : moves) {
        TObjMessage move = Msg(TMouseMsg::MouseMove, m.x, m.y, m.keys);
        EXPECT_TRUE(o->MessageHandler(&Win1, move));
        EXPECT_EQ(o->Xo(), m.xo) << m.keys;
        EXPECT_EQ(o->Yo(), m.yo) << m.keys;
        // A Result of 1 and a Null message mark the move as used up, so that no other object acts
        // on it.
        EXPECT_EQ(move.Result, 1);
        EXPECT_EQ(move.Msg, TMouseMsg::Null);
    }
    EXPECT_EQ(LastMouseX, 90) << "the anchor follows listed key states only";

    TObjMessage up = Msg(TMouseMsg::LButtonUp, 90, 110, 0);
    EXPECT_TRUE(o->MessageHandler(&Win1, up));
    EXPECT_FALSE(o->XorPaint());
    EXPECT_FALSE(o->LastXor) << "drawn normally at the end";
}

TEST_F(SchemObjectTest, RubberBandErasesItselfInXor)
{
    TOwned<TTestObj> o(obUsel);
    Ready(o.get());
    EditorState.SetModeFlags(TEditModes {emEditor});
    // With a single window, every drawing that matters to the comparison goes into the one image
    // that is checked.
    Services.Windows = {&Win1};
    TObjMessage down = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    o->MessageHandler(&Win1, down);
    // The press may have painted already, so the image is reset and only the drawing done by the
    // move is measured.
    Win1.Image.fill(Qt::white); // the window repainted without the object
    o->SetColBorder(RGBToColor(0, 0, 255));
    // The old and the new outline coincide, so the same pixels are XORed twice and return to
    // white. If either pass were drawn normally or left out, the rectangle would stay visible.
    TObjMessage move = Msg(TMouseMsg::MouseMove, 25, 35, MK_LBUTTON); // no movement
    o->MessageHandler(&Win1, move);
    // The format has to match the back buffer, because QImage equality compares the format as well
    // as the pixels.
    QImage white(Win1.Image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(Win1.Image, white) << "XOR off and on again at the same place";
}

TEST_F(SchemObjectTest, RotateDragTurnsByTheKeyStateShareOfTheMove)
{
    struct TCase
    {
        // The expected angles equal the 20 pixels of vertical travel taken whole, by a tenth with
        // Shift and by half with Ctrl.
        quint32 keys;
        double angle;
    } cases[] = {{MK_LBUTTON, 20}, {MK_LBUTTON | MK_SHIFT, 2}, {MK_LBUTTON | MK_CONTROL, 10}};
    for (const TCase& c : cases) {
        TOwned<TTestObj> o(obUsel);
        Ready(o.get());
        o->SetObjMode(omRotate);
        // The anchor is reset for each case, since a drag moves it and the next case would
        // otherwise measure from (5, 20) and see no travel.
        LastMouseX = 0;
        LastMouseY = 0;
        o->DoMouseMove(&Win1, Msg(TMouseMsg::MouseMove, 5, 20, c.keys));
        EXPECT_EQ(o->Angle(), c.angle) << c.keys;
        EXPECT_EQ(Services.Angles.back(), c.angle) << "the palette shows it";
    }
}

TEST_F(SchemObjectTest, ConsumersAndSourcesAreNotTakenIntoEditOrDeletedByAPress)
{
    // Created before any press so that a question box opened by either loop is recorded; the last
    // check relies on it.
    TDialogRecorder boxes;
    for (TObjType t : {obPotr, obKotel, obCTP}) {
        TOwned<TTestObj> o(t);
        Ready(o.get());
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emEditor});
        TObjMessage down = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
        EXPECT_TRUE(o->MessageHandler(&Win1, down));
        EXPECT_FALSE(o->InEdit()) << int(t);
        EXPECT_EQ(EditorState.ObjId, -1) << int(t);
        Services.Loaded.clear();
    }
    // This list adds obReservuar, which the loop above does not cover. The press still returns
    // true: the object takes the message but does not act on it.
    for (TObjType t : {obPotr, obKotel, obCTP, obReservuar}) {
        TOwned<TTestObj> o(t);
        Ready(o.get());
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emDelete});
        TObjMessage down = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
        EXPECT_TRUE(o->MessageHandler(&Win1, down));
        EXPECT_FALSE(o->IsDeleted()) << int(t);
        Services.Loaded.clear();
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << "no question asked";
}

TEST_F(SchemObjectTest, PressOnAConsumerInSplitModeStartsTheSplitLine)
{
    TOwned<TTestObj> o(obPotr);
    Ready(o.get());
    o->SetObjMode(omDevide);
    EditorState.SetModeFlags(TEditModes {emEditor});
    // Marks the object as the one in edit beforehand, because a press alone does not take a
    // consumer into edit.
    EditorState.ObjId = 11;
    EditorState.SetObjType(obPotr);
    EditorState.SetCurIndex(0);
    TObjMessage down = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    EXPECT_TRUE(o->MessageHandler(&Win1, down));
    // The current and the old end of the line both start at the press point, so the line has no
    // length yet. The fake window starts with -1 in all four.
    EXPECT_EQ(Win1.Devide.fXpos, 25);
    EXPECT_EQ(Win1.Devide.fYpos, 35);
    EXPECT_EQ(Win1.Devide.fXposOld, 25);
    EXPECT_EQ(Win1.Devide.fYposOld, 35);
    EXPECT_FALSE(o->XorPaint()) << "no rubber band in the split mode";
}

TEST_F(SchemObjectTest, DeletePressAsksAndANoKeepsTheObject)
{
    TDialogRecorder boxes;
    // The recorder gives this scripted answer to the question instead of showing a box.
    boxes.Script = {TDialogAnswer::No()};
    TOwned<TTestObj> o(obPNS);
    Ready(o.get());
    EditorState.SetModeFlags(TEditModes {emDelete});
    TObjMessage down = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON);
    EXPECT_TRUE(o->MessageHandler(&Win1, down));
    // Stops the test here if no question was asked, since the next line reads the first text.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Удаление \"ПНС\". Продолжить?"));
    EXPECT_FALSE(o->IsDeleted());
}

TEST_F(SchemObjectTest, SelectionToggleFollowsTheContourSetting)
{
    struct TCase
    {
        const char* name;
        // With the setting on, only objects of the active contour, 7, can be newly selected.
        // Unselecting ignores the contour, as the last row shows.
        bool selCurrKont;
        int kontur;
        bool selectedBefore;
        bool selectedAfter;
    } cases[] = {
        {"other contour, setting on: not selected", true, 8, false, false},
        {"other contour, setting off: selected", false, 8, false, true},
        {"active contour, setting on: selected", true, 7, false, true},
        {"a selected object is always unselected", true, 8, true, false},
    };
    EditorState.SetModeFlags(TEditModes {emSelect});
    for (const TCase& c : cases) {
        TOwned<TTestObj> o;
        Ready(o.get());
        ParamSet.SelCurrKont = c.selCurrKont;
        o->SetIdKontur(c.kontur);
        // The starting state goes in through the plain setter, which does not apply the contour
        // rule: the last row selects an object of contour 8 with the setting on. The rule belongs
        // to the toggle.
        o->SetIsSelected(c.selectedBefore);
        const int fills = Services.OpersFilled;
        TObjMessage m = Msg(TMouseMsg::RButtonDown, 25, 35, MK_RBUTTON | MK_CONTROL);
        EXPECT_TRUE(o->MessageHandler(&Win1, m)) << c.name;
        EXPECT_EQ(o->IsSelected(), c.selectedAfter) << c.name;
        // Result tells whether the selection changed, unlike the return value, which is true in
        // every row. The buffers are rebuilt even when the toggle is refused by the contour rule.
        EXPECT_EQ(m.Result, c.selectedBefore != c.selectedAfter ? 1 : 0) << c.name;
        EXPECT_EQ(Services.OpersFilled, fills + 1) << c.name << ": operation buffers rebuilt";
        Services.Loaded.clear();
    }
}

TEST_F(SchemObjectTest, SelectionToggleIsRefusedWhileGroupOperationsWait)
{
    TDialogRecorder boxes;
    TOwned<TTestObj> o;
    Ready(o.get());
    EditorState.SetModeFlags(TEditModes {emSelect, emGroupEdit});
    // The waiting operations block the toggle before anything changes: one message is shown and,
    // unlike a refusal by contour, the buffers are not rebuilt.
    Services.GroupPending = true;
    TObjMessage m = Msg(TMouseMsg::RButtonDown, 25, 35, MK_RBUTTON | MK_CONTROL);
    o->MessageHandler(&Win1, m);
    EXPECT_FALSE(o->IsSelected());
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Сперва завершите операции группового редактирования!")});
    EXPECT_EQ(Services.OpersFilled, 0);
}

TEST_F(SchemObjectTest, SelectingAnInvisibleObjectDoesNothing)
{
    TOwned<TTestObj> o(obUsel);
    Ready(o.get());
    // The active network is 5, so the object is not visible while it belongs to network 9. It has
    // to return to 5 before it can be selected at all.
    o->SetIdNetwork(9);
    o->SetIsSelected(true);
    EXPECT_FALSE(o->IsSelected());
    o->SetIdNetwork(5);
    o->SetIsSelected(true);
    o->SetIdNetwork(9);
    o->SetIsSelected(false);
    EXPECT_FALSE(o->IsSelected()) << "unselecting always works";
}

TEST_F(SchemObjectTest, RightReleaseInTheEditorOpensTheDrawingOrderMenu)
{
    TOwned<TTestObj> o(obShaiba);
    Ready(o.get());
    // An array id other than the 0 given by Ready shows that the menu receives the object's own
    // index.
    o->SetArrayId(6);
    EditorState.SetModeFlags(TEditModes {emEditor});
    TObjMessage held = Msg(TMouseMsg::RButtonUp, 25, 35, MK_SHIFT);
    o->MessageHandler(&Win1, held);
    EXPECT_TRUE(Win1.ZBufPopups.empty()) << "not with a key held";
    TObjMessage plain = Msg(TMouseMsg::RButtonUp, 25, 35, 0);
    o->MessageHandler(&Win1, plain);
    ASSERT_EQ(Win1.ZBufPopups.size(), 1u);
    EXPECT_EQ(Win1.ZBufPopups[0], std::make_pair(6, obShaiba));
}

TEST_F(SchemObjectTest, CtrlPressWithRouteBuildingTogglesTheRoute)
{
    TOwned<TCapObj> a(obTKam);
    TOwned<TCapObj> b(obUsel);
    Ready(a.get(), 11);
    Ready(b.get(), 12);
    // Both objects lie at the same place, so each gets its message directly; their ids and array
    // ids keep their route entries apart.
    b->SetArrayId(1);
    a->Cap = QStringLiteral("ТК-1");
    b->Cap = QString(250, QLatin1Char('x'));
    Services.RouteOn = true;
    TObjMessage m = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON | MK_CONTROL);
    a->MessageHandler(&Win1, m);
    // A fresh message is needed, because one that comes back with a nonzero Result would be
    // refused by the next object.
    TObjMessage m2 = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON | MK_CONTROL);
    b->MessageHandler(&Win1, m2);
    ASSERT_EQ(PezoWay.size(), 2);
    EXPECT_EQ(PezoWay[0].Cap(), QStringLiteral("ТК-1"));
    EXPECT_EQ(PezoWay[1].Cap().size(), 200) << "the caption is cut";
    EXPECT_TRUE(a->OnWay());

    // Taking off an entry in the middle blanks it; the last one is removed.
    a->ToggleOnWay();
    // Blanking keeps the other entry at its index 1, so the order of the route does not shift
    // under it.
    ASSERT_EQ(PezoWay.size(), 2);
    EXPECT_EQ(PezoWay[0].idObj, 0);
    EXPECT_EQ(PezoWay[0].Tip, obNil);
    EXPECT_FALSE(a->OnWay());
    // Only the trailing entry goes; the blank one at index 0 stays in the list, which is why the
    // size is 1 and not 0.
    b->ToggleOnWay();
    EXPECT_EQ(PezoWay.size(), 1);

    // Without the command a Ctrl press goes on to the editor modes.
    Services.RouteOn = false;
    TObjMessage m3 = Msg(TMouseMsg::LButtonDown, 25, 35, MK_LBUTTON | MK_CONTROL);
    a->MessageHandler(&Win1, m3);
    EXPECT_FALSE(a->OnWay());
}

TEST_F(SchemObjectTest, WayFlagIsARedPennantOnAPole)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read, so all drawing is finished by
        // then.
        QPainter p(&img);
        TSchemObject::DrawWayFlag(p, 10.5, 30.4); // (10, 30) after rounding half to even
    }
    EXPECT_EQ(img.pixelColor(10, 30), QColor(Qt::red)) << "foot of the pole";
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red)) << "top of the pole";
    EXPECT_EQ(img.pixelColor(13, 16), QColor(Qt::red)) << "inside the pennant";
    // Right of the pole and below the pennant, where the background must show through.
    EXPECT_EQ(img.pixelColor(15, 25), QColor(Qt::white));
}

TEST_F(SchemObjectTest, AreaMembershipNeedsTheWholeObjectInside)
{
    TOwned<TTestObj> area(obLine, 100, 100);
    area->SetId(500);
    TOwned<TTestObj> in(obUsel, 10, 10);
    in->SetXo(20);
    in->SetYo(20);
    // On success the object takes over the area's id, 500, as its Priznak.
    EXPECT_TRUE(in->GetPriznak(*area.get()));
    EXPECT_EQ(in->Priznak(), 500);

    TOwned<TTestObj> half(obUsel, 10, 10);
    half->SetXo(95);
    half->SetYo(20);
    // Starts from 33 so that the 0 checked below proves that a failed test clears the old
    // membership. At x 95 and 10 wide, the object sticks out of the area.
    half->SetPriznak(33);
    EXPECT_FALSE(half->GetPriznak(*area.get()));
    EXPECT_EQ(half->Priznak(), 0);
}

TEST_F(SchemObjectTest, MovingANodeDragsItsBoundLineEnds)
{
    ParamSet.AutoUsels = true;
    TOwned<TTestObj> line(obTruba);
    // The keys are the vertex numbers that a dependent names in nVert. Both lead to the same line,
    // as if the node held its ends 0 and 4.
    Services.Lines = {{0, line.get()}, {4, line.get()}};
    Services.Depends[11] = {TDepend {nullptr, obTruba, 0}, TDepend {nullptr, obKanal, 4}};
    TOwned<TTestObj> node(obTKam);
    Ready(node.get());
    // Going into edit collects the dependents, so the setting and the Depends entry for id 11 must
    // be in place first.
    node->SetInEdit(true);
    ASSERT_EQ(node->depends().size(), 2);
    // The node goes from (20, 30) to (23, 26), and each bound vertex is moved by the same shift,
    // not to the same point.
    node->MoveWithDepends(3, -4);
    EXPECT_EQ(node->Xo(), 23);
    EXPECT_EQ(node->Yo(), 26);
    ASSERT_EQ(Services.VertexMoves.size(), 2u);
    EXPECT_EQ(Services.VertexMoves[1].first, 4);
    EXPECT_EQ(Services.VertexMoves[1].second, std::make_pair(3.0, -4.0));

    // A kind that is no node has no dependents, nor has any object with the setting off.
    TOwned<TTestObj> consumer(obPotr);
    // The consumer also gets id 11, for which the fake services do hold two dependents, so the
    // empty list comes from its kind and not from missing data.
    Ready(consumer.get());
    consumer->SetInEdit(true);
    EXPECT_TRUE(consumer->depends().isEmpty());
    ParamSet.AutoUsels = false;
    // Entering edit again rebuilds the list, replacing the two dependents collected before with
    // none.
    node->SetInEdit(true);
    EXPECT_TRUE(node->depends().isEmpty());
}

TEST_F(SchemObjectTest, CancelOfANewObjectOnlyErasesIt)
{
    // Ready is not called, so the id stays at -1; that is what makes the object new to Cancel.
    TOwned<TTestObj> o;
    o->SetXo(20);
    o->Cancel(); // no data module: a server call would throw
    // Painting stays off afterwards, so a later repaint cannot bring the cancelled object back.
    EXPECT_FALSE(o->CanPaint());
    EXPECT_EQ(Win1.Invalidated.size(), 1u);
}

TEST_F(SchemObjectTest, MessageLParamPacksSignedCoordinates)
{
    // Each coordinate must survive as a signed 16-bit half, so -5 may not come back as 65531; the
    // last row holds both limits of that range.
    struct TCase
    {
        int x, y;
    } cases[] = {{0, 0}, {10, 20}, {-5, 7}, {300, -1}, {32767, -32768}};
    for (const TCase& c : cases) {
        TObjMessage m;
        m.X = c.x;
        m.Y = c.y;
        int x = 0, y = 0;
        TObjMessage::SplitLParam(m.LParam(), x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // The key state is a sum of bits: left button 1, right button 2, Shift 4, Ctrl 8. Left with
    // Shift is 5, and right with Ctrl is 10.
    EXPECT_EQ(KeyStateFromQt(Qt::LeftButton, Qt::ShiftModifier), 5u);
    EXPECT_EQ(KeyStateFromQt(Qt::LeftButton, Qt::ControlModifier), 9u);
    EXPECT_EQ(KeyStateFromQt(Qt::RightButton, Qt::ControlModifier), 10u);
}

} // namespace
