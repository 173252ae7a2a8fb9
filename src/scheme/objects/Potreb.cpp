#include "scheme/objects/Potreb.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/PaintState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QtDebug>

#include <exception>
#include <utility>

namespace {

const QString kElement = ColElementCaption(obPotr);
const QString kCommon = ColElementCaption(ceCommon);

constexpr int kCopyConsumer = 1;
constexpr int kBuildingHeirs = 5;
constexpr double kCaptionMinScale = 0.6;

const QString kCutError = QStringLiteral("Ошибка при резке потребителя!");

QString Text(TClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field))->AsString();
}

// Consumers the server made for the same building: each is appended to the consumer array,
// takes its id and reads its row from the server.
void AddServerConsumers(const QList<int>& ids)
{
    if (ids.isEmpty())
        return;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    for (int id : ids) {
        TSchemObject* o = arrays->AddObject(obPotr);
        if (!o) {
            qWarning("Consumer %d: the consumer array takes no new object; it shows after the next load", id);
            continue;
        }
        o->SetId(id);
        o->Cancel();
    }
}

bool SamePoint(const TRealPoint& a, const TRealPoint& b)
{
    return a.X == b.X && a.Y == b.Y;
}

// The second vertex of the first pair of equal neighbours goes (one pair at most), then a last
// vertex equal to the first.
void CleanOutline(QList<TRealPoint>& pts)
{
    for (qsizetype i = 0; i + 1 < pts.size(); ++i)
        if (SamePoint(pts[i], pts[i + 1])) {
            pts.removeAt(i + 1);
            break;
        }
    if (pts.size() > 1 && SamePoint(pts.first(), pts.last()))
        pts.removeLast();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Free routines

QString PotrebCaption(const TPotrebCapParts& p, int nameType)
{
    if (nameType == 2)
        return p.AbonNumber;
    if (!p.HasAddress)
        return p.VvodNumber.trimmed();
    const QString& street = nameType == 1 ? p.Cap : p.ShortCap;
    return MakeAddressCaption(
        street.trimmed(), p.Number.trimmed(), p.Block.trimmed(), p.Structure.trimmed(), p.VvodNumber.trimmed());
}

std::optional<TRealPoint> SegIntersection(int x1, int y1, int x2, int y2, int ax, int ay, int bx, int by)
{
    // Exact integer products: differences of 32-bit coordinates need 33 bits, their products 66.
    __extension__ typedef __int128 TWide;
    const TWide dx = TWide(x2) - x1;
    const TWide dy = TWide(y2) - y1;
    const TWide ex = TWide(bx) - ax;
    const TWide ey = TWide(by) - ay;
    const TWide d = ey * dx - ex * dy;
    if (d == 0)
        return std::nullopt;
    const TWide na = ex * (TWide(y1) - ay) - ey * (TWide(x1) - ax);
    const TWide nb = dx * (TWide(y1) - ay) - dy * (TWide(x1) - ax);
    const double ua = double(na) / double(d);
    const double ub = double(nb) / double(d);
    if (ua < 0 || ua > 1 || ub < 0 || ub > 1)
        return std::nullopt;
    return TRealPoint {float(RoundHalfEven(x1 + ua * double(dx))), float(RoundHalfEven(y1 + ua * double(dy)))};
}

std::optional<TPotrebCut> CutOutline(std::span<const TRealPoint> pix, QPoint from, QPoint to)
{
    if (pix.empty())
        return std::nullopt;
    QList<TRealPoint> ring(pix.begin(), pix.end());
    ring.append(pix.front());

    qsizetype i1 = -1;
    qsizetype i2 = -1;
    TRealPoint c1;
    TRealPoint c2;
    for (qsizetype k = 0; k + 1 < ring.size(); ++k) {
        const std::optional<TRealPoint> c =
            SegIntersection(from.x(), from.y(), to.x(), to.y(), RoundHalfEven(ring[k].X), RoundHalfEven(ring[k].Y),
                RoundHalfEven(ring[k + 1].X), RoundHalfEven(ring[k + 1].Y));
        if (!c)
            continue;
        if (i1 < 0) {
            i1 = k + 1;
            c1 = *c;
        } else {
            i2 = k + 1;
            c2 = *c;
        }
    }
    if (i2 < 0)
        return std::nullopt;

    TPotrebCut cut;
    cut.A = ring.mid(0, i1);
    cut.A << c1 << c2;
    cut.A += ring.mid(i2);
    cut.B << c1;
    cut.B += ring.mid(i1, i2 - i1);
    cut.B << c2;
    CleanOutline(cut.A);
    CleanOutline(cut.B);
    // A cut along a diagonal through two corners gives the same point twice: one of the parts
    // would be no area at all, and saving it would destroy the consumer's outline.
    if (cut.A.size() < 3 || cut.B.size() < 3)
        return std::nullopt;
    return cut;
}

// ---------------------------------------------------------------------------------------
// TPotreb

TPotreb::TPotreb()
{
    SetCaption(QStringLiteral("Потреб."));
    fXcap = 0;
    fYcap = 0;
    fIsPolygon = true;
    fObjType = obPotr;
    UpdateColors(SchemElementColor(kElement, rowBorder), SchemElementColor(kElement, rowBgnd),
        SchemElementColor(kElement, rowBorderEdit), SchemElementColor(kElement, rowBgndEdit));
}

TPotreb::~TPotreb() = default;

void TPotreb::MakeHeirs()
{
    TDm* dm = RequireDataModule();
    TClientDataSet& b = *dm->cdsBuilding;
    b.Close();
    int id = fId;
    SchemCalls::BuildingInfo(id, kBuildingHeirs);
    b.Open();
    QList<int> ids;
    for (b.First(); !b.Eof(); b.Next())
        ids << b.FieldByName(QStringLiteral("Id"))->AsInteger();
    b.Close();
    AddServerConsumers(ids);
}

bool TPotreb::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    const double s = Scale;
    // One buffer for the outline of every consumer painted on a thread (painting is not
    // re-entered).
    static thread_local QPolygon pts;
    pts.resize(fPix.size());
    QPoint* out = pts.data();
    for (const TRealPoint& v : std::as_const(fPix)) {
        int x = 0;
        int y = 0;
        RoundHalfEvenPair((v.X + fXo) * s, (v.Y + fYo) * s, x, y);
        *out++ = QPoint(x - HorzPos, y - VertPos);
    }

    bool xorMode = false;
    QColor pen;
    QColor brush;
    if (fInEdit) {
        xorMode = true;
        pen = brush = QColor(Qt::yellow);
    } else if (ObjPaintMode == opmPrintBW) {
        pen = ColorToQColor(SchemElementColor(kElement, rowBorderBW));
        brush = ColorToQColor(SchemElementColor(kElement, rowBgndBW));
    } else if (ShowsSelection(ObjPaintMode)) {
        pen = ColorToQColor(SchemElementColor(kCommon, rowSelBorder));
        brush = ColorToQColor(SchemElementColor(kCommon, rowSelBgnd));
    } else if (fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs) {
        pen = ColorToQColor(fColBorder);
        brush = ColorToQColor(fColBgnd);
    } else {
        pen = ColorToQColor(SchemElementColor(kCommon, rowOutBorder));
        brush = ColorToQColor(SchemElementColor(kCommon, rowOutBgnd));
    }
    const bool navigation = ObjPaintMode == opmNavigation;
    if (navigation && !fInEdit)
        pen = brush;

    {
        // Every consumer of a town passes here: pen and brush are made once for a run of
        // outlines of one colour and left on the painter (PaintState.h).
        static thread_local TPenCache pens;
        static thread_local TBrushCache brushes;
        const QPainter::CompositionMode mode = Cnv.compositionMode();
        Cnv.setCompositionMode(
            xorMode ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
        // In XOR the outline and the fill have one colour; the outline over the fill would XOR
        // its pixels twice and leave a gap, so the shape is filled once. An outline along the
        // axes (most of a town's, a few pixels at a small zoom) is drawn as the fills of its
        // pixels.
        if (xorMode || !DrawOutlinedRect(Cnv, pts, pen, brush)) {
            if (xorMode)
                Cnv.setPen(Qt::NoPen);
            else
                Cnv.setPen(pens.Pen(pen, 1));
            Cnv.setBrush(brushes.Brush(brush));
            Cnv.drawPolygon(pts);
        }
        Cnv.setCompositionMode(mode);
    }

    if (!navigation) {
        if (fIsVisibleVertex)
            DrawVertices(Cnv, HorzPos, VertPos, Scale);
        if (!fXorPaint)
            PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
        if (fOnWay && !pts.isEmpty())
            DrawWayFlag(Cnv, pts.first().x(), pts.first().y());
    }
    return true;
}

void TPotreb::GetInfo()
{
    TPassportObject view(*this);
    Service<IPassportRequests>().RunConsumerPassport(view, [this](const TConsumerPassport& p) {
        // Whatever button closed it and whatever the server took of its rows: the consumers it
        // made in the other networks, which exist on the server with the address it showed.
        if (p.Kind == TConsumerPassport::TKind::PotrGlobal && p.ShownIdAddress > 0)
            AddServerConsumers(p.newPotrs);
        if (p.ModalResult != mrOk)
            return;
        // Saved: the caption again from the saved information row and the building's address.
        TDm* dm = RequireDataModule();
        RedrawAround([&] {
            fCapVis = p.CapVis;
            TClientDataSet& info = *dm->cdsPotrInfo;
            TPotrebCapParts parts;
            parts.VvodNumber = Text(info, "VvodNumber");
            parts.AbonNumber = Text(info, "AbonNumber");
            parts.HasAddress = false;
            if (p.IdAddress > 0) {
                TClientDataSet& dop = *dm->cdsDop;
                dop.Close();
                int address = p.IdAddress;
                SchemCalls::AddressRecord(address);
                dop.Open();
                // An address the directory no longer has counts as none.
                if (!dop.IsEmpty()) {
                    parts.HasAddress = true;
                    parts.ShortCap = Text(dop, "ShortCap");
                    parts.Cap = Text(dop, "Cap");
                    parts.Number = Text(dop, "Number");
                    parts.Block = Text(dop, "Block");
                    parts.Structure = Text(dop, "Structure");
                }
            }
            SetCaption(PotrebCaption(parts, ParamSet.ViewObj.PotrNameType));
            dm->cdsDop->Close();
        });
    });
}

void TPotreb::GetHintInfo()
{
    if (ActiveNetwork.Id > 0)
        ShowPotrHint(fId);
}

void TPotreb::CopyObject()
{
    TCapPolyPixObject::CopyObject();
    ObjClipBoard.xCap = fXcap;
    ObjClipBoard.yCap = fYcap;
}

void TPotreb::PastObject()
{
    // A shape of another kind is refused with the base's message and changes nothing: the
    // caption stays where it is and the consumer stays on the screen.
    if (ObjClipBoard.ObjType != EditorState.ObjType()) {
        TCapPolyPixObject::PastObject();
        return;
    }
    Erase();
    fXcap = ObjClipBoard.xCap;
    fYcap = ObjClipBoard.yCap;
    TCapPolyPixObject::PastObject();
}

// ---------------------------------------------------------------------------------------
// Cutting

void TPotreb::DoLButtonUp(ISchemWindow* Sender)
{
    if (!EditorState.ModeFlags().Contains(emEditor) || EditorState.ObjIndex() < 0)
        return;
    if (fObjMode != omDevide) {
        TCapPolyPixObject::DoLButtonUp(Sender);
        return;
    }
    if (!Sender)
        return;
    const ISchemWindow::TDevideLine line = Sender->DevideLine();
    Sender->DrawDevideLine(line.fXpos, line.fYpos, line.fXposOld, line.fYposOld);
    const double scale = Sender->Scale();
    const auto units = [scale](int pixels) { return RoundHalfEven(pixels / scale * 100); };
    Devide(units(line.fXpos), units(line.fYpos), units(line.fXposOld), units(line.fYposOld), units(Sender->HorzPos()),
        units(Sender->VertPos()));
}

void TPotreb::Devide(int X1, int Y1, int X2, int Y2, int SBoxHorzSP, int SBoxVertSP)
{
    if (!Request(QStringLiteral("Деление потребителя. Продолжить?")))
        return;
    TObjRef self(this);
    SetIsSelected(false);
    const int ox = RoundHalfEven(fXo);
    const int oy = RoundHalfEven(fYo);
    const std::optional<TPotrebCut> cut = CutOutline(
        fPix, QPoint(X1 + SBoxHorzSP - ox, Y1 + SBoxVertSP - oy), QPoint(X2 + SBoxHorzSP - ox, Y2 + SBoxVertSP - oy));
    if (!cut) {
        ShowMessageBox(kCutError);
        EndDevide();
        return;
    }

    const TPixList whole = fPix;
    Erase();
    SetVertexArray(cut->A);
    Repaint();

    // Until the server holds the copy and the copy is loaded, a failure puts the whole outline
    // back: nothing of the cut has been written.
    const auto restore = [&] {
        Erase();
        SetVertexArray(whole);
        Repaint();
        EndDevide();
    };
    TPotreb* copy = nullptr;
    TClientDataSet* ds = nullptr;
    try {
        TDm* dm = RequireDataModule();
        ds = dm->cdsSchema;
        ds->Close();
        const QString base = QString::number(ActiveNetwork.Base);
        SchemCalls::CopyElement(fId, ActiveObjectId, ActiveNetwork.Id, ActiveNetwork.Id, ActiveKontur.Id,
            QStringLiteral("withSystems=1, BaseOld=") + base + QStringLiteral(", BaseNew=") + base, kCopyConsumer);
        ds->Open();
        if (ds->IsEmpty())
            throw ESchemSaveAbort(kCutError);
        ISchemArrays* arrays = FindService<ISchemArrays>();
        copy = arrays ? dynamic_cast<TPotreb*>(arrays->AddObject(obPotr)) : nullptr;
        if (!copy) {
            qWarning("Consumer %d: the consumer array takes no new object; the copy shows after the next load", fId);
            throw ESchemSaveAbort(kCutError);
        }
        LoadRow(*copy, *ds);
    } catch (const ESchemSaveAbort& e) {
        if (ds)
            ds->Close();
        ShowMessageBox(e.Message());
        restore();
        return;
    } catch (...) {
        restore();
        throw;
    }

    TObjRef copyRef(copy);
    EditorState.ObjId = -1;
    EditorState.SetCurIndex(copy->ArrayId());
    copy->Erase();
    copy->SetVertexArray(cut->B);
    copy->Repaint();
    // A write the server refused is not assumed: the object shows what the server holds.
    if (!copy->SaveRow())
        copy->Cancel();
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        if (ISchemWindow* form = windows->SchemForm())
            form->SetCopyPasteMenuTag(0);
    if (!SaveRow())
        Cancel();
    EndDevide();
}

void TPotreb::EndDevide()
{
    Erase();
    fIsVisibleVertex = false;
    fInEdit = false;
    Repaint();
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->PaletteEndObjectEdit();
}
