// Painting the arrays in one run on one painter against painting every object by itself on a
// fresh painter: consumers, pipes and nodes hand their pens and brushes on from one object to
// the next, and the picture must not show it.

#include "AllArraysTestKit.h"

#include "scheme/objects/PaintState.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <functional>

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

// Consumers of every size are drawn in their cheap forms only where the painter would set the
// same pixels: on a picture of another pixel ratio, under a transform, with smoothing, over a
// clip of several rectangles or onto a picture of other pixels, the run paints what the full
// polygons paint.
TEST_F(PaintRunTest, CheapFormsGiveWayWhereThePainterWouldDrawOtherwise)
{
    // Outlines of every size from one pixel up, starting at each of their corners in turn and
    // going round either way.
    for (int k = 0; k < 16; ++k) {
        const float w = float(k < 4 ? k % 2 : 1 + 3 * k);
        const float h = float(k < 4 ? k / 2 : 1 + 2 * k);
        QList<TRealPoint> ring {{0, 0}, {w, 0}, {w, h}, {0, h}};
        std::rotate(ring.begin(), ring.begin() + k % 4, ring.end());
        if (k % 8 >= 4)
            std::reverse(ring.begin(), ring.end());
        Consumer(k + 1, 10.0f + 24 * k, 10.0f + 7 * k, 0x0000FF, 0x00FF00)->SetVertexArray(ring);
    }
    struct TState
    {
        const char* What;
        QImage::Format Format;
        qreal Ratio;
        std::function<void(QPainter&)> Set;
    };
    const TState states[] = {
        {"plain", QImage::Format_RGB32, 1, [](QPainter&) {}},
        {"pixel ratio 2", QImage::Format_RGB32, 2, [](QPainter&) {}},
        {"scaled", QImage::Format_RGB32, 1, [](QPainter& p) { p.scale(1.5, 1.5); }},
        {"shifted", QImage::Format_RGB32, 1, [](QPainter& p) { p.translate(7, 3); }},
        {"smoothed", QImage::Format_RGB32, 1, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"half opaque", QImage::Format_RGB32, 1, [](QPainter& p) { p.setOpacity(0.5); }},
        {"two clips", QImage::Format_RGB32, 1,
            [](QPainter& p) { p.setClipRegion(QRegion(0, 0, 120, 300) + QRegion(200, 40, 150, 100)); }},
        {"16-bit pixels", QImage::Format_RGB16, 1, [](QPainter&) {}},
    };
    int cheap = 0;
    for (const TState& st : states) {
        QImage pictures[2];
        for (bool small : {false, true}) {
            SetSmallFormsEnabled(small);
            QImage& img = pictures[small ? 1 : 0];
            img = QImage(int(400 * st.Ratio), int(300 * st.Ratio), st.Format);
            img.setDevicePixelRatio(st.Ratio);
            img.fill(Qt::white);
            const quint64 before = SmallFormsDrawn();
            QPainter p(&img);
            st.Set(p);
            PaintAll(&Windows.Window, p);
            if (small && SmallFormsDrawn() > before)
                ++cheap;
        }
        SetSmallFormsEnabled(true);
        EXPECT_TRUE(pictures[1] == pictures[0]) << st.What;
    }
    // The plain picture, the clipped one and the one of 16-bit pixels took the cheap forms.
    EXPECT_GE(cheap, 3);
}

} // namespace
