/*
 * Draws the chamber and the node of the scheme, shows their hints and opens their passports. Both
 * classes take their stored colours from the same element and choose the pair for each paint
 * through one shared function; the chamber can put the fill of its type in place of the stored
 * background. The passport hands control back through a callback after a save, and the chamber
 * uses that to read its type's look again and to reload its valves. Painting works from the fields
 * set by the constructor and by that type load, without asking the server.
 */
#include "scheme/objects/TKam.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/EquipmentCommon.h"
#include "scheme/objects/PaintState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace {

const QString kElement = ColElementCaption(obTKam);
const QString kCommon = ColElementCaption(ceCommon);

constexpr double kCaptionMinScale = 0.6;
constexpr int kWaterBase = 2;

// Nodes are coloured by the chamber's element too, so a change to those colours shows on both
// kinds.
void TakeElementColors(TSchemObject& o)
{
    o.UpdateColors(SchemElementColor(kElement, rowBorder), SchemElementColor(kElement, rowBgnd),
        SchemElementColor(kElement, rowBorderEdit), SchemElementColor(kElement, rowBgndEdit));
}

// The passport both classes open: the chamber's or node's request, shown without its cancel
// button while a pipe is being divided. afterSave runs, with painting off, when it saved.
void RunPassport(TCapFixedObject& o, TElemPassport p, const TElemAfterSave& afterSave)
{
    p.HideCancelBtn = EditorState.Operation() == opDevideUch;
    RunElemPassport(o, p, afterSave);
}

} // namespace

// The order of the tests is the priority: black-and-white printing overrides editing, editing
// overrides selection, and selection overrides the contour. ownBgnd counts just in the contour
// case, so a chamber's type fill disappears while it is edited or selected.
TTkColors TkPaintColors(const TSchemObject& o, TObjPaintMode mode, TColor ownBgnd)
{
    if (mode == opmPrintBW)
        return {SchemElementColor(kElement, rowBorderBW), SchemElementColor(kElement, rowBgndBW)};
    if (o.InEdit())
        return {o.ColEditBorder(), o.ColEditBgnd()};
    if (o.ShowsSelection(mode))
        return {SchemElementColor(kCommon, rowSelBorder), SchemElementColor(kCommon, rowSelBgnd)};
    if (o.IdKontur() == ActiveKontur.Id || ParamSet.ViewAllKonturs)
        return {o.ColBorder(), ownBgnd};
    return {SchemElementColor(kCommon, rowOutBorder), SchemElementColor(kCommon, rowOutBgnd)};
}

// ---------------------------------------------------------------------------------------
// TTKam

TTKam::TTKam()
{
    fObjType = obTKam;
    aWidth = 10;
    aHeight = 10;
    fIdNetwork = 0;
    fSign = QStringLiteral("ТК");
    TakeElementColors(*this);
}

TTKam::~TTKam() = default;

TColor TTKam::GetBgndColor() const
{
    // Zero means that the type brings no fill, so a type stored with colour 0 is painted with the
    // element's background.
    return fFillColor != 0 ? fFillColor : fColBgnd;
}

// Takes the look of a chamber type from the server. When no row comes back the result is false and
// the present look stays as it was.
bool TTKam::LoadType(int typeId)
{
    TDm* dm = RequireDataModule();
    TClientDataSet& dop = *dm->cdsDop;
    // cdsDop is shared with other requests, such as the channel split, so it is closed before this
    // request and again once the row is read.
    dop.Close();
    int type = typeId;
    SchemCalls::ChamberType(type);
    dop.Open();
    const bool found = !dop.IsEmpty();
    if (found) {
        fSign = dop.FieldByName(QStringLiteral("Sign"))->AsString().trimmed();
        fFillColor = TColor(dop.FieldByName(QStringLiteral("Color"))->AsInteger());
        fGeom = dop.FieldByName(QStringLiteral("Geom"))->AsInteger();
        // One stored size serves both sides, which keeps the box square.
        aWidth = aHeight = dop.FieldByName(QStringLiteral("Size"))->AsInteger();
    }
    dop.Close();
    return found;
}

bool TTKam::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // XOR painting skips the view test; false tells the caller that nothing was drawn.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const double s = Scale;
    // Each edge is rounded by itself, so the width can vary by a pixel with the position: at scale
    // 0.75 and no scroll a width of 10 covers 0 to 8 from Xo 0, but 1 to 8 from Xo 1.
    const int left = RoundHalfEven(s * fXo) - HorzPos;
    const int top = RoundHalfEven(s * fYo) - VertPos;
    const int right = RoundHalfEven(s * (aWidth + fXo)) - HorzPos;
    const int bottom = RoundHalfEven(s * (aHeight + fYo)) - VertPos;

    const TTkColors c = TkPaintColors(*this, ObjPaintMode, GetBgndColor());
    Cnv.save();
    Cnv.setCompositionMode(fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(ColorToQColor(c.Pen), 1, Qt::SolidLine));
    Cnv.setBrush(ColorToQColor(c.Brush));
    // The box includes its left and top edges and excludes the right and bottom ones.
    const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Qt's one-pixel outline reaches one pixel beyond the rectangle's width, hence the shrinking:
    // edges 0 and 10 paint pixels 0 to 9. Another geometry draws no shape, though the sign may
    // still appear.
    if (fGeom == geomRect)
        Cnv.drawRect(box.adjusted(0, 0, -1, -1));
    else if (fGeom == geomEllipse)
        Cnv.drawEllipse(box.adjusted(0, 0, -1, -1));

    const QString sign = fSign.trimmed();
    if (!fXorPaint && Scale > 0.8f && !sign.isEmpty()) {
        QFont f = Cnv.font();
        // At scale 1 a width of 10 gives 8 pixels. The lower bound matters for widths of 2 or
        // less, as Qt needs a positive pixel size.
        f.setPixelSize(std::max(1, RoundHalfEven(s * (aWidth - 2))));
        Cnv.setFont(f);
        Cnv.setBackgroundMode(Qt::TransparentMode);
        Cnv.drawText(box.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, sign.left(2));
        Cnv.setBackgroundMode(Qt::OpaqueMode);
    }
    // Restored before the caption and the way flag, so that neither inherits the sign's font or
    // the XOR mode.
    Cnv.restore();

    if (!fXorPaint && ParamSet.ViewObj.TkUzCap)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, left, top);
    return true;
}

void TTKam::GetInfo()
{
    TElemPassport p;
    p.Kind = TElemPassport::TKind::TkDat;
    p.WindowCaption =
        (ActiveNetwork.Base == kWaterBase ? QStringLiteral("Камера: ") : QStringLiteral("Тепловая камера: ")) + fCap;
    RunPassport(*this, p, [this](const TElemPassport& r) {
        // A type without a row leaves the old look; the valves are reloaded whether or not the
        // type changed.
        if (r.NewType > 0)
            LoadType(r.NewType);
        // The passport may have changed the valves standing in the chamber.
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->LoadPipeValves(fId);
    });
}

void TTKam::GetHintInfo()
{
    if (ActiveNetwork.Id > 0)
        ShowTkUzHint(fId, fCap);
}

// ---------------------------------------------------------------------------------------
// TUsel

TUsel::TUsel()
{
    fObjType = obUsel;
    aWidth = 7;
    aHeight = 7;
    // A node starts in the network active at its creation, whereas a chamber starts with 0.
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this);
}

TUsel::~TUsel() = default;

bool TUsel::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const double s = Scale;
    // The scroll is taken off before rounding, unlike in the chamber: 2.5 with a scroll of 1 gives
    // 2 here and 1 there.
    const int left = RoundHalfEven(s * fXo - HorzPos);
    const int top = RoundHalfEven(s * fYo - VertPos);
    // The size is rounded apart from the position, so nodes keep one size wherever they stand: 7
    // at scale 0.75 is 5 pixels.
    const int right = left + RoundHalfEven(s * aWidth);
    const int bottom = top + RoundHalfEven(s * aHeight);

    const TTkColors c = TkPaintColors(*this, ObjPaintMode, fColBgnd);
    {
        // A town has thousands of nodes: pen and brush are made once for a run of nodes of
        // one colour and left on the painter (PaintState.h), on each thread that paints.
        static thread_local TPenCache pens;
        static thread_local TBrushCache brushes;
        // There is no save and restore here, so the mode must be put back by hand or later drawing
        // would go on in XOR.
        const QPainter::CompositionMode mode = Cnv.compositionMode();
        Cnv.setCompositionMode(
            fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
        Cnv.setPen(pens.Pen(ColorToQColor(c.Pen), 1));
        Cnv.setBrush(brushes.Brush(ColorToQColor(c.Brush)));
        Cnv.drawEllipse(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)));
        Cnv.setCompositionMode(mode);
    }

    if (!fXorPaint && ParamSet.ViewObj.TkUzCap)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, left, top);
    return true;
}

void TUsel::GetInfo()
{
    TElemPassport p;
    p.Kind = TElemPassport::TKind::UselDat;
    p.IdObject = ActiveObjectId;
    p.WindowCaption = QStringLiteral("Узел: ") + fCap;
    // The callback is empty because a node has no type or valves to read again here.
    RunPassport(*this, p, {});
}

void TUsel::GetHintInfo()
{
    if (ActiveNetwork.Id > 0)
        ShowTkUzHint(fId, fCap);
}
