// The geometry and texts of a split: where the press lies relative to the line, which segment
// it hits (a tolerance of Tol pixels at every zoom), the questions by kind and the copy options.

#include "SchemTestKit.h"

#include "scheme/objects/Split.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitTest, PressPointInPixelsAndSchemeUnits)
{
    TFakeWindow win;
    win.ScalePct = 200;
    win.Horz = 10;
    win.Vert = 20;
    TObjMessage m;
    m.X = 30;
    m.Y = 41;
    const TSplitPress p = SplitPressPoint(win, m.LParam(), 5, 7);
    EXPECT_EQ(p.Pp, QPoint(30, 47));
    // (30 + 10) / 2 - 5 = 15; (41 + 20) / 2 - 7 = 23.5, to the even neighbour 24.
    EXPECT_EQ(p.P, QPoint(15, 24));
}

TEST(SplitTest, SegmentHitWithinTolPixelsAtEveryZoom)
{
    const QList<TRealPoint> pix = {{0, 0}, {100, 0}, {100, 100}};
    for (float zoom : {0.25f, 1.0f, 3.0f}) {
        const int mid = int(50 * zoom);
        struct TCase
        {
            int segment;
            QPoint press;
            bool hit;
        } cases[] = {
            {1, QPoint(mid, 0), true},
            {1, QPoint(mid, 1), true},
            {1, QPoint(mid, 4), false}, // 4 pixels beside is never a hit
            {1, QPoint(mid, -4), false},
            {2, QPoint(mid, 0), false}, // the other segment
            {2, QPoint(int(100 * zoom) + 1, mid), true},
        };
        for (const TCase& c : cases)
            EXPECT_EQ(SplitSegmentHit(pix, c.segment, zoom, 3, c.press), c.hit)
                << zoom << " segment " << c.segment << " at " << c.press.x() << "," << c.press.y();
    }
    EXPECT_FALSE(SplitSegmentHit(pix, 0, 1, 3, QPoint(0, 0))) << "no segment ends at vertex 0";
    EXPECT_FALSE(SplitSegmentHit(pix, 3, 1, 3, QPoint(100, 100)));
    // A channel's 5 pixels reach 2 pixels beside, a pipe's 3 only 1.
    EXPECT_TRUE(SplitSegmentHit(pix, 1, 1, 5, QPoint(50, 2)));
    EXPECT_FALSE(SplitSegmentHit(pix, 1, 1, 3, QPoint(50, 2)));
}

TEST(SplitTest, QuestionsByKind)
{
    struct TCase
    {
        bool kanal;
        int tip;
        const char* text;
    } cases[] = {
        {false, 3, "Добавить ТК с разделением трубопровода. Продолжить?"},
        {false, 4, "Добавить Узел с разделением трубопровода. Продолжить?"},
        {false, 10, "Добавить Задвижку с разделением трубопровода. Продолжить?"},
        {false, 11, "Добавить Регулятор с разделением трубопровода. Продолжить?"},
        {false, 12, ""},
        {true, 3, "Добавить ТК с разделением участка. Продолжить?"},
        {true, 4, ""},
        {true, 10, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitQuestion(c.kanal, c.tip), QString::fromUtf8(c.text)) << c.kanal << " " << c.tip;
}

TEST(SplitTest, CopyOptionsNameTheNetworkKind)
{
    EXPECT_EQ(SplitCopyOptions(0), QStringLiteral("BaseOld=0, BaseNew=0"));
    EXPECT_EQ(SplitCopyOptions(-1), QStringLiteral("BaseOld=-1, BaseNew=-1"));
}

} // namespace
