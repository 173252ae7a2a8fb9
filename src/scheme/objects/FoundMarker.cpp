#include "scheme/objects/FoundMarker.h"

#include "platform/core/Rounding.h"
#include "schemdefs/SchemServices.h"

#include <QImage>
#include <QPainter>
#include <QPen>

QPointer<TObjPoint> ObjPointThread;

TObjPoint::TObjPoint(ISchemWindow* window, QObject* windowObject)
    : QObject(windowObject), Sender(window), fWindowObject(windowObject), fTimer(this)
{
    fTimer.setInterval(StepMs);
    connect(&fTimer, &QTimer::timeout, this, &TObjPoint::Step);
}

TObjPoint* TObjPoint::Start(ISchemWindow* window, const TIntRect& R, int ShowTimes, quint8 L_Width)
{
    if (!window)
        return nullptr;
    auto* m = new TObjPoint(window, window->WindowObject());
    m->ShowTimes = ShowTimes;
    m->L_Width = L_Width;
    const double s = window->dScale();
    m->R = {RoundHalfEven(R.Left * s) - 5, RoundHalfEven(R.Top * s) - 5, RoundHalfEven(R.Right * s) + 5,
        RoundHalfEven(R.Bottom * s) + 5};
    ObjPointThread = m;
    if (!m->WindowOpen()) {
        m->Finish(false);
        return m;
    }
    m->ReadPosition();
    m->PaintLines();
    m->fShown = true;
    ++m->fBlinks;
    m->fTimer.start();
    return m;
}

bool TObjPoint::WindowOpen() const
{
    if (!fWindowObject || !Sender)
        return false;
    // A window that is closing is no longer listed, though its object may live a little longer.
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        return windows->OpenWindows().contains(Sender);
    return true;
}

void TObjPoint::ReadPosition()
{
    const int h = Sender->HorzPos();
    const int v = Sender->VertPos();
    R_now = {R.Left - h, R.Top - v, R.Right - h, R.Bottom - v};
}

void TObjPoint::Step()
{
    if (fEnded)
        return;
    if (!WindowOpen()) {
        Finish(false);
        return;
    }
    if (fShown) {
        ReadPosition();
        PaintLines();
        fShown = false;
        return;
    }
    // The pause after an erase is over: count the blink.
    if (ShowTimes > 0)
        ++fCounter;
    if (ShowTimes > 0 && ShowTimes < fCounter)
        StopShow = true;
    if (StopShow) {
        Finish(true);
        return;
    }
    ReadPosition();
    PaintLines();
    fShown = true;
    ++fBlinks;
}

void TObjPoint::PaintLines()
{
    QImage* buffer = Sender->BackBuffer();
    if (!buffer || buffer->isNull())
        return;
    // The arms are a fifth of each side, held in a byte as the marker always has: a fifth
    // above 255 is taken modulo 256.
    const int dx = quint8(RoundHalfEven((R_now.Right - R_now.Left) / 5.0));
    const int dy = quint8(RoundHalfEven((R_now.Bottom - R_now.Top) / 5.0));
    const int w = L_Width;
    const int L = R_now.Left + w;
    const int T = R_now.Top + w;
    const int Rr = R_now.Right - w;
    const int B = R_now.Bottom - w;
    {
        QPainter p(buffer);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(QColor(255, 255, 0));
        pen.setWidth(w);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Each mark is one polyline, so that its corner is not drawn twice (which in XOR would
        // leave a hole).
        const QPoint marks[4][3] = {
            {{L, T + dy}, {L, T}, {L + dx, T}},
            {{Rr, T + dy}, {Rr, T}, {Rr - dx, T}},
            {{Rr, B - dy}, {Rr, B}, {Rr - dx, B}},
            {{L + dx, B}, {L, B}, {L, B - dy}},
        };
        for (const auto& m : marks)
            p.drawPolyline(m, 3);
    }
    Sender->ShowArea({R_now.Left - w, R_now.Top - w, R_now.Right + w, R_now.Bottom + w});
}

void TObjPoint::Finish(bool invalidate)
{
    fEnded = true;
    StopShow = true;
    fTimer.stop();
    if (invalidate) {
        ReadPosition();
        Sender->Invalidate(R_now, true);
    }
    emit Finished();
    deleteLater();
}
