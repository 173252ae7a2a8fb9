/*
 * Finds the objects at the two ends of a pipe or channel, highlights them during editing and turns
 * them into the id texts stored with the section; it also holds the length, drawing and erasing
 * code both kinds share. The common state is LineEnds: SetInEdit sets it to EndTipResolve, a mouse
 * release in the editor runs ResolveLineEnds, TakeFoundEnds copies the result for
 * RewriteFoundEnds, and TakeNewEndTexts reads it directly. TLineKind decides which objects are
 * highlighted and how an end is written.
 */
#include "scheme/objects/LineEnds.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/PaintState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

// One state serves the whole program, so the ends of one line at a time can be followed.
TLineEndState LineEnds;

namespace {

// Server type codes of end objects.
enum : int {
    // The codes must be compile-time constants, because the switch in IsPlainEndTip uses them as
    // case labels.
    tipPotr = ObjKind(obPotr).Tip,
    tipTKam = ObjKind(obTKam).Tip,
    tipUsel = ObjKind(obUsel).Tip,
    tipZad = ObjKind(obZad).Tip,
    tipRegul = ObjKind(obRegul).Tip,
    tipShaiba = ObjKind(obShaiba).Tip,
    tipPeremuchka = ObjKind(obPeremuchka).Tip,
    tipSchetchik = ObjKind(obSchetchik).Tip,
    tipPozhGidr = ObjKind(obPozhGidr).Tip,
    tipKotel = ObjKind(obKotel).Tip,
    tipCTP = ObjKind(obCTP).Tip,
    tipPNS = ObjKind(obPNS).Tip,
    tipReservuar = ObjKind(obReservuar).Tip,
    tipDrKolodec = ObjKind(obDrKolodec).Tip,
    tipDrClear = ObjKind(obDrClear).Tip,
};

// Gives null for a code that is not an end kind, a negative index or a missing arrays service, so
// callers can pass an unresolved end.
TSchemObject* EndObject(int tip, int index)
{
    const TObjType type = EndObjType(tip);
    if (type == obNil || index < 0)
        return nullptr;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    return arrays ? arrays->ObjectAt(type, index) : nullptr;
}

void Highlight(int tip, int index, bool on)
{
    if (TSchemObject* o = EndObject(tip, index)) {
        o->SetIsSelected(on);
        o->UpdateAllWindows(nullptr);
    }
}

// The objects a channel highlights: consumers, chambers, boiler houses and CTPs.
bool KanalMarks(int tip)
{
    return tip == tipPotr || tip == tipTKam || tip == tipKotel || tip == tipCTP;
}

// Turns the menu's answer into the end's sign: 1 or a dismissed menu gives 1, 2 gives -1, and any
// other answer keeps the sign passed in. Without a window there is nowhere to ask, and the sign is
// 1.
int AskInletOutlet(ISchemWindow* Sender, const TPolyPixObject& line, int vertex, int sign)
{
    if (!Sender)
        return 1;
    const TRealPoint v = line.GetRVertex(vertex);
    const double s = Sender->dScale();
    // The menu opens at the vertex: its scheme position is scaled to pixels first, then the
    // window's scroll is taken off.
    const int x = RoundHalfEven((line.Xo() + v.X) * s) - Sender->HorzPos();
    const int y = RoundHalfEven((line.Yo() + v.Y) * s) - Sender->VertPos();
    switch (Sender->PopupUselsMenu(x, y)) {
    case 0: // dismissed
    case 1:
        return 1;
    case 2:
        return -1;
    default:
        return sign;
    }
}

} // namespace

void TLineEndState::Clear()
{
    *this = TLineEndState();
}

// Plain ends are stored as a bare id, with no inlet or outlet sign.
bool IsPlainEndTip(int tip)
{
    switch (tip) {
    case tipPotr:
    case tipTKam:
    case tipUsel:
    case tipPozhGidr:
    case tipDrKolodec:
    case tipDrClear:
        return true;
    default:
        return false;
    }
}

bool IsSignedEndTip(int tip)
{
    // Both tests lean on the numeric order of the server codes: a kind whose code falls inside
    // either range is treated as signed.
    return (tip >= tipZad && tip <= tipSchetchik) || (tip >= tipKotel && tip <= tipReservuar);
}

bool AsksInletOutlet(int tip)
{
    return tip == tipZad || tip == tipRegul || tip == tipShaiba || tip == tipSchetchik || tip == tipPNS;
}

// Codes outside the plain and signed sets give obNil, which EndObject and UnmarkEndObject take as
// "no end object".
TObjType EndObjType(int tip)
{
    if (!IsPlainEndTip(tip) && !IsSignedEndTip(tip))
        return obNil;
    return ObjTypeFromTip(tip);
}

// Id 57 gives "57" for a plain end, and "-57" for a signed end with sign -1. An empty text has two
// meanings told apart by known: true says the line has no end object there, false says the code is
// foreign and FoundLineEndText keeps the current text.
QString StoredEndText(int tip, int id, int sign, bool* known)
{
    if (known)
        *known = true;
    if (IsPlainEndTip(tip))
        return QString::number(id);
    // A sign of 0 counts as positive.
    if (IsSignedEndTip(tip))
        return QString::number(id * (sign < 0 ? -1 : 1));
    if (tip == EndTipNone || tip == EndTipNotFound)
        return {};
    if (known)
        *known = false;
    return {};
}

// The sign stays in the number, so " -57 " gives -57; empty or non-numeric text gives 0.
int EndIdValue(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QPoint LineVertexPoint(const TPolyPixObject& line, int vertex)
{
    const TRealPoint v = line.GetRVertex(vertex);
    return {RoundHalfEven(double(line.Xo()) + v.X), RoundHalfEven(double(line.Yo()) + v.Y)};
}

void FindEndAt(const TPolyPixObject& line, int vertex, int network, int& tip, QString& idText, int& index)
{
    // The outputs are reset first, so without the arrays service the caller gets an empty text and
    // index -1, while tip keeps the value it came with.
    idText.clear();
    index = -1;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    const QPoint p = LineVertexPoint(line, vertex);
    arrays->FindUselAt(p.x(), p.y(), tip, idText, network, index);
    // The search may leave a text behind without finding an object; an index below 0 always goes
    // with an empty text.
    if (index < 0)
        idText.clear();
}

int EndObjectId(int tip, int index)
{
    TSchemObject* o = EndObject(tip, index);
    return o ? o->Id() : 0;
}

// Highlights the object found and settles its sign. For a pipe, boiler houses, CTPs and reservoirs
// take 1 unasked, the kinds in AsksInletOutlet open the menu, and the rest keep the sign they
// have. A channel never asks.
void MarkEndObject(
    TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int tip, int& sign, int vertex, int index)
{
    if (kind == TLineKind::Kanal) {
        if (!KanalMarks(tip))
            return;
        Highlight(tip, index, true);
        if (tip == tipKotel || tip == tipCTP)
            sign = 1;
        return;
    }
    if (tip == tipKotel || tip == tipCTP || tip == tipReservuar) {
        Highlight(tip, index, true);
        sign = 1;
    } else if (AsksInletOutlet(tip)) {
        Highlight(tip, index, true);
        sign = AskInletOutlet(Sender, line, vertex, sign);
    } else if (IsPlainEndTip(tip) || tip == tipPeremuchka) {
        Highlight(tip, index, true);
    }
}

void UnmarkEndObject(TLineKind kind, int tip, int index)
{
    // For pipes the test is wide, as clearing the highlight of an object that has none changes
    // nothing in its selection.
    if (kind == TLineKind::Kanal ? KanalMarks(tip) : EndObjType(tip) != obNil)
        Highlight(tip, index, false);
}

// The first run after SetInEdit, told by EndTipResolve, starts with both signs at 1 and marks
// whatever is found. Later runs compare with the previous result and touch an end only when its
// object changed, so the inlet or outlet menu doesn't open again on every mouse release.
void ResolveLineEnds(TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int network)
{
    TLineEndState& s = LineEnds;
    const int last = line.PixCount() - 1;
    QString text;
    if (s.NuselTip == EndTipResolve) {
        s.NuselSign = 1;
        s.KuselSign = 1;
        // The marker must go before the search: FindEndAt may leave the code untouched, and a
        // remaining EndTipResolve would make the next run a first run again.
        s.NuselTip = EndTipNotFound;
        FindEndAt(line, 0, network, s.NuselTip, text, s.NuselIndex);
        // With one vertex both ends would be the same point, so only the start is searched.
        if (line.PixCount() >= 2)
            FindEndAt(line, last, network, s.KuselTip, text, s.KuselIndex);
        if (s.NuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.NuselTip, s.NuselSign, 0, s.NuselIndex);
        if (s.KuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.KuselTip, s.KuselSign, last, s.KuselIndex);
        return;
    }
    // The old ends are copied because FindEndAt overwrites them, and they are needed to clear the
    // old highlight.
    const int oldNIndex = s.NuselIndex;
    const int oldNTip = s.NuselTip;
    const int oldKIndex = s.KuselIndex;
    const int oldKTip = s.KuselTip;
    FindEndAt(line, 0, network, s.NuselTip, text, s.NuselIndex);
    FindEndAt(line, last, network, s.KuselTip, text, s.KuselIndex);
    // The kind is compared as well as the index, since each kind has its own array: chamber 3 and
    // consumer 3 are different objects.
    if (s.NuselIndex != oldNIndex || s.NuselTip != oldNTip) {
        if (oldNIndex >= 0)
            UnmarkEndObject(kind, oldNTip, oldNIndex);
        if (s.NuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.NuselTip, s.NuselSign, 0, s.NuselIndex);
    }
    if (s.KuselIndex != oldKIndex || s.KuselTip != oldKTip) {
        if (oldKIndex >= 0)
            UnmarkEndObject(kind, oldKTip, oldKIndex);
        if (s.KuselIndex >= 0)
            MarkEndObject(kind, Sender, line, s.KuselTip, s.KuselSign, last, s.KuselIndex);
    }
}

void ReleaseLineEnds(TLineKind kind)
{
    TLineEndState& s = LineEnds;
    auto release = [kind](int tip, int index) {
        if (index >= 0 && (tip == tipPotr || tip == tipTKam || (kind == TLineKind::Pipe && tip == tipUsel)))
            Highlight(tip, index, false);
    };
    release(s.NuselTip, s.NuselIndex);
    release(s.KuselTip, s.KuselIndex);
    // Indexes and kinds are reset once the highlights are off, as release needs both; the signs
    // and id texts stay as they are.
    s.NuselIndex = -1;
    s.KuselIndex = -1;
    s.NuselTip = EndTipNone;
    s.KuselTip = EndTipNone;
}

// ---------------------------------------------------------------------------------------
// The section row and the drawing that pipes and channels share

namespace {

const QString kCommon = ColElementCaption(ceCommon);

// Has the same square caps, miter joins and limit as the pen in DrawLinePolyline, so the area
// erased has the form of the stroke painted.
QPen GeometricPen(const QColor& color, int width, Qt::PenStyle style)
{
    QPen pen(QBrush(color), width, style, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(1);
    return pen;
}

} // namespace

// An empty text is stored as NULL, not 0; EndIdFieldValue reads that NULL back as 0.
void WriteEndIdField(TClientDataSet& ds, const QString& field, const QString& text)
{
    TField* f = ds.FieldByName(field);
    if (text.trimmed().isEmpty())
        f->Clear();
    else
        f->SetAsInteger(EndIdValue(text));
}

int EndIdFieldValue(TClientDataSet& ds, const QString& field)
{
    TField* f = ds.FieldByName(field);
    return f->IsNull() ? 0 : f->AsInteger();
}

// No object found gives an empty text, which clears the stored end. A kind that cannot be written
// as an end gives current back, so the stored end survives.
QString FoundLineEndText(TLineKind kind, int tip, int index, int sign, const QString& current)
{
    if (index < 0)
        return {};
    bool known = false;
    const int id = EndObjectId(tip, index);
    const QString text =
        kind == TLineKind::Kanal ? KanalEndText(tip, id, sign, &known) : StoredEndText(tip, id, sign, &known);
    if (!known)
        return current;
    // An id of 0 means the object is gone or has no id yet, so no end is stored rather than "0".
    return id == 0 ? QString() : text;
}

// Reads the one section's row and posts both ends together. NoRow closes the data set again; after
// Written or Refused it stays open. Refused means ApplyUpdates counted at least one error.
TEndsWrite WriteSectionEnds(int code, int id, int kontur, const QString& nText, const QString& kText)
{
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsUchastki;
    // Both sets are closed before the query is set up, so that Open reads the section asked for
    // and no old section details remain.
    ds.Close();
    dm->cdsUchInfo->Close();
    TSchemObject::DoQuery(id, ActiveObjectId, TArg::Ref(kontur), 0, code);
    ds.Open();
    if (ds.IsEmpty()) {
        ds.Close();
        return TEndsWrite::NoRow;
    }
    ds.Edit();
    WriteEndIdField(ds, QStringLiteral("Nusel"), nText);
    WriteEndIdField(ds, QStringLiteral("Kusel"), kText);
    ds.Post();
    return ds.ApplyUpdates(-1) > 0 ? TEndsWrite::Refused : TEndsWrite::Written;
}

// Sums the straight pieces in scheme units: (0, 0), (3, 4), (3, 10) gives 5 + 6 = 11. No points or
// a single one give 0.
double LineLength(std::span<const TRealPoint> pix)
{
    double sum = 0;
    for (std::size_t i = 1; i < pix.size(); ++i)
        sum += std::hypot(double(pix[i].X) - pix[i - 1].X, double(pix[i].Y) - pix[i - 1].Y);
    return sum;
}

QPolygon LineScreenPoints(const TPolyPixObject& line, float Scale, int HorzPos, int VertPos)
{
    QPolygon poly;
    LineScreenPointsInto(poly, line, Scale, HorzPos, VertPos);
    return poly;
}

// Refills the caller's polygon, resizing it to the number of vertices, so one buffer can serve
// many lines.
void LineScreenPointsInto(QPolygon& Out, const TPolyPixObject& line, float Scale, int HorzPos, int VertPos)
{
    Out.resize(line.Pix().size());
    QPoint* out = Out.data();
    for (const TRealPoint& p : line.Pix()) {
        int x = 0;
        int y = 0;
        // Rounding comes before the scroll is taken off, so scrolling moves the line by whole
        // pixels without changing its shape. Origin 10 and vertex 3 at zoom 1.5 give 19.5, rounded
        // to 20; with a scroll of 5 the pixel is 15.
        RoundHalfEvenPair((double(p.X) + line.Xo()) * Scale, (double(p.Y) + line.Yo()) * Scale, x, y);
        *out++ = QPoint(x - HorzPos, y - VertPos);
    }
}

// The first match wins: edit, black-and-white print, selection, then the line's own colour if its
// network is active or all networks are shown. Lines of other networks share one common colour.
TColor LineColor(const TPolyPixObject& line, const QString& element, TObjPaintMode mode)
{
    if (line.InEdit())
        return line.ColEditBgnd();
    if (mode == opmPrintBW)
        return SchemElementColor(element, rowBW);
    if (line.ShowsSelection(mode))
        return SchemElementColor(kCommon, rowSelBorder);
    if (line.IdKontur() == ActiveKontur.Id || ParamSet.ViewAllKonturs)
        return line.ColBgnd();
    return SchemElementColor(kCommon, rowOutBorder);
}

void DrawLinePolyline(
    QPainter& Cnv, const QPolygon& pts, int width, bool xorPaint, const QColor& color, Qt::PenStyle style)
{
    if (xorPaint && pts.size() < 2)
        return;
    // Every pipe of a town passes here: the pen is made once for a run of lines of one colour
    // and left on the painter (PaintState.h).
    static thread_local TPenCache pens;
    // Solid lines one pixel wide try the quick path first; when it declines, the general pen below
    // draws them.
    if (!xorPaint && width <= 1 && style == Qt::SolidLine && DrawThinPolyline(Cnv, pts, color))
        return;
    const QPainter::CompositionMode mode = Cnv.compositionMode();
    // Drawing the same points a second time in XOR mode restores the pixels beneath, so both calls
    // need equal points and width.
    if (xorPaint) {
        Cnv.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Cnv.setBrush(QColor(Qt::yellow));
        Cnv.setPen(pens.Pen(QColor(Qt::yellow), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin, 1));
    } else {
        Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
        Cnv.setBrush(Qt::NoBrush);
        Cnv.setPen(pens.Pen(color, width, style, Qt::SquareCap, Qt::MiterJoin, 1));
    }
    Cnv.drawPolyline(pts);
    // The composition mode alone is put back; the pen and brush stay changed for the caller.
    Cnv.setCompositionMode(mode);
}

void InvalidateLineStroke(ISchemWindow* Form, const TPolyPixObject& line)
{
    const float s = Form->dScale();
    // The origin's rounded pixel taken off here is added back in shift by the same formula, so the
    // region falls exactly on the points LineScreenPoints gives for painting.
    const QPolygon pts = LineScreenPoints(line, s, 0, 0)
                             .translated(-RoundHalfEven(double(line.Xo()) * s), -RoundHalfEven(double(line.Yo()) * s));
    if (pts.isEmpty())
        return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // A single point has no length to stroke, so a tiny rectangle stands in for it and the spot
    // still gets repainted.
    if (pts.size() == 1)
        path.addRect(QRectF(pts[0], QSizeF(0.01, 0.01)));
    else
        path.addPolygon(QPolygonF(pts));
    // Wider than the line itself, to cover its edges: Tol 3 at zoom 1 gives 4 + 1 = 5, and the
    // least width is 2.
    const int width = std::max(1, RoundHalfEven((line.Tol() + 1) * double(s))) + 1;
    QPainterPathStroker stroker(GeometricPen(Qt::black, width, Qt::SolidLine));
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    const QPoint shift(
        RoundHalfEven(double(line.Xo()) * s) - Form->HorzPos(), RoundHalfEven(double(line.Yo()) * s) - Form->VertPos());
    // Marking the region's rectangles one by one spares a long slanting line from repainting its
    // whole bounding box.
    for (const QRect& rect : PathRegion(outline).translated(shift))
        Form->Invalidate(TIntRect::FromQRect(rect), true);
}

void InvalidateLineVertices(ISchemWindow* Form, const TPolyPixObject& line)
{
    const float s = Form->dScale();
    const int d = std::clamp(RoundHalfEven(2 * double(s)), 1, 2);
    for (const QPoint& p : LineScreenPoints(line, s, Form->HorzPos(), Form->VertPos()))
        Form->Invalidate(TIntRect {p.x() - d, p.y() - d, p.x() + d, p.y() + d}, true);
}

// Take this copy before SetInEdit is called: that sets EndTipResolve again, after which Resolved
// is false and RewriteFoundEnds writes nothing.
TFoundEnds TakeFoundEnds()
{
    TFoundEnds f;
    f.Resolved = LineEnds.NuselTip != EndTipResolve;
    f.NIndex = LineEnds.NuselIndex;
    f.KIndex = LineEnds.KuselIndex;
    f.NTip = LineEnds.NuselTip;
    f.KTip = LineEnds.KuselTip;
    f.NSign = LineEnds.NuselSign;
    f.KSign = LineEnds.KuselSign;
    f.Modes = EditorState.ModeFlags();
    return f;
}

void RewriteFoundEnds(TLineKind kind, const TFoundEnds& found, int nusel, int kusel,
    const std::function<void(const QString&, const QString&)>& write)
{
    if (!found.Resolved)
        return;
    // One end found is enough to write both: with 57 at the start and nothing at the other end,
    // write gets "57" and an empty text, which drops the old second end.
    if (found.NIndex >= 0 || found.KIndex >= 0) {
        TSchemBusy busy;
        write(FoundLineEndText(kind, found.NTip, found.NIndex, found.NSign, QString::number(nusel)),
            FoundLineEndText(kind, found.KTip, found.KIndex, found.KSign, QString::number(kusel)));
    } else if (!found.Modes.Contains(emSelect) && !found.Modes.Contains(emGroupEdit)) {
        TSchemBusy busy;
        write(QString(), QString());
    }
}

// -- passport names ---------------------------------------------------------------------

QString RowFieldText(TClientDataSet& ds, const QString& name)
{
    // A column the row doesn't have reads as empty text, so rows of different queries can share
    // this code.
    TField* f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

int RowFieldInt(TClientDataSet& ds, const QString& name)
{
    TField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

QString EndConsumerCaption(TClientDataSet& ds, const QString& suffix)
{
    // The suffix is added to every column name and so picks which consumer's address is read from
    // the row.
    return MakeAddressCaption(RowFieldText(ds, QStringLiteral("ShortCap") + suffix).trimmed(),
        RowFieldText(ds, QStringLiteral("Number") + suffix).trimmed(),
        RowFieldText(ds, QStringLiteral("Block") + suffix).trimmed(),
        RowFieldText(ds, QStringLiteral("Structure") + suffix).trimmed(),
        RowFieldText(ds, QStringLiteral("VvodNumber") + suffix).trimmed());
}

// -- TSectionLine -------------------------------------------------------------------------

TSectionLine::TSectionLine(TLineKind kind, TObjType type, int tol, const QString& element) : fKind(kind)
{
    fTol = tol;
    NoteTol(tol);
    fIsPolygon = false;
    fObjType = type;
    const TColor edit = SchemElementColor(element, rowEdit);
    // The main colour goes into the background slot, because LineColor takes a line's own colour
    // from ColBgnd and its edit colour from ColEditBgnd.
    UpdateColors(-1, SchemElementColor(element, rowMain), edit, edit);
}

TSectionLine::~TSectionLine() = default;

void TSectionLine::FillSectionPassport(TSectionPassport& p) const
{
    // Scheme units times the grid factor: a drawn length of 120 with a factor of 0.5 gives 60.
    p.AutoDlina = GetDlina() * ParamSet.Grid.Koef;
    p.Nusel = fNusel;
    p.Kusel = fKusel;
    // The names are replaced only when an end text is at hand; otherwise those already in the
    // passport stay.
    if (!LineEnds.NuselIdText.isEmpty())
        p.NU_Name = LineEnds.NuselIdText;
    if (!LineEnds.KuselIdText.isEmpty())
        p.KU_Name = LineEnds.KuselIdText;
}

double TSectionLine::GetDlina() const
{
    return LineLength(fPix);
}

QPolygon TSectionLine::ScreenPoints(float Scale, int HorzPos, int VertPos) const
{
    return LineScreenPoints(*this, Scale, HorzPos, VertPos);
}

void TSectionLine::ConvertPix()
{
    TPolyPixObject::ConvertPix();
    // Nusel goes with vertex 0 and Kusel with the last vertex, so the stored ids change places
    // along with the conversion.
    std::swap(fNusel, fKusel);
}

void TSectionLine::SetInEdit(bool Value)
{
    // The base call and the release run on a real change only, but the two lines after the block
    // run on every call, so a repeated call also starts a new search for the ends.
    if (Value != fInEdit) {
        TPolyPixObject::SetInEdit(Value);
        if (!Value)
            ReleaseLineEnds(fKind);
    }
    fIsVisibleVertex = true;
    // Must follow ReleaseLineEnds, which sets the kind to EndTipNone and would wipe this marker.
    LineEnds.NuselTip = EndTipResolve;
}

void TSectionLine::DoLButtonUp(ISchemWindow* Sender)
{
    // Holds the object through the base handler and any menu opened while the ends are resolved.
    TObjRef self(this);
    TPolyPixObject::DoLButtonUp(Sender);
    // Outside the editor, or while a section is being divided, the ends are not searched and
    // LineEnds stays as it was.
    if (!EditorState.ModeFlags().Contains(emEditor) || EditorState.Operation() == opDevideUch)
        return;
    // Channels search their ends in network 0: chambers match in every network.
    ResolveLineEnds(fKind, Sender, *this, fKind == TLineKind::Kanal ? 0 : fIdNetwork);
}

void TSectionLine::AddVertex(ISchemWindow* Sender, float X, float Y, quint8 Tip)
{
    TPolyPixObject::AddVertex(Sender, X, Y, Tip);
    // Comes after the base call, so the status panel shows the length of the line as it now
    // stands.
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->SetStatusPanel2(QStringLiteral("Длина : ") + QString::number(GetDlina() * ParamSet.Grid.Koef, 'f', 1) +
            QStringLiteral(" м"));
}

void TSectionLine::InvalidateOnForm(ISchemWindow* Form)
{
    if (!Form)
        return;
    InvalidateLineStroke(Form, *this);
    InvalidateMarks(Form);
    if (fIsVisibleVertex)
        InvalidateLineVertices(Form, *this);
}

// Empty by default: a kind of line that paints marks beside its stroke overrides this to have them
// erased too.
void TSectionLine::InvalidateMarks(ISchemWindow*) {}

void TSectionLine::TakeNewEndTexts()
{
    fEndsPending = false;
    TLineEndState& s = LineEnds;
    // A new line has no stored end to fall back on, so current is empty and an end of a foreign
    // kind gives no text.
    s.NuselIdText = FoundLineEndText(fKind, s.NuselTip, s.NuselIndex, s.NuselSign, QString());
    s.KuselIdText = FoundLineEndText(fKind, s.KuselTip, s.KuselIndex, s.KuselSign, QString());
}
