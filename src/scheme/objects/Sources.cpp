/*
 * Implements the sources of a scheme: how an outline is coloured, painted and invalidated, and how
 * clicks and menu commands lead to passports, result windows and network selection. TIstok does
 * the shared work and the derived kinds set their type fields and choose which passport or result
 * window to open. Colours and commands depend on shared state such as ActiveKontur, ActiveNetwork,
 * ActiveIstok and the view modes, read at the moment of the call. Menu commands arrive as a type
 * code and array index, are resolved to an object by IstokOfMenu and then call its methods.
 */
#include "scheme/objects/Sources.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygon>
#include <QRegion>

#include <algorithm>

namespace {

// Every kind looks up its element colours under the obKotel caption, so changing that row
// recolours all sources.
const QString kElement = ColElementCaption(obKotel);
const QString kCommon = ColElementCaption(ceCommon);

constexpr double kCaptionMinScale = 0.6;
// Bit 0 of a view-mode set is its "none" mode.
constexpr std::uint32_t kNoViewMode = 1u;

// A geometric pen: mitred joins, square ends.
QPen OutlinePen(const QColor& color, int width)
{
    QPen pen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(1);
    return pen;
}

// A code that is unknown, or known but not of a source type, gives obNil.
TObjType KindOfTip(int tip)
{
    bool known = false;
    const TObjType k = ObjTypeFromTip(tip, &known);
    return known && SourceTypes.Contains(k) ? k : obNil;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TIstok

TIstok::TIstok()
{
    fXcap = 0;
    fYcap = -5.0;
    UpdateColors(SchemElementColor(kElement, rowBorder), SchemElementColor(kElement, rowBgnd),
        SchemElementColor(kElement, rowBorderEdit), SchemElementColor(kElement, rowBgndEdit));
    fFillType = Qt::SolidPattern;
}

TIstok::~TIstok() = default;

// The first matching case wins. Editing decides the brush before print mode and selection are
// looked at, but does not affect the pen, which is chosen separately below. With all contours
// shown, a source of another contour therefore gets the inside brush without the contour's pen.
TIstok::TPaintStyle TIstok::PaintStyle(TObjPaintMode mode) const
{
    const bool selected = ShowsSelection(mode);
    const bool inKontur = fIdKontur == ActiveKontur.Id;
    const bool inside = inKontur || ParamSet.ViewAllKonturs;
    const bool ctp = fObjType == obCTP;
    const bool hatchedPns = fObjType == obPNS && fFillType == Qt::BDiagPattern;
    // Inside, it is enough that the "none" bit is set in both sets; outside, it must be the only
    // bit. A value of 3 in both sets passes the first test and fails the second.
    const bool noModesIn = (PotrViewModes & kNoViewMode) && (IstViewModes & kNoViewMode);
    const bool noModesOut = PotrViewModes == kNoViewMode && IstViewModes == kNoViewMode;

    TPaintStyle st;
    if (fInEdit) {
        st.Brush = fColEditBgnd;
    } else if (mode == opmPrintBW) {
        if (fFillType == Qt::BDiagPattern) {
            st.Brush = SchemElementColor(kElement, rowBorderBW);
            st.Style = Qt::BDiagPattern;
        } else {
            st.Brush = SchemElementColor(kElement, rowBgndBW);
        }
    } else if (inside) {
        if (selected) {
            st.Brush = SchemElementColor(kCommon, rowSelBgnd);
        } else if (ctp && noModesIn) {
            st.Brush = SchemElementColor(kElement, rowBgnd);
        } else if (hatchedPns) {
            st.Brush = fColBorder;
            st.Style = Qt::BDiagPattern;
        } else {
            st.Brush = fColBgnd;
        }
    } else if (selected) {
        st.Brush = SchemElementColor(kCommon, rowSelBgnd);
    } else if (ctp) {
        st.Brush = noModesOut ? SchemElementColor(kCommon, rowOutBgnd) : fColBgnd;
    } else if (hatchedPns) {
        st.Brush = SchemElementColor(kCommon, rowOutBorder);
        st.Style = Qt::BDiagPattern;
    } else {
        st.Brush = SchemElementColor(kCommon, rowOutBgnd);
    }

    // The pen's contour test does not look at the all-contours setting.
    if (mode == opmPrintBW)
        st.Pen = SchemElementColor(kElement, rowBorderBW);
    else if (selected)
        st.Pen = SchemElementColor(kCommon, rowSelBorder);
    else if (inKontur)
        st.Pen = ctp ? SchemElementColor(kElement, rowBorder) : fColBorder;
    else if (fId == ActiveIstok.Id)
        st.Pen = SchemElementColor(kElement, rowBorder);
    else
        st.Pen = fColBorder;
    return st;
}

bool TIstok::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // An XOR paint skips the view test. False tells the caller that nothing was drawn.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const QPolygon pts = PixScreenPoints(fPix, Scale, fXo, fYo, HorzPos, VertPos);

    Cnv.save();
    // Antialiasing is off so that edge pixels are not blended; blended pixels would not cancel out
    // when the XOR outline is drawn a second time to erase it.
    Cnv.setRenderHint(QPainter::Antialiasing, false);
    if (fXorPaint) {
        if (pts.size() >= 2) {
            const QColor yellow(255, 255, 0);
            Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            Cnv.setPen(OutlinePen(yellow, 1));
            Cnv.setBrush(yellow);
            Cnv.drawPolygon(pts);
        }
    } else {
        const TPaintStyle st = PaintStyle(ObjPaintMode);
        Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
        Cnv.setPen(OutlinePen(ColorToQColor(st.Pen), 1));
        Cnv.setBrush(QBrush(ColorToQColor(st.Brush), st.Style));
        Cnv.drawPolygon(pts);
    }
    // The state is restored before the vertex marks, caption and way flag, so the XOR mode and the
    // outline's pen and brush do not leak into them.
    Cnv.restore();

    if (fIsVisibleVertex)
        DrawVertices(Cnv, HorzPos, VertPos, Scale);
    PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay && !pts.isEmpty())
        DrawWayFlag(Cnv, pts.first().x(), pts.first().y());
    return true;
}

void TIstok::InvalidateOnForm(ISchemWindow* Form)
{
    if (!Form)
        return;
    const double s = Form->dScale();
    // The points are scaled without origin or scroll, and both enter through one rounded shift: an
    // origin of 100 at factor 1.5 with a scroll of 30 gives 120.
    const QPolygon pts = PixScreenPoints(fPix, s, 0, 0, 0, 0);
    const QPoint shift(RoundHalfEven(fXo * s - Form->HorzPos()), RoundHalfEven(fYo * s - Form->VertPos()));

    // Fewer than three points enclose no area, so only vertex marks and caption remain to be
    // invalidated.
    if (pts.size() >= 3) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(QPolygonF(pts));
        path.closeSubpath();
        InvalidateRegionOn(Form, PathRegion(path).translated(shift));
        // The stroke follows the zoom but is at least 2 pixels wide: fTol 2 at factor 1.5 gives 4,
        // at 0.1 it gives 2.
        const int width = std::max(2, RoundHalfEven(fTol * s) + 1);
        QPainterPathStroker stroker(OutlinePen(Qt::black, width));
        QPainterPath outline = stroker.createStroke(path);
        // A stroke's outline can overlap itself; winding fill keeps those overlaps from becoming
        // holes in the region.
        outline.setFillRule(Qt::WindingFill);
        InvalidateRegionOn(Form, PathRegion(outline).translated(shift));
    }

    if (fIsVisibleVertex) {
        // The half-size of a mark is 1 pixel at a factor of 0.5 and 2 from a factor of 1 upwards.
        const int d = std::clamp(RoundHalfEven(2 * s), 1, 2);
        for (const QPoint& p : pts) {
            const QPoint c = p + shift;
            Form->Invalidate(TIntRect {c.x() - d, c.y() - d, c.x() + d, c.y() + d}, true);
        }
    }

    if (!fCap.trimmed().isEmpty())
        ClearCaption(nullptr);
}

void TIstok::DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    const bool menuKind = fIstokType == itKotel || fIstokType == itCTP || fIstokType == itReservuar;
    if (modes.Contains(emInfo) && !modes.Contains(emSelect) && EditorState.ObjIndex() < 0 && menuKind) {
        // The message counts as handled even without a Sender, and the base class does not see it.
        // A pump station fails menuKind and goes to the base.
        Message.Msg = TMouseMsg::Null;
        Message.Result = 1;
        if (Sender)
            Sender->PopupIstokMenu(ArrayId(), SourceTip(), ActiveNetwork.Id > 0);
        return;
    }
    TCapPolyPixObject::DoRButtonDown(Sender, Message);
}

void TIstok::ShowNet()
{
    SelectServedNetwork(1, fId);
}

void SelectServedNetwork(int kind, int id)
{
    if (ActiveNetwork.Id < 1) {
        ShowMessageBox(QStringLiteral("Не выбран активный слой сетей!"));
        return;
    }
    TDm* dm = RequireDataModule();
    TWaitScope wait;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (arrays)
        arrays->UnSelectAll();
    // The order matters: the old selection goes first, the list is closed before the server call
    // and read only after it. Without the array service the call still runs but nothing is
    // selected.
    dm->cdsSpisok->Close();
    SchemCalls::SchemViewMode(7, kind, ActiveNetwork.Id, QString::number(id));
    if (arrays)
        arrays->SelectFromDataset(*dm->cdsSpisok);
}

void TIstok::RunPassport(TSourcePassport::TKind kind)
{
    TSourcePassport p;
    p.Kind = kind;
    // The code comes from fIstokType while the kind comes from the caller, so the two must agree:
    // TCTP passes CTP and sends 702.
    p.Code = PassportCode();
    TPassportObject view(*this);
    Service<IPassportRequests>().RunSourcePassport(view, p);
}

// ---------------------------------------------------------------------------------------
// The kinds

TKotel::TKotel()
{
    fIdNetwork = 0;
    // Both type fields must name the same kind: painting tests fObjType, while the source menu and
    // the server codes use fIstokType.
    fObjType = obKotel;
    fIstokType = itKotel;
}

TKotel::~TKotel() = default;

void TKotel::GetInfo()
{
    RunPassport(TSourcePassport::TKind::IstKotelDat);
}

void TKotel::GetHintInfo()
{
    // For any other Base nothing opens and no message appears.
    if (ActiveNetwork.Base == 0 || ActiveNetwork.Base == 1)
        ShowSourceHint(TSourceHint::Istok, fId);
}

TCTP::TCTP()
{
    fIdNetwork = 0;
    fObjType = obCTP;
    fIstokType = itCTP;
}

TCTP::~TCTP() = default;

void TCTP::GetInfo()
{
    RunPassport(TSourcePassport::TKind::CTP);
}

void TCTP::GetHintInfo()
{
    // An equal id is not enough; the active source must also be of type obCTP.
    if (ActiveIstok.Id == fId && ActiveIstok.aType == obCTP)
        ShowSourceHint(TSourceHint::Istok, fId);
    else
        ShowSourceHint(TSourceHint::CTP, fId);
}

// Unlike TKotel and TCTP, which start with network 0, this kind takes the network active at
// construction; a later switch does not change it here.
TPNS::TPNS()
{
    fIdNetwork = ActiveNetwork.Id;
    fObjType = obPNS;
    fIstokType = itPNS;
}

TPNS::~TPNS() = default;

void TPNS::GetInfo()
{
    RunPassport(TSourcePassport::TKind::PNSDat);
}

TReservuar::TReservuar()
{
    fIdNetwork = ActiveNetwork.Id;
    fObjType = obReservuar;
    fIstokType = itReservuar;
}

TReservuar::~TReservuar() = default;

void TReservuar::GetInfo()
{
    RunPassport(TSourcePassport::TKind::HydroRezervWhater);
}

// ---------------------------------------------------------------------------------------
// The source menu

TIstok* IstokOfMenu(int tip, int arrayIndex)
{
    const TObjType kind = KindOfTip(tip);
    if (kind == obNil)
        return nullptr;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    // The cast also gives nullptr when the array returns no object or one that is not a TIstok, so
    // callers need a single test.
    return arrays ? dynamic_cast<TIstok*>(arrays->ObjectAt(kind, arrayIndex)) : nullptr;
}

void IstokMenuShowNet(int tip, int arrayIndex)
{
    if (TIstok* s = IstokOfMenu(tip, arrayIndex)) {
        // The reference is taken before the call and held until the block ends, covering the
        // message box or server request that ShowNet may run.
        TObjRef keep(s);
        s->ShowNet();
    }
}

void IstokMenuResults(int tip, int arrayIndex)
{
    // Pump stations and reservoirs stop here, as does a missing active network. A boiler house
    // that passes still meets the Base test in its own GetHintInfo, so the command can end without
    // a window.
    if (ActiveNetwork.Id <= 0 || (tip != ObjKind(obKotel).Tip && tip != ObjKind(obCTP).Tip))
        return;
    if (TIstok* s = IstokOfMenu(tip, arrayIndex)) {
        TObjRef keep(s);
        s->GetHintInfo();
    }
}
