/*
 * Common drawing and passport code for the equipment symbols turns scheme coordinates into screen
 * pixels, picks colours by paint mode and object state, and opens passport windows. PaintEquipBox
 * ties the parts together for the boxed objects: it takes the box, then the colours, draws the
 * frame and symbol inside a saved painter state, and adds the caption and way flag after restoring
 * it. Outlined objects use the polygon functions and arrange these steps in their own Paint.
 */
#include "scheme/objects/EquipmentCommon.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace {

const QString kCommon = ColElementCaption(ceCommon);

// With a one-pixel pen Qt draws the outline one pixel beyond the rectangle's width. Edges 10 and
// 20 give a rectangle 9 wide, whose outline covers pixels 10 to 19.
QRect BoxRect(const TEquipBox& b)
{
    // The box includes its left and top edges and excludes the right and bottom ones.
    return QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 2, b.Bottom - 2));
}

} // namespace

// The first case that fits wins: black-and-white print, then editing, then selection, then the
// contour. So a selected object prints in its plain print colours, and one being edited does not
// show its selection.
TEquipColors EquipPaintColors(
    const TSchemObject& o, TObjPaintMode mode, const QString& element, int bwBorderRow, int bwBgndRow)
{
    if (mode == opmPrintBW)
        return {SchemElementColor(element, bwBorderRow), SchemElementColor(element, bwBgndRow)};
    if (o.InEdit())
        return {o.ColEditBorder(), o.ColEditBgnd()};
    if (o.ShowsSelection(mode))
        return {SchemElementColor(kCommon, rowSelBorder), SchemElementColor(kCommon, rowSelBgnd)};
    // An object of another contour is drawn in the common "out" colours unless all contours are to
    // be shown.
    if (o.IdKontur() == ActiveKontur.Id || ParamSet.ViewAllKonturs)
        return {o.ColBorder(), o.ColBgnd()};
    return {SchemElementColor(kCommon, rowOutBorder), SchemElementColor(kCommon, rowOutBgnd)};
}

TEquipBox EquipBox(const TFixedObject& o, float Scale, int HorzPos, int VertPos)
{
    const double s = Scale;
    TEquipBox b;
    // The size is rounded apart from the position, so the box keeps its width while the window
    // scrolls. At scale 0.5 with Xo 101, HorzPos 10 and width 14, Left is 40.5 rounded to the even
    // 40 and Right is 40 + 7 = 47.
    b.Left = RoundHalfEven(s * o.Xo() - HorzPos);
    b.Top = RoundHalfEven(s * o.Yo() - VertPos);
    b.Right = b.Left + RoundHalfEven(s * o.Width());
    b.Bottom = b.Top + RoundHalfEven(s * o.Height());
    return b;
}

void RunEquipPassport(TCapFixedObject& o, const TEquipPassport& p, const TEquipAfterSave& afterSave)
{
    // The view is a local wrapper around the object and ends with this call, so nothing may hold
    // on to it afterwards.
    TPassportObject view(o);
    Service<IPassportRequests>().RunEquipPassport(view, p, afterSave);
}

void RunEquipPassport(TCapPolyPixObject& o, const TEquipPassport& p, const TEquipAfterSave& afterSave)
{
    TPassportObject view(o);
    Service<IPassportRequests>().RunEquipPassport(view, p, afterSave);
}

void RunElemPassport(TCapFixedObject& o, const TElemPassport& p, const TElemAfterSave& afterSave)
{
    TPassportObject view(o);
    Service<IPassportRequests>().RunElemPassport(view, p, afterSave);
}

void TakeElementColors(TSchemObject& o, const QString& element)
{
    o.UpdateColors(SchemElementColor(element, 0), SchemElementColor(element, 1), SchemElementColor(element, 2),
        SchemElementColor(element, 3));
}

void ReadEquipCaption(TClientDataSet& ds, bool byVid, double& xCap, double& yCap, qint16& angle)
{
    // A row whose Vid is not 0 sets only the angle; xCap and yCap keep what the caller put in
    // them, so they must hold usable values beforehand.
    if (byVid && ds.FieldByName(QStringLiteral("Vid"))->AsInteger() != 0) {
        angle = 0;
        return;
    }
    xCap = ds.FieldByName(QStringLiteral("Xcap"))->AsFloat();
    yCap = ds.FieldByName(QStringLiteral("Ycap"))->AsFloat();
    angle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
}

QPolygon EquipScreenPolygon(std::span<const TRealPoint> pix, float xo, float yo, float Scale, int HorzPos, int VertPos)
{
    const double s = Scale;
    QPolygon pts;
    pts.reserve(qsizetype(pix.size()));
    // Vertices are rounded before the scroll offset is taken off, so scrolling shifts them all by
    // the same whole pixels and the shape stays the same. For 9 + 100 at scale 0.5 and HorzPos 10
    // the result is 54 - 10 = 44.
    for (const TRealPoint& v : pix)
        pts.append(QPoint(RoundHalfEven((v.X + xo) * s) - HorzPos, RoundHalfEven((v.Y + yo) * s) - VertPos));
    return pts;
}

void PaintEquipPolygon(QPainter& Cnv, const QPolygon& pts, bool xorPaint, const QColor& pen, const QColor& brush)
{
    Cnv.save();
    // XOR drawing of the same polygon in the same colours a second time brings back the pixels
    // beneath it.
    Cnv.setCompositionMode(xorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(pen, 1, Qt::SolidLine));
    Cnv.setBrush(brush);
    Cnv.drawPolygon(pts);
    Cnv.restore();
}

// ---------------------------------------------------------------------------------------
// TEquipFixed

TEquipFixed::TEquipFixed(TObjType type, int width, int height, const QString& element)
{
    fObjType = type;
    aWidth = width;
    aHeight = height;
    // A new object belongs to the active network until a row gives it another.
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, element);
}

TEquipFixed::~TEquipFixed() = default;

bool TEquipFixed::PaintEquipBox(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
    TObjPaintMode ObjPaintMode, const TFrame& f, const TSymbol& symbol)
{
    // XOR drawing goes ahead even out of view, so that each drawing can be matched by the one that
    // erases it.
    if (!CanPaint() || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, f.Element, f.BwBorderRow, f.BwBgndRow);
    Cnv.save();
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(ColorToQColor(c.Pen), f.PenWidth, Qt::SolidLine));
    Cnv.setBrush(ColorToQColor(c.Brush));
    if (f.Round)
        Cnv.drawEllipse(BoxRect(b));
    else
        Cnv.drawRect(BoxRect(b));
    // The symbol is called with the frame's pen, brush and composition mode still set, and
    // whatever it changes is undone by the restore below.
    if (symbol)
        symbol(b, c);
    Cnv.restore();

    // This comes after the restore, so the caption is not drawn with the frame's pen and brush.
    if (!fXorPaint && Scale >= f.CaptionFrom)
        PaintCaption(Cnv, HorzPos, kEquipCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}
