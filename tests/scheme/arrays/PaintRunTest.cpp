// Painting the arrays in one run on one painter against painting every object by itself on a
// fresh painter: consumers, pipes and nodes hand their pens and brushes on from one object to
// the next, and the picture must not show it.

#include "AllArraysTestKit.h"

#include <QPainter>

namespace {

class PaintRunTest : public AllArraysFixture
{
protected:
    static TPotreb* Consumer(int id, float x, float y, TColor border, TColor fill)
    {
        TPotreb* c = Put(*PotrebArr, id, x, y);
        c->SetVertexArray({{0, 0}, {40, 0}, {40, 24}, {0, 24}});
        c->SetIdNetwork(ActiveNetwork.Id);
        c->SetColBorder(border);
        c->SetColBgnd(fill);
        return c;
    }

    static TPipe* Pipe(int id, float x, float y, TColor colour, int tol, quint8 style)
    {
        TPipe* p = Put(*PipeArr, id, x, y);
        p->SetVertexArray({{0, 0}, {60, 0}, {60, 40}});
        p->SetIdNetwork(ActiveNetwork.Id);
        p->SetColBgnd(colour);
        p->SetTol(tol);
        p->SetPaintStyle(style);
        return p;
    }

    static TUsel* Node(int id, float x, float y, TColor border, TColor fill)
    {
        TUsel* u = Put(*UselArr, id, x, y);
        u->SetIdNetwork(ActiveNetwork.Id);
        u->SetColBorder(border);
        u->SetColBgnd(fill);
        return u;
    }
};

TEST_F(PaintRunTest, ARunPaintsWhatEveryObjectPaintsAlone)
{
    // Colours change from one object to the next and back; an edited consumer is drawn in
    // XOR (over a consumer below it) and carries the route flag, which is drawn in the mode
    // the caller's painter has.
    Consumer(1, 10, 10, 0x0000FF, 0x00FF00);
    Consumer(2, 60, 10, 0x0000FF, 0x00FF00);
    Consumer(3, 110, 10, 0xFF0000, 0x00FFFF);
    TPotreb* edited = Consumer(4, 120, 20, 0x0000FF, 0x00FF00);
    edited->SetInEdit(true);
    edited->SetOnWay(true);
    Consumer(5, 160, 60, 0x0000FF, 0x00FF00);
    Pipe(11, 10, 100, 0x0000FF, 1, TPipe::psSolid);
    Pipe(12, 80, 100, 0x0000FF, 3, TPipe::psSolid);
    Pipe(13, 150, 100, 0x008000, 3, TPipe::psDash);
    Pipe(14, 220, 100, 0x008000, 1, TPipe::psSolid);
    Node(21, 20, 200, 0x000000, 0xFF00FF);
    Node(22, 40, 200, 0x000080, 0x808000);
    Node(23, 60, 200, 0x000080, 0x808000);

    const QPen callerPen(QColor(Qt::darkMagenta), 5);
    const QBrush callerBrush {QColor(Qt::cyan)};
    QImage& run = Windows.Window.Image;
    run.fill(Qt::white);
    {
        QPainter p(&run);
        p.setPen(callerPen);
        p.setBrush(callerBrush);
        PaintAll(&Windows.Window, p);
        EXPECT_EQ(p.pen(), callerPen);
        EXPECT_EQ(p.brush(), callerBrush);
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    }

    QImage alone(run.size(), run.format());
    alone.fill(Qt::white);
    int painted = 0;
    for (TObjType kind : PaintKinds()) {
        const TSchemArrayAccess* arr = RegisteredSchemArray(kind);
        for (int i = 0; arr && i < arr->Length(); ++i) {
            QPainter q(&alone);
            q.setPen(callerPen);
            q.setBrush(callerBrush);
            painted += arr->ObjectAt(i)->Paint(q, 1.0f, 0, 0, Windows.Window.ClipR(), opmScreen) ? 1 : 0;
        }
    }
    EXPECT_EQ(painted, 12);
    EXPECT_TRUE(run == alone) << "a run paints other pixels than its objects one by one";

    // The route flag of the edited consumer is drawn over the white field as it always is,
    // not in the XOR of the outline before it.
    EXPECT_EQ(QColor(run.pixel(122, 7)), QColor(255, 0, 0));
    // Each object in its own colours: the inside of consumer 3 and of the node 22.
    EXPECT_EQ(QColor(run.pixel(115, 15)), ColorToQColor(0x00FFFF));
    int nodeFill = 0;
    for (int y = 200; y < 207; ++y)
        for (int x = 40; x < 47; ++x)
            nodeFill += QColor(run.pixel(x, y)) == ColorToQColor(0x808000) ? 1 : 0;
    EXPECT_GT(nodeFill, 0);
}

} // namespace
