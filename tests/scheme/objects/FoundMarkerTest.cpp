// The found-object marker on a window's back buffer: where the corner marks go, six blinks
// that leave the scheme as it was, marks that follow a scroll, and a window that closes or
// dies while the marker blinks. The blinking is stepped by hand: what the 150 ms timer would
// do, step by step, without waiting for it.

#include "SchemTestKit.h"

#include "scheme/objects/FoundMarker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace {

const QColor kMarkOnWhite(0, 0, 255); // yellow XOR white

class FoundMarkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Win.ScalePct = 200;
        Services.Windows = {&Win};
        // An object of 100 x 40 units at (20, 20): at 200 % the marks surround
        // (35, 35)-(245, 125), 210 x 90 pixels.
        Obj->SetXo(20);
        Obj->SetYo(20);
        Obj->SetIsReady(true);
        Before = Win.Image.copy();
    }

    static void DropEnded() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static int StepToEnd(TObjPoint* m)
    {
        int steps = 0;
        while (!m->Ended() && steps < 100) {
            m->Step();
            ++steps;
        }
        return steps;
    }

    TFakeWindow Win {300, 200};
    TFakeServices Services;
    TOwned<TTestObj> Obj {obTKam, 100, 40};
    QImage Before;
};

TEST_F(FoundMarkerTest, MarksAreYellowCornersWithArmsOfAFifthOfEachSide)
{
    Obj->ShowMe(&Win);
    TObjPoint* m = ObjPointThread.data();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->R, (TIntRect {35, 35, 245, 125}));
    EXPECT_EQ(m->R.Right - m->R.Left, 210);
    EXPECT_EQ(m->R.Bottom - m->R.Top, 90);
    EXPECT_TRUE(m->MarksShown()) << "they appear at once";

    // Inset by the pen width 2: the corners are (37, 37), (243, 37), (243, 123), (37, 123);
    // the arms are 42 pixels along X and 18 along Y.
    struct TPixel
    {
        int x, y;
        bool marked;
    } pixels[] = {
        {37, 37, true},
        {60, 37, true},
        {78, 37, true},
        {84, 37, false},
        {37, 54, true},
        {37, 60, false},
        {243, 37, true},
        {202, 37, true},
        {196, 37, false},
        {243, 123, true},
        {243, 106, true},
        {243, 100, false},
        {37, 123, true},
        {78, 123, true},
        {140, 80, false},
        {140, 37, false},
    };
    for (const TPixel& p : pixels)
        EXPECT_EQ(Win.Image.pixelColor(p.x, p.y) == kMarkOnWhite, p.marked) << p.x << "," << p.y;
    ASSERT_FALSE(Win.Shown.empty()) << "the drawn area is shown";
}

TEST_F(FoundMarkerTest, BlinksSixTimesAndLeavesTheAreaClean)
{
    Obj->ShowMe(&Win);
    QPointer<TObjPoint> m = ObjPointThread;
    ASSERT_TRUE(m);
    // Draw, erase, draw, ... : six appearances, each followed by an erased pause.
    EXPECT_EQ(StepToEnd(m), 12);
    EXPECT_EQ(m->Blinks(), 6);
    EXPECT_FALSE(m->MarksShown());
    EXPECT_EQ(Win.Image, Before) << "every drawing was erased";
    ASSERT_FALSE(Win.Invalidated.empty());
    EXPECT_EQ(Win.Invalidated.back().first, (TIntRect {35, 35, 245, 125})) << "the area is repainted normally";
    EXPECT_TRUE(Win.Invalidated.back().second);
    DropEnded();
    EXPECT_FALSE(m) << "the marker frees itself";
}

TEST_F(FoundMarkerTest, MarksFollowAScrollWhileBlinking)
{
    Obj->ShowMe(&Win);
    TObjPoint* m = ObjPointThread.data();
    m->Step(); // erased
    Win.Horz = 10;
    Win.Vert = 5;
    m->Step(); // drawn again where the scheme now is
    EXPECT_EQ(Win.Image.pixelColor(27, 32), kMarkOnWhite);
    EXPECT_NE(Win.Image.pixelColor(37, 54), kMarkOnWhite);
    StepToEnd(m);
    EXPECT_EQ(Win.Image, Before);
    EXPECT_EQ(Win.Invalidated.back().first, (TIntRect {25, 30, 235, 120}));
}

TEST_F(FoundMarkerTest, TwoMarkersOverOneObjectCancelEachOther)
{
    Obj->ShowMe(&Win);
    TObjPoint* a = ObjPointThread.data();
    Obj->ShowMe(&Win);
    TObjPoint* b = ObjPointThread.data();
    EXPECT_EQ(Win.Image, Before);
    a->Step();
    EXPECT_NE(Win.Image, Before);
    b->Step();
    EXPECT_EQ(Win.Image, Before);
    StepToEnd(a);
    StepToEnd(b);
    EXPECT_EQ(Win.Image, Before);
}

TEST_F(FoundMarkerTest, WindowClosedMidBlinkIsNotDrawnOn)
{
    Obj->ShowMe(&Win);
    QPointer<TObjPoint> m = ObjPointThread;
    m->Step();
    m->Step(); // the marks are up
    const QImage shown = Win.Image.copy();
    const std::size_t invalidations = Win.Invalidated.size();
    Services.Windows.clear(); // the window closes
    m->Step();
    EXPECT_TRUE(m->Ended());
    EXPECT_EQ(Win.Image, shown) << "no erase, no drawing after the close";
    EXPECT_EQ(Win.Invalidated.size(), invalidations);
    DropEnded();
    EXPECT_FALSE(m);
}

TEST_F(FoundMarkerTest, MarkerDiesWithItsWindow)
{
    auto* win = new TFakeWindow(300, 200);
    Services.Windows = {win};
    Obj->ShowMe(win);
    QPointer<TObjPoint> m = ObjPointThread;
    ASSERT_TRUE(m);
    Services.Windows.clear();
    delete win;
    EXPECT_FALSE(m) << "a child of the window";
    // Its timer went with it: nothing is left to fire.
    QCoreApplication::processEvents();
    DropEnded();
}

TEST_F(FoundMarkerTest, NoWindowNoMarker)
{
    EXPECT_EQ(TObjPoint::Start(nullptr, {0, 0, 10, 10}), nullptr);
}

} // namespace
