/*
 * Draws the valve mark at one end of a pipe, turned along the line and coloured by its state.
 * Paint gets the outline from ScreenPoints, which calls Rotate only when the direction has changed
 * noticeably. The turned shape and its angle are kept in the mark between paints, so painting
 * changes the object.
 */
#include "scheme/objects/PipeZad.h"

#include "platform/core/Rounding.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/SchemAppearance.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <cmath>

namespace {

const QString kElement = ColElementCaption(obZad);
const QString kCommon = ColElementCaption(ceCommon);

// The angle that a vertical segment turns the shape by: the value the marks have always used,
// slightly short of a right angle.
constexpr double kVerticalAngle = 1.55968567;
// A change of direction below this (radians) keeps the current turn.
constexpr double kTurnTolerance = 0.05;

} // namespace

// Opposite directions give the same angle, (10, 10) and (-10, -10) both about 0.785; the shape is
// symmetric about its centre, so that is enough.
double PipeZadAngle(int dx, int dy)
{
    if (dx == 0)
        return kVerticalAngle;
    return std::atan(double(dy) / double(dx));
}

TPipeZad::TPipeZad(int _Id) : Id(_Id)
{
    CreatePix();
}

void TPipeZad::CreatePix()
{
    // The order of the corners matters: the outline crosses itself and forms two triangles meeting
    // at (4.5, 4.5). Listed around the edge, they would draw a square.
    fPix = {TRealPoint {0, 0}, TRealPoint {0, 9}, TRealPoint {9, 0}, TRealPoint {9, 9}};
}

void TPipeZad::Rotate(double A)
{
    // Starts from the unturned shape, so A is an absolute angle and rounding doesn't build up over
    // repeated turns.
    CreatePix();
    const double c = std::cos(A);
    const double s = std::sin(A);
    for (TRealPoint& p : fPix) {
        const double x = p.X - 4.5;
        const double y = p.Y - 4.5;
        p.X = float(4.5 + x * c - y * s);
        p.Y = float(4.5 + x * s + y * c);
    }
    fAng = A;
}

QList<QPoint> TPipeZad::ScreenPoints(float Scale, QPoint P1, QPoint P2)
{
    const int dx = P2.x() - P1.x();
    const int dy = P2.y() - P1.y();
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (d == 0)
        return {};
    const double a = PipeZadAngle(dx, dy);
    if (std::fabs(a - fAng) > kTurnTolerance)
        Rotate(a);
    // Puts the centre 10 x Scale pixels from P1 towards P2, or on P1 itself when the points are 10
    // pixels apart or less. From (0, 0) to (100, 0) at scale 1, f is 0.1 and the centre lands on
    // (10, 0).
    const double f = d > 10 ? 10.0 * Scale / d : 0.0;
    const double cx = P1.x() + dx * f - 4.5 * Scale;
    const double cy = P1.y() + dy * f - 4.5 * Scale;
    QList<QPoint> pts;
    pts.reserve(fPix.size());
    for (const TRealPoint& p : fPix)
        pts.append(QPoint(RoundHalfEven(p.X * Scale + cx), RoundHalfEven(p.Y * Scale + cy)));
    return pts;
}

void TPipeZad::Paint(QPainter& Cnv, float Scale, QPoint P1, QPoint P2, TObjPaintMode ObjPaintMode, bool _isKontur)
{
    const QList<QPoint> pts = ScreenPoints(Scale, P1, P2);
    if (pts.isEmpty())
        return;
    TColor pen;
    TColor brush;
    if (ObjPaintMode == opmPrintBW) {
        pen = SchemElementColor(kElement, zadBorderBW);
        brush = SchemElementColor(kElement, zadBgndBW);
    } else if (_isKontur) {
        pen = SchemElementColor(kElement, rowBorder);
        const bool podOpen = fPod && fStepP;
        const bool obrOpen = fObr && fStepO;
        // The mixed colour needs both sides present and in different states. Otherwise one present
        // open side is enough for open, and a mark with neither side shows as closed.
        if (fPod && fObr && fStepP != fStepO)
            brush = SchemElementColor(kElement, zadOpenClose);
        else if (podOpen || obrOpen)
            brush = SchemElementColor(kElement, zadOpen);
        else
            brush = SchemElementColor(kElement, zadClose);
    } else {
        pen = SchemElementColor(kCommon, rowOutBorder);
        brush = SchemElementColor(kCommon, rowOutBgnd);
    }
    Cnv.save();
    Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(ColorToQColor(pen), 1));
    Cnv.setBrush(ColorToQColor(brush));
    Cnv.drawPolygon(QPolygon(pts));
    Cnv.restore();
}
