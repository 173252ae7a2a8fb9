#include "scheme/objects/PaintState.h"

#include <QImage>
#include <QPaintDevice>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

bool gSmallForms = true;
// Counted per thread while a run lasts and added up when it ends: the threads that paint bands
// of one picture count a hundred thousand objects between them.
thread_local quint64 gSmallFormsDrawn = 0;
std::atomic<quint64> gSmallFormsDrawnEnded {0};

bool Is32BitPixels(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The painter draws a fill of an opaque colour as it is: nothing blends, shifts or spreads it.
bool PlainFills(const QPainter& p)
{
    return p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0 &&
        p.deviceTransform().type() == QTransform::TxNone && !p.testRenderHint(QPainter::Antialiasing);
}

// The pixels of a thin line as the painter's raster engine picks them for an aliased pen one
// pixel wide: coordinates in 1/64 pixel, positions across the line in 1/65536 pixel, each end
// stretched by half a pixel when it is capped; from one segment to the next a pixel the last
// segment set is not set again, one is added where a turn would leave a gap, and a segment that
// goes on in the same direction after a step across starts half a step over. Valid for ends
// inside the picture, where the engine clips nothing before it walks.
class TThinLineWalk
{
public:
    TThinLineWalk(uchar* bits, qsizetype stride, const QRect& clip, quint32 pixel)
        : fBits(bits), fStride(stride), fClip(clip), fPixel(pixel)
    {}

    void Polyline(const QPoint* pts, int n)
    {
        // Every pixel lies within a pixel of the points' box (caps and added pixels
        // included): a line well inside the clip needs no test per pixel.
        int left = pts[0].x(), right = left, top = pts[0].y(), bottom = top;
        for (int i = 1; i < n; ++i) {
            left = std::min(left, pts[i].x());
            right = std::max(right, pts[i].x());
            top = std::min(top, pts[i].y());
            bottom = std::max(bottom, pts[i].y());
        }
        fInside = left - 2 >= fClip.left() && right + 2 <= fClip.right() && top - 2 >= fClip.top() &&
            bottom + 2 <= fClip.bottom();
        // Nor a line well outside it any walk (a line passing near a band of the picture that
        // another painter draws).
        if (right + 2 < fClip.left() || left - 2 > fClip.right() || bottom + 2 < fClip.top() ||
            top - 2 > fClip.bottom())
            return;
        int caps = kCapBegin;
        for (int i = 1; i < n; ++i) {
            if (i == n - 1)
                caps |= kCapEnd;
            Segment(pts[i - 1].x() * 64, pts[i - 1].y() * 64, pts[i].x() * 64, pts[i].y() * 64, caps);
            caps = 0;
        }
    }

private:
    enum : int { kCapBegin = 1, kCapEnd = 2 };
    enum : int { kNone = 0, kDown = 1, kUp = 2, kRight = 4, kLeft = 8, kVertical = 3, kHorizontal = 12 };
    static constexpr int kNoPixel = std::numeric_limits<int>::min();

    // A pixel as (along, across) the segment's longer axis.
    struct TPixel
    {
        int A;
        int B;
    };

    static int SwapCaps(int caps) { return ((caps & kCapBegin) << 1) | ((caps & kCapEnd) >> 1); }

    void Plot(int x, int y)
    {
        if (!fInside && (x < fClip.left() || x > fClip.right() || y < fClip.top() || y > fClip.bottom()))
            return;
        reinterpret_cast<quint32*>(fBits + y * fStride)[x] = fPixel;
    }

    // One segment walked along its longer axis a, b being the other one; the last pixel is kept
    // in screen terms (fLastX, fLastY) for the next segment, whichever its axis.
    template <bool AlongY> void Walk(int a1, int b1, int a2, int b2, int caps, int forward, int backward)
    {
        int dir = forward;
        bool swapped = false;
        if (a1 > a2) {
            swapped = true;
            std::swap(a1, a2);
            std::swap(b1, b2);
            caps = SwapCaps(caps);
            dir = backward;
        }
        const qint64 inc = qint64(b2 - b1) * 65536 / (a2 - a1);
        qint64 b = qint64(b1) * 1024;
        // Turning back along the same axis caps the end the turn is at.
        if ((fLastDir ^ (AlongY ? kVertical : kHorizontal)) == dir)
            caps |= swapped ? kCapEnd : kCapBegin;
        if (caps & kCapBegin) {
            a1 -= 32;
            b -= inc >> 1;
        }
        if (caps & kCapEnd)
            a2 += 32;
        int a = (a1 + 32) >> 6;
        int as = (a2 + 32) >> 6;
        const int round = inc > 0 ? 32 : 0;
        const int lastA = AlongY ? fLastY : fLastX;
        const int lastB = AlongY ? fLastX : fLastY;
        // A cap that rounded the start onto the last segment's pixel starts one further.
        if ((caps & kCapBegin) && lastA == a + 1)
            ++a;
        if (a == as)
            return;
        b += (qint64(a) * 64 + round - a1) * inc >> 6;
        TPixel first {a, int(b >> 16)};
        TPixel last {as - 1, int((b + (as - a - 1) * inc) >> 16)};
        if (swapped)
            std::swap(first, last);
        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (fLastX > kNoPixel) {
            const int offA = std::abs(lastA - first.A);
            const int offB = std::abs(lastB - first.B);
            if (offA == 0 && offB == 0) {
                // That pixel is set already.
                if (swapped) {
                    --as;
                } else {
                    ++a;
                    b += inc;
                }
            } else if (fLastDir != dir &&
                ((axisAligned && fLastAxisAligned && offA != 0 && offB != 0) || offA > 1 || offB > 1)) {
                // The turn would leave a gap: one pixel more.
                if (swapped) {
                    ++as;
                } else {
                    --a;
                    b -= inc;
                }
            } else if (fLastDir == dir && (AlongY ? offB : offA) <= 1 && (AlongY ? offA : offB) > 1) {
                b += inc >> 1;
                last.B = int((swapped ? b : b + (as - a - 1) * inc) >> 16);
            }
        }
        fLastDir = dir;
        fLastAxisAligned = axisAligned;
        do {
            if constexpr (AlongY)
                Plot(int(b >> 16), a);
            else
                Plot(a, int(b >> 16));
            b += inc;
        } while (++a < as);
        fLastX = AlongY ? last.B : last.A;
        fLastY = AlongY ? last.A : last.B;
    }

    void Segment(int x1, int y1, int x2, int y2, int caps)
    {
        if (std::abs(x2 - x1) < std::abs(y2 - y1))
            Walk<true>(y1, x1, y2, x2, caps, kDown, kUp);
        else if (x1 != x2)
            Walk<false>(x1, y1, x2, y2, caps, kRight, kLeft);
    }

    uchar* fBits;
    qsizetype fStride;
    QRect fClip;
    quint32 fPixel;
    bool fInside = false;
    int fLastX = kNoPixel;
    int fLastY = kNoPixel;
    int fLastDir = kNone;
    bool fLastAxisAligned = false;
};

} // namespace

void SetSmallFormsEnabled(bool on)
{
    gSmallForms = on;
}

bool SmallFormsEnabled()
{
    return gSmallForms;
}

quint64 SmallFormsDrawn()
{
    return gSmallFormsDrawnEnded.load(std::memory_order_relaxed) + gSmallFormsDrawn;
}

void CountSmallFormDrawn()
{
    ++gSmallFormsDrawn;
}

TPaintRun::TPaintRun(QPainter& p)
{
    if (gRun)
        return;
    gRun = this;
    fPainter = &p;
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || !p.isActive())
        return;
    auto* image = static_cast<QImage*>(device);
    // A picture shared with a copy would be parted from it by asking for its pixels.
    if (!image->isDetached() || !Is32BitPixels(image->format()) || p.deviceTransform().type() != QTransform::TxNone)
        return;
    QRect clip = image->rect();
    if (p.hasClipping()) {
        const QRegion region = p.clipRegion();
        if (region.rectCount() > 1)
            return;
        clip &= region.boundingRect();
    }
    fImageRect = image->rect();
    fClip = clip;
    fClipped = p.hasClipping();
    fBits = image->bits();
    fStride = image->bytesPerLine();
}

TPaintRun::~TPaintRun()
{
    if (gRun != this)
        return;
    gRun = nullptr;
    gSmallFormsDrawnEnded.fetch_add(std::exchange(gSmallFormsDrawn, 0), std::memory_order_relaxed);
}

const TPaintRun* TPaintRun::CurrentRun()
{
    return gRun;
}

void TPaintRun::SetAllInView(TObjType kind, int horzPos, int vertPos, const TIntRect& clip, float scale)
{
    if (gRun != this)
        return;
    fAllInView = TView {kind, horzPos, vertPos, clip, scale};
}

TPaintRun* TPaintRun::On(const QPainter& p)
{
    return gRun && gRun->fPainter == &p ? gRun : nullptr;
}

bool TPaintRun::Plain() const
{
    return fBits && PlainFills(*fPainter) && fPainter->hasClipping() == fClipped;
}

void TPaintRun::FillPlain(const QRect& r, QRgb opaque)
{
    const QRect d = r & fClip;
    if (d.isEmpty())
        return;
    const quint32 pixel = 0xff000000u | opaque;
    for (int y = d.top(); y <= d.bottom(); ++y) {
        auto* line = reinterpret_cast<quint32*>(fBits + y * fStride);
        std::fill(line + d.left(), line + d.right() + 1, pixel);
    }
}

bool TPaintRun::ThinPolyline(const QPolygon& pts, QRgb opaque)
{
    const int n = int(pts.size());
    if (n < 2 || !Plain())
        return false;
    if (pts.first() == pts.last()) {
        // A line that never leaves its first pixel (a short pipe at a small zoom): the painter
        // sets no pixel for it.
        const QPoint at = pts.first();
        return std::all_of(pts.begin(), pts.end(), [at](const QPoint& pt) { return pt == at; });
    }
    for (const QPoint& pt : pts) {
        if (!fImageRect.contains(pt))
            return false;
    }
    TThinLineWalk(fBits, fStride, fClip, 0xff000000u | opaque).Polyline(pts.constData(), n);
    return true;
}

bool DrawThinPolyline(QPainter& p, const QPolygon& pts, const QColor& color)
{
    if (!gSmallForms || color.alpha() != 255)
        return false;
    TPaintRun* run = TPaintRun::On(p);
    if (!run || !run->ThinPolyline(pts, color.rgb()))
        return false;
    ++gSmallFormsDrawn;
    return true;
}

bool DrawOutlinedRect(QPainter& p, const QPolygon& pts, const QColor& pen, const QColor& brush)
{
    if (!gSmallForms || pts.size() != 4 || pen.alpha() != 255 || brush.alpha() != 255)
        return false;
    // With a run in its plain state the fills go straight into the picture, else through the
    // painter, where a plain state gives the same pixels.
    TPaintRun* run = TPaintRun::On(p);
    if (run && !run->Plain())
        run = nullptr;
    if (!run && !PlainFills(p))
        return false;
    const QPoint a = pts[0];
    const QPoint b = pts[1];
    const QPoint c = pts[2];
    const QPoint d = pts[3];
    const bool alongX = a.y() == b.y() && b.x() == c.x() && c.y() == d.y() && d.x() == a.x();
    const bool alongY = a.x() == b.x() && b.y() == c.y() && c.x() == d.x() && d.y() == a.y();
    if (!alongX && !alongY)
        return false;
    // The corners between the two opposite ones a and c, whichever corner comes first.
    const QRect outer(
        QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())), QPoint(std::max(a.x(), c.x()), std::max(a.y(), c.y())));
    // Across the picture's left or top edge the painter clips the outline before it walks it
    // and leaves out the far corner's pixel, which the fills would set: the painter draws such
    // a rectangle.
    if (outer.left() < 0 || outer.top() < 0)
        return false;
    // Four corners on one point: the painter sets no pixel at all. A rectangle one pixel wide
    // or high is its outline's pixels, as any other.
    if (outer.width() == 1 && outer.height() == 1) {
        ++gSmallFormsDrawn;
        return true;
    }
    auto fill = [&](const QRect& r, const QColor& colour) {
        if (run)
            run->FillPlain(r, colour.rgb());
        else
            p.fillRect(r, colour);
    };
    // The pen covers the corner points' pixels and the edges between them, the brush what
    // lies inside.
    fill(outer, pen);
    if (outer.width() > 2 && outer.height() > 2)
        fill(outer.adjusted(1, 1, -1, -1), brush);
    ++gSmallFormsDrawn;
    return true;
}
