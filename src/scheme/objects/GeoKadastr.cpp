/*
 * Paints the two survey objects, picks the plot by its caption and opens their passports. Own
 * colours are taken from the colour table when an object is made; Paint then chooses between them
 * and the shared print and selection colours, draws the shape in window pixels and puts the
 * caption over it. In XOR mode a second identical drawing removes the first, and the caption is
 * left out. GetInfo describes the passport wanted and hands it, with a view of the object, to the
 * registered requests service.
 */
#include "scheme/objects/GeoKadastr.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/EquipmentCommon.h"
#include "scheme/objects/LineEnds.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>

namespace {

const QString kGeoElement = ColElementCaption(obGeoLab);
const QString kKadastrElement = ColElementCaption(obKadastr);
const QString kCommon = ColElementCaption(ceCommon);
const QString kNoDesignation = QStringLiteral("Не задан");

// Lowest scales at which PaintCaption is to show the text: at 0.4 a plot still has its caption and
// a mark does not.
constexpr double kGeoCaptionMinScale = 0.6;
constexpr double kKadastrCaptionMinScale = 0.2;

// The passport of a mark or a plot, run by the registered passport requests: what it saved
// (or anything, for an object not yet stored) becomes the caption.
template <class TObj> void RunSurveyPassport(TObj& o, const TSurveyPassport& p)
{
    // The view is a local wrapper round the object, so the service has to be done with it when the
    // call returns.
    TPassportObject view(o);
    Service<IPassportRequests>().RunSurveyPassport(view, p);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TGeoLabel

TGeoLabel::TGeoLabel()
{
    fObjType = obGeoLab;
    aWidth = 7;
    aHeight = 7;
    fIdNetwork = 0;
    // These four are copies: a later change in the colour table reaches them only through another
    // UpdateColors, while the print, selection and out-of-contour colours are looked up at each
    // Paint.
    UpdateColors(SchemElementColor(kGeoElement, rowBorder), SchemElementColor(kGeoElement, rowBgnd),
        SchemElementColor(kGeoElement, rowBorderEdit), SchemElementColor(kGeoElement, rowBgndEdit));
}

TGeoLabel::~TGeoLabel() = default;

bool TGeoLabel::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // XOR painting skips the view test, because the drawing that erases must take place even if
    // the object has left the view since it was drawn.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    TColor pen = 0;
    TColor brush = 0;
    // The order decides: print colours win over editing here, whereas the plot's Paint tests
    // editing first.
    if (ObjPaintMode == opmPrintBW) {
        pen = SchemElementColor(kGeoElement, rowBorderBW);
        brush = SchemElementColor(kGeoElement, rowBgndBW);
    } else if (fInEdit) {
        pen = fColEditBorder;
        brush = fColEditBgnd;
    } else if (ShowsSelection(ObjPaintMode)) {
        pen = SchemElementColor(kCommon, rowSelBorder);
        brush = SchemElementColor(kCommon, rowSelBgnd);
    } else if (fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs) {
        pen = fColBorder;
        brush = fColBgnd;
    } else {
        pen = SchemElementColor(kCommon, rowOutBorder);
        brush = SchemElementColor(kCommon, rowOutBgnd);
    }

    const double s = Scale;
    // With fXo 101, scale 0.5 and scroll 20 this is 30.5, rounded to the even 30. The width 7
    // gives 3.5, rounded to 4, so right is 34. The size is rounded by itself, which keeps the mark
    // equally large wherever it stands.
    const int left = RoundHalfEven(s * fXo - HorzPos);
    const int top = RoundHalfEven(s * fYo - VertPos);
    const int right = left + RoundHalfEven(s * aWidth);
    const int bottom = top + RoundHalfEven(s * aHeight);

    Cnv.save();
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(ColorToQColor(pen), 1, Qt::SolidLine));
    Cnv.setBrush(ColorToQColor(brush));
    // The ellipse fills its box without the right and bottom edges, pen included.
    Cnv.drawEllipse(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)));
    Cnv.restore();

    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kGeoCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    return true;
}

void TGeoLabel::GetInfo()
{
    TSurveyPassport p;
    p.Kind = TSurveyPassport::TKind::GeoLabDat;
    p.IdKontur = fIdKontur;
    p.WindowCaption = QStringLiteral("Геодезическая отметка");
    RunSurveyPassport(*this, p);
}

// ---------------------------------------------------------------------------------------
// TKadastrObj

TKadastrObj::TKadastrObj()
{
    fObjType = obKadastr;
    fIsPolygon = true;
    // The outline's width in scheme units; Paint scales it.
    fTol = 4;
    fIdNetwork = 0;
    const TColor outline = SchemElementColor(kKadastrElement, kadOutline);
    const TColor edit = SchemElementColor(kKadastrElement, kadOutlineEdit);
    // One outline colour fills both the border and the fill slot: Paint draws with fColBgnd, or
    // with fColEditBorder while editing, although the plot is never filled.
    UpdateColors(outline, outline, edit, edit);
}

TKadastrObj::~TKadastrObj() = default;

void TKadastrObj::SetCaption(const QString& Value)
{
    // An unchanged caption is skipped only if it has visible text; a blank one goes on, so that it
    // gets the placeholder.
    if (Value == fCap && !fCap.trimmed().isEmpty())
        return;
    // True for an empty string as well. The placeholder matters beyond display: HitTest rejects an
    // empty caption, and the plot could not be picked.
    const bool blank = std::all_of(Value.cbegin(), Value.cend(), [](QChar c) { return c == QLatin1Char(' '); });
    TCapPolyPixObject::SetCaption(blank ? kNoDesignation : Value);
}

bool TKadastrObj::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const double s = Scale;
    QPolygon pts;
    pts.reserve(fPix.size());
    // The scroll is subtracted after rounding, so scrolling moves all vertices by the same whole
    // pixels and the outline keeps its shape.
    for (const TRealPoint& v : fPix)
        pts.append(QPoint(RoundHalfEven(s * (fXo + v.X)) - HorzPos, RoundHalfEven(s * (fYo + v.Y)) - VertPos));

    QColor colour;
    if (fXorPaint)
        colour = Qt::yellow;
    else if (fInEdit)
        colour = ColorToQColor(fColEditBorder);
    else if (ObjPaintMode == opmPrintBW)
        colour = ColorToQColor(SchemElementColor(kKadastrElement, kadOutlineBW));
    else if (ShowsSelection(ObjPaintMode))
        colour = ColorToQColor(SchemElementColor(kCommon, rowSelBorder));
    else
        colour = ColorToQColor(fColBgnd);

    // At scale 1.5 the width 4 becomes 6 pixels; at 0.1 it rounds to 0 and is raised to 1.
    QPen pen(colour, std::max(1, RoundHalfEven(s * fTol)), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // Keeps sharp corners from running out into long spikes.
    pen.setMiterLimit(1);
    Cnv.save();
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(pen);
    Cnv.setBrush(Qt::NoBrush);
    if (fIsPolygon)
        Cnv.drawPolygon(pts);
    else
        Cnv.drawPolyline(pts);
    Cnv.restore();

    if (fIsVisibleVertex)
        DrawVertices(Cnv, HorzPos, VertPos, Scale);
    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kKadastrCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    return true;
}

bool TKadastrObj::HitTest(int X, int Y, int Scale)
{
    if (fCap.isEmpty())
        return false;
    const double s = Scale / 100.0;
    const TObjFont lf = LabelFont(fObjType);
    int height = RoundHalfEven(lf.fSize * s);
    // The scaled height stops at the font's maximum: size 12 at 300 percent is 36, but with a
    // maximum of 20 it stays 20. A maximum of 0 means no limit.
    if (lf.fMaxSize > 0)
        height = std::min(height, lf.fMaxSize);
    // QFont::setPixelSize needs a height above zero; text this small cannot be hit.
    if (height <= 0)
        return false;
    QFont f;
    if (!lf.fName.isEmpty())
        f.setFamily(lf.fName);
    f.setPixelSize(height);
    const QFontMetrics fm(f);
    // The caption offset is relative to the origin: 10 + 100 at 150 percent gives 165. No scroll
    // is subtracted, since X and Y already include it.
    const int left = RoundHalfEven((fXcap + fXo) * s);
    const int top = RoundHalfEven((fYcap + fYo) * s);
    const QRect cap(left, top, fm.horizontalAdvance(fCap), fm.height());
    return cap.contains(X, Y);
}

void TKadastrObj::GetInfo()
{
    // The row save raises this flag just around SaveSchemRow, so at other times the passport opens
    // as usual.
    if (fNoPassport)
        return;
    TSurveyPassport p;
    p.Kind = TSurveyPassport::TKind::KadastrDat;
    RunSurveyPassport(*this, p);
}
