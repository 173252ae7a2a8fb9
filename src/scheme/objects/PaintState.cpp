#include "scheme/objects/PaintState.h"

#include <QImage>
#include <QPaintDevice>
#include <QPolygon>
#include <QRegion>

#include <algorithm>

namespace {

bool gSmallForms = true;
quint64 gSmallFormsDrawn = 0;
TPaintRun* gRun = nullptr;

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
    return gSmallFormsDrawn;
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
    if (!image->isDetached() || !Is32BitPixels(image->format()) ||
        p.deviceTransform().type() != QTransform::TxNone)
        return;
    QRect clip = image->rect();
    if (p.hasClipping()) {
        const QRegion region = p.clipRegion();
        if (region.rectCount() > 1)
            return;
        clip &= region.boundingRect();
    }
    fClip = clip;
    fClipped = p.hasClipping();
    fBits = image->bits();
    fStride = image->bytesPerLine();
}

TPaintRun::~TPaintRun()
{
    if (gRun == this)
        gRun = nullptr;
}

const TPaintRun* TPaintRun::CurrentRun()
{
    return gRun;
}

void TPaintRun::SetAllInView(TObjType kind, int horzPos, int vertPos, const TIntRect& clip, float scale)
{
    if (gRun != this)
        return;
    fAllInView = true;
    fViewKind = kind;
    fViewHorz = horzPos;
    fViewVert = vertPos;
    fViewClip = clip;
    fViewScale = scale;
}

TPaintRun* TPaintRun::On(const QPainter& p)
{
    return gRun && gRun->fPainter == &p ? gRun : nullptr;
}

bool TPaintRun::Fill(const QRect& r, QRgb opaque)
{
    if (!fBits || !PlainFills(*fPainter) || fPainter->hasClipping() != fClipped)
        return false;
    const QRect d = r & fClip;
    if (d.isEmpty())
        return true;
    const quint32 pixel = 0xff000000u | opaque;
    for (int y = d.top(); y <= d.bottom(); ++y) {
        auto* line = reinterpret_cast<quint32*>(fBits + y * fStride);
        std::fill(line + d.left(), line + d.right() + 1, pixel);
    }
    return true;
}

bool DrawOutlinedRect(QPainter& p, const QPolygon& pts, const QColor& pen, const QColor& brush)
{
    if (!gSmallForms || pts.size() != 4 || pen.alpha() != 255 || brush.alpha() != 255 || !PlainFills(p))
        return false;
    const QPoint a = pts[0];
    const QPoint b = pts[1];
    const QPoint c = pts[2];
    const QPoint d = pts[3];
    const bool alongX = a.y() == b.y() && b.x() == c.x() && c.y() == d.y() && d.x() == a.x();
    const bool alongY = a.x() == b.x() && b.y() == c.y() && c.x() == d.x() && d.y() == a.y();
    if (!alongX && !alongY)
        return false;
    const QRect outer = QRect(a, c).normalized();
    // A rectangle without area is drawn otherwise.
    if (outer.width() < 2 || outer.height() < 2)
        return false;
    TPaintRun* run = TPaintRun::On(p);
    auto fill = [&](const QRect& r, const QColor& colour) {
        if (!run || !run->Fill(r, colour.rgb()))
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
