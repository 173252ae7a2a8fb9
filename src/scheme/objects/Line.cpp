/*
 * Draws an open polyline or a filled polygon and marks the screen area it covers for repainting.
 * Paint and InvalidateOnForm both take their pens from MakePen with the same Tol and rounded flag,
 * so the area marked follows the shape painted. Changes of style and ends go through ChangeShape,
 * and the colours are looked up by element caption.
 */
#include "scheme/objects/Line.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <QRegion>

#include <algorithm>

namespace {

const QString kElement = ColElementCaption(obLine);
const QString kCommon = ColElementCaption(ceCommon);

Qt::PenStyle StyleOf(quint8 lineType)
{
    switch (lineType) {
    case TLine::ltDot:
        return Qt::DotLine;
    case TLine::ltDash:
        return Qt::DashLine;
    case TLine::ltDashDot:
        return Qt::DashDotLine;
    case TLine::ltDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

TLine::TLine()
{
    fObjType = obLine;
    fIsPolygon = false;
    fIsRounded = false;
    UpdateColors(SchemElementColor(kElement, rowBorder), SchemElementColor(kElement, rowBgnd),
        SchemElementColor(kElement, rowBorderEdit), SchemElementColor(kElement, rowBgndEdit));
}

TLine::~TLine() = default;

void TLine::SetLineType(quint8 Value)
{
    ChangeShape(fLineType, Value);
}

void TLine::SetIsRoundEnd(bool Value)
{
    ChangeShape(fIsRounded, Value);
}

int TLine::PenWidth(int Tol, double Scale)
{
    // Tol 4 at zoom 0.5 gives 2 pixels; Tol 1 at zoom 0.3 rounds to 0 and is lifted to 1, so a
    // thin line stays visible when zoomed out.
    return std::max(1, RoundHalfEven(Scale * Tol));
}

QPen TLine::MakePen(const QColor& color, int width, quint8 lineType, bool rounded)
{
    QPen pen(QBrush(color), width, StyleOf(lineType), rounded ? Qt::RoundCap : Qt::SquareCap,
        rounded ? Qt::RoundJoin : Qt::MiterJoin);
    // The lowest miter limit keeps sharp corners from growing long spikes beyond the line's width.
    if (!rounded)
        pen.setMiterLimit(1);
    return pen;
}

void TLine::SetInEdit(bool Value)
{
    TPolyPixObject::SetInEdit(Value);
    // A line in edit shows its vertices either way; saving hides them.
    fIsVisibleVertex = true;
}

bool TLine::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // An XOR drawing skips the view test, but it still needs fCanPaint and a visible object.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const QPolygon pts = PixScreenPoints(fPix, Scale, fXo, fYo, HorzPos, VertPos);
    const int w = PenWidth(fTol, Scale);

    // A polygon is drawn closed and filled, a polyline open; the vertex marks go on top.
    const auto drawShape = [&] {
        if (fIsPolygon)
            Cnv.drawPolygon(pts);
        else
            Cnv.drawPolyline(pts);
    };
    const auto finish = [&] {
        // The painter is restored before the vertex marks are drawn, so they don't inherit the XOR
        // mode, pen or brush of the shape.
        Cnv.restore();
        if (fIsVisibleVertex)
            DrawVertices(Cnv, HorzPos, VertPos, Scale);
        return true;
    };

    Cnv.save();
    if (fXorPaint) {
        Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // With fewer than two points nothing is drawn in XOR mode, though finish still adds the
        // vertex marks.
        if (pts.size() >= 2) {
            Cnv.setBrush(QColor(Qt::yellow));
            Cnv.setPen(MakePen(ColorToQColor(fColEditBorder), w, ltSolid, fIsRounded));
            drawShape();
        }
        return finish();
    }

    TColor fill = fColBgnd;
    TColor line = fIsPolygon ? fColBorder : fColBgnd;
    // The order sets the priority: edit colours win over black-and-white print, which wins over
    // the selection colours.
    if (fInEdit) {
        fill = fColEditBgnd;
        line = fColEditBorder;
    } else if (ObjPaintMode == opmPrintBW) {
        fill = SchemElementColor(kElement, rowBgndBW);
        line = SchemElementColor(kElement, rowBorderBW);
    } else if (ShowsSelection(ObjPaintMode)) {
        fill = SchemElementColor(kCommon, rowSelBgnd);
        line = SchemElementColor(kCommon, rowSelBorder);
    }

    QPen pen;
    // Navigation ignores the line style and rounded ends, and a polygon's outline takes its fill
    // colour, so it shows as one plain shape.
    if (ObjPaintMode == opmNavigation)
        pen = MakePen(ColorToQColor(fIsPolygon ? fill : line), w, ltSolid, false);
    else
        pen = MakePen(ColorToQColor(line), w, fLineType, fIsRounded);
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Cnv.setPen(pen);
    Cnv.setBrush(ColorToQColor(fill));
    drawShape();
    return finish();
}

void TLine::InvalidateOnForm(ISchemWindow* Form)
{
    if (!Form)
        return;
    const double s = Form->dScale();
    const int h = Form->HorzPos();
    const int v = Form->VertPos();
    // The points are taken relative to the line's own origin, with no scroll; shift then moves the
    // finished region to its place in the window. Rounding the two apart can put a point a pixel
    // off the painted one, which the wider pen below takes up.
    const QPolygon pts = PixScreenPoints(fPix, s, 0, 0, 0, 0);
    const QPoint shift(RoundHalfEven(fXo * s - h), RoundHalfEven(fYo * s - v));

    if (pts.size() >= 2) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(QPolygonF(pts));
        // A polygon's outline is closed; a polyline's stays open, so that the stroke keeps the
        // square or round caps the painted line has (closing it would leave the caps unerased).
        if (fIsPolygon) {
            InvalidateRegionOn(Form, PathRegion(path).translated(shift));
            path.closeSubpath();
        }

        // The outline as wide as the pen plus a pixel either side.
        const QPen pen = MakePen(Qt::black, RoundHalfEven(fTol * s) + 2, ltSolid, fIsRounded);
        QPainterPathStroker stroker(pen);
        QPainterPath outline = stroker.createStroke(path);
        outline.setFillRule(Qt::WindingFill);
        InvalidateRegionOn(Form, PathRegion(outline).translated(shift));
    }

    if (fIsVisibleVertex) {
        // Half the side of the square marked round a vertex: 1 pixel at zoom 0.5 or less, 2 pixels
        // at zoom 1 and above.
        const int d = std::clamp(RoundHalfEven(2 * s), 1, 2);
        for (const QPoint& p : PixScreenPoints(fPix, s, fXo, fYo, h, v))
            Form->Invalidate(TIntRect {p.x() - d, p.y() - d, p.x() + d, p.y() + d}, true);
    }
}
